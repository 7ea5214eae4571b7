"""The names the program takes: its defaults, names of any form, the
picture's format by its extension, the outputs it must not write (refused
before any file is written), --help and --version.  The command draws
vemo.dat by default, and says its usage and version, as a user runs it;
the program's main takes the other names here."""

import os
import sys

import pytest

import support


def test_draws_vemo_dat_to_vemo_png_by_default(run_command, program, tmp_path,
                                                expected_profile):
    outcome = run_command([])
    made = support.png_size(support.content(tmp_path / "vemo.png"))
    assert (outcome, made) == ((0, "", ""), (960, 840)), \
        f"the program run, {program}, did not draw vemo.dat silently to a PNG of 960 x 840"
    assert support.names_in(tmp_path) == ["vemo.dat", "vemo.png"], "a temporary file was left"


# The default output, for each input named (an empty name is the default).
DEFAULT_OUTPUTS = {
    "no_input_named": ([], "vemo.png"),
    "an_empty_name": (["", ""], "vemo.png"),
    "a_dat_file": (["run.dat"], "run.png"),
    "only_the_last_dat_replaced": (["run.dat.dat"], "run.dat.png"),
    "a_name_without_dat": (["profile"], "profile.png"),
    "dat_alone_is_a_name": ([".dat"], ".dat.png"),
    "dat_in_another_case_is_kept": (["run.DAT"], "run.DAT.png"),
    "in_another_directory": ([os.path.join("d", "run.dat")], os.path.join("d", "run.png")),
}


@pytest.mark.parametrize("args, output", DEFAULT_OUTPUTS.values(), ids=DEFAULT_OUTPUTS)
def test_the_default_output(vemo_plot, args, output):
    assert vemo_plot.arguments(args).output == output, \
        "the default output is not the input's name with .png for its .dat"


# Names taken as they are: input, picture, points.
NAMES = {
    "blanks_quotes_and_a_shell_s_substitution":
        ["it's a \"profile\".dat", "a 'b' $(c).png", "d' e.txt"],
    "dollars_that_matplotlib_would_read_as_mathematics":
        ["a $\\b$ and $x^$.dat", "$\\frac$.png", "$.txt"],
    "names_that_begin_with_a_dash": ["--", "-in.dat", "-out.svg", "-"],
    "names_that_tools_read_as_pipes_and_patterns": ["|in.dat", "<picture>*.pdf", "?[a]"],
    "control_characters": ["in\x1b[2J.dat", "a\tb.png", "c\nd"],
}
if sys.platform != "win32":
    NAMES["bytes_that_are_not_UTF_8"] = [os.fsdecode(b"in\xff.dat"), os.fsdecode(b"\xe9.png"),
                                         "p"]


def given(args):
    """The names among args: all but a -- before them."""
    return [a for a in args if a != "--"]


@pytest.fixture(scope="module")
def named_runs(request, fork_table):
    """Each case's run, the expected file under the input's name."""
    expected = support.EXPECTED_PROFILE.read_bytes()
    return fork_table(request, {case: ({given(args)[0]: expected}, args, {})
                                for case, args in NAMES.items()})


@pytest.mark.parametrize("case", NAMES, ids=NAMES)
def test_takes_names_as_they_are(named_runs, case):
    work, _, run = named_runs[case]
    outcome = run.finish()
    assert outcome == (0, "", "") and \
        sorted(support.names_in(work)) == sorted(given(NAMES[case])), \
        "a file whose name holds such characters was not drawn, silently, to the names given"


FORMATS = {
    "png": ("vemo.png", lambda data: support.png_size(data) == (960, 840)),
    "svg": ("vemo.svg", lambda data: data.startswith(b"<?xml") and
            data.rstrip().endswith(b"</svg>") and b'width="691.2pt" height="604.8pt"' in data),
    "pdf": ("vemo.pdf", lambda data: data.startswith(b"%PDF-") and
            data.rstrip().endswith(b"%%EOF") and b"/MediaBox [ 0 0 691.2 604.8 ]" in data),
    "an_extension_in_capitals": ("VEMO.PDF", lambda data: data.startswith(b"%PDF-")),
}


