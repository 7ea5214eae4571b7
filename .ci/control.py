#!/usr/bin/python3
"""The negative controls: each a case built to break one check, kept as
data in the tables .ci/controls/*.toml, and run by this one wrapper.

    control.py run NAME WORK [--table FILE] [--tree DIR]
        runs the control NAME in WORK (removed and made anew): a copy of
        the tree's files with the case's edits, its own empty HOME, TMPDIR
        and scratch directory, and the environment below.  It holds when
        the command ends with a failing status (the case's `status`, if it
        names one) and its output says the case's message; it prints the
        output, then one line, the verdict, and exits 0 only if it held.
    control.py list [--table FILE]
        the controls' names, one a line, each with its table, time limit
        and fixtures, tab-separated (for .ci/plan.py).

A table holds [[control]] entries:

    name     the control's name, unique across the tables
    check    the check it breaks
    case     how it is broken
    message  what the check must say; blanks and newlines are read as one
             blank, here and in the output
    run      a bash script (errexit, nounset, pipefail), run in the copy
    edit     (optional) [{file, from, to, count}]: each `from` replaced by
             `to` in the copy's `file`, which must hold it exactly `count`
             times (1 unless given): an edit that no longer applies stops
             the control with its own message, as a break that broke
             nothing
    env      (optional) variables set for the run, beside those below
    status   (optional) the one failing status the check must end with
    timeout  (optional) seconds the run may take, 60 unless given
    fixtures (optional) CTest fixtures the control needs
    locks    (optional) CTest resource locks it takes

The run's environment is built here, whatever the caller's: PATH of
Debian's directories, HOME and TMPDIR new and empty, LANG=C, and TREE (the
tree checked), COPY (its copy, the working directory) and SCRATCH (an
empty directory), FIXTURES (where the fixtures leave what they make: WORK's
parent's sibling fixtures/, as .ci/plan.py lays build/checks out); then the case's `env`.  In `message`, `env` and an edit's `to`,
$TREE, $COPY, $SCRATCH and $FIXTURES name the same; any other $ stays.
"""

import os
import pathlib
import re
import shutil
import signal
import string
import subprocess
import sys
import tomllib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import checks

TOP = pathlib.Path(__file__).resolve().parent.parent
TABLES = TOP / ".ci" / "controls"
PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
KEYS = {"name", "check", "case", "message", "run", "edit", "env", "status", "timeout",
        "fixtures", "locks"}


def fail(message):
    sys.exit(f"control.py: {message}")


def tables(table=None):
    """Every control of the tables (or of the one given), by name."""
    files = [pathlib.Path(table)] if table else sorted(TABLES.glob("*.toml"))
    if not files:
        fail(f"no table of controls in {TABLES}")
    found = {}
    for path in files:
        with open(path, "rb") as f:
            cases = tomllib.load(f).get("control", [])
        if not cases:
            fail(f"{path} holds no [[control]]")
        for case in cases:
            name = case.get("name", "?")
            missing = {"name", "check", "case", "message", "run"} - case.keys()
            if missing:
                fail(f"{path}: the control {name} has no {', '.join(sorted(missing))}")
            if case.keys() - KEYS:
                fail(f"{path}: the control {name} has unknown keys "
                     f"{', '.join(sorted(case.keys() - KEYS))}")
            if not re.fullmatch(r"[a-z0-9][a-z0-9_.+-]*", name):
                fail(f"{path}: the control name {name!r} is not of a-z, 0-9 and ._+-")
            if name in found:
                fail(f"{path}: a second control named {name}")
            found[name] = dict(case, table=str(path))
    return found


def apply_edits(case, copy, names):
    for edit in case.get("edit", []):
        path = copy / edit["file"]
        want = edit.get("count", 1)
        try:
            text = path.read_text(encoding="utf-8")
        except OSError as error:
            return f"its edit names {edit['file']}, which cannot be read: {error.strerror}"
        have = text.count(edit["from"])
        if have != want:
            return (f"its edit of {edit['file']} no longer applies: {edit['from']!r} is "
                    f"there {have} times, not {want}")
        path.write_text(text.replace(edit["from"], expand(edit["to"], names)),
                        encoding="utf-8")
    return None


def expand(text, names):
    """TEXT with $TREE, $COPY, $SCRATCH and $FIXTURES replaced (any other
    $ left as it is)."""
    return string.Template(text).safe_substitute(names)


def blanks(text):
    return re.sub(r"\s+", " ", text).strip()


def run(name, work, table=None, tree=None):
    case = tables(table).get(name)
    if case is None:
        fail(f"no control named {name}")
    tree = pathlib.Path(tree or TOP).resolve()
    work = pathlib.Path(work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    copy, scratch, home, tmp = (work / d for d in ("copy", "scratch", "home", "tmp"))
    for d in (copy, scratch, home, tmp):
        d.mkdir(parents=True)
    fixtures = work.parent.parent / "fixtures"
    names = {"TREE": str(tree), "COPY": str(copy), "SCRATCH": str(scratch),
             "FIXTURES": str(fixtures)}
    checks.copy_tree(tree, copy)
    print(f"control {name}: {case['check']}, broken by {case['case']}")
    broken = apply_edits(case, copy, names)
    if broken:
        print(f"NOT APPLIED: {broken}")
        return 1
    env = {"PATH": PATH, "HOME": str(home), "TMPDIR": str(tmp), "LANG": "C", **names}
    env.update({k: expand(str(v), names) for k, v in case.get("env", {}).items()})
    timeout = case.get("timeout", 60)
    process = subprocess.Popen(["/bin/bash", "-euo", "pipefail", "-c", case["run"]],
                               cwd=copy, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        output, _ = process.communicate(timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        status = None
    text = output.decode("utf-8", errors="replace")
    sys.stdout.write(text)
    if not text.endswith("\n"):
        print()
    message = expand(case["message"], names)
    want = case.get("status")
    if status is None:
        verdict = f"TIMED OUT after {timeout} s"
    elif status == 0:
        verdict = "NOT CAUGHT: the check passed"
    elif want is not None and status != want:
        verdict = f"WRONG STATUS: {status}, not {want}"
    elif blanks(message) not in blanks(text):
        last = " ".join(text.strip().splitlines()[-3:])
        verdict = f"WRONG REASON: status {status}, said: {last}"
    else:
        print(f"caught, status {status}: {blanks(message)}")
        return 0
    print(f"{verdict} (expected: {blanks(message)})")
    return 1


def listing(table=None):
    for name, case in tables(table).items():
        print("\t".join([name, case["table"], str(case.get("timeout", 60)),
                         ";".join(case.get("fixtures", []))]))


if __name__ == "__main__":
    args = sys.argv[1:]
    options = {}
    for flag in ("--table", "--tree"):
        if flag in args:
            at = args.index(flag)
            if at + 1 >= len(args):
                sys.exit(__doc__)
            options[flag[2:]] = args[at + 1]
            del args[at:at + 2]
    if len(args) == 3 and args[0] == "run":
        sys.exit(run(args[1], args[2], options.get("table"), options.get("tree")))
    elif args == ["list"] and "tree" not in options:
        listing(options.get("table"))
    else:
        sys.exit(__doc__)
