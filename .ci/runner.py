#!/usr/bin/python3
"""Everything a submission must pass, on a clean clone of a fresh machine
(.ci/run starts this):

    .ci/run            every row and every negative control
    .ci/run NAME...    the rows named, by name (gcc-11) or by group, the
                       part of a name before its first dash (readme, cross);
                       `controls` for every control, control:NAME for one;
                       with the fixtures each needs.  A name that is none
                       stops it first, with status 2, listing them.
    .ci/runner.py --project DIR [NAME...]
                       the same with another CTest project of checks, for
                       the runner's own negative controls.

As root: it installs the Debian packages the checks need.  Then it
configures the checks' CTest project (.ci/CMakeLists.txt) in a new, empty
build/checks and runs it with ctest, as many tests at once as there are
cores, each test in a sandbox of its own (.ci/row.py, .ci/control.py),
and prints each test's verdict and, last, how many passed and failed.
Everything it starts gets an environment built here (PATH of Debian's
directories, an empty HOME, LANG=C), whatever the caller's; it is the
reaper of what they leave, and SIGINT or SIGTERM stops every one of them.
"""

import ctypes
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

CI = pathlib.Path(__file__).resolve().parent
TOP = CI.parent
sys.path.insert(0, str(CI))

import checks
import rows

BUILD = TOP / "build" / "checks"

# The Debian packages the rows and controls use; the tools among them are
# checked by content by the `tools` row.
PACKAGES = [
    "g++", "make", "cmake", "libgtest-dev", "clang", "clang-format", "clang-tidy",
    "valgrind", "time", "man-db", "groff-base", "ninja-build", "dpkg-dev", "binutils",
    # the sine's proof (vemo_sine_proof); the plot program and its tests
    "gappa", "sollya", "python3-matplotlib", "python3-pytest",
    # other toolchains: the oldest libstdc++ with floating-point to_chars, a
    # newer clang, and LLVM's own C++ library
    "g++-11", "clang-16", "libc++-dev", "libc++abi-dev",
    # the other platforms (.ci/rows/cross.py)
    "g++-i686-linux-gnu", "g++-arm-linux-gnueabihf", "g++-aarch64-linux-gnu",
    "g++-powerpc64le-linux-gnu", "g++-s390x-linux-gnu", "g++-riscv64-linux-gnu",
    "qemu-user-static", "g++-mingw-w64-x86-64-posix", "wine64",
    # WebAssembly with WASI, run under Debian's Node
    "wasi-libc", "libc++-14-dev-wasm32", "libc++abi-14-dev-wasm32",
    "libclang-rt-14-dev-wasm32", "lld", "nodejs",
    # the scripts row, and the install row's reading of Markdown
    "shellcheck", "shfmt", "python3-markdown-it",
    # the bench-faults row: the start-up layout's check reads a run's faults
    # and the variants its IFUNCs picked
    "linux-perf", "gdb",
]
# Tools whose installed file must be the one of Debian's archive: where
# another one stands in its place (this machine's image puts its own Node
# at /usr/bin/node), the archive's package is installed over it.
FROM_THE_ARCHIVE = {"nodejs": "/usr/bin/node"}


def environment():
    home = BUILD.parent / "checks-home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    return {"PATH": rows.PATH, "HOME": str(home), "LANG": "C",
            "TMPDIR": os.environ.get("TMPDIR", "/tmp")}


def say(*words):
    print(*words, flush=True)


def install_packages(env):
    say("== packages")
    missing = []
    for package in PACKAGES:
        status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], env=env,
                                capture_output=True, text=True).stdout
        if "ok installed" not in status:
            missing.append(package)
    replaced = []
    for package, path in FROM_THE_ARCHIVE.items():
        try:
            checks.tools(path)
        except checks.Failed:
            versions = subprocess.run(["apt-cache", "madison", package], env=env,
                                      capture_output=True, text=True).stdout
            debian = [line.split("|")[1].strip() for line in versions.splitlines()
                      if "deb.debian.org" in line]
            if not debian:
                sys.exit(f".ci/run: {path} is not Debian's, and no Debian archive has {package}")
            replaced.append(f"{package}={debian[0]}")
    if not missing and not replaced:
        say("all present")
        return
    env = dict(env, DEBIAN_FRONTEND="noninteractive")
    say(f"installing: {' '.join(missing + replaced)}")
    subprocess.run(["apt-get", "update", "-qq"], env=env, check=True)
    subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                    "--allow-downgrades", *missing, *replaced], env=env, check=True)


def listed(build, env):
    """The tests of the configured project in BUILD: name -> labels."""
    found = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], env=env,
                           capture_output=True, text=True, check=True).stdout
    tests = {}
    for test in json.loads(found)["tests"]:
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"),
                      [])
        tests[test["name"]] = labels
    return tests


