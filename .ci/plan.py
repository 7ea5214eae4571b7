#!/usr/bin/python3
"""Declares CI's rows (.ci/rows) and negative controls (.ci/controls/*.toml)
to CTest, for .ci/CMakeLists.txt, which includes what this prints:

    plan.py CI_DIR BINARY_DIR

Each row and each control is one test with a time limit, the fixtures it
sets up and needs, the locks it takes, a cost (its measured seconds, so
that ctest -j starts the longest first) and labels: "row" and its group
(the part of its name before the first dash), or "control".  Every test
needs the fixture "tools", which the row of that name sets up.
"""

import pathlib
import sys

CI = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(CI))

import control
import rows

PYTHON = "/usr/bin/python3"


def limit(seconds):
    """A row's time limit: a small multiple of what it takes, so that a
    hang ends within minutes and names its test."""
    return 3 * seconds + 60


def test(name, command, *, timeout, cost, labels, setup=(), needs=(), locks=()):
    needs = tuple(dict.fromkeys(needs if name == "tools" else ("tools",) + tuple(needs)))
    lines = [f"add_test(NAME {name} COMMAND {' '.join(command)})",
             f"set_tests_properties({name} PROPERTIES TIMEOUT {timeout} COST {cost}"
             f' LABELS "{";".join(labels)}"']
    for key, values in (("FIXTURES_SETUP", setup), ("FIXTURES_REQUIRED", needs),
                        ("RESOURCE_LOCK", locks)):
        if values:
            lines[-1] += f' {key} "{";".join(values)}"'
    lines[-1] += ")"
    return "\n".join(lines)


def main(ci, binary):
    out = []
    for name, row in rows.load().items():
        out.append(test(name, [PYTHON, "-I", f"{ci}/row.py", "run", name,
                               f"{binary}/rows/{name}", f"{binary}/fixtures"],
                        timeout=limit(row.seconds), cost=row.seconds,
                        labels=("row", name.split("-")[0]), setup=row.setup,
                        needs=row.needs, locks=row.locks))
    for name, case in control.tables().items():
        timeout = case.get("timeout", 60)
        out.append(test(f"control:{name}",
                        [PYTHON, "-I", f"{ci}/control.py", "run", name,
                         f"{binary}/controls/{name}"],
                        timeout=timeout + 30, cost=max(1, timeout // 10),
                        labels=("control",), needs=case.get("fixtures", ()),
                        locks=case.get("locks", ())))
    print("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
