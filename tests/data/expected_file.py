#!/usr/bin/env python3
"""The expected vemo.dat recomputed, independently of the program's code,
and held against the committed one and the README's sample lines.

    python3 tests/data/expected_file.py

From the grid's correctly rounded sines (sine_table.inc, from 400-bit
arithmetic), the scheme in Python's floats, which are IEEE doubles rounded
once per operation, in the program's order of operations, and the lines
as printf's %g writes them (Python's % operator follows C's rules for
%g).  Fails, naming the first line that differs, unless vemo.dat holds
exactly these bytes, and unless each line of the README's sample (the
block under "## The file") is the line of the file it stands for: the
first ones before the ellipsis, the last ones after it.  generate.py
writes vemo.dat with the same functions.
"""

import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
README = HERE.parents[1] / "README.md"

C, DX, DT, L, T = 1.0, 0.01, 0.01, 1.0, 1.0
N = int(L / DX) + 2  # grid points: 102
M = int(T / DT) + 1  # time levels, the initial one and 100 steps: 101


def fail(message: str) -> None:
    sys.exit(f"expected_file.py: {message}")


def grid_sines() -> list:
    """sin(i DX) correctly rounded, i = 0 .. N-1, from sine_table.inc."""
    table = (HERE / "sine_table.inc").read_text(encoding="ascii")
    found = re.findall(r"^(\S+),  // i = (\d+)$", table, re.M)
    if [int(i) for _, i in found] != list(range(N)):
        fail(f"sine_table.inc does not hold sin(i * {DX}) for i = 0 .. "
             f"{N - 1}, one a line")
    return [float.fromhex(value) for value, _ in found]


def advance(u: list, c: float, dx: float, dt: float, steps: int) -> list:
    """The scheme, one rounding per operation, in the program's order:
    d = (u[i+1] - u[i]) / dx, then u[i] - (c d) dt; the last point held."""
    n = len(u)
    for _ in range(steps):
        following = [0.0] * n
        for i in range(n - 1):
            d = (u[i + 1] - u[i]) / dx
            following[i] = u[i] - (c * d) * dt
        following[n - 1] = u[n - 1]
        u = following
    return u


def profile_lines(u: list, dx: float) -> list:
    """Line k, for k = 1 .. N-1: x = 0 + (k-1) dx and u[k], as %g."""
    return ["%g %g\n" % (0.0 + float(k - 1) * dx, u[k])
            for k in range(1, len(u))]


def readme_sample() -> list:
    """The lines of the README's sample of the file, "…" among them."""
    text = README.read_text(encoding="utf-8")
    found = re.search(r"^## The file\n.*?^```\n(.*?)^```$", text, re.M | re.S)
    if not found:
        fail(f"{README} has no sample of the file under \"## The file\"")
    return found.group(1).splitlines()


def main() -> None:
    lines = profile_lines(advance(grid_sines(), C, DX, DT, M - 1), DX)
    committed = (HERE / "vemo.dat").read_bytes().decode("ascii")
    if committed != "".join(lines):
        theirs = committed.splitlines(keepends=True)
        k = next(k for k in range(max(len(lines), len(theirs)))
                 if k >= len(lines) or k >= len(theirs) or lines[k] != theirs[k])
        fail(f"tests/data/vemo.dat differs from the scheme recomputed from "
             f"the grid sines at line {k + 1} of {len(theirs)}: "
             f"{theirs[k] if k < len(theirs) else 'nothing'!r}, recomputed "
             f"{lines[k] if k < len(lines) else 'nothing'!r}")
    sample = readme_sample()
    head = sample[:sample.index("…")] if "…" in sample else sample
    tail = sample[len(head) + 1:]
    stands_for = list(zip(range(1, len(head) + 1), head)) + list(
        zip(range(len(lines) - len(tail) + 1, len(lines) + 1), tail))
    for k, line in stands_for:
        if line + "\n" != lines[k - 1]:
            fail(f"README.md's sample gives line {k} as {line!r}, the file "
                 f"recomputed {lines[k - 1].rstrip()!r}")
    print(f"tests/data/vemo.dat is the scheme recomputed from the grid sines, "
          f"byte for byte ({len(lines)} lines), and README.md's sample "
          f"shows {len(stands_for)} of them as they are")


if __name__ == "__main__":
    main()
