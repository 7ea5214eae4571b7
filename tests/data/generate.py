#!/usr/bin/env python3
"""Regenerates the reference data of the tests, independently of the program.

    python3 tests/data/generate.py        (needs mpmath: Debian's python3-mpmath)

Writes, beside this script:
  sine_table.inc   the correctly rounded sin(i * 0.01), i = 0 .. 101, as C++
                   hexadecimal floating literals, from 400-bit sines;
  sine_grid.inc    the grid's arguments i * 0.01 with their sines, as the
                   tables below, so that every stage is checked on them;
  sine_domain.inc  a few thousand arguments spread over |x| <= 1.1 (both
                   signs, tiny and subnormal ones, the ends of the domain)
                   with their sines;
  sine_hard.inc    arguments whose sines lie close to a midpoint between
                   two doubles: the nearest among a few million random
                   candidates, and much nearer ones constructed below
                   2^-20 and known from elsewhere;
  advance_case.inc a small profile advanced several steps with c != 1 and
                   dx != dt, before and after;
  vemo.dat         the profile file the program must write, byte for byte:
                   the scheme evaluated in IEEE doubles (Python floats, one
                   rounding per operation, no fused multiply-add) from the
                   grid sines, formatted with %g, by expected_file.py's
                   functions (which CI runs to recompute it).

Each sine entry is {x, hi, lo, distance, bits}: hi is sin(x) rounded to
nearest, lo the rest rounded to nearest (so hi + lo is sin(x) to about 106
bits), distance how far sin(x) lies from the nearest midpoint between two
doubles, in units in the last place of its binade (0.5 for an exact
double, 0 at a midpoint), and bits the hexadecimal digits of
floor(|sin x| 2^(320 - E)), where 2^(E-1) <= |x| < 2^E: sin |x| to 320
bits, for the bounds of the program's exact stage.  Every value is
computed at 400 bits and checked at 800.  The searches use fixed seeds,
so a rerun writes the same files.
"""

import math
import multiprocessing
import pathlib
import random

import mpmath

from expected_file import C, DX, DT, M, N, advance, profile_lines

HERE = pathlib.Path(__file__).resolve().parent

DOMAIN = 1.1  # the sine is promised for |x| <= DOMAIN
TINY = 2.0 ** -26  # below it, sin x rounds to x

HARD_CANDIDATES = 4_000_000
HARD_KEPT = 64
CHUNK = 100_000
CONSTRUCTED_KEPT = 16
REFERENCE_BITS = 320

# Sines within 2^-57.5 and 2^-55.5 ulp of a midpoint, from published lists
# of the arguments hardest to round for sin in double precision.
KNOWN_HARD = [float.fromhex("0x1.1c63df63d59dp-2"),
              float.fromhex("0x1.d98c4c612718dp-1")]


def working_precision(x: float, prec: int) -> int:
    """prec bits beyond those that sin(x) - x needs: x^3 / 6 lies about
    2 log2(1/|x|) bits below x."""
    return prec + 2 * max(0, -math.frexp(x)[1])


def mp_sin(x: float, prec: int):
    """mpmath's sine of x at prec bits (not the C++ exact stage)."""
    with mpmath.workprec(prec):
        return mpmath.sin(mpmath.mpf(x))


def round_to_double(value) -> float:
    """value rounded to nearest double, ties to even (no subnormal results
    occur but at x itself, which is exact)."""
    with mpmath.workprec(53):
        return float(+value)


def midpoint_distance(value) -> float:
    """How far value lies from the nearest midpoint between two doubles of
    its binade, in ulps of that binade."""
    if value == 0:
        return 0.5
    _, man, exp, bc = value._mpf_  # |value| = man * 2^exp, man odd, bc bits
    below = bc - 53  # bits of man below the last place of a double
    if below <= 0:
        return 0.5
    rest = man & ((1 << below) - 1)
    keep = min(below, 64)  # bits enough for a double's worth of distance
    rest >>= below - keep
    return abs(rest - (1 << (keep - 1))) / float(1 << keep)


