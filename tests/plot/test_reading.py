"""Refusals of the input.  Each is one line naming the file, the line by
its number and its text, escaped (no control byte reaches the terminal),
and the reason; status 1, and no file made or changed.  The program's
main reads each input here; one refusal is the command's, as the shell
sees it."""

import os

import pytest

import support

LONG = "0 " + "1234567890" * 6 + "x"

# Each bad input: what input.dat holds (None: no file; a callable: what
# makes it), and the message after "vemo-plot: input.dat: ".
BAD_INPUTS = [
    ("missing", None, "No such file or directory"),
    ("a_directory", os.mkdir, "Is a directory"),
    ("a_FIFO", getattr(os, "mkfifo", None), "not a regular file"),
    ("empty", b"", "empty"),
    ("only_a_comment", b"# no data\n", "no data lines"),
    ("only_blank_lines", b"\n \n\t\n\r\n", "no data lines"),
    ("text_value", b"0 5.45569e+30\n0.01 abc\n", "line 2, '0.01 abc', is not two numbers"),
    ("comma_decimals", b"0,0 1,5\n0,1 2,5\n0,2 -3,5\n",
     "line 1, '0,0 1,5', is not two numbers (and 2 more bad lines)"),
    ("trailing_characters", b"0 1\n0.01 1.5abc\n", "line 2, '0.01 1.5abc', is not two numbers"),
    ("fortran_D_exponent", b"0 1D5\n", "line 1, '0 1D5', is not two numbers"),
    ("hexadecimal", b"0 0x1p3\n", "line 1, '0 0x1p3', is not two numbers"),
    ("digits_grouped_by_underscores", b"0 1_000\n", "line 1, '0 1_000', is not two numbers"),
    ("a_lone_point", b"0 .\n", "line 1, '0 .', is not two numbers"),
    ("an_exponent_without_digits", b"0 1e\n", "line 1, '0 1e', is not two numbers"),
    ("one_column", b"0\n0.01\n", "line 1, '0', is not two numbers (and 1 more bad line)"),
    ("three_columns", b"0 1 2\n0.01 3 4\n",
     "line 1, '0 1 2', is not two numbers (and 1 more bad line)"),
    ("a_comment_after_the_numbers", b"0 1 # note\n", "line 1, '0 1 # note', is not two numbers"),
    ("prose", b"not a profile\n", "line 1, 'not a profile', is not two numbers"),
    ("a_long_line_shortened", LONG.encode() + b"\n",
     f"line 1, {LONG[:57]!r}..., is not two numbers"),
    ("numbered_with_blank_and_comment_lines", b"# x u\n\n0 1\n\n0.01 1,5\n",
     "line 5, '0.01 1,5', is not two numbers"),
    ("a_form_feed_between_the_numbers", b"0\f1\n", "line 1, '0\\x0c1', is not two numbers"),
    ("a_CR_inside_a_line", b"0 1\r2\r\n", "line 1, '0 1\\r2', is not two numbers"),
    ("control_bytes_that_a_terminal_acts_on", b"0 1\n\x1b]0;title\x07\x1b[2J 5\n",
     "line 2, '\\x1b]0;title\\x07\\x1b[2J 5', is not two numbers"),
    ("a_NUL_byte", b"0 1\x00\n", "line 1, '0 1\\x00', is not two numbers"),
    ("digits_of_another_script", "0 ١\n".encode(), "line 1, '0 \\xd9\\xa1', is not two numbers"),
    ("a_UTF_8_byte_order_mark", b"\xef\xbb\xbf0 5.45569e+30\n0.01 -5.68426e+30\n",
     "line 1, '\\xef\\xbb\\xbf0 5.45569e+30', begins with a UTF-8 byte-order mark"),
    ("UTF_16_with_its_byte_order_mark", "0 1\n0.01 2\n".encode("utf-16"),
     "line 1, '\\xff\\xfe0\\x00 \\x001\\x00', begins with a UTF-16 byte-order mark "
     "(and 2 more bad lines)"),
    ("inf", b"0 1\n0.01 inf\n0.02 3\n", "line 2, '0.01 inf', holds a value that is not finite"),
    ("minus_infinity", b"0 1\n0.01 -Infinity\n",
     "line 2, '0.01 -Infinity', holds a value that is not finite"),
    ("nan", b"0 nan\n0.01 1\n", "line 1, '0 nan', holds a value that is not finite"),
    ("minus_NaN_in_x", b"0 1\n-NaN 2\n", "line 2, '-NaN 2', holds a value that is not finite"),
    ("beyond_the_largest_double", b"0 1\n0.01 1.8e308\n",
     "line 2, '0.01 1.8e308', holds a value that is not finite"),
    ("beyond_the_largest_double_in_x", b"-1e999 1\n",
     "line 1, '-1e999 1', holds a value that is not finite"),
    ("several_after_a_comment", b"# u\n0 1\n0.01 inf\n0.02 nan\n0.03 -inf\n",
     "line 3, '0.01 inf', holds a value that is not finite (and 2 more bad lines)"),
]


@pytest.mark.parametrize("content, says", [pytest.param(c, s, id=i) for i, c, s in BAD_INPUTS])
def test_refuses_the_input(run_main, tmp_path, content, says):
    if callable(content):
        content(tmp_path / "input.dat")
    elif content is None and says != "No such file or directory":
        pytest.skip("this system cannot make the file")
    elif content is not None:
        (tmp_path / "input.dat").write_bytes(content)
    (tmp_path / "picture.png").write_bytes(b"an earlier picture")
    before = support.names_in(tmp_path)

    outcome = run_main(["input.dat", "picture.png", "points.txt"])
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", f"vemo-plot: input.dat: {says}\n"), "the refusal is not the one line expected"
    assert support.content(tmp_path / "picture.png") == b"an earlier picture", \
        "the earlier picture was changed"
    assert support.names_in(tmp_path) == before, "a file was made or removed"


def test_a_refusal_ends_the_command_with_status_1(run_command, tmp_path):
    outcome = run_command(["input.dat", "picture.png"])
    assert outcome == (1, "", "vemo-plot: input.dat: No such file or directory\n"), \
        "a refusal did not end the command with status 1 and its one line"
