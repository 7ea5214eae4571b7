#!/usr/bin/python3
"""What a ctest run of the project's tests did, against what a row expects
of it, on the tools' own evidence.

  test_results.py list CTEST_JSON > LIST
      a build's list of tests, from `ctest --show-only=json-v1`: one line
      a test, "name<TAB>program<TAB>kind", the kind "googletest" for a test
      that a GoogleTest program runs (with --gtest_filter), "script" for
      another.  .ci/tests.tsv is the native build's, which every row's
      expectation starts from.
  test_results.py check RESULTS LIST [--xml-dir DIR] [--only PROGRAM]
                        [--runner NAME] [--placeholder PROGRAM=REASON]...
                        [--skip NAME=REASON]... [--left-out NAME=REASON]...
                        [--also NAME]...
      RESULTS is ctest's JUnit file; DIR (RESULTS' directory's tests/
      gtest-xml unless given) holds GoogleTest's own report of each of its
      tests, NAME.xml, which --gtest_output wrote (tests/CMakeLists.txt
      asks for it).  The run must hold exactly the tests of LIST, but that
      each program given with --placeholder stands as one test of that
      name, skipped with that reason; each test given with --skip must be
      skipped with that reason, each given with --left-out must not have
      run, each given with --also is one the build adds (a fixture's), and
      every other must have passed.  A GoogleTest test passes
      only where ctest says so and GoogleTest's report of it says it ran
      to its end without a failure; is skipped only where both say so,
      for the reason GoogleTest gives.  A test body that ends its process
      early (exit(0)), a crash an emulator hides, and a line of
      GoogleTest's printed by the test itself are all seen so.  With
      --only, LIST is read as one program's tests.  With --runner, the
      tests ran under that emulator (its command): a GoogleTest test that
      failed without a line of GoogleTest's own never started, and is
      reported as the runner's failure, with what the runner printed,
      before the tests' own differences.  Prints one line, what ran; or
      writes what differs to standard error, a test a line, and last one
      line naming the file and the first differences, the first test's
      own message among them, and exits 1.

A placeholder's reason is the text after "skipped: " in its output.
"""

import json
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from checks import Failed


def program_of(test):
    command = test.get("command") or [""]
    # The program is the word before --gtest_filter; a script test's, the first.
    at = next((n for n, a in enumerate(command) if a.startswith("--gtest_filter=")), 1)
    name = re.split(r"[\\/]", command[at - 1])[-1]
    return name[:-4] if name.endswith(".exe") else name


def make_list(ctest_json):
    with open(ctest_json, encoding="utf-8") as f:
        tests = json.load(f)["tests"]
    lines = []
    for test in tests:
        gtest = any(a.startswith("--gtest_filter=") for a in test.get("command", []))
        lines.append(f"{test['name']}\t{program_of(test)}\t{'googletest' if gtest else 'script'}")
    return "\n".join(lines)


# What a GoogleTest program prints of its own before any test's output:
# gtest_main's first line, and the headings of the run and of each test.
GOOGLETEST_STARTED = re.compile(
    r"^(Running main\(\) from |\[==========\] |\[ RUN      \] )", re.M)


def first_line(output):
    """The first line of an output that is not blank."""
    return next((line.strip() for line in output.splitlines() if line.strip()), "nothing")


def placeholder_reason(output):
    match = re.search(r"^skipped: (.*)$", output, re.M)
    return match.group(1).strip() if match else ""


def googletest_report(path, name):
    """What GoogleTest's report at PATH says of the test NAME: None where it
    wrote none, else ("passed"|"failed"|"skipped", its message)."""
    try:
        root = ET.parse(path).getroot()
    except FileNotFoundError:
        return None
    except (OSError, ET.ParseError) as error:
        return ("failed", f"GoogleTest's report {path} cannot be read: {error}")
    cases = [c for c in root.iter("testcase")
             if f"{c.get('classname')}.{c.get('name')}" == name]
    if len(cases) != 1:
        return ("failed", f"GoogleTest's report {path} holds {len(cases)} reports of it, not 1")
    case = cases[0]
    failure = case.find("failure")
    if failure is not None:
        # "file:line", then what the assertion said.
        said = (failure.get("message") or "").splitlines()
        return ("failed", " ".join(line.strip() for line in said[1:] or said)[:300])
    skipped = case.find("skipped")
    if case.get("result") == "skipped" or skipped is not None:
        said = (skipped.get("message") if skipped is not None else "").splitlines()
        return ("skipped", "\n".join(said[1:]).strip() if len(said) > 1 else "")
    if case.get("status") == "run" and case.get("result") == "completed":
        return ("passed", "")
    return ("failed", f"GoogleTest's report says {case.get('status')}, {case.get('result')}")


