"""The README's commands, exactly as written, in the order a reader meets
them, each a row (readme-1, readme-2, ...) checked for what it must have
done.  Each kind of command has its check; a command of no known kind is a
row that fails, naming it.  Commands that build on one before them run in
the same tree, a fixture: the man page in the release build's, the
WebAssembly build and run in the configured directory's."""

import re
import shlex

import checks

from . import CI, row
from .expect import LIBCXX_SKIPS, expect_tests, expect_writes_expected_file

README = CI.parent / "README.md"
WASM_DIR = "build/cross-wasm32-wasi"


def release_run(r, command):
    r.run(command)
    r.expect_same_file(r.tree / "vemo.dat", r.tree / "tests/data/vemo.dat")
    # Static and laid out for start-up, as configuring decided: no
    # interpreter, the start-up sections first, and its code apart from its
    # data (the section-to-segment map).
    vemo = r.tree / "build/release/vemo"
    if "INTERP" in r.run(["readelf", "-lW", vemo]):
        r.fail("the release vemo has a program interpreter")
    if " .text.vemo_startup " not in r.run(["readelf", "-SW", vemo]):
        r.fail("the release vemo has no .text.vemo_startup: its start-up layout was not used")
    checks.code_apart(str(vemo))
    compiler = checks.compiler(str(r.tree / "build/release"))
    return (f"built with {compiler}, static, its code in one read-execute segment that holds"
            " code only, start-up sections first; vemo.dat is the expected file")


def man_page(r, command):
    """The page renders, says the version NEWS.md gives this build, and its
    example runs the plot program by a path that is there."""
    text = r.run(command, env={"MANWIDTH": "1000"})
    found = re.search(r"^\s*\$ ('[^']*/vemo-plot')$", text, re.M)
    if not found:
        r.fail("the man page's example runs no vemo-plot by its path")
    if "@" in text:
        r.fail("the man page holds an unreplaced @ variable")
    program = shlex.split(found.group(1))[0]
    if not (r.tree / program).is_file():
        r.fail(f"the man page names {program}, which does not exist")
    # The version NEWS.md gives this build: the release's, "+unreleased"
    # while changes stand under "## Unreleased".
    news = (r.tree / "NEWS.md").read_text(encoding="utf-8")
    top = next(line for line in news.splitlines() if line.startswith("## "))
    version = re.search(r"^project\(vemo VERSION ([0-9.]+) ",
                        (r.tree / "CMakeLists.txt").read_text(encoding="utf-8"), re.M).group(1)
    if top == "## Unreleased":
        version += "+unreleased"
    if f"vemo {version} " not in text:
        r.fail(f"the man page does not say it is vemo {version}")
    return f"the man page renders, says it is vemo {version}, and runs {program}, which exists"


def test_workflow(r, command):
    """Built with the compiler and C++ library its command names, as CMake
    and configuring say, without a compiler or linker warning (the test
    preset makes warnings errors where VEMO_WARNINGS_AS_ERRORS is ON, which
    the row sets); every test of the list, the proof among them, and the
    built vemo writes the expected file."""
    library, said, want, skips = "libstdc++", "libstdc++ (__GLIBCXX__)", ("GNU", "12"), {}
    if "CXX=clang++" in command:
        want = ("Clang", "14")
    if "-stdlib=libc++" in command:
        library, said, skips = "libc++", "LLVM libc++ (_LIBCPP_VERSION)", LIBCXX_SKIPS
    build = r.tree / "build/test"
    log = r.run(command, env={"VEMO_WARNINGS_AS_ERRORS": "ON"}, status=None)
    cache = (build / "CMakeCache.txt").read_text(encoding="utf-8")
    if "CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON" not in cache:
        r.fail(f"{command} did not make warnings errors")
    got = checks.compiler(str(build), *want)
    libraries = r.run(["ldd", build / "vemo"])
    if f"{library}.so" not in libraries:
        r.fail(f"asked for {library}, vemo loads: {libraries}")
    r.expect_text(log, f"vemo: C++ standard library: {said}", "configuring")
    # The installed GoogleTest is built against libstdc++: with libc++ it
    # is built from Debian's sources, as the README says.
    if library == "libc++":
        r.expect_text(log, "vemo: GoogleTest: built from /usr/src/googletest", "configuring")
    tests = expect_tests(r, build / "test-results.xml", skips=skips)
    expect_writes_expected_file(r, build / "vemo")
    return f"built with {got} and {library}, as asked, warnings as errors; {tests}; the expected file"