def sine_entry(x: float):
    """{x, hi, lo, distance, bits}, computed at 400 bits and confirmed at
    800."""
    results = []
    for prec in (400, 800):
        with mpmath.workprec(working_precision(x, prec)):
            s = mpmath.sin(mpmath.mpf(x))
            hi = x if abs(x) < TINY else round_to_double(s)
            lo = round_to_double(s - mpmath.mpf(hi))
            distance = float(f"{midpoint_distance(s):.3g}")
            scale = REFERENCE_BITS - math.frexp(x)[1]
            bits = int(mpmath.floor(abs(s) * mpmath.mpf(2) ** scale))
        results.append((hi, lo, distance, f"{bits:x}"))
    assert results[0] == results[1], x
    return (x,) + results[0]


def correctly_rounded_sin(x: float) -> float:
    return sine_entry(x)[1]


def domain_arguments():
    """Arguments across the domain: uniform, log-uniform down to the
    smallest subnormal, and the edges."""
    rng = random.Random(20261218)
    xs = []
    for _ in range(1500):
        xs.append(rng.uniform(-DOMAIN, DOMAIN))
    for _ in range(1500):
        x = math.ldexp(rng.uniform(0.5, 1.0), rng.randint(-1073, 1))
        xs.append(min(x, DOMAIN) * rng.choice((-1.0, 1.0)))
    edges = [0.0, 5e-324, 2.0 ** -1022, math.nextafter(TINY, 0.0), TINY,
             math.nextafter(TINY, 1.0), 2.0 ** -20, 0.5, 1.0,
             math.nextafter(DOMAIN, 0.0), DOMAIN]
    for x in edges:
        xs.extend((x, -x))
    return xs


def hard_chunk(seed: int):
    """The nearest-midpoint candidates of one chunk: half uniform over
    (0, 1.1], half log-uniform over [2^-26, 1.1], where sines that are
    not simply x begin."""
    rng = random.Random(seed)
    best = []
    for i in range(CHUNK):
        if i % 2 == 0:
            x = rng.uniform(0.0, DOMAIN)
        else:
            x = math.ldexp(rng.uniform(0.5, 1.0), rng.randint(-25, 1))
        if not TINY <= x <= DOMAIN:
            continue
        d = midpoint_distance(mp_sin(x, 128))
        best.append((d, x))
    best.sort()
    return best[:HARD_KEPT]


