#!/usr/bin/env python3
"""What a ctest run did, against what a check row expects of it.

  test_results.py list CTEST_JSON > LIST
      the test list of a build, from `ctest --show-only=json-v1`: one line
      per test, "name<TAB>program<TAB>kind", the kind "googletest" for a
      test that a GoogleTest program runs (with --gtest_filter), "script"
      for another.
  test_results.py check RESULTS LIST [--only PROGRAM] [--runner NAME]
                        [--placeholder PROGRAM=REASON]... [--skip NAME=REASON]...
                        [--left-out NAME=REASON]...
      RESULTS is ctest's JUnit file.  The run must hold exactly the tests of
      LIST, but that each program given with --placeholder stands as one
      test of that name, skipped with that reason (the build lacks what the
      program needs); each test given with --skip must be skipped with that
      reason, each test given with --left-out must not have run (the row
      leaves it to another, for that reason), and every other test must
      have passed: a test of a GoogleTest program (of the kind
      "googletest" in LIST) only where GoogleTest's own line for
      it, "[       OK ] NAME (", is in its output, so that a test body that
      ends its process early (exit(0)) or an emulator that reports success
      for a failed test is seen.  With --only, LIST
      is read as the tests of that one program.  Prints one line, what
      ran, and exits 0; or writes what differs to standard error, each
      test on a line, and last one line naming the file and the first
      differences, and exits 1.  With --runner, the tests ran under that
      emulator (its command: wine, qemu-user, node): a GoogleTest test that
      failed without a line of GoogleTest's own never started, and is
      reported as the runner's failure, with the first line the runner
      printed, before the tests' own differences.

A skip's reason is the text after "skipped: " (a placeholder's line) or the
line after GoogleTest's "Skipped" (GTEST_SKIP).
"""

import json
import re
import sys
import xml.etree.ElementTree as ET


def program_of(test):
    command = test.get("command") or [""]
    name = re.split(r"[\\/]", command[0])[-1]
    return name[:-4] if name.endswith(".exe") else name


def make_list(ctest_json):
    with open(ctest_json, encoding="utf-8") as f:
        tests = json.load(f)["tests"]
    for test in tests:
        gtest = any(a.startswith("--gtest_filter=") for a in test.get("command", []))
        print(f"{test['name']}\t{program_of(test)}\t{'googletest' if gtest else 'script'}")


# What a GoogleTest program prints of its own before any test's output:
# gtest_main's first line, and the headings of the run and of each test.
GOOGLETEST_STARTED = re.compile(
    r"^(Running main\(\) from |\[==========\] |\[ RUN      \] )", re.M)


def runner_said(output):
    """The first line of a test's output that is not blank: where the
    program never started, what its runner said."""
    return next((line.strip() for line in output.splitlines() if line.strip()),
                "nothing")


def skip_reason(output):
    match = re.search(r"^skipped: (.*)$", output, re.M) or re.search(
        r": Skipped\n(.*)\n", output)
    return match.group(1).strip() if match else ""


def last_line(output):
    lines = output.strip().splitlines()
    return f"its output ends {lines[-1]!r}" if lines else "no output"


def pairs(values, what):
    out = {}
    for value in values:
        key, sep, reason = value.partition("=")
        if not sep or not reason:
            sys.exit(f"test_results.py: {what} needs NAME=REASON, got {value!r}")
        out[key] = reason
    return out


