"""Installed into a staging prefix whose name holds a blank and a quote,
and used from there, as the README and the man page say."""

import re

import checks

from . import row
from .expect import expect_writes_expected_file

INSTALLED = ["bin/vemo", "share/man/man1/vemo.1", "share/vemo/profile.gp",
             "share/doc/vemo/README.md", "share/doc/vemo/NEWS.md", "share/doc/vemo/plot/vemo.png",
             "share/doc/vemo/doc/developing.md", "share/doc/vemo/doc/benchmarks.md"]


@row("install", seconds=10)
def install(r):
    stage = r.scratch / "a stage's"
    r.run(["cmake", "--preset", "release"])
    r.run(["cmake", "--build", "--preset", "release"])
    r.run(["cmake", "--install", "build/release", "--prefix", stage])
    checks.manifest(str(stage), str(r.tree / "build/release/install_manifest.txt"))
    for name in INSTALLED:
        if not (stage / name).is_file():
            r.fail(f"not installed: {name}")
    page = r.run(["man", "-l", stage / "share/man/man1/vemo.1"], env={"MANWIDTH": "1000"})
    if f"{stage}/share/vemo/profile.gp" not in page:
        r.fail(f"the installed man page does not name {stage}/share/vemo/profile.gp")
    # Every relative link in an installed document names an installed file;
    # the README links to its picture, so there is at least one.
    links = int(checks.links(str(stage / "share/doc/vemo"))) + int(
        checks.links(str(stage / "share/doc/vemo/doc")))
    expect_writes_expected_file(r, stage / "bin/vemo")
    used = r.new_dir("installed")
    (used / "vemo.dat").write_bytes((r.tree / "tests/data/vemo.dat").read_bytes())
    # The man page's example, as a reader copies it.
    example = re.search(r"^ *\$ (gnuplot .*)$", page, re.M)
    if not example:
        r.fail("the installed man page shows no gnuplot command")
    done = r.capture(example.group(1), cwd=used)
    if done.stderr:
        r.fail(f"the man page's {example.group(1)} said: {done.stderr.strip()}")
    if (used / "vemo.png").read_bytes()[1:4] != b"PNG":
        r.fail("the installed plot script drew no PNG")
    warnings = r.capture(["man", "--warnings", "-l", stage / "share/man/man1/vemo.1"],
                         env={"MANWIDTH": "80"}, echo=False).stderr
    if warnings.strip():
        r.fail(f"the man page renders with warnings: {warnings.strip()}")
    # The README's way to uninstall, as written: nothing it installed is left.
    uninstall = checks.uninstall_command(str(r.tree / "README.md"))
    r.run(uninstall)
    left = [str(p) for p in stage.rglob("*") if p.is_file()]
    if left:
        r.fail(f"after {uninstall}, still installed: {' '.join(left)}")
    dirs = checks.dirs_left(str(stage), str(r.tree / "README.md"))
    # A relative prefix is taken from the current directory, and the page
    # names the script there.
    relative = r.new_dir("relative")
    r.run(["cmake", "--install", r.tree / "build/release", "--prefix", "rel stage"], cwd=relative)
    page = r.run(["man", "-l", relative / "rel stage/share/man/man1/vemo.1"],
                 env={"MANWIDTH": "1000"})
    if f" {relative}/rel stage/share/vemo/profile.gp" not in page:
        r.fail(f"installed with --prefix 'rel stage', the man page does not name"
               f" {relative}/rel stage/share/vemo/profile.gp")
    return (f"installed into \"{stage}\", every file under the prefix: the vemo writes the"
            " expected file, the man page names the script at the prefix, renders without"
            f" warnings and its example draws vemo.png, each of the {links} relative links in"
            f" the documents names an installed file; \"{uninstall}\" removes every file"
            f" installed, leaving the {dirs} directories the README names; with a relative"
            " prefix the page names the script by its absolute path")