def pairs(values, what):
    out = {}
    for value in values:
        key, sep, reason = value.partition("=")
        if not sep or not reason:
            raise Failed(f"test_results.py: {what} needs NAME=REASON, got {value!r}")
        out[key] = reason
    return out


def verdicts(results, xml_dir, googletest, placeholders, runner):
    """Each test of the JUnit file RESULTS: None where it passed, else
    (what it did, why)."""
    try:
        cases = list(ET.parse(results).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as error:
        raise Failed(f"test_results.py: no test results in {results}: {error}")
    got = {}
    for case in cases:
        name = case.get("name")
        output = "".join(e.text or "" for e in case.iter("system-out"))
        ctest_passed = case.get("status") == "run" and case.find("failure") is None
        ctest_skipped = case.find("skipped") is not None
        if name in placeholders or name not in googletest:
            if ctest_passed:
                got[name] = None
            elif ctest_skipped:
                got[name] = ("skipped", placeholder_reason(output))
            else:
                got[name] = ("failed", f"ctest: {case.get('status')}")
            continue
        report = googletest_report(xml_dir / f"{name}.xml", name)
        if report is None:
            if runner and not ctest_passed and not GOOGLETEST_STARTED.search(output):
                got[name] = ("not started", first_line(output))
            else:
                got[name] = ("failed", f"ctest says {'passed' if ctest_passed else 'failed'},"
                             " but GoogleTest wrote no report of it: its program ended"
                             " before the test did")
        elif report[0] == "passed" and ctest_passed:
            got[name] = None
        elif report[0] == "skipped" and ctest_skipped:
            got[name] = report
        elif report[0] == "failed":
            got[name] = report
        else:
            got[name] = ("failed", f"GoogleTest reported it {report[0]}, but ctest says"
                         f" {'passed' if ctest_passed else case.get('status')}")
    return got


def check(results, listing, *args):
    if len(args) % 2 or any(f not in ("--xml-dir", "--only", "--runner", "--placeholder",
                                      "--skip", "--left-out", "--also") for f in args[::2]):
        raise Failed(f"test_results.py: bad arguments {list(args)}")
    given = list(zip(args[::2], args[1::2]))
    placeholders = pairs([a for f, a in given if f == "--placeholder"], "--placeholder")
    skips = pairs([a for f, a in given if f == "--skip"], "--skip")
    left_out = pairs([a for f, a in given if f == "--left-out"], "--left-out")
    only = [a for f, a in given if f == "--only"]
    runner = next((a for f, a in given if f == "--runner"), None)
    xml_dir = pathlib.Path(next((a for f, a in given if f == "--xml-dir"),
                                pathlib.Path(results).parent / "tests" / "gtest-xml"))

    with open(listing, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if any(len(row) != 3 for row in rows):
        raise Failed(f"test_results.py: {listing} is no list of name, program and kind")
    reference = {name: program for name, program, _ in rows}
    googletest = {name for name, _, kind in rows if kind == "googletest"}
    if only:
        reference = {n: p for n, p in reference.items() if p in only}
        if not reference:
            raise Failed(f"test_results.py: {listing} lists no test of {only}")
    expected = {name: None for name, program in reference.items()
                if program not in placeholders}
    expected.update(placeholders)
    expected.update({a: None for f, a in given if f == "--also"})
    for name, reason in skips.items():
        if name not in expected:
            raise Failed(f"test_results.py: --skip {name}: no such test in {listing}")
        expected[name] = reason
    for name in left_out:
        if name not in expected:
            raise Failed(f"test_results.py: --left-out {name}: no such test in {listing}")
        del expected[name]

    got = verdicts(results, xml_dir, googletest, placeholders, runner)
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
        raise Failed(f"test_results.py: {results}: {len(got)} tests ran, not as expected:"
                     f" {shown}")
    skipped = sorted(name for name, reason in expected.items() if reason is not None)
    named = f" ({', '.join(skipped)})" if skipped else ""
    left = (f"; left out, as expected: {', '.join(sorted(left_out))}"
            if left_out else "")
    return (f"{len(got)} tests, as expected: {len(got) - len(skipped)} passed, "
            f"{len(skipped)} skipped with the expected reasons{named}{left}")


if __name__ == "__main__":
    try:
        if len(sys.argv) == 3 and sys.argv[1] == "list":
            print(make_list(sys.argv[2]))
        elif len(sys.argv) >= 4 and sys.argv[1] == "check":
            print(check(sys.argv[2], sys.argv[3], *sys.argv[4:]))
        else:
            sys.exit(__doc__)
    except Failed as failure:
        sys.exit(str(failure))
