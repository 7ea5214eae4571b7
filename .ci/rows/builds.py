"""The native builds: the reference build's own promises, other compilers
and flags, a distribution's build, the build's refusals, and the release
build's behaviour under a signal and from two clones."""

import pathlib
import re
import signal

import checks
import test_results

from . import row
from .expect import (ELSEWHERE, LEFT_OUT, SCRIPT_TESTS, TESTS, build_and_check, ctest_all,
                     expect_tests, expect_writes_expected_file)


def reference_build(r):
    """The README's test workflow's build (readme-2's, the fixture
    `reference`), which rows that read a test build use, never change."""
    build = r.fixture("reference") / "tree" / "build" / "test"
    if not (build / "CTestTestfile.cmake").exists():
        r.fail(f"no reference build in {build}: readme-2 makes it")
    return build


@row("reference", seconds=3, needs=("reference",), locks=("reference",))
def reference(r):
    """The native build lists exactly the tests of .ci/tests.tsv, which
    every other row's expectation starts from."""
    listing = r.scratch / "tests.json"
    listing.write_text(r.capture(["ctest", "--test-dir", reference_build(r),
                                  "--show-only=json-v1"], echo=False).stdout, encoding="utf-8")
    have = test_results.make_list(str(listing)).splitlines()
    want = TESTS.read_text(encoding="utf-8").splitlines()
    if have != want:
        extra = [line.split("\t")[0] for line in have if line not in want]
        missing = [line.split("\t")[0] for line in want if line not in have]
        r.fail(f"the native build lists {len(have)} tests, .ci/tests.tsv {len(want)}; not in"
               f" .ci/tests.tsv: {' '.join(extra[:3]) or 'none'}; not built:"
               f" {' '.join(missing[:3]) or 'none'} (the list is `test_results.py list` of"
               " `ctest --show-only=json-v1`, in the order ctest lists them)")
    return f"the native build lists the {len(want)} tests of .ci/tests.tsv"


@row("developer-page", seconds=3, needs=("reference",), locks=("reference",))
def developer_page(r):
    """The developer page's two commands for some tests, on the reference
    build (its build/test read as that build's directory): each runs
    exactly the list's Tables/SineTable tests, none skipped."""
    build = reference_build(r)
    commands = checks.sh_blocks(r.tree / "doc/developing.md", "<!-- one test -->")
    if len(commands) != 2:
        r.fail(f"doc/developing.md shows {len(commands)} commands for some tests, not 2")
    if not all("build/test" in c for c in commands):
        r.fail("doc/developing.md's commands for some tests do not both name build/test")
    want = sum(1 for line in TESTS.read_text().splitlines()
               if line.startswith("Tables/SineTable."))
    if not want:
        r.fail("the list holds no Tables/SineTable test")
    first, second = (c.replace("build/test", str(build)) for c in commands)
    output = r.run(first)
    if f"100% tests passed, 0 tests failed out of {want}\n" not in output or \
            "(Skipped)" in output:
        r.fail(f"{first} did not pass exactly {want} tests")
    output = r.run(second)
    if f"[  PASSED  ] {want} tests." not in output or "SKIPPED" in output:
        r.fail(f"{second} did not pass exactly {want} tests")
    return f"both of the developer page's commands ran the {want} Tables/SineTable tests"


@row("ctest-names", seconds=2, needs=("reference",), locks=("reference",))
def ctest_names(r):
    return checks.ctest_names(str(reference_build(r)), str(TESTS), *SCRIPT_TESTS)


@row("fault-plan", seconds=3, needs=("reference",), locks=("reference",))
def fault_plan(r):
    """The fault tests of the reference build with a fault plan and a log
    left exported by the caller: each test's own plan replaces them."""
    stray = r.scratch / "stray.log"
    results = r.scratch / "fault-plan.xml"
    r.run(["ctest", "--test-dir", reference_build(r), "-R", "Fault", "--no-tests=error",
           "--output-on-failure", "--output-junit", results],
          env={"VEMO_FAULT": "open:13", "VEMO_FAULT_LOG": str(stray)}, status=None)
    if stray.exists():
        r.fail("a test wrote to the caller's fault log")
    return expect_tests(r, results, only=("vemo_fault_tests",),
                        xml_dir=reference_build(r) / "tests" / "gtest-xml")


def configure_build_test(r, build, configure, env=None):
    """Configures BUILD with CONFIGURE (given -B BUILD), builds it and runs
    every test but the proof; returns what configuring said."""
    said = r.run([*configure, "-B", build], env=env)
    r.run(["cmake", "--build", build, "-j", r.jobs()])
    ctest_all(r, build, *ELSEWHERE)
    return said