@pytest.fixture(scope="module")
def format_runs(request, fork_table):
    """Each case's run, on the expected file."""
    expected = support.EXPECTED_PROFILE.read_bytes()
    return fork_table(request, {case: ({"vemo.dat": expected}, ["vemo.dat", output], {})
                                for case, (output, _) in FORMATS.items()})


@pytest.mark.parametrize("case", FORMATS, ids=FORMATS)
def test_the_extension_chooses_the_format(format_runs, case):
    output, whole = FORMATS[case]
    work, _, run = format_runs[case]
    outcome = run.finish()
    data = support.content(work / output)
    assert outcome == (0, "", "") and data is not None and whole(data), \
        f"{output} is not a whole picture of 9.6 x 8.4 inches in its extension's format"


def test_the_points_file_lists_every_point_drawn(vemo_plot, run_main, tmp_path,
                                                 expected_profile):
    assert run_main(["vemo.dat", "vemo.png", "points.txt"]) == (0, "", "")
    listed = {}
    for line in (tmp_path / "points.txt").read_text(encoding="utf-8").splitlines():
        if line.startswith("# panel: "):
            panel = line[len("# panel: "):]
        elif line.startswith("# series: "):
            series = listed.setdefault((panel, line[len("# series: "):]), [])
        elif line and not line.startswith("#"):
            series.append(tuple(map(float, line.split())))
    _, panels = vemo_plot.draw(vemo_plot.parse(support.EXPECTED_PROFILE.read_bytes()),
                               "vemo.dat")
    assert listed == {(p.title, name): list(zip(xs, ys)) for p in panels
                      for name, xs, ys in p.series}, \
        "the points file does not list every point that each series drew"


def names_the_input(work):
    os.symlink("input.dat", work / "link.png")
    os.link(work / "input.dat", work / "hard.png")


def links_and_places(work):
    os.symlink("picture.png", work / "other.png")
    os.symlink("nowhere", work / "dangling.png")
    os.link(work / "picture.png", work / "points.txt")
    os.mkdir(work / "dir")
    os.mkdir(work / "real")
    os.symlink("real", work / "linked")
    if hasattr(os, "mkfifo"):
        os.mkfifo(work / "fifo.png")


# Each output refused: the arguments, and the message, after "vemo-plot: ".
BAD_OUTPUTS = {
    "the_output_named_as_the_input": (["input.dat", "input.dat"],
                                      "input.dat: names the input file"),
    "another_path_to_the_input": (["input.dat", "./input.dat"],
                                  "./input.dat: names the input file"),
    "a_symbolic_link_to_the_input": (["input.dat", "link.png"], "link.png: names the input file"),
    "a_hard_link_to_the_input": (["input.dat", "hard.png"], "hard.png: names the input file"),
    "the_points_named_as_the_input": (["input.dat", "picture.png", "input.dat"],
                                      "input.dat: names the input file"),
    "the_points_named_as_the_picture": (["input.dat", "picture.png", "picture.png"],
                                        "picture.png: names the picture's file too"),
    "the_points_a_hard_link_to_the_picture": (["input.dat", "picture.png", "points.txt"],
                                              "points.txt: names the picture's file too"),
    "two_spellings_of_one_new_file": (["input.dat", "new.png", "./new.png"],
                                      "./new.png: names the picture's file too"),
    "one_new_file_through_a_linked_directory": (
        ["input.dat", os.path.join("real", "new.png"), os.path.join("linked", "new.png")],
        f"{os.path.join('linked', 'new.png')}: names the picture's file too"),
    "one_new_file_through_dot_dot": (
        ["input.dat", "new.png", os.path.join("dir", "..", "new.png")],
        f"{os.path.join('dir', '..', 'new.png')}: names the picture's file too"),
    "a_directory": (["input.dat", "dir"], "dir: Is a directory"),
    "a_name_that_ends_in_a_separator": (["input.dat", "picture.png", "new" + os.sep],
                                        f"new{os.sep}: Is a directory"),
    "a_symbolic_link_to_another_file": (
        ["input.dat", "other.png"], "other.png: a symbolic link, which vemo-plot does not replace"),
    "a_symbolic_link_to_nothing": (
        ["input.dat", "dangling.png"],
        "dangling.png: a symbolic link, which vemo-plot does not replace"),
    "a_FIFO": (["input.dat", "fifo.png"],
               "fifo.png: not a regular file, which vemo-plot does not write to"),
    "the_device_that_is_always_full_as_the_picture": (
        ["input.dat", "/dev/full"], "/dev/full: not a regular file, which vemo-plot does not write to"),
    "the_device_that_is_always_full_as_the_points": (
        ["input.dat", "picture.png", "/dev/full"],
        "/dev/full: not a regular file, which vemo-plot does not write to"),
    "a_directory_that_does_not_exist": (["input.dat", os.path.join("nodir", "picture.png")],
                                        f"{os.path.join('nodir', 'picture.png')}: "
                                        "No such file or directory"),
    "a_path_through_a_regular_file": (["input.dat", os.path.join("input.dat", "picture.png")],
                                      f"{os.path.join('input.dat', 'picture.png')}: "
                                      "Not a directory"),
    "an_extension_of_no_format": (["input.dat", "picture.jpg"],
                                  "picture.jpg: its extension chooses the picture's format: "
                                  ".png, .svg, .pdf"),
    "no_extension": (["input.dat", "picture"],
                     "picture: its extension chooses the picture's format: .png, .svg, .pdf"),
}