def random_hard_arguments():
    seeds = [7919 * k + 1 for k in range(HARD_CANDIDATES // CHUNK)]
    with multiprocessing.Pool() as pool:
        chunks = pool.map(hard_chunk, seeds)
    best = sorted(candidate for chunk in chunks for candidate in chunk)
    return [x for _, x in best[:HARD_KEPT]]


def constructed_hard_arguments():
    """For 2^-26 <= x < 2^-20, x = m 2^e with m a 53-bit integer, sin x is
    x less a correction x^3/6 - x^5/120 + ... of a fraction of an ulp to
    some thousands, which grows by only about x^2/2 ulp (2^-53 to 2^-41)
    from one m to the next.  Where it crosses a half-integer number of
    ulps, sin x lies next to a midpoint: solve for the real m of each
    crossing, and keep the integers either side that come nearest."""
    found = []
    with mpmath.workprec(300):
        for binade in range(-26, -20):
            e = binade - 52
            ulp = mpmath.mpf(2) ** e

            def correction(m):  # (x - sin x) in ulps of x
                x = mpmath.mpf(m) * ulp
                return (x - mpmath.sin(x)) / ulp

            first, last = 2 ** 52, 2 ** 53 - 1
            low = int(mpmath.ceil(correction(first) - 0.5))
            high = int(mpmath.floor(correction(last) - 0.5))
            for n in range(low, high + 1):
                target = mpmath.mpf(n) + 0.5
                guess = mpmath.cbrt(6 * target / ulp ** 2)
                m = int(mpmath.nint(mpmath.findroot(
                    lambda t, target=target: correction(t) - target, guess)))
                for near in (m - 1, m, m + 1):
                    if first <= near <= last:
                        x = math.ldexp(near, e)
                        found.append((midpoint_distance(mp_sin(x, 300)), x))
    found.sort()
    return [x for _, x in found[:CONSTRUCTED_KEPT]]


def write_sine_entries(name: str, groups) -> None:
    """Writes the entries of each (comment, arguments) group; prints each
    group's largest distance from a midpoint."""
    with open(HERE / name, "w", encoding="ascii") as table:
        table.write("// Made by generate.py; do not edit.\n")
        table.write("// {x, sin(x) rounded, the rest, distance from a"
                    " midpoint in ulps,\n//  floor(|sin x| 2^(320 - E)),"
                    " 2^(E-1) <= |x| < 2^E}\n")
        for comment, xs in groups:
            entries = [sine_entry(x) for x in xs]
            table.write(f"// {comment}\n")
            for x, hi, lo, distance, bits in entries:
                table.write(f"{{{x.hex()}, {hi.hex()}, {lo.hex()}, "
                            f"{distance!r}, \"{bits}\"}},\n")
            farthest = max(entry[3] for entry in entries)
            print(f"{name}: {comment}: every sine within {farthest:.3g} ulp"
                  " of a midpoint")


def write_advance_case() -> None:
    """A profile of 9 points advanced 6 steps with c = 0.75, dx = 0.04 and
    dt = 0.03 (Courant number 0.5625), from random values."""
    rng = random.Random(101)
    c, dx, dt, steps = 0.75, 0.04, 0.03, 6
    initial = [rng.uniform(-1.0, 1.0) for _ in range(9)]
    final = advance(initial, c, dx, dt, steps)

    def array(name, values):
        return (f"constexpr double {name}[] = {{\n"
                + "".join(f"    {v.hex()},\n" for v in values) + "};\n")

    with open(HERE / "advance_case.inc", "w", encoding="ascii") as out:
        out.write("// A small profile advanced with c != 1 and dx != dt."
                  " Made by generate.py; do not edit.\n")
        out.write(f"constexpr double kCaseC = {c!r};\n")
        out.write(f"constexpr double kCaseDx = {dx!r};\n")
        out.write(f"constexpr double kCaseDt = {dt!r};\n")
        out.write(f"constexpr int kCaseSteps = {steps};\n")
        out.write(array("kCaseInitial", initial))
        out.write(array("kCaseFinal", final))


def main() -> None:
    assert (N, M) == (102, 101)
    u = [correctly_rounded_sin(float(i) * DX) for i in range(N)]

    with open(HERE / "sine_table.inc", "w", encoding="ascii") as table:
        table.write("// sin(i * 0.01) correctly rounded, i = 0 .. 101."
                    " Made by generate.py; do not edit.\n")
        for i, s in enumerate(u):
            table.write(f"{s.hex()},  // i = {i}\n")

    write_sine_entries("sine_grid.inc", [
        (f"The grid: x = i * {DX}, i = 0 .. {N - 1}, as the run has them.",
         [float(i) * DX for i in range(N)])])
    write_sine_entries("sine_domain.inc", [
        ("Arguments across |x| <= 1.1 with their sines.",
         domain_arguments())])
    write_sine_entries("sine_hard.inc", [
        (f"The {HARD_KEPT} of {HARD_CANDIDATES} random candidates whose"
         " sines lie nearest a midpoint.", random_hard_arguments()),
        (f"The {CONSTRUCTED_KEPT} nearest of the constructed arguments"
         " below 2^-20.", constructed_hard_arguments()),
        ("Known from published lists of hard cases.", KNOWN_HARD)])
    write_advance_case()

    lines = profile_lines(advance(u, C, DX, DT, M - 1), DX)

    # Lines fixed before this generator was written: the first two and the
    # last two, as the README quotes them; line 68, the largest magnitude;
    # and lines 43, 50 and 51, which stay the same when any initial sine is
    # one ulp off.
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
