"""What the picture draws, read from matplotlib's figure: every point of
the file inside the ranges of the panels that draw it, whatever its scale,
each series where its key says, the key clear of the points, the held
point marked where the data shows it, and titles counted from the data."""

import decimal
import math

import pytest

import support

SUPERSCRIPTS = str.maketrans("⁻⁰¹²³⁴⁵⁶⁷⁸⁹", "-0123456789")
LARGEST = 1.7976931348623157e308
SMALLEST = 5e-324


def expected_times(factor, more=1.0):
    """The expected file with every u multiplied by factor, then by more
    (two factors, to reach scales that no one double states)."""
    points = support.points_of(support.EXPECTED_PROFILE.read_text())
    return support.text_of([(x, u * factor * more) for x, u in points])


def with_cr_lf():
    return support.EXPECTED_PROFILE.read_text().replace("\n", "\r\n")


# Each input, named; drawn whole.
INPUTS = {
    "the_expected_file": lambda: support.EXPECTED_PROFILE.read_text(),
    "CR_LF_line_ends_as_on_Windows": with_cr_lf,
    "times_1e20_no_point_held": lambda: expected_times(1e20),
    "times_1e264_up_to_6e307": lambda: expected_times(1e264),
    "times_1e-64_every_u_below_1e-20": lambda: expected_times(1e-64),
    "times_1e-320_down_to_subnormal_u": lambda: expected_times(1e-300, 1e-20),
    "one_point": lambda: "0.5 2\n",
    "no_negative_value_one_zero": lambda: "0 0\n0.5 0.479426\n1 0.841471\n",
    "no_positive_value": lambda: "0 -1\n1 -2\n",
    "a_held_point_at_the_top_of_its_panel_under_the_key":
        lambda: "0 0.1\n0.5 -0.2\n1 0.997495\n",
    "every_value_0_at_negative_x_an_empty_top_panel": lambda: "-1 0\n-2 0\n",
    "comment_and_blank_lines": lambda: "# a profile\n0 1\n\n0.5 -3\n\n\n1 2\n",
    "every_form_of_a_number": lambda: "+0 -.5\n.25 5.\n\t0.5  1e3 \n7.5E-1 -2E+02\n1 3e0\n",
    "the_ends_of_the_double_range_in_x":
        lambda: f"{-LARGEST!r} 1\n{-SMALLEST!r} -2\n0 3\n{SMALLEST!r} -4\n{LARGEST!r} 5\n",
    "the_ends_of_the_double_range_in_u":
        lambda: f"0 {LARGEST!r}\n0.25 {-LARGEST!r}\n0.5 {SMALLEST!r}\n0.75 {-SMALLEST!r}\n1 0\n",
    "every_value_subnormal":
        lambda: f"{SMALLEST!r} {SMALLEST!r}\n{2 * SMALLEST!r} {-3 * SMALLEST!r}\n",
    "both_columns_at_the_largest_double":
        lambda: f"{-LARGEST!r} {-LARGEST!r}\n{LARGEST!r} {LARGEST!r}\n",
    "x_from_1e6_in_units_of_its_power_of_ten": lambda: "1e6 1\n2.5e6 -2\n4e6 3\n",
    "x_below_1e-4_in_units_of_its_power_of_ten": lambda: "0 1\n2e-5 -2\n5e-5 3\n",
    "every_x_the_same": lambda: "3 1\n3 -1\n3 2\n",
}


def power_in(label, name):
    """The power of ten that an axis's label says its values are in: "x",
    "x / 10³⁰⁸"."""
    if label == name:
        return 0
    head, power = label.split(" / 10")
    assert head == name, f"the axis label {label!r} is not {name} or {name} / 10^k"
    return int(power.translate(SUPERSCRIPTS))


def expected_series(points, held):
    """What each panel must draw of the points, by series: the key's name
    (None for the one unnamed series) and its points, in the data's units
    (x, and u or log10 |u|)."""
    log = math.log10
    top = {
        None: [(x, log(abs(u))) for x, u in points if u != 0],
        "u > 0": [(x, log(u)) for x, u in points if u > 0],
        "u < 0": [(x, log(-u)) for x, u in points if u < 0],
        "initial: log₁₀ sin(x)": [(x, log(math.sin(x))) for x, _ in points
                                  if math.sin(x) > 0],
    }
    if held is not None:
        x, u = points[-1]
        top[f"held: u = sin({held:g})"] = [(x, log(abs(u)))]
    bottom = {
        None: [(x, u) for x, u in points],
        "u > 0": [(x, u) for x, u in points if u > 0],
        "u < 0": [(x, u) for x, u in points if u < 0],
        "u = 0": [(x, u) for x, u in points if u == 0],
    }
    return [{name: drawn for name, drawn in panel.items() if drawn} for panel in (top, bottom)]


def held_at(points):
    """The x one spacing past the last point where that point is held: its
    value is, to the digits %g prints, the sine there, as vemo's rightmost
    point keeps its initial value; else None."""
    if len(points) < 2:
        return None
    (before, _), (x, u) = points[-2:]
    following = x + (x - before)
    if x > before and u != 0 and math.isfinite(following) and \
            "%g" % u == "%g" % math.sin(following):
        return following
    return None


