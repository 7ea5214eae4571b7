"""What the rows that build and test the program expect of it: every test
of the native build's list (.ci/tests.tsv) run and passing, but those a
row names, and the program writing the expected file."""

import pathlib
import shutil

import test_results

from . import CI, Failed

# The native build's tests, which every row's expectation starts from: a
# row names what it expects skipped, and why, and every other test of the
# list must pass.  .ci/rows/builds.py's `reference` checks that the
# native build lists exactly these.
TESTS = CI / "tests.tsv"

# The tests of the native build that are not GoogleTest's (no --gtest_filter).
SCRIPT_TESTS = ("vemo_sine_proof", "vemo_sine_model", "vemo_expected_file", "vemo_plot_tests")

# The sine's proof is of the sources, and the plot program's tests are of a
# Python program: no compiler changes either, so the README's test
# workflows run them, and the other native builds leave them out.
ELSEWHERE = ("-E", "^(vemo_sine_proof|vemo_plot_tests)$")
LEFT_OUT = {
    "vemo_sine_proof": "proves the sources, not this build: the README's test workflows run it",
    "vemo_plot_tests": "tests the plot program, which no compiler builds: the README's test"
                       " workflows run it"}

# Skipped under LLVM libc++, whose file stream writes through stdio.
LIBCXX_REASON = ("libc++'s file stream writes through the C library's stdio, whose own write"
                 " calls cannot be interposed: short and interrupted writes are the C"
                 " library's to handle")
LIBCXX_SKIPS = {f"Faults/HarmlessFaultOnWrite.WritesTheWholeFileAndSucceeds/{test}":
                LIBCXX_REASON for test in ("every_write_takes_one_byte",
                                           "every_write_interrupted_once")}


def ctest_all(r, build, *options):
    """Every test of the build in BUILD (but those the options leave out),
    in parallel, its JUnit results in BUILD/test-results.xml, GoogleTest's
    reports in BUILD/tests/gtest-xml, removed first: none from an earlier
    run is read."""
    (pathlib.Path(build) / "test-results.xml").unlink(missing_ok=True)
    shutil.rmtree(pathlib.Path(build) / "tests" / "gtest-xml", ignore_errors=True)
    return r.run(["ctest", "--test-dir", build, "-j", r.jobs(), "--output-on-failure",
                  "--no-tests=error", "--output-junit", "test-results.xml", *options],
                 status=None)


def expect_tests(r, results, *, only=(), runner=None, placeholders=None, skips=None,
                 left_out=None, also=(), listing=TESTS, xml_dir=None):
    """The ctest run whose JUnit file is RESULTS ran exactly the listed
    tests, as test_results.check reads it."""
    args = []
    for program in only:
        args += ["--only", program]
    if runner:
        args += ["--runner", runner]
    if xml_dir:
        args += ["--xml-dir", str(xml_dir)]
    for name in also:
        args += ["--also", name]
    for flag, given in (("--placeholder", placeholders), ("--skip", skips),
                        ("--left-out", left_out)):
        for name, reason in (given or {}).items():
            args += [flag, f"{name}={reason}"]
    print(f"$ test_results.py check {results} {listing} {' '.join(args)}", flush=True)
    said = test_results.check(str(results), str(listing), *args)
    print(said)
    return said


def expect_writes_expected_file(r, program, *launcher, expected=None):
    """Run in a new empty directory (through LAUNCHER, an emulator, if
    given), PROGRAM exits 0, prints nothing and writes the expected file
    (tests/data/vemo.dat of the tree, or EXPECTED) byte for byte."""
    expected = expected or r.tree / "tests" / "data" / "vemo.dat"
    where = r.new_dir(f"run-{len(list(r.scratch.iterdir()))}")
    done = r.capture([*launcher, program], cwd=where, status=None)
    if done.returncode != 0:
        r.fail(f"{program}: exit status {done.returncode}, said: {done.stderr.strip()}")
    if done.stdout or done.stderr:
        r.fail(f"{program} printed: {(done.stdout + done.stderr).strip()}")
    if not (where / "vemo.dat").is_file():
        r.fail(f"{program} wrote no vemo.dat")
    r.expect_same_file(where / "vemo.dat", expected)


def expect_directory_refused(r, program, *launcher):
    """PROGRAM, run through LAUNCHER with a directory named vemo.dat in the
    way, exits with status 1 and says one line on standard error naming
    the file (its CR, on Windows, dropped).  Returns that line."""
    where = r.new_dir(f"refused-{len(list(r.scratch.iterdir()))}")
    (where / "vemo.dat").mkdir()
    done = r.capture([*launcher, program], cwd=where, status=None)
    message = done.stderr.replace("\r", "").strip()
    if done.returncode != 1:
        r.fail(f"a directory in the way: status {done.returncode}, not 1: {message}")
    if done.stdout or len(done.stderr.splitlines()) != 1 or not message.startswith(
            "vemo: vemo.dat: "):
        r.fail(f"a directory in the way: not one line naming the file: {message}")
    return message


def cache_emulator(build):
    """The emulator build directory BUILD was configured to run its
    programs with (CMAKE_CROSSCOMPILING_EMULATOR in its cache), as a list:
    none for a native build."""
    cache = pathlib.Path(build) / "CMakeCache.txt"
    if not cache.exists():
        return []
    for line in cache.read_text(encoding="utf-8").splitlines():
        if line.startswith("CMAKE_CROSSCOMPILING_EMULATOR:"):
            return [w for w in line.partition("=")[2].split(";") if w]
    return []


def build_and_check_command(r, listing, build, program, *command):
    """build_and_check with a command given as words, its tests held against
    the list LISTING: for a control."""
    return build_and_check(r, build, program, lambda: r.run(list(command), status=None),
                           listing=listing)[0]


def build_and_check(r, build, program, command, *, expected=None, emulator=None, **expect):
    """What every row that builds and tests a toolchain checks.  COMMAND
    (a function of no arguments) configures, builds and runs every test of
    build directory BUILD, with ctest's JUnit results in
    BUILD/test-results.xml.  Those results must be the list's as
    expect_tests reads them with EXPECT; and PROGRAM (in BUILD unless
    absolute), run through BUILD's emulator (a file of Debian's package
    EMULATOR, checked), must write the expected file (EXPECTED if given).
    Where the command fails after the tests ran, the row fails naming the
    tests that failed, and where the build's emulator could not start a
    test, saying so.  Returns what ran and the emulator."""
    build = pathlib.Path(build)
    (build / "test-results.xml").unlink(missing_ok=True)
    failed = None
    try:
        command()
    except Failed as failure:
        failed = failure
    launcher = cache_emulator(build)
    if launcher:
        expect.setdefault("runner", " ".join(launcher))
    if failed is not None or not (build / "test-results.xml").exists():
        if (build / "test-results.xml").exists():
            expect_tests(r, build / "test-results.xml", **expect)
        r.fail(failed or f"{build}: the tests left no results")
    tests = expect_tests(r, build / "test-results.xml", **expect)
    through = []
    if emulator:
        through = r.python(str(CI / "checks.py"), "emulator", str(build), emulator).split("\n")
        through = [w for w in through if w]
    program = program if pathlib.Path(program).is_absolute() else build / program
    expect_writes_expected_file(r, program, *through, expected=expected)
    return tests, through
