"""Writes that fail or are cut short: by a file size limit (RLIMIT_FSIZE:
Python ignores SIGXFSZ, so a write past it fails with EFBIG), by a
directory where no file can be made, and by signals sent at chosen
moments.  Either way the earlier files stay as they were, and a stopped
run leaves nothing behind, but after SIGKILL its temporary files, named
as the man page says."""

import os
import re
import signal
import time

import pytest

import support


EARLIER = {"picture.png": b"an earlier picture", "points.txt": b"earlier points"}


@pytest.fixture
def earlier(tmp_path):
    """The directory of a run, with its input and the earlier outputs."""
    def make(input_text):
        (tmp_path / "input.dat").write_text(input_text)
        for name, content in EARLIER.items():
            (tmp_path / name).write_bytes(content)
        return support.names_in(tmp_path)
    return make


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


@pytest.mark.parametrize("limit, args, says", FAILED_WRITES.values(), ids=FAILED_WRITES)
def test_a_failed_write_leaves_the_earlier_files(program, tmp_path, earlier, limit, args, says):
    if limit is not None and os.name != "posix":
        pytest.skip("this system has no file size limit (RLIMIT_FSIZE)")
    if limit is None and not os.path.isdir("/proc/self"):
        pytest.skip("this system has no /proc")
    before = earlier(support.long_profile(20_000))
    outcome = support.finish(support.start(program, args, tmp_path, file_size_limit=limit))
    assert outcome == (1, "", f"vemo-plot: {says}\n"), \
        "a failed write was not reported in the one line expected"
    expect_earlier_files(tmp_path)
    assert support.names_in(tmp_path) == before, "a temporary file was left"


def wait_for(condition, process):
    """Waits until condition() holds, while the process runs."""
    while not condition():
        assert process.poll() is None, "the run ended before the moment chosen"
        time.sleep(0.001)


def reading(work, process):
    """The moment the run has its input open, reading and checking it,
    before any file is written."""
    def open_input():
        with os.scandir(f"/proc/{process.pid}/fd") as entries:
            for entry in entries:
                try:
                    if os.readlink(entry.path) == str(work / "input.dat"):
                        return True
                except FileNotFoundError:
                    pass  # closed meanwhile
        return False
    wait_for(open_input, process)
    assert support.names_in(work) == ["input.dat", *EARLIER], "a file was written while reading"


def temporary(name):
    def moment(work, process):
        wait_for(lambda: os.path.exists(work / f"{name}.vemo-plot-{process.pid}.tmp"), process)
    return moment


# Each moment, and the lines of an input that hold the run there long
# enough to be seen: a million lines take a second or two to check.
MOMENTS = {"reading": (reading, 1_000_000), "drawing": (temporary("picture.png"), 200_000),
           "writing_the_points": (temporary("points.txt"), 200_000)}
SIGNALS = [(s, m) for s in ("SIGINT", "SIGTERM", "SIGKILL") for m in MOMENTS] + [
    ("SIGHUP", "drawing")]


@pytest.mark.parametrize("name, moment", SIGNALS, ids=[f"{s}_{m}" for s, m in SIGNALS])
def test_a_signal_leaves_the_earlier_files(program, tmp_path, earlier, name, moment):
    if moment == "reading" and not os.path.isdir("/proc/self/fd"):
        pytest.skip("this system has no /proc/<pid>/fd, which shows the moment")
    number = getattr(signal, name)
    at, lines = MOMENTS[moment]
    before = earlier(support.long_profile(lines))
    process = support.start(program, ["input.dat", "picture.png", "points.txt"], tmp_path)
    at(tmp_path, process)
    process.send_signal(number)
    outcome = support.finish(process)
    assert outcome == (-number, "", ""), f"{name} while {moment} did not end the run silently"
    expect_earlier_files(tmp_path)
    left = [n for n in support.names_in(tmp_path) if n not in before]
    temporaries = f"({'|'.join(map(re.escape, EARLIER))})\\.vemo-plot-{process.pid}\\.tmp"
    assert all(re.fullmatch(temporaries, n) for n in left) if number == signal.SIGKILL \
        else left == [], f"{name} while {moment} left {left}"


@pytest.mark.skipif(not hasattr(signal, "SIGHUP"), reason="this system has no SIGHUP")
def test_a_signal_ignored_on_entry_stays_ignored(program, tmp_path, earlier):
    earlier(support.long_profile(200_000))
    process = support.start(program, ["input.dat", "picture.png"], tmp_path,
                            ignored=[signal.SIGHUP])
    temporary("picture.png")(tmp_path, process)
    process.send_signal(signal.SIGHUP)
    outcome = support.finish(process)
    assert outcome == (0, "", "") and support.png_size(
        support.content(tmp_path / "picture.png")) == (960, 840), \
        "a SIGHUP ignored on entry (nohup) stopped the run"
