#!/usr/bin/python3
"""Runs one of CI's rows (.ci/rows) in its sandbox; CTest starts each row
this way (.ci/plan.py).

    row.py run NAME WORK FIXTURES [--source TREE]
    row.py call MODULE.FUNCTION [ARG...]

WORK, the row's own directory, is removed and made anew: HOME and TMPDIR
empty, a scratch directory, and its working tree, a copy of TREE's files
as they stand (the sources at the top of this one unless given); or, for a
row that works in a fixture's tree, that tree under FIXTURES: made anew by
the row that makes the fixture, used as it is by those that need it.
Prints what the row ran and, last, its verdict, "passed: ..." or
"FAILED: ...", and exits 0 only if it passed.

`call` runs one of the rows' checks (a function of .ci/rows/MODULE.py that
takes the row first) on the sources in the current directory, with a
sandbox of its own under TMPDIR, the ARGs after the row; as a negative
control runs a check on a tree it has broken.
"""

import pathlib
import shutil
import sys
import tempfile
import traceback

CI = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(CI))

import checks
import rows


def prepare(declaration, work, fixtures, source):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("home", "tmp", "scratch"):
        (work / d).mkdir(parents=True)
    if declaration.tree:
        tree = fixtures / declaration.tree / "tree"
        files = tree.parent / "files"
        if declaration.tree in declaration.setup:
            shutil.rmtree(tree.parent, ignore_errors=True)
            tree.mkdir(parents=True)
            files.write_text("\0".join(checks.copy_tree(source, tree)), encoding="utf-8")
        elif not files.exists():
            raise checks.Failed(f"no tree in {tree}: the row that makes the fixture"
                                f" {declaration.tree} has not run")
        shutil.copy(files, work / "files")
    else:
        tree = work / "tree"
        tree.mkdir()
        (work / "files").write_text("\0".join(checks.copy_tree(source, tree)),
                                    encoding="utf-8")
    return tree


def verdict(call):
    """Runs CALL(), a row's function; prints its verdict; returns the status."""
    try:
        said = call()
    except checks.Failed as failure:
        print(f"FAILED: {' '.join(str(failure).split())}", flush=True)
        return 1
    except Exception:  # a fault of the row's own code: its trace, then the verdict
        trace = traceback.format_exc()
        print(trace, flush=True)
        print(f"FAILED: the row's code raised {trace.strip().splitlines()[-1]}", flush=True)
        return 1
    if not said:
        print("FAILED: the row said nothing of what held", flush=True)
        return 1
    print(f"passed: {said}", flush=True)
    return 0


def call(function, args):
    module, _, name = function.rpartition(".")
    rows.load()
    check = getattr(sys.modules.get(f"rows.{module}" if module else "rows"), name, None)
    if check is None:
        sys.exit(f"row.py: no check {function} in .ci/rows")
    work = pathlib.Path(tempfile.mkdtemp(prefix="call-"))
    tree = pathlib.Path.cwd()
    for d in ("home", "tmp", "scratch"):
        (work / d).mkdir()
    (work / "files").write_text("\0".join(checks.tree_files(tree)), encoding="utf-8")
    declaration = rows.Declaration(function, check, 0, (), (), (), "")
    row = rows.Row(declaration, work, tree, work / "fixtures", tree)
    return verdict(lambda: check(row, *args))


def main(name, work, fixtures, source):
    declaration = rows.load().get(name)
    if declaration is None:
        sys.exit(f"row.py: no row named {name}")
    work, fixtures = pathlib.Path(work).resolve(), pathlib.Path(fixtures).resolve()
    for fixture in declaration.setup:
        shutil.rmtree(fixtures / fixture, ignore_errors=True)
        (fixtures / fixture).mkdir(parents=True)
    return verdict(lambda: declaration.function(rows.Row(
        declaration, work, prepare(declaration, work, fixtures, pathlib.Path(source).resolve()),
        fixtures, source)))


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "call":
        sys.exit(call(args[1], args[2:]))
    source = str(CI.parent)
    if len(args) == 6 and args[4] == "--source":
        source = args[5]
        args = args[:4]
    if len(args) != 4 or args[0] != "run":
        sys.exit(__doc__)
    sys.exit(main(args[1], args[2], args[3], source))