def wasm_configure(r, command):
    r.run(command)
    cache = r.tree / WASM_DIR / "CMakeCache.txt"
    if not cache.exists():
        r.fail(f"{command} configured nothing in {WASM_DIR}")
    text = cache.read_text(encoding="utf-8")
    if "\nBUILD_TESTING:BOOL=OFF\n" not in text:
        r.fail(f"{command} did not turn the tests off")
    if "wasi-run.mjs" not in text:
        r.fail(f"{command} configured no WASI launcher")
    return f"configured {WASM_DIR} for WASI, without the tests"


def wasm_configured(r):
    """The WebAssembly build directory configured afresh, as the README's
    first WebAssembly command does: what the next commands build is the
    tree as it is now, whatever the directory held."""
    r.run(["cmake", "--preset", "cross", "-DBUILD_TESTING=OFF", "--fresh"],
          env={"VEMO_TARGET": "wasm32-wasi"})


def wasm_build(r, command):
    wasm_configured(r)
    module = r.tree / WASM_DIR / "vemo.wasm"
    module.unlink(missing_ok=True)
    r.run(command)
    if not module.exists():
        r.fail(f"{command} built no {WASM_DIR}/vemo.wasm")
    if module.read_bytes()[:4] != b"\0asm":
        r.fail(f"{WASM_DIR}/vemo.wasm is not a WebAssembly module")
    return f"built {WASM_DIR}/vemo.wasm, a WebAssembly module"


def wasm_run(r, command):
    wasm_configured(r)
    r.run(["cmake", "--build", WASM_DIR])
    (r.tree / "vemo.dat").unlink(missing_ok=True)
    done = r.capture(command, status=None)
    if done.returncode != 0 or done.stdout or done.stderr:
        r.fail(f"{command}: status {done.returncode}, printed: "
               f"{(done.stdout + done.stderr).strip()}")
    r.expect_same_file(r.tree / "vemo.dat", r.tree / "tests/data/vemo.dat")
    return "under Node, vemo.wasm exits 0, prints nothing and writes the expected file"


# Each kind of command: how it is told, its check, its time, and the
# fixtures it makes and needs (and so the tree it runs in).
KINDS = [
    (lambda c: c.endswith("build/release/vemo"), release_run,
     dict(seconds=20, setup=("readme-release",))),
    (lambda c: c.startswith("man -l "), man_page,
     dict(seconds=2, needs=("readme-release",), tree="readme-release")),
    (lambda c: c == "cmake --workflow --preset test", test_workflow,
     dict(seconds=40, setup=("reference",))),
    (lambda c: "cmake --workflow --preset test" in c, test_workflow, dict(seconds=45)),
    (lambda c: c.startswith("VEMO_TARGET=wasm32-wasi cmake --preset cross"), wasm_configure,
     dict(seconds=3, setup=("readme-wasm",))),
    (lambda c: c == f"cmake --build {WASM_DIR}", wasm_build,
     dict(seconds=8, setup=("readme-wasm-built",), needs=("readme-wasm",), tree="readme-wasm",
          locks=("readme-wasm",))),
    (lambda c: c.startswith("node cross/wasi-run.mjs "), wasm_run,
     dict(seconds=3, needs=("readme-wasm-built", "readme-wasm"), tree="readme-wasm",
          locks=("readme-wasm",))),
]


def commands():
    return checks.sh_blocks(README)


def declare():
    listed = commands()
    unchecked = [c for c in listed if not any(told(c) for told, _, _ in KINDS)]

    @row("readme-0", seconds=1)
    def readme_0(r):
        if not listed:
            r.fail("the README's sh blocks hold no command")
        if unchecked:
            r.fail(f"no check for these README commands: {unchecked}; add one to .ci/rows/readme.py")
        return f"the README's sh blocks hold {len(listed)} commands, each with its check"

    for number, command in enumerate(listed, 1):
        kind = next(((check, options) for told, check, options in KINDS if told(command)),
                    None)
        if kind is None:
            row(f"readme-{number}", seconds=1)(
                lambda r, c=command: r.fail(f"no check for this README command: {c}"))
            continue
        check, options = kind
        row(f"readme-{number}", **options)(lambda r, c=command, f=check: f(r, c))


declare()
