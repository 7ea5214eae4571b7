#!/usr/bin/python3
"""What CI's rows read and decide, for .ci/checks.sh and .ci/run, which call
it as `python3 .ci/checks.py CHECK ARGS...`.  Each check prints what it
found on success, and on failure exits with status 1 and one line on
standard error (details, where there are several, on the lines before it).

  environment                  the rows' environment, as NAME=VALUE lines
  compiler BUILD [ID MAJOR]    CMake's compiler of BUILD (is ID, GNU or
                               Clang, version MAJOR.x); prints it
  emulator BUILD PACKAGE       ctest's commands in BUILD start every test
                               program through one launcher, whose program
                               is a file of Debian's PACKAGE; prints it, one
                               word a line
  ctest-names BUILD LIST SCRIPT...
                               BUILD lists exactly LIST's tests, each
                               GoogleTest test's CTest name the filter it
                               runs with, the script tests named with none
  manifest STAGE MANIFEST      every line of MANIFEST names a path under STAGE
  links DIR                    every relative link of DIR/*.md names a file
  scripts                      the shell scripts of the sources, one a line
  lint FILE...                 no pipeline whose reader may stop early
  shellcheck REPORT FILE...    ShellCheck's JSON report holds no finding
  code-apart BINARY            readelf's segment map keeps code apart from data
  sh-blocks FILE [MARK]        the commands of FILE's sh blocks (after the
                               line MARK, the first block only)
  uninstall-command README     the README's command to uninstall
  dirs-left STAGE README       the directories left in STAGE are those the
                               README's uninstall paragraph names
  tree-is-head                 the working tree holds what HEAD holds
  control-row LOG              a negative control's row of the table, from
                               its output LOG, LOG.expected (its check, its
                               case and the message it must give, a line
                               each) and LOG.status (its status and
                               seconds); fails unless it was caught
"""

import json
import os
import re
import subprocess
import sys

# The rows' PATH: Debian's directories only (no /usr/local, no caller's
# own), so that a tool is the one its package installed.
PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
# What a row gets of its caller's environment; everything else, VEMO_*,
# GTEST_*, ASAN_OPTIONS, CMAKE_*, CXXFLAGS, GLIBC_TUNABLES among it, is
# dropped, and a row sets what it needs itself.
PASSED = ("HOME", "TMPDIR", "CI")


def fail(message):
    sys.exit(f"{message}")


def run(*command, **options):
    return subprocess.run(command, check=True, text=True, capture_output=True,
                          **options).stdout


def environment():
    wanted = {name: os.environ[name] for name in PASSED if name in os.environ}
    wanted.update(PATH=PATH, LANG="C")
    print("\n".join(f"{name}={value}" for name, value in sorted(wanted.items())))


def compiler(build, want_id=None, want_major=None):
    files = [os.path.join(root, "CMakeCXXCompiler.cmake")
             for root, _, names in os.walk(os.path.join(build, "CMakeFiles"))
             if "CMakeCXXCompiler.cmake" in names]
    if len(files) != 1:
        fail(f"{build}: {len(files)} CMakeCXXCompiler.cmake files, not 1: not configured?")
    text = open(files[0], encoding="utf-8").read()
    found = dict(re.findall(r'^set\(CMAKE_CXX_COMPILER_(ID|VERSION) "([^"]*)"\)$', text, re.M))
    got_id, version = found.get("ID", "?"), found.get("VERSION", "?")
    if want_id is not None and (got_id != want_id or version.split(".")[0] != want_major):
        fail(f"{build}: built with {got_id} {version}, not {want_id} {want_major}.x")
    print(f"{got_id} {version}")


