#!/usr/bin/env python3
"""The x86-64 CPU classes between which glibc's IFUNCs choose their variants
of memmove, strlen and their kin, which of them this CPU can imitate, and
the page faults stated for a run of each (bench/page_faults.tsv).

  bench/cpu_classes.py plan FIGURES [CLASS]
                     the runs to check on this CPU (of CLASS alone if
                     given), one a line, CLASS<TAB>GLIBC_TUNABLES ("-":
                     none)<TAB>FIGURE, FIGURE what FIGURES
                     (bench/page_faults.tsv) states for that class run that
                     way; then, for each class this CPU cannot imitate,
                     skip<TAB>CLASS<TAB>why
  bench/cpu_classes.py mask CLASS
                     the GLIBC_TUNABLES under which a run on this CPU is of
                     CLASS (nothing if it is the CPU's own and has no mask);
                     status 1 if this CPU cannot imitate it
  bench/cpu_classes.py self-test
                     the logic below on made-up CPUs, picks and pages

An unknown CLASS ends it with status 2, naming the classes.

The classes are the x86-64 psABI's levels, as glibc 2.36's selectors tell
them apart: the baseline (SSE2 variants), x86-64-v2 (SSSE3 and SSE4),
x86-64-v3 (AVX2, and AVX2 with RTM) and x86-64-v4 (EVEX and AVX-512).  A run
gets its CPU's own class, the highest whose features it has; the tunable
glibc.cpu.hwcaps masks features, and so imitates a lower class (a static
executable reads it too).  Nothing imitates a higher one: x86-64-v4 is
checked only on a CPU that has AVX-512, and skipped by name elsewhere.

Which variants a run picked says which class it ran: each variant's name
says its class (level_of), and a run of a class picks variants of that
class and below, at least one of that class (a mask that did not take, or
took too much, is caught so).  bench/startup_layout --check reads the picks
with gdb.
"""
import os
import re
import sys

# glibc's features that each class's variants need, as /proc/cpuinfo names
# them, and the mask that imitates the class on a CPU of a higher one: off
# go the features of the classes above it (AVX_Fast_Unaligned_Load, which
# glibc sets from AVX2, is what memmove's AVX variant asks for).
LEVELS = [  # lowest first
    ("x86-64", "SSE2", ("sse2",),
     "-AVX512F,-AVX512VL,-AVX2,-AVX,-AVX_Fast_Unaligned_Load,-SSE4_2,-SSE4_1,-SSSE3"),
    ("x86-64-v2", "SSE4.2", ("ssse3", "sse4_1", "sse4_2", "popcnt"),
     "-AVX512F,-AVX512VL,-AVX2,-AVX,-AVX_Fast_Unaligned_Load"),
    ("x86-64-v3", "AVX2", ("avx", "avx2", "bmi1", "bmi2", "movbe"),
     "-AVX512F,-AVX512VL"),
    ("x86-64-v4", "EVEX, AVX-512", ("avx512f", "avx512vl", "avx512bw"), None),
]
NAMES = [level[0] for level in LEVELS]


def tunables(mask):
    """The value of GLIBC_TUNABLES that applies `mask`."""
    return "glibc.cpu.hwcaps=" + mask


def cpu_flags(cpuinfo="/proc/cpuinfo"):
    """The features the kernel reports for this CPU (its first one)."""
    with open(cpuinfo) as text:
        for line in text:
            if line.startswith("flags"):
                return set(line.split(":", 1)[1].split())
    sys.exit("cpu_classes: %s names no flags" % cpuinfo)


def missing(flags, level):
    """The features of class `level` (an index) and below that `flags` lacks."""
    return [f for _, _, needs, _ in LEVELS[:level + 1] for f in needs if f not in flags]


def native(flags):
    """The index of the CPU's own class: the highest whose features it has."""
    return max(i for i in range(len(LEVELS)) if not missing(flags, i))


def plan(flags):
    """The runs to check on a CPU with `flags`: (class index, GLIBC_TUNABLES
    or None) for its own class, as a user runs it, then each class with a
    mask that the CPU can imitate; and (class index, why) for each class it
    cannot."""
    own = native(flags)
    runs = [(own, None)]
    runs += [(i, tunables(LEVELS[i][3])) for i in reversed(range(own + 1))
             if LEVELS[i][3] is not None]
    skipped = [(i, "this CPU has no " + ", ".join(missing(flags, i)))
               for i in range(own + 1, len(LEVELS))]
    return runs, skipped


def level_of(variant):
    """The class (an index) of a glibc variant, from its name:
    __memmove_evex_unaligned_erms is x86-64-v4's, __strlen_avx2 v3's,
    __strcspn_sse42 v2's, __memcmp_sse2 the baseline's."""
    name = variant.lower()
    if "evex" in name or "avx512" in name:
        return 3
    if "avx" in name:
        return 2
    if "sse4" in name or "ssse3" in name:
        return 1
    return 0


