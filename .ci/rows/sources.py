"""The sources' own form: the tools CI trusts, the shell scripts, the
suppressions of checks, the formatting and clang-tidy."""

import concurrent.futures
import os

import checks

from . import CI, row

# Every program a row or control trusts for its verdict: each must be the
# file its Debian package installed (dpkg --verify).
TOOLS = [
    "/usr/bin/cmake", "/usr/bin/ctest", "/usr/bin/make", "/usr/bin/ninja", "/usr/bin/g++",
    "/usr/bin/g++-11", "/usr/bin/clang++", "/usr/bin/clang++-14", "/usr/bin/clang++-16",
    "/usr/bin/c++", "/usr/bin/cc", "/usr/bin/python3", "/usr/bin/git", "/usr/bin/readelf",
    "/usr/bin/ldd", "/usr/bin/shellcheck", "/usr/bin/shfmt", "/usr/bin/clang-format",
    "/usr/bin/clang-tidy", "/usr/bin/gappa", "/usr/bin/sollya", "/usr/bin/valgrind",
    "/usr/bin/time", "/usr/bin/man", "/usr/bin/gdb", "/usr/bin/perf", "/usr/bin/setarch",
    "/usr/bin/env", "/usr/bin/node", "/usr/bin/wasm-ld", "/usr/lib/wine/wine64",
    "/usr/lib/wine/wineserver64", "/usr/bin/x86_64-w64-mingw32-g++-posix",
    "/usr/bin/dpkg-buildflags", "/usr/bin/bash", "/usr/bin/i686-linux-gnu-g++",
    "/usr/bin/arm-linux-gnueabihf-g++", "/usr/bin/aarch64-linux-gnu-g++",
    "/usr/bin/powerpc64le-linux-gnu-g++", "/usr/bin/s390x-linux-gnu-g++",
    "/usr/bin/riscv64-linux-gnu-g++",
] + [f"/usr/bin/qemu-{cpu}-static" for cpu in ("i386", "arm", "aarch64", "ppc64le", "s390x",
                                                   "riscv64")]


@row("tools", seconds=4, setup=("tools",))
def tools(r):
    said = checks.tools(*TOOLS)
    return f"{len(said.split('; '))} files of the tools CI trusts, each its package's, unchanged"


@row("scripts", seconds=4)
def scripts(r):
    found = r.python(str(CI / "checks.py"), "scripts", *r.files()).split()
    # ShellCheck at its default severity, its findings read from its JSON
    # report: the row passes on a report that holds none, not on silence.
    report = r.scratch / "shellcheck.json"
    done = r.capture(["shellcheck", "--format=json1", *found], status=None, echo=False)
    report.write_text(done.stdout, encoding="utf-8")
    if not done.stdout.strip():
        r.fail(f"shellcheck wrote no report (status {done.returncode}): {done.stderr.strip()}")
    r.python(str(CI / "checks.py"), "shellcheck", str(report), *found)
    r.python(str(CI / "checks.py"), "lint", *found)
    return (f"no finding of shellcheck and no pipeline whose reader stops early in the"
            f" {len(found)} shell scripts ({' '.join(found)})")


@row("suppressions", seconds=2)
def suppressions(r):
    return r.python(str(CI / "checks.py"), "suppressions", ".ci/suppressions.toml").strip()


@row("formatting", seconds=2)
def formatting(r):
    sources = r.files("*.cpp", "*.hpp", "*.c")
    expect_formatted(r, *sources)
    return f"{len(sources)} sources formatted as .clang-format says"


def expect_formatted(r, *sources):
    """clang-format would change none of SOURCES."""
    if not sources:
        r.fail("no source to format")
    done = r.capture(["clang-format", "--dry-run", "-Werror", *sources], status=None)
    if done.returncode != 0:
        r.fail("clang-format would change the sources above")
    return f"{len(sources)} sources formatted"


def expect_tidy_clean(r, build, *sources):
    """clang-tidy, with the project's configuration and the compile
    commands in BUILD, finds nothing in any of SOURCES, one a core."""
    if not sources:
        r.fail("no source to run clang-tidy on")

    def one(source):
        return source, r.capture(["clang-tidy", "-p", build, "--quiet", source],
                                 status=None, echo=False)
    findings = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for source, done in pool.map(one, sources):
            if done.returncode != 0:
                findings += 1
                print(f"{source}:\n{done.stdout}{done.stderr}")
    if findings:
        r.fail(f"clang-tidy has findings in {findings} of {len(sources)} sources")
    return f"clang-tidy: no findings in {len(sources)} sources"


def tidy_on(r, *sources):
    """clang-tidy on SOURCES, with Clang's own compile commands (clang-tidy
    is Clang, and refuses GCC's options), configured without the tests'
    precompiled header, which only a build makes: each source is read with
    its own includes."""
    build = r.tree / "build" / "tidy"
    r.run(["cmake", "--preset", "ci", "-B", build, "-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON"],
          env={"CXX": "clang++"})
    return expect_tidy_clean(r, build, *sources)


@row("tidy", seconds=55)
def tidy(r):
    return tidy_on(r, *r.files("src/*.cpp", "tests/*.cpp"))