def emulator(build, package):
    listing = json.loads(run("ctest", "--test-dir", build, "--show-only=json-v1"))
    launchers = set()
    for test in listing["tests"]:
        command = test.get("command", [])
        # A GoogleTest test: [launcher..., program, --gtest_filter=NAME, ...].
        filters = [n for n, word in enumerate(command) if word.startswith("--gtest_filter=")]
        if filters and filters[0] >= 1:
            launchers.add(tuple(command[:filters[0] - 1]))
    if len(launchers) != 1:
        fail(f"{build}: its GoogleTest tests run through {len(launchers)} launchers, not 1:"
             f" {sorted(launchers)}")
    launcher = launchers.pop()
    # setarch [-R...] EMULATOR...: the emulator run in an address space
    # laid out the same each time (wine); setarch is then util-linux's.
    emulators = [((launcher or ("",))[0], package)]
    if launcher and os.path.basename(launcher[0]) == "setarch":
        at = 1
        while at < len(launcher) and launcher[at].startswith("-"):
            at += 1
        emulators = [(launcher[0], "util-linux"), ((launcher[at:] or ("",))[0], package)]
    for emulator, owner_wanted in emulators:
        if not os.path.isabs(emulator):
            fail(f"{build}: its tests run through {list(launcher)}, not an emulator by its"
                 " full path")
        owner = subprocess.run(["dpkg", "-S", emulator], text=True, capture_output=True)
        owners = owner.stdout.split(":")[0].split(", ") if owner.returncode == 0 else []
        if owner_wanted not in owners:
            fail(f"{build}: its tests run through {emulator}, which is no file of Debian's"
                 f" {owner_wanted}")
    print("\n".join(launcher))


def ctest_names(where, listing, scripts):
    tests = json.loads(run("ctest", "--test-dir", where, "--show-only=json-v1"))["tests"]
    reference = {line.split("\t")[0] for line in open(listing, encoding="utf-8") if line.strip()}
    scripts = set(scripts)
    names = {test["name"] for test in tests}
    if names != reference:
        fail(f"ctest-names: {where} lists {len(tests)} tests, where the reference lists"
             f" {len(reference)}; not in the reference: {sorted(names - reference)[:3]},"
             f" not listed: {sorted(reference - names)[:3]}")
    if not scripts <= names:
        fail(f"ctest-names: {where} lists no script test {sorted(scripts - names)}")
    for test in tests:
        filters = [a for a in test.get("command", []) if a.startswith("--gtest_filter=")]
        want = [] if test["name"] in scripts else ["--gtest_filter=" + test["name"]]
        if filters != want:
            fail(f"ctest-names: {test['name']} runs with {filters}, expected {want}")
    print(f"{len(tests)} tests, the reference's: each GoogleTest test's CTest name is its"
          f" --gtest_filter, and the {len(scripts)} script tests run with none")


def manifest(stage, listing):
    stage = os.path.realpath(stage)
    # Every line, the last one too with or without its newline.
    paths = open(listing, encoding="utf-8").read().splitlines()
    if not paths:
        fail(f"{listing} lists no file installed")
    for path in paths:
        if os.path.commonpath([stage, os.path.realpath(path)]) != stage:
            fail(f"{listing}: {path} is installed outside the stage {stage}")
    print(f"{len(paths)} files")


def links(directory):
    from markdown_it import MarkdownIt
    parser = MarkdownIt("commonmark")
    count = 0
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".md"):
            continue
        text = open(os.path.join(directory, name), encoding="utf-8").read()
        # Inline and reference-style links, autolinks and images, as
        # CommonMark resolves them.
        tokens = parser.parse(text)
        targets = []
        for token in tokens:
            for child in token.children or []:
                if child.type == "link_open":
                    targets.append(child.attrs["href"])
                elif child.type == "image":
                    targets.append(child.attrs["src"])
        for target in targets:
            if re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("#"):
                continue  # another site, mail, or a place in this document
            count += 1
            path = os.path.join(directory, target.split("#")[0])
            if not os.path.exists(path):
                fail(f"{name} links to {target}, which is not installed")
    if count == 0:
        fail(f"the documents in {directory} hold no relative link")
    print(count)


# The scripts row's own samples of what ShellCheck and lint find: they are
# built to fail.
SAMPLES = re.compile(r"\.ci/controls/[^/]*\.bash$")


def scripts():
    files = run("git", "ls-files").splitlines()
    # shfmt -f: by extension and by a shebang naming a shell, with or
    # without arguments; and files that tell ShellCheck their shell.
    found = set(run("shfmt", "-f", *files).splitlines())
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                head = f.read(4096)
        except (UnicodeDecodeError, IsADirectoryError):
            continue
        if re.search(r"^# shellcheck shell=", head, re.M):
            found.add(path)
    found = sorted(p for p in found if not SAMPLES.search(p))
    if not found:
        fail("found no shell script")
    print("\n".join(found))


