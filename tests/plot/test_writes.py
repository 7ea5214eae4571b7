"""Writes that fail or are cut short: by a file size limit (RLIMIT_FSIZE:
Python ignores SIGXFSZ, so a write past it fails with EFBIG), by a
directory where no file can be made, and by signals sent at chosen
moments, where the run pauses for them.  Either way the earlier files stay
as they were, and a stopped run leaves nothing behind, but after SIGKILL
its temporary files, named as the man page says.  Each run is a process
of its own, forked from this one (support.Forked)."""

import os
import re
import signal

import pytest

import support


EARLIER = {"picture.png": b"an earlier picture", "points.txt": b"earlier points"}


def expect_earlier_files(work):
    for name, content in EARLIER.items():
        assert support.content(work / name) == content, f"the earlier {name} was not left as it was"


FAILED_WRITES = {
    "the_picture_past_the_limit": (
        1000, ["input.dat", "picture.png", "points.txt"], "picture.png: File too large"),
    "the_points_past_the_limit_the_picture_within_it": (
        200_000, ["input.dat", "picture.png", "points.txt"], "points.txt: File too large"),
    "no_file_can_be_made_in_the_directory": (
        None, ["input.dat", "/proc/picture.png"], "/proc/picture.png: No such file or directory"),
}


def with_earlier(input_text):
    """The files of a run: its input, and the earlier outputs."""
    return {"input.dat": input_text.encode(), **EARLIER}


@pytest.fixture(scope="module")
def failed_writes(request, fork_table):
    """Each case's run, on a long input."""
    files = with_earlier(support.long_profile(20_000))
    return fork_table(request, {case: (files, args, {"file_size_limit": limit})
                                for case, (limit, args, _) in FAILED_WRITES.items()})


@pytest.mark.parametrize("case", FAILED_WRITES, ids=FAILED_WRITES)
def test_a_failed_write_leaves_the_earlier_files(failed_writes, case):
    limit, _, says = FAILED_WRITES[case]
    if limit is not None and os.name != "posix":
        pytest.skip("this system has no file size limit (RLIMIT_FSIZE)")
    if limit is None and not os.path.isdir("/proc/self"):
        pytest.skip("this system has no /proc")
    work, before, run = failed_writes[case]
    outcome = run.finish()
    assert outcome == (1, "", f"vemo-plot: {says}\n"), \
        "a failed write was not reported in the one line expected"
    expect_earlier_files(work)
    assert support.names_in(work) == before, "a temporary file was left"


def checking_the_input(vemo_plot, pause):
    """Pauses the run as it checks its input: read, and still open."""
    parse = vemo_plot.parse

    def paused(data):
        pause()
        return parse(data)
    vemo_plot.parse = paused


def the_input_open(work, pid):
    """What the run shows while it reads and checks its input: the input
    open, and no file written."""
    def target(entry):
        try:
            return os.readlink(entry.path)
        except FileNotFoundError:
            return None  # closed meanwhile
    with os.scandir(f"/proc/{pid}/fd") as entries:
        assert str(work / "input.dat") in map(target, entries), \
            "the run does not have its input open while it checks it"
    assert support.names_in(work) == ["input.dat", *EARLIER], "a file was written while reading"


def writing(name):
    """Pauses the run as it writes name: its temporary file made, nothing
    written to it yet."""
    def pausing(vemo_plot, pause):
        write_beside = vemo_plot.write_beside

        def paused(output, write, temporaries):
            def write_after_the_pause(f):
                pause()
                write(f)
            return write_beside(output, write_after_the_pause if output == name else write,
                                temporaries)
        vemo_plot.write_beside = paused
    return pausing


def its_temporary(name):
    """What the run shows while it writes name: its temporary file there."""
    def shown(work, pid):
        assert os.path.exists(work / f"{name}.vemo-plot-{pid}.tmp"), \
            f"no {name}.vemo-plot-{pid}.tmp while {name} is written"
    return shown


# Each moment: where the run pauses for the signal, and what it shows there.
MOMENTS = {"reading": (checking_the_input, the_input_open),
           "drawing": (writing("picture.png"), its_temporary("picture.png")),
           "writing_the_points": (writing("points.txt"), its_temporary("points.txt"))}
SIGNALS = [(s, m) for s in ("SIGINT", "SIGTERM", "SIGKILL") for m in MOMENTS] + [
    ("SIGHUP", "drawing")]


@pytest.fixture(scope="module")
def signalled(request, fork_table):
    """Each case's run, on the expected file, pausing at its moment."""
    files = with_earlier(support.EXPECTED_PROFILE.read_text())
    return fork_table(request, {
        f"{name}_{moment}": (files, ["input.dat", "picture.png", "points.txt"],
                             {"hold": MOMENTS[moment][0]})
        for name, moment in SIGNALS})


@pytest.mark.parametrize("name, moment", SIGNALS, ids=[f"{s}_{m}" for s, m in SIGNALS])
def test_a_signal_leaves_the_earlier_files(signalled, name, moment):
    if moment == "reading" and not os.path.isdir("/proc/self/fd"):
        pytest.skip("this system has no /proc/<pid>/fd, which shows the moment")
    number = getattr(signal, name)
    work, before, process = signalled[f"{name}_{moment}"]
    assert process.held(), "the run ended before the moment chosen"
    shown = MOMENTS[moment][1]
    shown(work, process.pid)
    os.kill(process.pid, number)
    process.release()
    outcome = process.finish()
    assert outcome == (-number, "", ""), f"{name} while {moment} did not end the run silently"
    expect_earlier_files(work)
    left = [n for n in support.names_in(work) if n not in before]
    temporaries = f"({'|'.join(map(re.escape, EARLIER))})\\.vemo-plot-{process.pid}\\.tmp"
    assert all(re.fullmatch(temporaries, n) for n in left) if number == signal.SIGKILL \
        else left == [], f"{name} while {moment} left {left}"


@pytest.mark.skipif(not hasattr(signal, "SIGHUP"), reason="this system has no SIGHUP")
def test_a_signal_ignored_on_entry_stays_ignored(fork, tmp_path):
    for name, data in with_earlier(support.EXPECTED_PROFILE.read_text()).items():
        (tmp_path / name).write_bytes(data)
    process = fork(["input.dat", "picture.png"], tmp_path, ignored=[signal.SIGHUP],
                   hold=writing("picture.png"))
    assert process.held(), "the run ended before the moment chosen"
    its_temporary("picture.png")(tmp_path, process.pid)
    os.kill(process.pid, signal.SIGHUP)
    process.release()
    outcome = process.finish()
    assert outcome == (0, "", "") and support.png_size(
        support.content(tmp_path / "picture.png")) == (960, 840), \
        "a SIGHUP ignored on entry (nohup) stopped the run"
