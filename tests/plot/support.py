"""What the tests of vemo-plot share besides their fixtures: the expected
vemo.dat, starting the program, what a directory holds, profiles made."""

import collections
import functools
import os
import pathlib
import signal
import subprocess
import sys

TREE = pathlib.Path(__file__).resolve().parent.parent.parent
EXPECTED_PROFILE = TREE / "tests" / "data" / "vemo.dat"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The signals that stop a run, each at its default action in the program
# started, whatever the test process was given (a shell's background
# ignores SIGINT).
STOPPING = [getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP")
            if hasattr(signal, name)]

Outcome = collections.namedtuple("Outcome", "status out err")


def start(program, args, work, ignored=(), file_size_limit=None):
    """The program started with args in work, through this interpreter, its
    output captured; the stopping signals at their default action but those
    ignored, and the size of the files it writes limited where asked."""
    def prepare():
        for each in STOPPING:
            signal.signal(each, signal.SIG_IGN if each in ignored else signal.SIG_DFL)
        if file_size_limit is not None:
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    return subprocess.Popen([sys.executable, "-I", str(program), *map(str, args)], cwd=work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE,
                            preexec_fn=prepare if os.name == "posix" else None)


def finish(process):
    out, err = process.communicate(timeout=300)
    return Outcome(process.returncode, out.decode("utf-8", "backslashreplace"),
                   err.decode("utf-8", "backslashreplace"))


def content(path):
    """A file's bytes, or None where there is none."""
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return None


def names_in(directory):
    return sorted(os.listdir(directory))


def png_size(data):
    """A PNG's width and height (from its IHDR chunk, first after the
    signature), or None for bytes that are no PNG, or none."""
    if data is None or not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def points_of(text):
    """The data lines of a profile file as (x, u) floats: comment and blank
    lines skipped."""
    points = []
    for line in text.splitlines():
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            points.append((float(fields[0]), float(fields[1])))
    return points


def text_of(points):
    return "".join(f"{x!r} {u!r}\n" for x, u in points)


@functools.lru_cache(maxsize=None)
def long_profile(lines):
    """A profile of lines points, alternating in sign, growing with x."""
    return "".join(f"{k / lines!r} {(-1) ** k * 1.00002 ** k!r}\n" for k in range(lines))