def wrong_picks(level, picks):
    """What contradicts that a run whose IFUNCs picked `picks` (variant
    names) ran class `level`: a variant of a higher class, or none of it.
    None if nothing does."""
    above = sorted(p for p in picks if level_of(p) > level)
    if above:
        return "picked %s, of a class above %s" % (", ".join(above), NAMES[level])
    if not any(level_of(p) == level for p in picks):
        return "picked no variant of %s (only %s)" % (NAMES[level], ", ".join(sorted(picks)))
    return None


def figures(text):
    """The page faults a table of figures (bench/page_faults.tsv: a class,
    its faults on a CPU of the class and with a mask, tab-separated, "-"
    for none; lines of # are comments) states for each class:
    {class: (on a CPU of the class, with a mask)}, each a number or None."""
    stated = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 3 or cells[0] not in NAMES or any(
                not re.fullmatch(r"\d+|-", cell) for cell in cells[1:]):
            sys.exit("cpu_classes: line %d of the figures is not a class and two counts: %r"
                     % (number, line))
        stated[cells[0]] = tuple(None if cell == "-" else int(cell) for cell in cells[1:])
    return stated


def planned(flags, figures_text, only=None):
    """The lines `plan` prints: of class `only` alone if given."""
    stated = figures(figures_text)
    runs, skipped = plan(flags)
    lines = []
    for level, env in runs:
        name = NAMES[level]
        figure = stated.get(name, (None, None))[0 if env is None else 1]
        if only in (None, name):
            lines.append("%s\t%s\t%s" % (name, env or "-", "none" if figure is None else figure))
    lines += ["skip\t%s\t%s" % (NAMES[level], why) for level, why in skipped
              if only in (None, NAMES[level])]
    return lines


def mask_for(flags, name):
    """The GLIBC_TUNABLES under which a run on a CPU with `flags` is of
    class `name`, None for the CPU's own class without a mask; or why it
    cannot be, a string in a list."""
    runs, skipped = plan(flags)
    level = NAMES.index(name)
    masked = [env for i, env in runs if i == level and env]
    if masked:
        return masked[0]
    if any(i == level for i, _ in runs):
        return None
    return [why for i, why in skipped if i == level]


# Made-up CPUs: the feature lists as /proc/cpuinfo gives them, cut to what
# matters, and the plan each must give.
V3_CPU = "sse2 ssse3 sse4_1 sse4_2 popcnt avx avx2 bmi1 bmi2 movbe erms fsrm"
V4_CPU = V3_CPU + " avx512f avx512dq avx512cd avx512bw avx512vl"
MASKED = {i: tunables(LEVELS[i][3]) for i in range(3)}
PLANS = [
    # An AMD EPYC of the AVX2 class, the development machine.
    (V3_CPU, [(2, None), (2, MASKED[2]), (1, MASKED[1]), (0, MASKED[0])],
     [(3, "this CPU has no avx512f, avx512vl, avx512bw")]),
    # An Intel Xeon with AVX-512: its own class is x86-64-v4, unmasked.
    (V4_CPU, [(3, None), (2, MASKED[2]), (1, MASKED[1]), (0, MASKED[0])], []),
    # AVX-512F without VL and BW (Xeon Phi): not the EVEX class.
    (V3_CPU + " avx512f", [(2, None), (2, MASKED[2]), (1, MASKED[1]), (0, MASKED[0])],
     [(3, "this CPU has no avx512vl, avx512bw")]),
    # A CPU of the first x86-64s: only the baseline.
    ("sse sse2", [(0, None), (0, MASKED[0])],
     [(1, "this CPU has no ssse3, sse4_1, sse4_2, popcnt"),
      (2, "this CPU has no ssse3, sse4_1, sse4_2, popcnt, avx, avx2, bmi1, bmi2, movbe"),
      (3, "this CPU has no ssse3, sse4_1, sse4_2, popcnt, avx, avx2, bmi1, bmi2, movbe, "
          "avx512f, avx512vl, avx512bw")]),
]
# glibc 2.36's variant names and their classes.
VARIANT_LEVELS = [
    ("__memmove_evex_unaligned_erms", 3), ("__memmove_avx512_unaligned_erms", 3),
    ("__memmove_avx512_no_vzeroupper", 3), ("__strstr_avx512", 3), ("__memchr_evex_rtm", 3),
    ("__memmove_avx_unaligned_erms", 2), ("__memmove_avx_unaligned_erms_rtm", 2),
    ("__strlen_avx2", 2), ("__memcmp_avx2_movbe", 2),
    ("__memmove_ssse3", 1), ("__strcspn_sse42", 1), ("__wcsnlen_sse4_1", 1),
    ("__memmove_sse2_unaligned_erms", 0), ("__memmove_erms", 0), ("__strchr_sse2_no_bsf", 0),
    ("__strstr_generic", 0), ("__wcsnlen_generic", 0),
]
# Picks, the class a run was meant to have, and whether they agree.
PICKS = [
    (["__memmove_evex_unaligned_erms", "__strlen_evex", "__strcspn_sse42"], 3, None),
    (["__memmove_avx512_unaligned_erms", "__strlen_evex"], 3, None),  # AMD Zen 4
    (["__memmove_avx_unaligned_erms", "__strlen_avx2", "__strcspn_sse42"], 2, None),
    (["__memmove_avx_unaligned_erms", "__strlen_evex"], 2,
     "picked __strlen_evex, of a class above x86-64-v3"),
    (["__memmove_ssse3", "__strlen_sse2"], 1, None),
    # A mask that did not take: the baseline meant, AVX2 run.
    (["__memmove_avx_unaligned_erms", "__strlen_avx2"], 0,
     "picked __memmove_avx_unaligned_erms, __strlen_avx2, of a class above x86-64"),
    # A mask that took too much: AVX2 meant, SSE2 run.
    (["__memmove_sse2_unaligned_erms", "__strlen_sse2"], 2,
     "picked no variant of x86-64-v3 (only __memmove_sse2_unaligned_erms, __strlen_sse2)"),
]
# What a full run of a class takes on a CPU: its mask, none, or why not.
MASKS = [
    (V3_CPU, "x86-64-v3", MASKED[2]),
    (V3_CPU, "x86-64", MASKED[0]),
    (V3_CPU, "x86-64-v4", ["this CPU has no avx512f, avx512vl, avx512bw"]),
    (V4_CPU, "x86-64-v4", None),
]
FIGURES = "\n".join([
    "# a comment", "x86-64-v4\t27\t-", "x86-64-v3\t27\t28", "", "x86-64\t26\t29"])