# Readers that may stop before their writer is done, each the first
# command after a pipe: head; grep -q, -l, -L, -m (in any cluster of
# letters) and their long forms; awk with an exit; sed with a q or Q
# command; cmp, which stops at the first difference; and a group or a
# subshell that reads with `read` outside a loop (it takes a line and
# ends).  Continued lines are joined; here-documents and comments left out.
READERS = [(what, re.compile(r"^\s*(\w+=\S*\s+)*" + form)) for what, form in [
    ("head", r"head\b"),
    ("grep that stops at a match",
     r"grep\b.*\s(-[A-Za-z0-9]*[qlLm]|--(quiet|silent|max-count|files-with))"),
    ("awk that exits", r"awk\b.*\bexit\b"),
    ("sed that quits", r"sed\b.*[\s'\";}/$0-9][qQ]([\s'\";}0-9]|$)"),
    ("cmp", r"cmp\b"),
    ("a group that reads a line", r"[{(](?!.*\bwhile\b).*\bread\b"),
]]
PIPE = re.compile(r"(?<![|])[|](?![|&])")
HEREDOC = re.compile(r"(?<!<)<<-?(?!<)\s*(['\"]?)(\w+)\1")


def lint(paths):
    found = 0
    for path in paths:
        statement, start, ending = "", 0, None
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            if ending is not None:
                ending = None if line.strip() == ending else ending
                continue
            if not statement:
                start = number
            text = "" if line.lstrip().startswith("#") else line.rstrip("\n")
            opened = HEREDOC.search(text)
            joined = text.rstrip().endswith(("|", "\\", "&&", "||"))
            statement += text.rstrip().rstrip("\\") + " "
            if opened:
                ending, joined = opened.group(2), False
            if joined:
                continue
            for part in PIPE.split(statement)[1:]:
                what = next((what for what, form in READERS if form.search(part)), None)
                if what:
                    print(f"{path}:{start}: {what} reads a pipe: {statement.strip()}")
                    found += 1
                    break
            statement = ""
    if found:
        fail(f"lint: {found} pipelines whose reader may stop early, in {' '.join(paths)}")


def shellcheck(report, paths):
    comments = json.load(open(report, encoding="utf-8"))["comments"]
    for c in comments:
        print(f"{c['file']}:{c['line']}: SC{c['code']}: {c['message']}")
    if comments:
        fail(f"shellcheck: {len(comments)} findings in {' '.join(paths)}")


def code_apart(binary):
    def readelf(option):
        return run("readelf", option, binary)
    flags = {}  # section -> its flags in readelf -SW
    for line in readelf("-SW").split("\n"):
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+(\s+[0-9a-f]+){4}"
                     r"\s+([A-Za-z]*)\s+\d+\s+\d+\s+\d+$", line)
        if m:
            flags[m[1]] = m[3]
    lines = readelf("-lW").split("\n")
    segments = []  # (type, flags) of each program header, in order
    at = lines.index("Program Headers:") + 2
    while lines[at].strip():
        fields = lines[at].split()
        if not fields[0].startswith("["):  # not the interpreter's name
            segments.append((fields[0], "".join(fields[6:-1])))
        at += 1
    held = {}  # segment number -> the sections it holds
    for line in lines[lines.index(" Section to Segment mapping:") + 2:]:
        fields = line.split()
        if fields and fields[0].isdigit():
            held[int(fields[0])] = fields[1:]
    if not segments or len(held) != len(segments):
        fail(f"{binary}: readelf maps sections to {len(held)} of {len(segments)} segments")
    problems = []
    code = [n for n, (kind, f) in enumerate(segments) if kind == "LOAD" and f == "RE"]
    if len(code) != 1:
        problems.append(f"{len(code)} read-execute LOAD segments, not 1")
    code_name = re.compile(r"\.(init|fini|plt|iplt|text)(\..+)?|__libc_(thread_)?freeres_fn")
    for n in code:
        for section in held[n]:
            f = flags.get(section, "unknown")
            if "X" not in f or "W" in f:
                problems.append(f"its read-execute segment {n:02} holds {section},"
                                f" data, not code (flags {f})")
            elif not code_name.fullmatch(section):
                problems.append(f"its read-execute segment {n:02} holds {section},"
                                " executable but named like no code section")
    for n, (kind, f) in enumerate(segments):
        if "W" in f and "E" in f:
            problems.append(f"its segment {n:02} ({kind}) is writable and executable")

    def homes(section):
        return [n for n in sorted(held) if section in held[n]]
    for section in flags:
        origin = section.removesuffix(".vemo_startup")
        if origin != section and origin in flags and homes(section) != homes(origin):
            problems.append(f"{section} lies in segments {homes(section)},"
                            f" {origin} in {homes(origin)}")
    for problem in problems:
        print(f"{binary}: {problem}", file=sys.stderr)
    if problems:
        fail(f"{binary}: code not apart from data, as the lines above say")
    print(f"{binary}: code apart from data, its one read-execute segment holding "
          + " ".join(held[code[0]]))


