"""The other platforms: vemo cross-built for each, its binaries read for
their machine before anything runs them, the whole test suite run under
the platform's emulator, which is shown first to let a failing status, an
abort and a fault through, and the program writing the expected file.

Linux (i686 armhf aarch64 ppc64le s390x riscv64): Debian's g++-<triple>
through cmake/cross_toolchain.cmake (the cross preset), run under
qemu-user.  Windows x64: MinGW-w64, the tests that start no program run
under wine64 (through setarch -R), in the build's prefix, which the
tests' own fixture makes; the file must be the expected one with CR LF.
WebAssembly (wasm32-wasi): Debian's clang 14 with the WASI C and C++
libraries, run under Node's WASI through cross/wasi-run.mjs; a vemo with
too little memory must end by a trap and leave an earlier vemo.dat as it
was."""

import pathlib

import checks

from . import row
from .expect import (build_and_check, cache_emulator, ctest_all, expect_directory_refused,
                     expect_writes_expected_file)

# triple, readelf -h's class, machine and data encoding of its binaries
LINUX = {
    "i686": ("i686-linux-gnu", "ELF32", "Intel 80386", "little endian"),
    "armhf": ("arm-linux-gnueabihf", "ELF32", "ARM", "little endian"),
    "aarch64": ("aarch64-linux-gnu", "ELF64", "AArch64", "little endian"),
    "ppc64le": ("powerpc64le-linux-gnu", "ELF64", "PowerPC64", "little endian"),
    "s390x": ("s390x-linux-gnu", "ELF64", "IBM S/390", "big endian"),
    "riscv64": ("riscv64-linux-gnu", "ELF64", "RISC-V", "little endian"),
}
WINDOWS, WASM = "x86_64-w64-mingw32", "wasm32-wasi"

# What the tests of a cross build cannot do, as their placeholders say.
PLOT_REASON = "tests the plot program, not the target"
SPAWN_REASON = "needs posix_spawn with posix_spawn_file_actions_addchdir_np"
DEV_FULL_REASON = "this system has no /dev/full, the device that is always full"
PROOF_SKIP = {"vemo_sine_proof": "proves the source, not the target: the native build runs it"}
# A platform without posix_spawn and /dev/full (Windows, WASI): its tests
# run in the test process alone, the programs that start programs or
# replace C library functions are placeholders (as the plot program's tests
# are on every platform), and the test on /dev/full is skipped.
IN_PROCESS_ONLY = dict(
    skips={**PROOF_SKIP, "Failures/ProfileFileFailure.ReportsTheSystemReason/"
           "the_first_flushed_line_does_not_fit": DEV_FULL_REASON},
    placeholders={**{p: SPAWN_REASON for p in ("vemo_run_tests", "vemo_fault_tests",
                                               "vemo_platform_sine_tests")},
                  "vemo_plot_tests": PLOT_REASON})

# What each emulator must report for the probe's endings (tests/
# emulator_probe.cpp): none, a status of 1, an abort and a fault, as the
# process's status (negative: killed by that signal, as qemu-user passes
# the guest's on).
ENDINGS = {
    "qemu": {"": 0, "status": 1, "abort": -6, "fault": -11},
    # MinGW's abort() exits with 3; an access violation ends with its
    # code, 0xc0000005, of which the status keeps the low byte.
    "wine": {"": 0, "status": 1, "abort": 3, "fault": 5},
    # The launcher's status for a trap, as a shell's for SIGABRT.
    "node": {"": 0, "status": 1, "abort": 134, "fault": 134},
}


def programs(build, suffix):
    """The executables the build made: the files named *SUFFIX (.exe,
    .wasm), or, without one, the ELF files that may be executed; not
    CMake's probes of the compiler, nor a wine prefix's."""
    found = []
    for path in sorted(pathlib.Path(build).rglob("*" + suffix)):
        if not path.is_file() or {"CMakeFiles", "wine-prefix"} & set(path.parts):
            continue
        if not suffix:
            with open(path, "rb") as f:
                if not (path.stat().st_mode & 0o111 and f.read(4) == b"\x7fELF"):
                    continue
        found.append(path)
    if not found:
        raise checks.Failed(f"{build} holds no executable")
    return found