def toolchain(r, compiler_id, major, env):
    """The ci preset with the variables ENV, built by that compiler (CMake's
    ID and major version), every test but the proof; configuring names
    libstdc++."""
    build = r.tree / "build" / "ci"
    said = []
    tests, _ = build_and_check(
        r, build, "vemo", lambda: said.append(configure_build_test(
            r, build, ["cmake", "--preset", "ci"], env)), left_out=LEFT_OUT)
    r.expect_text(said[0], "vemo: C++ standard library: libstdc++ (__GLIBCXX__)",
                  "configuring")
    compiler = checks.compiler(str(build), compiler_id, major)
    return f"{compiler}, warnings as errors: {tests}; the expected file"


# A user's flags that would change the arithmetic if they were let through.
# Clang says that the build's -fno-fast-math overrides the user's
# -ffp-contract=fast, as it should, and that it ignores
# -fsingle-precision-constant for C++: those notices are not errors here.
FAST = "-O3 -march=native -ffast-math -fsingle-precision-constant"


@row("gcc-11", seconds=40)
def gcc_11(r):
    return toolchain(r, "GNU", "11", {"CXX": "g++-11", "CXXFLAGS": FAST})


@row("clang-16", seconds=40)
def clang_16(r):
    return toolchain(r, "Clang", "16", {
        "CXX": "clang++-16", "CXXFLAGS": FAST + " -Wno-error=overriding-t-option"
        " -Wno-error=ignored-optimization-argument"})


@row("asan", seconds=60)
def asan(r):
    build = r.tree / "build" / "asan"
    # The asan test preset leaves the proof out itself: it runs no program.
    tests, _ = build_and_check(
        r, build, "vemo", lambda: r.run(["cmake", "--workflow", "--preset", "asan", "--fresh"],
                                        status=None), left_out=LEFT_OUT)
    return f"under AddressSanitizer and UBSan: {tests}; the expected file"


@row("multi-config", seconds=40)
def multi_config(r):
    """The test presets with Ninja Multi-Config."""
    build = r.tree / "build" / "test"
    log = []

    def presets():
        log.append(r.run(["cmake", "--preset", "test", "-G", "Ninja Multi-Config"]))
        r.run(["cmake", "--build", "--preset", "test"])
        (build / "test-results.xml").unlink(missing_ok=True)
        r.run(["ctest", "--preset", "test", *ELSEWHERE], status=None)
    tests, _ = build_and_check(r, build, "Release/vemo", presets, left_out=LEFT_OUT)
    unused = {name for block in re.findall(
        r"Manually-specified variables were not used by the project:\n\n((?:    \S+\n)+)",
        log[0]) for name in block.split()}
    if unused - {"CMAKE_BUILD_TYPE"}:
        r.fail(f"CMake says these variables were not used: {sorted(unused)}, where only"
               " CMAKE_BUILD_TYPE may be")
    return (f"Ninja Multi-Config, the test presets: {tests}; the expected file; of the"
            " presets' variables, CMAKE_BUILD_TYPE alone unused")


def distro_flags(r):
    """A distribution's flags, CPPFLAGS folded into CXXFLAGS as debhelper does."""
    def flag(name):
        return r.run(["dpkg-buildflags", "--get", name]).strip()
    return {"CXXFLAGS": f"{flag('CXXFLAGS')} {flag('CPPFLAGS')}", "LDFLAGS": flag("LDFLAGS")}


@row("distro", seconds=40)
def distro(r):
    """Built as a distribution builds: no preset, CMAKE_BUILD_TYPE=None,
    the distribution's flags, /usr, every test, staged with DESTDIR."""
    build, stage = r.tree / "build" / "distro", r.scratch / "stage"

    def steps():
        configure_build_test(r, build, ["cmake", "-S", ".", "-DCMAKE_BUILD_TYPE=None",
                                        "-DCMAKE_INSTALL_PREFIX=/usr"], distro_flags(r))
        r.run(["cmake", "--install", build], env={"DESTDIR": str(stage)})
    tests, _ = build_and_check(r, build, stage / "usr/bin/vemo", steps, left_out=LEFT_OUT)
    header = r.run(["readelf", "-h", stage / "usr/bin/vemo"])
    segments = r.run(["readelf", "-l", stage / "usr/bin/vemo"])
    if "DYN (Position-Independent Executable" not in header or "INTERP" not in segments \
            or "GNU_RELRO" not in segments:
        r.fail("the installed vemo is not a dynamic PIE with RELRO")
    page = r.run(["man", "-l", stage / "usr/share/man/man1/vemo.1"], env={"MANWIDTH": "1000"})
    r.expect_text(page, "$ '/usr/bin/vemo-plot'", "the installed man page")
    return (f"a distribution's build: {tests}; the installed vemo is a dynamic PIE with RELRO"
            " and writes the expected file; the man page names '/usr/bin/vemo-plot'")