@pytest.mark.parametrize("case", BAD_OUTPUTS, ids=BAD_OUTPUTS)
def test_refuses_the_output(run_main, tmp_path, case):
    args, says = BAD_OUTPUTS[case]
    if "fifo" in args[-1] and not hasattr(os, "mkfifo") or \
            "/dev/full" in args and not os.path.exists("/dev/full"):
        pytest.skip(f"this system cannot make the file {args[-1]}")
    (tmp_path / "input.dat").write_bytes(support.EXPECTED_PROFILE.read_bytes())
    (tmp_path / "picture.png").write_bytes(b"an earlier picture")
    names_the_input(tmp_path)
    links_and_places(tmp_path)
    before = support.names_in(tmp_path)

    outcome = run_main(args)
    assert outcome == (1, "", f"vemo-plot: {says}\n"), \
        f"{case}: the output was not refused in the one line expected"
    assert support.content(tmp_path / "input.dat") == support.EXPECTED_PROFILE.read_bytes(), \
        "the input was changed"
    assert support.content(tmp_path / "picture.png") == b"an earlier picture", \
        "the earlier picture was changed"
    assert support.names_in(tmp_path) == before, "a file was made or removed"
    assert support.names_in(tmp_path / "real") == [], "a file was made"


def test_help_says_how_it_is_used(run_command):
    outcome = run_command(["--help"])
    assert outcome.status == 0 and outcome.err == "" and outcome.out.startswith(
        "usage: vemo-plot [input [output [points]]]\n       vemo-plot --help | --version\n"), \
        "--help does not print the usage, alone"


def test_a_fourth_argument_is_refused(run_command):
    outcome = run_command(["a.dat", "b.png", "c.txt", "d"])
    assert outcome == (2, "", "vemo-plot: unrecognized arguments: d (see vemo-plot --help)\n"), \
        "a fourth argument was not refused in one line"


def test_version_is_the_configured_one(pytestconfig, program):
    configured = pytestconfig.getoption("vemo_plot_configured")
    version = pytestconfig.getoption("vemo_version")
    if not configured or not version:
        pytest.skip("needs the copy CMake configured, --vemo-plot-configured and "
                    "--vemo-version (as CTest runs these tests)")
    outcome = support.finish(support.start(configured, ["--version"], "."))
    assert outcome == (0, f"vemo-plot (vemo) {version}\n", ""), \
        "the configured vemo-plot does not say the version CMake configured"
    with open(program, encoding="utf-8") as source, open(configured, encoding="utf-8") as copy:
        differ = [(a, b) for a, b in zip(source, copy) if a != b]
    assert differ == [('VERSION = "@VEMO_VERSION@"\n', f'VERSION = "{version}"\n')], \
        "the configured copy is not the program with its version written in"
