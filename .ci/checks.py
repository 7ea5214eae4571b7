#!/usr/bin/python3
"""What CI's rows read and decide.  The rows (.ci/rows) call these
functions; the negative controls call them as

    python3 -I .ci/checks.py CHECK ARGS...

which prints what the check found and exits 0, or prints its reason on
standard error and exits 1.

  compiler BUILD [ID MAJOR]    CMake's compiler of BUILD (is ID, GNU or
                               Clang, version MAJOR.x)
  emulator BUILD PACKAGE       every GoogleTest test of BUILD starts through
                               one launcher, a file of Debian's PACKAGE
                               unchanged (after env's assignments and
                               util-linux's setarch, where there)
  tools PATH...                each is a file of a Debian package, as that
                               package installed it (dpkg --verify)
  machine BINARY CLASS MACHINE [DATA]
                               readelf -h says BINARY is an ELF file of that
                               class and machine (and data encoding)
  pe-machine BINARY MACHINE    BINARY is a PE executable for MACHINE (x86-64)
  ctest-names BUILD LIST SCRIPT...
                               BUILD lists exactly LIST's tests, each
                               GoogleTest test's CTest name the filter it
                               runs with, the script tests with none
  manifest STAGE MANIFEST      every line of MANIFEST names a path under STAGE
  links DIR                    every relative link of DIR/*.md names a file
  scripts [FILE...]            the shell scripts among the files (those
                               of the current directory's git repository)
  lint FILE...                 no pipeline whose reader may stop early
  shellcheck REPORT FILE...    ShellCheck's JSON report holds no finding
  code-apart BINARY            readelf's segment map keeps code apart from data
  suppressions LIST            every suppression in the files under the
                               current directory is one LIST gives a
                               reason for, and LIST names no other
  sh-blocks FILE [MARK]        the commands of FILE's sh blocks (after the
                               line MARK, the first block only)
  uninstall-command README     the README's command to uninstall
  dirs-left STAGE README       the directories left in STAGE are those the
                               README's uninstall paragraph names
  tree-is-head                 the working tree holds what HEAD holds
"""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tomllib


class Failed(Exception):
    """A check that did not hold; its message is the reason."""


def fail(message):
    raise Failed(message)


def run(*command, **options):
    return subprocess.run(command, check=True, text=True, capture_output=True,
                          **options).stdout