@row("no-static", seconds=8)
def no_static(r):
    """A toolchain without the static C library (simulated), under a
    distribution's flags: AUTO falls back to a dynamically linked vemo and
    says why, quoting the linker; ON stops at configure."""
    env = {"CXX": str(r.tree / ".ci/simulate/no-static-g++"), **distro_flags(r)}
    quote = "a static C++ program does not link here (/usr/bin/ld: cannot find -lc"
    said = r.run(["cmake", "--preset", "release", "-B", "build/no-static"], env=env)
    r.expect_text(said, f"vemo: linking dynamically: {quote}", "configuring with AUTO")
    r.run(["cmake", "--build", "build/no-static", "-j", r.jobs()])
    if "NEEDED" not in r.run(["readelf", "-d", "build/no-static/vemo"]):
        r.fail("the vemo built is not dynamic")
    expect_writes_expected_file(r, r.tree / "build/no-static/vemo")
    said = r.run(["cmake", "--preset", "release", "-B", "build/no-static-on",
                  "-DVEMO_STATIC=ON"], env=env, status=1)
    r.expect_text(said, f"VEMO_STATIC=ON, but {quote}", "configuring with ON")
    return ("no static C library (simulated), distribution flags: AUTO gives a dynamic vemo"
            " that writes the expected file, saying why; VEMO_STATIC=ON stops at configure,"
            " status 1")


@row("old-charconv", seconds=2)
def old_charconv(r):
    said = r.run(["cmake", "--preset", "release", "-B", "build/old-charconv"],
                 env={"CXXFLAGS": f"-isystem {r.tree}/.ci/simulate/old-charconv"}, status=1)
    r.expect_text(said, "vemo needs std::to_chars for double with a precision", "configuring")
    return ("no floating-point to_chars (simulated): configure stops, status 1, with"
            " \"vemo needs std::to_chars for double with a precision ...\"")


@row("gtest-mismatch", seconds=3)
def gtest_mismatch(r):
    """The installed GoogleTest, built against libstdc++, with libc++, and
    no GoogleTest sources to build instead: configure stops."""
    said = r.run(["cmake", "--preset", "test", "-B", "build/gtest-mismatch",
                  f"-DVEMO_GTEST_SOURCE_DIR={r.scratch}/no-such-dir"],
                 env={"CXX": "clang++", "CXXFLAGS": "-stdlib=libc++",
                      "LDFLAGS": "-stdlib=libc++"}, status=1)
    r.expect_text(said, "does not link with this toolchain", "configuring")
    r.expect_text(said, "and its sources are not in VEMO_GTEST_SOURCE_DIR", "configuring")
    return ("libc++, the installed GoogleTest and no sources: configure stops, status 1,"
            " naming VEMO_GTEST_SOURCE_DIR")


def expect_no_stray_cross_dir(r, tree):
    """In TREE, the cross preset with an empty VEMO_TARGET stops with
    status 1 and leaves no build/cross- directory."""
    r.run(["cmake", "--preset", "cross"], cwd=tree, env={"VEMO_TARGET": ""}, status=1)
    if (pathlib.Path(tree) / "build" / "cross-").exists():
        r.fail(f"VEMO_TARGET= cmake --preset cross left {tree}/build/cross-")


@row("bad-option", seconds=5)
def bad_option(r):
    """A misspelt option value, a misspelt option, a test program's need
    that the tests do not know, and the cross preset without a target:
    each stops configuring, status 1, with one message naming what is
    known."""
    said = r.run(["cmake", "--preset", "release", "-B", "build/bad-static",
                  "-DVEMO_STATIC=AUOT"], status=1)
    r.expect_text(said, "VEMO_STATIC is 'AUOT', which is none of the values it takes: OFF AUTO"
                  " ON (in any case).", "configuring with VEMO_STATIC=AUOT")
    said = r.run(["cmake", "--preset", "test", "-B", "build/bad-sanitize",
                  "-DVEMO_SANITIZE=maybe"], status=1)
    r.expect_text(said, "VEMO_SANITIZE is 'maybe', which is none of the values it takes: ON"
                  " OFF TRUE FALSE YES NO Y N 1 0 (in any case).",
                  "configuring with VEMO_SANITIZE=maybe")
    lists = r.tree / "tests" / "CMakeLists.txt"
    text = lists.read_text(encoding="utf-8")
    if text.count("NEEDS spawn interposition\n") < 1:
        r.fail("tests/CMakeLists.txt declares no program that NEEDS spawn interposition")
    misspelt = r.new_dir("bad-need")
    for name in r.files():
        target = misspelt / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes((r.tree / name).read_bytes())
    (misspelt / "tests/CMakeLists.txt").write_text(
        text.replace("NEEDS spawn interposition\n", "NEEDS spawn interpositon\n", 1),
        encoding="utf-8")
    said = r.run(["cmake", "-S", misspelt, "-B", misspelt / "build"], status=1)
    r.expect_text(said, "NEEDS interpositon is not a need the tests know; they know:",
                  "configuring with a need misspelt")
    said = r.run(["cmake", "--preset", "release", "-B", r.scratch / "bad-name",
                  "-DVEMO_STATC=ON"], status=1)
    r.expect_text(said, "VEMO_STATC is not an option of vemo; its options:",
                  "configuring with -DVEMO_STATC=ON")
    if said.count("CMake Error") != 1:
        r.fail(f"-DVEMO_STATC=ON: not one error: {said}")
    expect_no_stray_cross_dir(r, r.tree)
    return ("VEMO_STATIC=AUOT, VEMO_SANITIZE=maybe, a test program's need misspelt"
            " (interpositon) and an option's name (VEMO_STATC): each stops configuring,"
            " status 1, naming the values or options known; VEMO_TARGET= cmake --preset"
            " cross stops, status 1, leaving no build/cross- directory")