def expect_machine(r, build, *kind):
    """Every executable of BUILD is the target's, as its header says: KIND
    is pe and the machine, wasm, or readelf -h's class, machine and data
    encoding.  Returns how many there are."""
    if kind[0] == "pe":
        found = programs(build, ".exe")
        for program in found:
            checks.pe_machine(str(program), kind[1])
    elif kind[0] == "wasm":
        found = programs(build, ".wasm")
        for program in found:
            if program.read_bytes()[:8] != b"\0asm\x01\0\0\0":
                r.fail(f"{program} is not a WebAssembly module, version 1")
    else:
        found = programs(build, "")
        for program in found:
            checks.machine(str(program), *kind)
    return f"{len(found)} executables {' '.join(kind)}"


ENDED = {"": "exits 0", "status": "exits with status 1", "abort": "aborts", "fault": "faults"}


def expect_ending(r, family, probe, how, *launcher):
    """PROBE, run through LAUNCHER, ends HOW (status, abort or fault) as
    that FAMILY of emulator must report it."""
    want = ENDINGS[family][how]
    done = r.capture([*launcher, probe, how], cwd=r.scratch, status=None, echo=False)
    if done.returncode != want:
        r.fail(f"through {' '.join(launcher)}, a program that {ENDED[how]} ends with"
               f" status {done.returncode}, not {want}")
    return f"a program that {ENDED[how]} ends with status {want}"


def expect_endings(r, family, probe, *launcher):
    """PROBE (tests/emulator_probe.cpp built), run through LAUNCHER, ends
    each way as that FAMILY of emulator must report it: a failure passed
    through, never a success."""
    for how, want in ENDINGS[family].items():
        done = r.capture([*launcher, probe, *([how] if how else [])], cwd=r.scratch,
                         status=None, echo=False)
        if done.returncode != want:
            r.fail(f"through {' '.join(launcher)}, a program that {ENDED[how]} ends with"
                   f" status {done.returncode}, not {want}")
    return ("a status of 1, an abort and a fault come through as "
            + ", ".join(str(ENDINGS[family][how]) for how in ("status", "abort", "fault")))


def cross_build_and_test(r, triple, kind, read):
    """Configures and builds the target TRIPLE with the cross preset, reads
    its binaries' headers (READ gets what they are), then runs the tests."""
    build = r.tree / "build" / f"cross-{triple}"
    r.run(["cmake", "--preset", "cross"], env={"VEMO_TARGET": triple})
    r.run(["cmake", "--build", build, "-j", r.jobs()])
    read.append(expect_machine(r, build, *kind))
    ctest_all(r, build)


def cross_linux(r, platform):
    triple, *kind = LINUX[platform]
    build = r.tree / "build" / f"cross-{triple}"
    read = []
    tests, launcher = build_and_check(
        r, build, "vemo", lambda: cross_build_and_test(r, triple, kind, read),
        emulator="qemu-user-static", skips=PROOF_SKIP,
        placeholders={"vemo_plot_tests": PLOT_REASON})
    endings = expect_endings(r, "qemu", build / "tests/emulator_probe", *launcher)
    message = expect_directory_refused(r, build / "vemo", *launcher)
    return (f"{platform}: {read[0]}; the expected file; {tests}; through {launcher[0]},"
            f" {endings}, a directory in the way: status 1, \"{message}\"")


for _platform in LINUX:
    row(f"cross-{_platform}", seconds=45)(lambda r, p=_platform: cross_linux(r, p))


def wine_where_setarch_refused(r, tree):
    """Configured where setarch is there but refuses -R (a setarch first on
    PATH that fails as under a container's seccomp profile, whatever the
    user), the Windows build runs its tests through wine alone, and
    configuring says why."""
    fake = r.new_dir("fake-setarch")
    (fake / "setarch").write_text(
        "#!/bin/sh\necho 'setarch: failed to set personality to x86_64: Operation not"
        " permitted' >&2\nexit 1\n")
    (fake / "setarch").chmod(0o755)
    build = fake / "build"
    said = r.run(["cmake", "--preset", "cross", "-B", build], cwd=tree,
                 env={"PATH": f"{fake}:{r.env['PATH']}", "VEMO_TARGET": WINDOWS})
    r.expect_text(said, f"wine runs in an address space laid out at random: {fake}/setarch -R"
                  " is refused here", "configuring")
    launcher = cache_emulator(build)
    if any(pathlib.Path(word).name == "setarch" for word in launcher) or \
            launcher[-1:] != ["/usr/lib/wine/wine64"]:
        r.fail(f"where setarch -R is refused, the Windows build runs its tests through"
               f" {' '.join(launcher)}, not wine alone")
    return "where setarch -R is refused, wine alone, and configuring says so"