def sh_blocks(path, mark=None):
    lines = open(path, encoding="utf-8").read().splitlines()
    if mark is not None:
        if mark not in lines:
            fail(f"{path} has no line {mark}")
        lines = lines[lines.index(mark) + 1:]
    commands, block = [], False
    for line in lines:
        if line == "```sh":
            block = True
        elif line == "```" and block:
            block = False
            if mark is not None:
                break
        elif block:
            commands.append(line)
    print("\n".join(commands))


def uninstalling(readme):
    """The README's paragraphs from its uninstall paragraph on."""
    paragraphs = open(readme, encoding="utf-8").read().split("\n\n")
    at = next((n for n, p in enumerate(paragraphs) if p.startswith("**Uninstalling.**")), None)
    if at is None or len(paragraphs) < at + 3 or not paragraphs[at + 1].startswith("```"):
        fail(f"{readme} has no uninstall paragraph, command block and paragraph after it")
    return paragraphs[at:]


def uninstall_command(readme):
    lines = uninstalling(readme)[1].splitlines()
    if len(lines) != 3:
        fail(f"{readme}'s uninstall block holds {len(lines) - 2} lines, not one command")
    print(lines[1])


def dirs_left(stage, readme):
    # The paragraph after the command's block names what stays.
    after = uninstalling(readme)[2]
    left = sorted(os.path.relpath(os.path.join(root, d), stage)
                  for root, dirs, _ in os.walk(stage) for d in dirs)
    if not left:
        fail(f"after uninstalling, no directory is left in {stage}, where {readme} names some")
    for path in left:
        if f"`{path}`" not in after:
            fail(f"after uninstalling, {path} is left, which {readme} does not name")
    print(len(left))


def tree_is_head():
    changed = run("git", "status", "--porcelain", "--untracked-files=all").splitlines()
    if changed:
        fail(f"the working tree differs from HEAD ({', '.join(c[3:] for c in changed[:5])}):"
             " this row builds clones of HEAD; commit first")
    print(run("git", "rev-parse", "--short", "HEAD").strip())


def control_row(log):
    # The message is looked for however the output's lines are wrapped
    # (runs of blanks and newlines read as one blank, as expect_text does).
    check, case, message = open(f"{log}.expected", encoding="utf-8").read().split("\n")[:3]
    try:
        status, took = (int(word) for word in open(f"{log}.status").read().split())
    except (OSError, ValueError):
        status, took = -1, 0  # the control's shell ended before it wrote them
    output = open(log, encoding="utf-8", errors="replace").read()
    if status == 0:
        verdict = "NOT CAUGHT: the check passed"
    elif message not in re.sub(r"[\n ]+", " ", output):
        verdict = f"WRONG REASON: status {status}, said: {' '.join(output.splitlines()[-3:])}"
    else:
        verdict = f"caught, status {status}"
    print(f"| {check} | {case} | {message} | {verdict} | {took} s |")
    sys.exit(0 if verdict.startswith("caught") else 1)


CHECKS = {
    "environment": (environment, 0),"emulator": (emulator, 2),
    "manifest": (manifest, 2), "links": (links, 1), "scripts": (scripts, 0),
    "code-apart": (code_apart, 1), "sh-blocks": (sh_blocks, None),
    "uninstall-command": (uninstall_command, 1), "dirs-left": (dirs_left, 2), "tree-is-head": (tree_is_head, 0),
    "control-row": (control_row, 1),
}

if __name__ == "__main__":
    name, args = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ("", [])
    if name == "lint" and args:
        lint(args)
    elif name == "shellcheck" and len(args) >= 2:
        shellcheck(args[0], args[1:])
    elif name == "ctest-names" and len(args) >= 2:
        ctest_names(args[0], args[1], args[2:])
    elif name == "compiler" and len(args) in (1, 3):
        compiler(*args)
    elif name in CHECKS and CHECKS[name][1] in (None, len(args)):
        CHECKS[name][0](*args)
    else:
        sys.exit(__doc__)
