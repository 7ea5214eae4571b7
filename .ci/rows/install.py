"""Installed into a staging prefix whose name holds a blank and a quote,
and used from there, as the README and the man pages say."""

import pathlib
import re
import shlex
import shutil
import struct
import tempfile

import checks

from . import row
from .expect import expect_writes_expected_file

INSTALLED = ["bin/vemo", "bin/vemo-plot", "share/man/man1/vemo.1", "share/man/man1/vemo-plot.1",
             "share/doc/vemo/README.md", "share/doc/vemo/NEWS.md", "share/doc/vemo/plot/vemo.png",
             "share/doc/vemo/doc/developing.md", "share/doc/vemo/doc/benchmarks.md"]
PAGES = ("vemo.1", "vemo-plot.1")


def page(r, stage, name, width=1000):
    return r.run(["man", "-l", stage / "share/man/man1" / name], env={"MANWIDTH": str(width)})


def examples(text):
    """The commands of a rendered page's examples that run vemo-plot."""
    return re.findall(r"^\s*\$ ('[^\n]*/vemo-plot'.*)$", text, re.M)


def png_size(data):
    """A PNG's width and height, from its IHDR chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def expect_examples(r, stage, used):
    """Every example command of the installed pages, as a reader copies it,
    run in a directory holding the expected file: status 0, nothing
    printed, and what it says it draws drawn."""
    ran = 0
    for name in PAGES:
        for command in examples(page(r, stage, name)):
            program = shlex.split(command)[0]
            if program != str(stage / "bin/vemo-plot"):
                r.fail(f"the example of {name} runs {program}, not the installed vemo-plot")
            done = r.capture(command, cwd=used, status=None)
            if done.returncode != 0 or done.stdout or done.stderr:
                r.fail(f"{name}'s example {command}: status {done.returncode}, said:"
                       f" {(done.stdout + done.stderr).strip()}")
            ran += 1
    if not ran:
        r.fail("the installed man pages show no vemo-plot command")
    if png_size((used / "vemo.png").read_bytes()) != (960, 840):
        r.fail("the man pages' examples drew no 960 x 840 PNG vemo.png")
    for made in ("profile.pdf", "points.txt"):
        if not (used / made).is_file():
            r.fail(f"the man pages' examples made no {made}")
    return ran


@row("install", seconds=12)
def install(r):
    # A prefix whose name holds a blank and a quote, short enough that a
    # page naming it fits its lines (a row's own directory is deep).
    top = pathlib.Path(tempfile.mkdtemp(prefix="vemo-", dir="/tmp"))
    try:
        return installed(r, top / "a stage's")
    finally:
        shutil.rmtree(top)


def installed(r, stage):
    r.run(["cmake", "--preset", "release"])
    r.run(["cmake", "--build", "--preset", "release"])
    r.run(["cmake", "--install", "build/release", "--prefix", stage])
    checks.manifest(str(stage), str(r.tree / "build/release/install_manifest.txt"))
    for name in INSTALLED:
        if not (stage / name).is_file():
            r.fail(f"not installed: {name}")
    if not (stage / "bin/vemo-plot").stat().st_mode & 0o111:
        r.fail("the installed vemo-plot is not executable")
    version = r.run([stage / "bin/vemo-plot", "--version"]).strip()
    footer = page(r, stage, "vemo-plot.1").strip().splitlines()[-1]
    number = version.rsplit(" ", 1)[-1]
    if not version.startswith("vemo-plot (vemo) ") or not footer.startswith(f"vemo {number} "):
        r.fail(f"the installed vemo-plot says {version!r}, its page {footer.split('  ')[0]!r}")
    # Every relative link in an installed document names an installed file;
    # the README links to its picture, so there is at least one.
    links = int(checks.links(str(stage / "share/doc/vemo"))) + int(
        checks.links(str(stage / "share/doc/vemo/doc")))
    expect_writes_expected_file(r, stage / "bin/vemo")
    used = r.new_dir("installed")
    (used / "vemo.dat").write_bytes((r.tree / "tests/data/vemo.dat").read_bytes())
    ran = expect_examples(r, stage, used)
    for name in PAGES:
        warnings = r.capture(["man", "--warnings", "-l", stage / "share/man/man1" / name],
                             env={"MANWIDTH": "80"}, echo=False).stderr
        if warnings.strip():
            r.fail(f"the man page {name} renders with warnings: {warnings.strip()}")
    # The README's way to uninstall, as written: nothing it installed is left.
    uninstall = checks.uninstall_command(str(r.tree / "README.md"))
    r.run(uninstall)
    left = [str(p) for p in stage.rglob("*") if p.is_file()]
    if left:
        r.fail(f"after {uninstall}, still installed: {' '.join(left)}")
    dirs = checks.dirs_left(str(stage), str(r.tree / "README.md"))
    # A relative prefix is taken from the current directory, and the pages
    # name vemo-plot there.
    relative = r.new_dir("relative")
    r.run(["cmake", "--install", r.tree / "build/release", "--prefix", "rel stage"], cwd=relative)
    placed = shlex.quote(str(relative / "rel stage/bin/vemo-plot"))
    if not any(c.startswith(placed) for c in examples(page(r, relative / "rel stage", "vemo.1"))):
        r.fail(f"installed with --prefix 'rel stage', the man page does not run {placed}")
    return (f"installed into \"{stage}\", every file under the prefix: vemo writes the expected"
            f" file, vemo-plot says {version!r} as its page does, the {ran} examples of the"
            " pages draw what they say, the pages render without warnings, each of the"
            f" {links} relative links in the documents names an installed file; \"{uninstall}\""
            f" removes every file installed, leaving the {dirs} directories the README names;"
            " with a relative prefix the page names vemo-plot by its absolute path")
