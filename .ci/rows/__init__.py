"""CI's rows: each one check with one expectation, a function of one of
this package's modules declared with @row.  .ci/plan.py declares each to
CTest, with its time limit, the fixtures it sets up and needs and the
locks it takes; .ci/row.py runs one, in a sandbox of its own (Row).

A row's function gets its Row, runs what it checks through it, fails by
raising Failed (row.fail) with the reason, which is its verdict, and
returns on success the one line that says what held.
"""

import dataclasses
import fnmatch
import os
import pathlib
import shlex
import subprocess
import sys

CI = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(CI))

from checks import Failed

PYTHON = "/usr/bin/python3"
# The rows' PATH: Debian's directories only (no /usr/local, no caller's
# own), so that a tool is the one its package installed.
PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


@dataclasses.dataclass
class Declaration:
    name: str
    function: object
    seconds: int  # how long it takes in a whole run on two cores
    setup: tuple  # the fixtures it makes: the first one holds its tree
    needs: tuple  # the fixtures it needs made first
    locks: tuple  # what it shares with others that need it at once
    tree: str  # the fixture whose tree it works in, or "" for a copy of its own


ROWS = {}


def row(name, *, seconds, setup=(), needs=(), locks=(), tree=""):
    """Declares the function as the row NAME."""
    def declare(function):
        if name in ROWS:
            raise ValueError(f"two rows named {name}")
        if tree and tree not in setup + needs:
            raise ValueError(f"{name} works in {tree}'s tree, which it neither makes nor needs")
        ROWS[name] = Declaration(name, function, seconds, tuple(setup),
                                 tuple(needs), tuple(locks), tree or (setup[0] if setup else ""))
        return function
    return declare


def command(r, *argv):
    """Runs ARGV in the row's environment: a check of a negative control's
    that a caller's environment does not reach a row's commands."""
    said = r.run(list(argv))
    return said.strip().splitlines()[-1] if said.strip() else "it ran, printing nothing"


def load():
    """Every row, from this package's modules."""
    from . import builds, cross, install, readme, sources, bench
    return ROWS


class Row:
    """A row's sandbox: a working tree (a copy of the sources, or a
    fixture's), an empty HOME and TMPDIR of its own, a scratch directory,
    and an environment built here from an allow-list, whatever the
    caller's.  Every command it runs gets that environment, plus what the
    row sets itself."""

    def __init__(self, declaration, work, tree, fixtures, source):
        self.name = declaration.name
        self.work = work
        self.tree = tree
        self.fixtures = fixtures
        self.source = source  # the tree being checked, which the row never writes
        self.scratch = work / "scratch"
        self.env = {"PATH": PATH, "HOME": str(work / "home"), "TMPDIR": str(work / "tmp"),
                    "LANG": "C"}

    def fail(self, *words):
        raise Failed(" ".join(str(w) for w in words))

    def fixture(self, name):
        """The directory of a fixture this row needs."""
        return self.fixtures / name

    def files(self, *patterns):
        """The tree's files (those git knows, as they stand) matching any of
        the patterns, as git's pathspecs match them (`*` crosses a slash);
        all of them without one."""
        listed = (self.work / "files").read_text(encoding="utf-8").split("\0")
        return [f for f in listed if f and (not patterns or any(
            fnmatch.fnmatchcase(f, p) for p in patterns))]

    def _start(self, command, env, cwd, timeout, merged):
        """Runs COMMAND (a list, or a string for bash) in the row's
        environment plus ENV, from CWD (the tree unless given)."""
        argv = ["/bin/bash", "-c", command] if isinstance(command, str) else \
            [str(c) for c in command]
        shown = command if isinstance(command, str) else shlex.join(argv)
        print(f"$ {shown}", flush=True)
        done = subprocess.run(argv, cwd=cwd or self.tree, env={**self.env, **(env or {})},
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                              text=True, errors="replace", timeout=timeout)
        return shown, done

    def _expect(self, shown, done, status):
        if status is not None and done.returncode != status:
            said = ((done.stderr or "").strip() or done.stdout.strip()).splitlines()
            self.fail(f"{shown}: status {done.returncode}, not {status}"
                      + (f": {said[-1]}" if said else ""))

    def capture(self, command, *, env=None, cwd=None, status=0, timeout=None, echo=True):
        """Runs COMMAND, its standard output and error apart; fails unless
        it ends with STATUS (None: any).  Returns the finished process."""
        shown, done = self._start(command, env, cwd, timeout, merged=False)
        if echo:
            sys.stdout.write(done.stdout + done.stderr)
            sys.stdout.flush()
        self._expect(shown, done, status)
        return done

    def run(self, command, *, env=None, cwd=None, status=0, timeout=None):
        """Runs COMMAND as capture does, standard error into standard
        output; returns what it printed."""
        shown, done = self._start(command, env, cwd, timeout, merged=True)
        sys.stdout.write(done.stdout)
        sys.stdout.flush()
        self._expect(shown, done, status)
        return done.stdout

    def python(self, *args, **options):
        """Runs Debian's python3, isolated, on ARGS."""
        return self.run([PYTHON, "-I", *args], **options)

    def expect_text(self, text, wanted, what):
        """TEXT says WANTED, however its lines are wrapped."""
        if " ".join(wanted.split()) not in " ".join(text.split()):
            self.fail(f"{what} does not say: {wanted}")

    def expect_same_file(self, a, b):
        if pathlib.Path(a).read_bytes() != pathlib.Path(b).read_bytes():
            self.fail(f"{a} is not byte for byte {b}")

    def new_dir(self, name):
        path = self.scratch / name
        path.mkdir(parents=True)
        return path

    def jobs(self):
        """The build jobs a row runs: as many as the process may use CPUs."""
        return str(len(os.sched_getaffinity(0)))