def selection(names, tests):
    """The CTest regular expression of the tests named, or None for all:
    a test by its name, the rows of a group (the part of a name before its
    first dash), or every control."""
    if not names:
        return None
    rows_ = [name for name, labels in tests.items() if "row" in labels]
    chosen, unknown = [], []
    for name in names:
        if name == "controls":
            found = [n for n, labels in tests.items() if "control" in labels]
        else:
            found = [n for n, labels in tests.items()
                     if n == name or ("row" in labels and n.split("-")[0] == name)]
        chosen += found
        if not found:
            unknown.append(name)
    if unknown:
        print(f".ci/run: no row named {' '.join(unknown)}; the rows (or the part before a"
              f" dash): {' '.join(rows_)}; and `controls`, or control:NAME for one",
              file=sys.stderr)
        sys.exit(2)
    return "^(" + "|".join(re.escape(n) for n in dict.fromkeys(chosen)) + ")$"


def descendants():
    """The processes below this one (all of them: as the reaper of what
    they leave, it adopts any whose parent ended)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open(f"/proc/{entry}/stat").read()
                parents[int(entry)] = int(stat.rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    below, me = [], os.getpid()
    for pid in parents:
        at, seen = pid, set()
        while at in parents and at not in seen and at != me:
            seen.add(at)
            at = parents[at]
        if at == me and pid != me:
            below.append(pid)
    return below


def reap():
    """Waits for every child that has ended: those the checks left, which
    came to this process as their reaper."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def stop_all():
    """Ends every process below this one; returns how many were running."""
    reap()
    running = len(descendants())
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in descendants():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while descendants() and time.monotonic() < deadline:
            time.sleep(0.1)
            reap()
    return running


def report(results, timed_out):
    """Each test's verdict, the failures' ends, and the count, last."""
    passed, failed = [], []
    try:
        cases = list(ET.parse(results).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as error:
        say(f".ci/run: ctest left no results in {results}: {error}")
        return 1
    if not cases:
        say(f".ci/run: ctest ran no test ({results} holds none)")
        return 1
    for case in cases:
        name, seconds = case.get("name"), float(case.get("time") or 0)
        output = "".join(e.text or "" for e in case.iter("system-out"))
        lines = [line for line in output.splitlines() if line.strip()]
        last = lines[-1] if lines else "(no output)"
        ok = case.get("status") == "run" and case.find("failure") is None
        if ok:
            passed.append(name)
            say(f"== {name}: {last} ({seconds:.0f} s)")
            continue
        failed.append(name)
        if name in timed_out:
            last = f"TIMED OUT at its limit, after {seconds:.0f} s; its last line: {last}"
        elif case.get("status") == "notrun":
            skipped = case.find("skipped")
            last = f"NOT RUN: {skipped.get('message') if skipped is not None else ''}: {last}"
        say(f"== {name}: {last} ({seconds:.0f} s)")
        for line in lines[-25:-1]:
            say(f"  | {line}")
    say()
    if failed:
        say(f"failed: {' '.join(failed)}")
    say(f"checks: {len(passed)} passed, {len(failed)} failed")
    return 1 if failed else 0


def main(args):
    os.chdir(TOP)
    project = CI
    if args[:1] == ["--project"] and len(args) >= 2:
        project, args = pathlib.Path(args[1]).resolve(), args[2:]
    env = environment()
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit(".ci/run: cannot become the reaper of the checks' processes")
    shutil.rmtree(BUILD, ignore_errors=True)
    configured = subprocess.run(["cmake", "-S", str(project), "-B", str(BUILD)], env=env,
                                capture_output=True, text=True)
    if configured.returncode != 0:
        sys.exit(f".ci/run: the checks' project in {project} does not configure:"
                 f" {configured.stdout}{configured.stderr}")
    pattern = selection(args, listed(BUILD, env))
    install_packages(env)
    jobs = len(os.sched_getaffinity(0))
    command = ["ctest", "--test-dir", str(BUILD), "-j", str(jobs), "--no-tests=error",
               "--output-junit", str(BUILD / "results.xml"),
               "--test-output-size-passed", "65536", "--test-output-size-failed", "262144"]
    if pattern:
        command += ["-R", pattern]

    class Interrupted(Exception):
        pass

    def on_signal(number, _frame):
        raise Interrupted(number)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    timed_out = set()
    try:
        ctest = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, text=True,
                                 start_new_session=True)
        for line in ctest.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            found = re.search(r"Test +#\d+: (\S+) \.*\*\*\*Timeout", line)
            if found:
                timed_out.add(found.group(1))
    except Interrupted as interrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        number = interrupt.args[0]
        count = stop_all()
        say(f"\n.ci/run: interrupted by {signal.Signals(number).name}: stopped every"
            f" check and what it started ({count} processes)")
        return 128 + number
    ctest.wait()
    left = stop_all()
    if left:
        say(f".ci/run: {left} processes the checks left running were stopped")
    return report(BUILD / "results.xml", timed_out)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
