"""The benchmark's smoke pass, and the page faults of a run under each CPU
class this CPU can imitate, in one tree (the fixture `bench`, whose builds
the controls of .ci/controls/bench.toml use too)."""

from . import row


@row("bench-smoke", seconds=12, needs=("bench",), tree="bench", locks=("bench",))
def bench_smoke(r):
    r.run(["bench/run", "--smoke"])
    return "bench/run --smoke: every figure measured and the targets met (timings not judged)"


@row("bench-faults", seconds=16, setup=("bench",), locks=("bench",))
def bench_faults(r):
    """The release vemo's page faults, in the benchmark's page-cache state,
    under each CPU class this CPU can imitate: none outside the start-up
    layout, whichever variants of glibc's string functions a CPU picks
    (the link map, for every class), and as many as bench/page_faults.tsv
    states, which the benchmarks page quotes whole."""
    figures = (r.tree / "bench/page_faults.tsv").read_text(encoding="utf-8")
    if figures not in (r.tree / "doc/benchmarks.md").read_text(encoding="utf-8"):
        r.fail("doc/benchmarks.md does not quote bench/page_faults.tsv as it stands")
    r.run(["bench/cpu_classes.py", "self-test"])
    r.run(["bench/startup_layout", "--check"])
    said = r.run(["bench/run", "--faults"])
    return said.strip().splitlines()[-1]