def tree_files(tree):
    """The files of the sources at TREE: those its git repository holds,
    tracked or new but not ignored, as they stand in its working tree; in
    a copy of them (no repository), every file but under build/."""
    tree = pathlib.Path(tree)
    if not (tree / ".git").exists():
        found = []
        for root, dirs, names in os.walk(tree):
            dirs[:] = [d for d in dirs if pathlib.Path(root, d) != tree / "build"]
            found += [str(pathlib.Path(root, n).relative_to(tree)) for n in names]
        return sorted(found)
    listed = subprocess.run(
        ["git", "-C", str(tree), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode().split("\0")
    return sorted(name for name in set(filter(None, listed))
                  if (tree / name).exists() or (tree / name).is_symlink())


def copy_tree(tree, copy):
    """Copies the files of the sources at TREE into COPY; returns their names."""
    names = tree_files(tree)
    for name in names:
        target = pathlib.Path(copy) / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(pathlib.Path(tree) / name, target, follow_symlinks=False)
    return names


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
    return f"{got_id} {version}"


def recorded(path):
    """PATH as dpkg's records may name it: as given, resolved, and with
    /bin, /sbin and /lib for /usr's (merged /usr keeps the old names)."""
    names = []
    for name in (path, os.path.realpath(path)):
        names.append(name)
        for merged in ("/usr/bin/", "/usr/sbin/", "/usr/lib/"):
            if name.startswith(merged):
                names.append(name[len("/usr"):])
    return list(dict.fromkeys(names))


def owners(*paths):
    """For each path, the Debian packages that installed it and the name
    their records give it (one dpkg -S for them all): {path: (packages,
    name)}, ([], None) for a path no package has."""
    names = {path: recorded(path) for path in paths}
    asked = sorted({name for found in names.values() for name in found})
    listing = subprocess.run(["dpkg", "-S", *asked], text=True, capture_output=True).stdout
    # "package[, package]: path", and lines on diversions, which are not owners
    by_name = {}
    for line in listing.splitlines():
        if line.startswith("diversion by "):
            continue
        packages, _, name = line.partition(": ")
        by_name.setdefault(name, packages.split(", "))
    found = {}
    for path, candidates in names.items():
        name = next((n for n in candidates if n in by_name), None)
        found[path] = (by_name[name], name) if name else ([], None)
    return found


def tools(*paths):
    """Each path is a file of a Debian package, and as it installed it:
    dpkg --verify finds it unchanged (its checksum, the package's record).
    Returns each path with its package."""
    # A link and the file it names: both are the package's.
    paths = list(dict.fromkeys(p for path in paths for p in (path, os.path.realpath(path))))
    owned = owners(*paths)
    found, names = [], {}
    for path in paths:
        packages, listed = owned[path]
        if not packages:
            fail(f"{path} is no file of a Debian package: it cannot be checked by content")
        for package in packages:
            names.setdefault(package, {})[path] = set(recorded(path)) | {listed}
        found.append(f"{path} ({', '.join(packages)})")
    for package, files in names.items():
        verified = subprocess.run(["dpkg", "--verify", package], text=True, capture_output=True)
        for path, recorded_as in files.items():
            changed = [line for line in verified.stdout.splitlines()
                       if line.split()[-1] in recorded_as]
            if verified.returncode != 0 or changed:
                fail(f"{path} is not the file Debian's {package} installed: dpkg --verify"
                     f" says {' '.join(changed) or verified.stderr.strip()}")
    return "; ".join(found)


def launcher_of(build):
    """The one launcher ctest starts every GoogleTest test of BUILD with."""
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
    return launchers.pop()


def emulator(build, package):
    """BUILD's launcher, read past env's assignments and util-linux's
    setarch and its options: its program is a file of PACKAGE, unchanged.
    Returns the launcher, one word a line."""
    launcher = list(launcher_of(build))
    wanted, at = [], 0
    if launcher and os.path.basename(launcher[0]) == "env":
        wanted.append((launcher[0], "coreutils"))
        at = 1
        while at < len(launcher) and re.match(r"[A-Za-z_][A-Za-z0-9_]*=", launcher[at]):
            at += 1
    if at < len(launcher) and os.path.basename(launcher[at]) == "setarch":
        wanted.append((launcher[at], "util-linux"))
        at += 1
        while at < len(launcher) and launcher[at].startswith("-"):
            at += 1
    wanted.append(((launcher[at:] or [""])[0], package))
    for program, owner_wanted in wanted:
        if not os.path.isabs(program):
            fail(f"{build}: its tests run through {launcher}, not an emulator by its full path")
        if owner_wanted not in owners(program)[program][0]:
            fail(f"{build}: its tests run through {program}, which is no file of Debian's"
                 f" {owner_wanted}")
        tools(program)
    return "\n".join(launcher)


def machine(binary, want_class, want_machine, want_data=None):
    """readelf -h's class, machine and data encoding of BINARY."""
    header = subprocess.run(["readelf", "-h", binary], text=True, capture_output=True)
    fields = dict(re.findall(r"^\s*(Class|Data|Machine):\s*(.*?)\s*$", header.stdout, re.M))
    got = (fields.get("Class"), fields.get("Machine"))
    if header.returncode != 0 or got != (want_class, want_machine) or (
            want_data is not None and fields.get("Data", "").split(",")[-1].strip()
            != want_data):
        fail(f"{binary} is {fields.get('Class', 'not ELF')} {fields.get('Machine', '')}"
             f" {fields.get('Data', '')}, not {want_class} {want_machine} {want_data or ''}"
             .rstrip())
    return f"{binary}: {want_class} {want_machine}"


PE_MACHINES = {0x8664: "x86-64", 0x14C: "i386", 0xAA64: "arm64"}


def pe_machine(binary, want):
    """The machine of a PE executable's COFF header."""
    data = pathlib.Path(binary).read_bytes()
    at = int.from_bytes(data[0x3C:0x40], "little") if data[:2] == b"MZ" else -1
    if at < 0 or data[at:at + 4] != b"PE\0\0":
        fail(f"{binary} is not a PE executable")
    got = PE_MACHINES.get(int.from_bytes(data[at + 4:at + 6], "little"), "unknown")
    if got != want:
        fail(f"{binary} is a PE executable for {got}, not {want}")
    return f"{binary}: PE {want}"


def ctest_names(where, listing, *scripts):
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
    return (f"{len(tests)} tests, the reference's: each GoogleTest test's CTest name is its"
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
    return f"{len(paths)} files"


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
        targets = []
        for token in parser.parse(text):
            for child in token.children or []:
                if child.type == "link_open":
                    targets.append(child.attrs["href"])
                elif child.type == "image":
                    targets.append(child.attrs["src"])
        for target in targets:
            if re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("#"):
                continue  # another site, mail, or a place in this document
            count += 1
            if not os.path.exists(os.path.join(directory, target.split("#")[0])):
                fail(f"{name} links to {target}, which is not installed")
    if count == 0:
        fail(f"the documents in {directory} hold no relative link")
    return str(count)


# The scripts row's own samples of what ShellCheck and lint find: they are
# built to fail.
SAMPLES = re.compile(r"\.ci/controls/[^/]*\.bash$")


def scripts(*files):
    """The shell scripts among FILES (the current directory's git files
    if none are given): those shfmt -f finds, by extension and by a
    shebang naming a shell, with or without arguments, and those that
    tell ShellCheck their shell; not the samples built to fail."""
    files = files or run("git", "ls-files").splitlines()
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
    return "\n".join(found)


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


def lint(*paths):
    found = []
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
                    found.append(f"{path}:{start}: {what} reads a pipe: {statement.strip()}")
                    break
            statement = ""
    if found:
        print("\n".join(found), file=sys.stderr)
        fail(f"lint: {len(found)} pipelines whose reader may stop early, in {' '.join(paths)}")
    return f"no pipeline whose reader may stop early in {len(paths)} scripts"


def shellcheck(report, *paths):
    comments = json.load(open(report, encoding="utf-8"))["comments"]
    for c in comments:
        print(f"{c['file']}:{c['line']}: SC{c['code']}: {c['message']}", file=sys.stderr)
    if comments:
        fail(f"shellcheck: {len(comments)} findings in {' '.join(paths)}")
    return f"no finding of shellcheck in {len(paths)} scripts"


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
    return (f"{binary}: code apart from data, its one read-execute segment holding "
            + " ".join(held[code[0]]))


# What turns a check off in the sources: a diagnostic silenced in the code,
# a finding of clang-tidy or ShellCheck waived, a sanitizer's options set
# from inside the program, and a preset's launcher or wrapper, which can
# run anything in front of the compiler (drop -Werror, say).
SUPPRESSIONS = re.compile(
    r"#\s*pragma\s+(GCC|clang)\s+diagnostic\s+(ignored|warning)"
    r"|#\s*pragma\s+warning\s*\(\s*(disable|push)"
    r"|\bNOLINT(NEXTLINE|BEGIN|END)?\b"
    r"|\bshellcheck\s+disable\b"
    r"|\b__(asan|lsan|ubsan|tsan|msan)_default_(options|suppressions)\b"
    r"|\bCMAKE_\w*(COMPILER|LINKER)_LAUNCHER\b|\bRULE_LAUNCH_(COMPILE|LINK)\b"
    r"|\"CMAKE_(CXX|C)_COMPILER\"\s*:")


def suppressions(listing):
    """Every line of the files under the current directory (but build/,
    .git/ and the Markdown pages) that suppresses a check is one LISTING (a TOML table of
    [[suppression]] file, text, reason, and count where the file holds
    that text more than once) gives a reason for, as many times as it
    says; and LISTING names none that is not there."""
    with open(listing, "rb") as f:
        listed = tomllib.load(f).get("suppression", [])
    wanted = {}
    for entry in listed:
        if not entry.get("reason", "").strip():
            fail(f"{listing}: the suppression in {entry.get('file')} ({entry.get('text')!r})"
                 " gives no reason")
        wanted[(entry["file"], entry["text"].strip())] = entry.get("count", 1)
    files = []
    for root, dirs, names in os.walk("."):
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(root, d))
                   not in ("build", ".git")]
        files += [os.path.normpath(os.path.join(root, name)) for name in names]
    found = {}
    for name in sorted(files):
        if name == os.path.normpath(listing) or name.startswith(".ci/controls/") or \
                name.endswith(".md"):
            continue  # the list, the controls' samples built to break checks, the pages
        try:
            text = open(name, encoding="utf-8").read()
        except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
            continue
        for number, line in enumerate(text.splitlines(), 1):
            if SUPPRESSIONS.search(line):
                found.setdefault((name, line.strip()), []).append(number)
    unlisted = [f"{name}: {text} (line {numbers[-1]})" for (name, text), numbers in found.items()
                if len(numbers) > wanted.get((name, text), 0)]
    if unlisted:
        print("\n".join(unlisted), file=sys.stderr)
        fail(f"{len(unlisted)} suppressions that {listing} gives no reason for, first"
             f" {unlisted[0]}")
    stale = [f"{name}: {text!r}" for (name, text), count in wanted.items()
             if len(found.get((name, text), ())) != count]
    if stale:
        fail(f"{listing} names suppressions that the sources do not hold as it says: "
             f"{'; '.join(stale)}")
    return f"{sum(wanted.values())} suppressions, each listed with its reason"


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
    return commands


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
    return lines[1]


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
    return str(len(left))


def tree_is_head(root="."):
    changed = run("git", "-C", root, "status", "--porcelain", "--untracked-files=all")
    if changed.strip():
        names = [c[3:] for c in changed.splitlines()[:5]]
        fail(f"the working tree differs from HEAD ({', '.join(names)}):"
             " this row builds clones of HEAD; commit first")
    return run("git", "-C", root, "rev-parse", "--short", "HEAD").strip()


CHECKS = {
    "compiler": (compiler, (1, 3)), "emulator": (emulator, (2,)), "tools": (tools, None),
    "machine": (machine, (3, 4)), "pe-machine": (pe_machine, (2,)),
    "ctest-names": (ctest_names, None), "manifest": (manifest, (2,)), "links": (links, (1,)),
    "scripts": (scripts, None), "lint": (lint, None), "shellcheck": (shellcheck, None),
    "code-apart": (code_apart, (1,)), "suppressions": (suppressions, (1,)),
    "sh-blocks": (sh_blocks, (1, 2)), "uninstall-command": (uninstall_command, (1,)),
    "dirs-left": (dirs_left, (2,)), "tree-is-head": (tree_is_head, (0,)),
}

if __name__ == "__main__":
    name, args = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ("", [])
    if name not in CHECKS or (CHECKS[name][1] is not None and len(args) not in CHECKS[name][1]) \
            or (CHECKS[name][1] is None and not args and name != "scripts"):
        sys.exit(__doc__)
    try:
        said = CHECKS[name][0](*args)
    except Failed as failure:
        sys.exit(str(failure))
    print("\n".join(said) if isinstance(said, list) else said)