@row("cross-windows", seconds=50, setup=("windows",))
def cross_windows(r):
    build = r.tree / "build" / f"cross-{WINDOWS}"
    expected = r.scratch / "expected"
    expected.write_bytes((r.tree / "tests/data/vemo.dat").read_bytes().replace(b"\n", b"\r\n"))
    read = []
    tests, launcher = build_and_check(
        r, build, "vemo.exe", lambda: cross_build_and_test(r, WINDOWS, ("pe", "x86-64"), read),
        expected=expected, emulator="wine64", also=("wine_start", "wine_stop"),
        **IN_PROCESS_ONLY)
    # The tests' fixture has ended the server; the probe and the program
    # run under one of their own, which ends with them.
    endings = expect_endings(r, "wine", build / "tests/emulator_probe.exe", *launcher)
    message = expect_directory_refused(r, build / "vemo.exe", *launcher)
    refused = wine_where_setarch_refused(r, r.tree)
    return (f"windows: {read[0]}; the expected file with CR LF; {tests}; through"
            f" {' '.join(launcher[-3:])}, {endings}, a directory in the way: status 1,"
            f" \"{message}\"; {refused}")


def wasm32_runs(r, program, *launcher):
    """The WASI program PROGRAM, run through LAUNCHER (node and
    cross/wasi-run.mjs), writes the expected file, and with a directory
    named vemo.dat in the way exits with status 1 and one line."""
    expect_writes_expected_file(r, program, *launcher)
    return expect_directory_refused(r, program, *launcher)


def wasm32_out_of_memory(r, program, *launcher):
    """PROGRAM, a vemo with too little memory, run over an earlier vemo.dat
    by the short name ./vemo.wasm (its arguments take heap memory too),
    ends by the trap, status 134 and the launcher's one line, and leaves
    that file as it was."""
    where = r.new_dir("out-of-memory")
    (where / "vemo.wasm").write_bytes(pathlib.Path(program).read_bytes())
    earlier = "".join(f"{n}\n" for n in range(1, 2001))
    (where / "vemo.dat").write_text(earlier)
    done = r.capture([*launcher, "./vemo.wasm"], cwd=where, status=None)
    message = done.stderr.strip()
    if done.returncode != 134:
        r.fail(f"too little memory: status {done.returncode}, not 134 (a trap): {message}")
    if done.stdout or message != "wasi-run: ./vemo.wasm: trapped: RuntimeError: unreachable":
        r.fail(f"too little memory: not the trap's one line: {message}")
    if (where / "vemo.dat").read_text() != earlier:
        r.fail("too little memory: the earlier vemo.dat was changed")
    return message


@row("cross-wasm32", seconds=35, setup=("wasm32",))
def cross_wasm32(r):
    build = r.tree / "build" / f"cross-{WASM}"
    read = []
    tests, launcher = build_and_check(
        r, build, "vemo.wasm", lambda: cross_build_and_test(r, WASM, ("wasm",), read),
        emulator="nodejs", **IN_PROCESS_ONLY)
    endings = expect_endings(r, "node", build / "tests/emulator_probe.wasm", *launcher)
    message = wasm32_runs(r, build / "vemo.wasm", *launcher)
    trap = wasm32_out_of_memory(r, build / "tests/vemo_small_memory.wasm", *launcher)
    return (f"wasm32: {read[0]}; the expected file; {tests}; {endings}; a directory in the"
            f" way: status 1, \"{message}\"; too little memory: status 134, \"{trap}\", the"
            " earlier vemo.dat untouched")
