"""What the tests of vemo-plot share besides their fixtures: the expected
vemo.dat, starting the program as a command or forking a run of it, what
a directory holds, profiles made."""

import collections
import contextlib
import functools
import gc
import multiprocessing
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import traceback

TREE = pathlib.Path(__file__).resolve().parent.parent.parent
EXPECTED_PROFILE = TREE / "tests" / "data" / "vemo.dat"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The signals that stop a run, each at its default action in the program
# started, whatever the test process was given (a shell's background
# ignores SIGINT).
STOPPING = [getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP")
            if hasattr(signal, name)]

# Seconds after which a run still going is taken as hung: a guard against
# hangs, not a measure (a run here takes a second at most).
HANG = 120

Outcome = collections.namedtuple("Outcome", "status out err")


def start(program, args, work):
    """The program started as a command with args in work, through this
    interpreter, its output captured, the stopping signals at their default
    action."""
    def prepare():
        for each in STOPPING:
            signal.signal(each, signal.SIG_DFL)
    return subprocess.Popen([sys.executable, "-I", str(program), *map(str, args)], cwd=work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE,
                            preexec_fn=prepare if os.name == "posix" else None)


def finish(process):
    out, err = process.communicate(timeout=HANG)
    return Outcome(process.returncode, out.decode("utf-8", "backslashreplace"),
                   err.decode("utf-8", "backslashreplace"))


class Forked:
    """The program's main(args) run in work by a child process forked from
    this one, where the program and matplotlib are imported already: a
    process of its own, as its command's is, for what a test does to a
    process (signals, a file size limit), and for whole runs that go on
    side by side.  Its standard input empty, its output and errors
    captured, no other file of this process open in it, the stopping
    signals at their default action but those ignored, the size of the
    files it writes limited where asked; an exception of its own ends it
    with status 1 and a traceback, as Python would.

    hold, where given, is called in the child with the program and a
    function pause(), to make it pause at a chosen moment: there the child
    tells this process so (held()) and waits until release(), or until
    this process is gone."""

    def __init__(self, module, args, work, ignored=(), file_size_limit=None, hold=None):
        self._outputs = [tempfile.TemporaryFile(), tempfile.TemporaryFile()]
        # The child keeps only its end of the pipe, this process only its
        # own: each sees the other's close (EOF) as soon as it comes.
        self._here, there = multiprocessing.Pipe()
        self.status = None
        # The child's collections then leave the objects, and the memory, it
        # shares with this process alone.
        gc.freeze()
        try:
            self.pid = os.fork()
            if self.pid == 0:
                self._child(module, list(map(str, args)), work, ignored, file_size_limit,
                            hold, there)
        finally:
            gc.unfreeze()
        there.close()

    def _child(self, module, args, work, ignored, file_size_limit, hold, there):
        status = 1
        try:
            os.chdir(work)
            for each in STOPPING:
                signal.signal(each, signal.SIG_IGN if each in ignored else signal.SIG_DFL)
            os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
            for fd, output in enumerate(self._outputs, 1):
                os.dup2(output.fileno(), fd)
            os.closerange(3, there.fileno())
            os.closerange(there.fileno() + 1, os.sysconf("SC_OPEN_MAX"))
            sys.stdout = open(1, "w", encoding="utf-8", errors="backslashreplace",
                              closefd=False)
            sys.stderr = open(2, "w", buffering=1, encoding="utf-8",
                              errors="backslashreplace", closefd=False)
            if file_size_limit is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
            if hold is not None:
                def pause():
                    there.send_bytes(b"held")
                    with contextlib.suppress(EOFError):  # this process gone
                        there.recv_bytes()
                hold(module, pause)
            sys.exit(module.main(args))
        except SystemExit as stopped:  # as Python's own exit takes it
            if stopped.code is None or isinstance(stopped.code, int):
                status = stopped.code or 0
            else:
                print(stopped.code, file=sys.stderr)
        except BaseException:
            traceback.print_exc()
        finally:
            for stream in (sys.stdout, sys.stderr):
                with contextlib.suppress(Exception):
                    stream.flush()
            os._exit(status % 256)  # whatever befell, never back to the caller

    def held(self):
        """Waits for the run to pause: True, or False where it ended first."""
        assert self._here.poll(HANG), f"the run neither paused nor ended in {HANG} s"
        try:
            return self._here.recv_bytes() == b"held"
        except (EOFError, ConnectionResetError):
            return False

    def release(self):
        """Lets a paused run go on, if it still can."""
        with contextlib.suppress(BrokenPipeError, ConnectionResetError):
            self._here.send_bytes(b"go")

    def finish(self):
        """Waits for the run to end: its Outcome."""
        # Until the child's end closes, as it ends (reset where a word it
        # did not read was left in it).
        with contextlib.suppress(EOFError, ConnectionResetError):
            while True:
                assert self._here.poll(HANG), f"the run did not end in {HANG} s"
                self._here.recv_bytes()
        self.status = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
        out, err = (self._read(output) for output in self._outputs)
        return Outcome(self.status, out, err)

    @staticmethod
    def _read(output):
        output.seek(0)
        return output.read().decode("utf-8", "backslashreplace")

    def close(self):
        """Ends the run, where it still goes on, and frees what it held."""
        if self.status is None:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.pid, signal.SIGKILL)
            self.status = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
        self._here.close()
        for output in self._outputs:
            output.close()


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
