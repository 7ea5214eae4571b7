#!/usr/bin/env python3
"""Regenerates the reference data of the tests, independently of the program.

    python3 tests/data/generate.py        (needs mpmath: Debian's python3-mpmath)

Writes, beside this script:
  sine_table.inc  the correctly rounded sin(i * 0.01), i = 0 .. 101, as C++
                  hexadecimal floating literals, from 256-bit sines;
  vemo.dat        the profile file the program must write, byte for byte:
                  the scheme evaluated in IEEE doubles (Python floats, one
                  rounding per operation, no fused multiply-add) from those
                  sines, formatted with %g.
"""

import pathlib

import mpmath

HERE = pathlib.Path(__file__).resolve().parent

C, DX, DT, L, T = 1.0, 0.01, 0.01, 1.0, 1.0
N = int(L / DX) + 2
M = int(T / DT) + 1


def correctly_rounded_sin(x: float) -> float:
    """sin(x) of the double x, rounded to nearest double, checked at 512 bits."""
    results = []
    for prec in (256, 512):
        with mpmath.workprec(prec):
            exact = mpmath.sin(mpmath.mpf(x))
        with mpmath.workprec(53):  # rounds to nearest, ties to even
            results.append(float(+exact))
    assert results[0] == results[1], x
    return results[0]


def main() -> None:
    assert (N, M) == (102, 101)
    u = [correctly_rounded_sin(float(i) * DX) for i in range(N)]

    with open(HERE / "sine_table.inc", "w", encoding="ascii") as table:
        table.write("// sin(i * 0.01) correctly rounded, i = 0 .. 101."
                    " Made by generate.py; do not edit.\n")
        for i, s in enumerate(u):
            table.write(f"{s.hex()},  // i = {i}\n")

    for _ in range(M - 1):
        nxt = [0.0] * N
        for i in range(N - 1):
            d = (u[i + 1] - u[i]) / DX
            nxt[i] = u[i] - (C * d) * DT
        nxt[N - 1] = u[N - 1]
        u = nxt

    lines = ["%g %g\n" % (0.0 + float(k - 1) * DX, u[k]) for k in range(1, N)]

    # Lines whose text is known from the scheme's documentation.
    known = {
        1: "0 5.45569e+30",
        2: "0.01 -5.68426e+30",
        43: "0.42 1.29157e+38",
        50: "0.49 -6.5148e+40",
        51: "0.5 1.34783e+41",
        68: "0.67 -5.8487e+43",
        100: "0.99 -6.7957e+27",
        101: "1 0.846832",
    }
    for k, text in known.items():
        assert lines[k - 1] == text + "\n", (k, lines[k - 1])

    with open(HERE / "vemo.dat", "w", encoding="ascii", newline="\n") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