FIGURES_STATED = {"x86-64-v4": (27, None), "x86-64-v3": (27, 28), "x86-64": (26, 29)}
PLANNED = ["x86-64-v3\t-\t27", "x86-64-v3\t%s\t28" % MASKED[2], "x86-64-v2\t%s\tnone" % MASKED[1],
           "x86-64\t%s\t29" % MASKED[0], "skip\tx86-64-v4\tthis CPU has no avx512f, avx512vl, avx512bw"]


def self_test():
    """Checks plan, level_of, wrong_picks, mask_for, figures and planned on the
    tables above; returns the failures, one line each."""
    failures = []
    for flags, runs, skipped in PLANS:
        got = plan(set(flags.split()))
        if got != (runs, skipped):
            failures.append("plan(%s) = %r, not %r" % (flags, got, (runs, skipped)))
    for variant, level in VARIANT_LEVELS:
        if level_of(variant) != level:
            failures.append("level_of(%s) = %s, not %s" % (variant, NAMES[level_of(variant)],
                                                           NAMES[level]))
    for picks, level, expected in PICKS:
        got = wrong_picks(level, picks)
        if got != expected:
            failures.append("wrong_picks(%s, %s) = %r, not %r" % (NAMES[level], picks, got,
                                                                 expected))
    for flags, name, expected in MASKS:
        if mask_for(set(flags.split()), name) != expected:
            failures.append("mask_for(%s, %s) = %r, not %r" % (
                flags, name, mask_for(set(flags.split()), name), expected))
    if figures(FIGURES) != FIGURES_STATED:
        failures.append("figures(FIGURES) = %r, not %r" % (figures(FIGURES), FIGURES_STATED))
    if planned(set(V3_CPU.split()), FIGURES) != PLANNED:
        failures.append("planned(V3_CPU, FIGURES) = %r, not %r" % (
            planned(set(V3_CPU.split()), FIGURES), PLANNED))
    return failures


def known(name):
    """`name`, if it is a class's; otherwise ends with status 2."""
    if name not in NAMES:
        print("cpu_classes: no class %s; the classes: %s" % (name, " ".join(NAMES)),
              file=sys.stderr)
        sys.exit(2)
    return name


def main():
    args = sys.argv[1:]
    if args[:1] == ["plan"] and len(args) in (2, 3):
        only = known(args[2]) if len(args) == 3 else None
        with open(args[1]) as text:
            print("\n".join(planned(cpu_flags(), text.read(), only)))
    elif args[:1] == ["mask"] and len(args) == 2:
        mask = mask_for(cpu_flags(), known(args[1]))
        if isinstance(mask, list):
            sys.exit("cpu_classes: this CPU cannot run class %s: %s" % (args[1], mask[0]))
        print(mask or "")
    elif args == ["self-test"]:
        failures = self_test()
        for failure in failures:
            print("cpu_classes: " + failure)
        checked = len(PLANS) + len(VARIANT_LEVELS) + len(PICKS) + len(MASKS) + 2
        print("cpu_classes: %d of %d cases as expected" % (checked - len(failures), checked))
        sys.exit(1 if failures else 0)
    else:
        sys.exit("usage: bench/cpu_classes.py plan FIGURES [CLASS] | mask CLASS | self-test")


if __name__ == "__main__":
    main()