def expect_wider_refused(r, compiler, advice, *flags):
    """Each source of the program (src/wasi/ is WebAssembly's alone),
    compiled with FLAGS, stops at the check on excess precision, giving
    ADVICE.  Returns how many sources there are."""
    sources = [s for s in r.files("src/*.cpp") if not s.startswith("src/wasi/")]
    if not sources:
        r.fail("no source of the program found")
    for source in sources:
        done = r.capture([compiler, "-std=c++17", "-Isrc", *flags, "-fsyntax-only", source],
                         status=None)
        if done.returncode != 1:
            r.fail(f"{compiler} -std=c++17 -Isrc {' '.join(flags)} -fsyntax-only {source}:"
                   f" status {done.returncode}, not 1")
        r.expect_text(done.stderr, f"(FLT_EVAL_METHOD 0); {advice}", f"{compiler} on {source}")
    return len(sources)


@row("excess-precision", seconds=4)
def excess_precision(r):
    """The x87 unit's arithmetic keeps wider intermediates: on x86-64 with
    -mfpmath=387 every source stops, saying to drop the flag; on i686,
    where it is the default, without -msse2 -mfpmath=sse, saying to add
    them."""
    native = expect_wider_refused(r, "c++", "on x86-64 drop -mfpmath=387", "-mfpmath=387")
    i686 = expect_wider_refused(r, "i686-linux-gnu-g++",
                                "on 32-bit x86 build with -msse2 -mfpmath=sse")
    return (f"x86-64 with -mfpmath=387, and i686 without -msse2 -mfpmath=sse: each of the"
            f" {native} and {i686} sources stops at the check, with the advice for its target")


@row("signal", seconds=8)
def signal_while_writing(r):
    """A signal while the file is written (SIGXFSZ, at a file size limit of
    1024 bytes, its default action restored whatever the caller left): the
    run ends by the signal, and the earlier, longer file is truncated to
    what was written, the expected file's first 1024 bytes."""
    r.run(["cmake", "--preset", "release"])
    r.run(["cmake", "--build", "--preset", "release"])
    where = r.new_dir("signal")
    (where / "vemo.dat").write_text("".join(f"{n}\n" for n in range(1, 2001)))
    done = r.capture(f"ulimit -f 1 && exec env --default-signal=XFSZ {r.tree}/build/release/vemo",
                     cwd=where, status=None)
    if done.returncode != -signal.SIGXFSZ:
        r.fail(f"under ulimit -f 1: status {done.returncode}, not killed by SIGXFSZ"
               " (status 153 from a shell)")
    written = (where / "vemo.dat").read_bytes()
    if len(written) != 1024:
        r.fail(f"under ulimit -f 1: the file holds {len(written)} bytes, not 1024")
    if written != (r.tree / "tests/data/vemo.dat").read_bytes()[:1024]:
        r.fail("under ulimit -f 1: the file is not the expected file's first 1024 bytes")
    return "SIGXFSZ while writing: status 153, the file the expected one's first 1024 bytes"


@row("reproducible", seconds=15)
def reproducible(r):
    """The same binary twice: release builds of the commit checked out from
    two clones at different paths.  The working tree must be the commit's."""
    commit = checks.tree_is_head(str(r.source))
    built = []
    for clone in (r.scratch / "one" / "vemo", r.scratch / "two" / "elsewhere" / "vemo"):
        r.run(["git", "clone", "-q", r.source, clone])
        r.run("cmake --preset release && cmake --build --preset release", cwd=clone)
        built.append(clone / "build" / "release" / "vemo")
    r.expect_same_file(*built)
    return (f"two release builds of {commit} from clones at different paths: byte-identical"
            " executables")