def check(results, listing, args):
    if len(args) % 2 or any(f not in ("--only", "--runner", "--placeholder", "--skip",
                                      "--left-out") for f in args[::2]):
        sys.exit(f"test_results.py: bad arguments {args}")
    given = list(zip(args[::2], args[1::2]))
    placeholders = pairs([a for f, a in given if f == "--placeholder"], "--placeholder")
    skips = pairs([a for f, a in given if f == "--skip"], "--skip")
    left_out = pairs([a for f, a in given if f == "--left-out"], "--left-out")
    only = [a for f, a in given if f == "--only"]
    runner = next((a for f, a in given if f == "--runner"), None)

    with open(listing, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if any(len(row) != 3 for row in rows):
        sys.exit(f"test_results.py: {listing} is no list of name, program and kind")
    reference = {name: program for name, program, _ in rows}
    googletest = {name for name, _, kind in rows if kind == "googletest"}
    if only:
        reference = {n: p for n, p in reference.items() if p in only}
        if not reference:
            sys.exit(f"test_results.py: {listing} lists no test of {only}")
    expected = {name: None for name, program in reference.items()
                if program not in placeholders}
    expected.update(placeholders)
    for name, reason in skips.items():
        if name not in expected:
            sys.exit(f"test_results.py: --skip {name}: no such test in {listing}")
        expected[name] = reason
    for name in left_out:
        if name not in expected:
            sys.exit(f"test_results.py: --left-out {name}: no such test in {listing}")
        del expected[name]

    try:
        cases = list(ET.parse(results).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as error:
        sys.exit(f"test_results.py: no test results in {results}: {error}")
    got = {}
    for case in cases:
        name = case.get("name")
        output = "".join(e.text or "" for e in case.iter("system-out"))
        ok = case.get("status") == "run" and case.find("failure") is None
        if ok and name in googletest and name not in placeholders \
                and f"[       OK ] {name} (" not in output:
            got[name] = ("failed", "ctest says passed, but GoogleTest printed no"
                         f" [       OK ] {name} line: {last_line(output)}")
        elif ok:
            got[name] = None
        elif case.find("skipped") is not None:
            got[name] = ("skipped", skip_reason(output))
        elif runner and name in googletest and not GOOGLETEST_STARTED.search(output):
            got[name] = ("not started", runner_said(output))
        else:
            got[name] = ("failed", case.get("status"))

    # The runner's failures first: where it could not start a program, the
    # tests' own verdicts say nothing.
    unstarted = [f"{name}: not started; the runner said: {have[1]}"
                 for name, have in sorted(got.items())
                 if have is not None and have[0] == "not started"]
    problems = list(unstarted)
    for name in sorted(expected.keys() & got.keys()):
        want, have = expected[name], got[name]
        if have is not None and have[0] == "not started":
            continue
        if want is None and have is not None:
            problems.append(f"{name}: {have[0]} ({have[1] or 'no reason given'}),"
                            " expected to pass")
        elif want is not None and have != ("skipped", want):
            state = "passed" if have is None else f"{have[0]} ({have[1]})"
            problems.append(f"{name}: {state}, expected skipped ({want})")
    for name in sorted(got.keys() - expected.keys()):
        have = got[name]
        state = "passed" if have is None else f"{have[0]} ({have[1]})"
        why = (f"expected left out ({left_out[name]})" if name in left_out
               else "but no such test was expected")
        problems.append(f"{name}: {state}, {why}")
    for name in sorted(expected.keys() - got.keys()):
        problems.append(f"{name}: did not run")
    if problems:
        # Each problem on a line of its own, then one line that names the
        # first few: the line a row shows as its verdict.
        for problem in problems:
            print(f"  {problem}", file=sys.stderr)
        shown = "; ".join(problems[:3]) + (f"; and {len(problems) - 3} more"
                                           if len(problems) > 3 else "")
        if unstarted:
            shown = f"the runner ({runner}) failed to start {len(unstarted)} of them: {shown}"
        sys.exit(f"test_results.py: {results}: {len(got)} tests ran, not as expected: {shown}")
    skipped = sorted(name for name, reason in expected.items() if reason is not None)
    named = f" ({', '.join(skipped)})" if skipped else ""
    left = (f"; left out, as expected: {', '.join(sorted(left_out))}"
            if left_out else "")
    print(f"{len(got)} tests, as expected: {len(got) - len(skipped)} passed, "
          f"{len(skipped)} skipped with the expected reasons{named}{left}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "list":
        make_list(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)