def expected_titles(points):
    values = [u for _, u in points]
    pairs = [(a, b) for a, b in zip(values, values[1:]) if a != 0 and b != 0]
    changes = sum((a > 0) != (b > 0) for a, b in pairs)
    top = (f"magnitude: {changes} of the {len(pairs)} pairs of neighbouring points differ "
           "in sign" if pairs else "magnitude")
    return [top, "value, on a linear axis"]


def drawn_series(axes):
    """What the axes draw: each line's key name (None for the one the key
    leaves out) and its finite points, in the axes' units.  The bottom
    panel's impulses from 0 are drawn as one line broken at NaN, each
    segment (x, 0) to (x, u): each is given by its top."""
    drawn = {}
    for line in axes.get_lines():
        name = line.get_label()
        name = None if name.startswith("_") else name
        assert name not in drawn, f"two series named {name!r} in a panel"
        points = [(float(x), float(y)) for x, y in line.get_xydata()
                  if math.isfinite(x) and math.isfinite(y)]
        if name is None and axes.get_ylabel().startswith("u"):
            assert all(y == 0 for _, y in points[0::2]) and \
                [x for x, _ in points[0::2]] == [x for x, _ in points[1::2]], \
                "the impulses do not rise from 0"
            points = points[1::2]
        drawn[name] = points
    return drawn


def in_units_of(value, power):
    """A value of the data in units of 10**power, as an axis in those units
    draws it: exactly, in decimal, then rounded to the nearest double
    (10.0**-324 is 0)."""
    return float(decimal.Decimal(value) / decimal.Decimal(10) ** power)


def close(a, b):
    return math.isclose(a, b, rel_tol=1e-12)


@pytest.fixture(scope="module", params=INPUTS, ids=list(INPUTS))
def drawn(request, vemo_plot):
    """An input, its points, and the figure the program draws of it."""
    import matplotlib.style  # here, after the fixture matplotlib_home
    content = INPUTS[request.param]().encode()
    points = support.points_of(content.decode())
    assert points, "the case holds no point"
    with matplotlib.style.context(["default", vemo_plot.STYLE]):
        try:
            figure, _ = vemo_plot.draw(vemo_plot.parse(content), "input.dat")
            figure.canvas.draw()
        except Exception as error:  # a warning too, which pytest.ini makes an error
            pytest.fail(f"the program could not draw the input: {error!r}")
    return points, figure


def test_every_point_inside_the_panels_ranges(drawn):
    points, figure = drawn
    expected = expected_series(points, held_at(points))
    for axes, want in zip(figure.axes, expected):
        inside = {}
        (x_from, x_to), (y_from, y_to) = axes.get_xlim(), axes.get_ylim()
        assert all(map(math.isfinite, (x_from, x_to, y_from, y_to))), "a range is not finite"
        for name, drawn_points in drawn_series(axes).items():
            inside[name] = sum(x_from < x < x_to and y_from < y < y_to
                               for x, y in drawn_points)
        assert inside == {name: len(p) for name, p in want.items()}, \
            "the series drawn are not every point of the file inside the panels' ranges"


def test_each_series_draws_what_its_key_says(drawn):
    points, figure = drawn
    expected = expected_series(points, held_at(points))
    for axes, want, y_name in zip(figure.axes, expected, ("", "u")):
        x_power = power_in(axes.get_xlabel(), "x")
        y_power = power_in(axes.get_ylabel(), "u") if y_name else 0
        for name, drawn in drawn_series(axes).items():
            expected = [(in_units_of(x, x_power), in_units_of(y, y_power))
                        for x, y in want.get(name, [])]
            assert len(drawn) == len(expected) and all(
                close(a, c) and close(b, d) for (a, b), (c, d) in zip(drawn, expected)), \
                f"the series {name!r} does not draw what its key says, in its axes' units"


def test_the_held_point_is_marked_where_the_data_shows_it(drawn):
    points, figure = drawn
    held = held_at(points)
    marked = [name for name in drawn_series(figure.axes[0]) if name and name.startswith("held")]
    assert marked == ([f"held: u = sin({held:g})"] if held is not None else []), \
        "the held point is not marked where the data shows it"


def test_the_key_is_clear_of_the_points(drawn):
    _, figure = drawn
    for axes in figure.axes:
        key = axes.get_legend()
        if key is None:
            continue
        box = key.get_window_extent()
        for line in axes.get_lines():
            # Each mark's centre, and the mark's reach around it (in pixels).
            reach = line.get_markersize() / 2 * figure.dpi / 72 if line.get_marker() != "None" else 0
            for x, y in axes.transData.transform(line.get_xydata()):
                assert not (box.x0 - reach < x < box.x1 + reach and
                            box.y0 - reach < y < box.y1 + reach), \
                    "the key is not clear of the points"


def test_the_titles_say_what_the_data_holds(drawn):
    points, figure = drawn
    assert [axes.get_title() for axes in figure.axes] == expected_titles(points), \
        "the panels' titles are not what the data holds"
    assert [text.get_text() for text in figure.texts] == ["profile: input.dat"], \
        "the picture's title does not name the input"
