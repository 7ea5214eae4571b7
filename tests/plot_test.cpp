// Draws profile files with the gnuplot script and checks the picture it
// makes, the points it plotted, and its refusals of bad input.  The build
// names gnuplot and the script in VEMO_GNUPLOT and VEMO_PLOT_SCRIPT; the
// environment variable VEMO_PLOT_SCRIPT, where set, names another script
// to test instead (a broken copy, to see these tests fail).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "processes.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::read_file;

// The size the script states for its picture.
constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 840;

// A PNG starts with its 8-byte signature and then the IHDR chunk, whose
// data begins with the width and height as big-endian 32-bit integers.
bool is_png_of_size(const std::string& bytes, std::uint32_t width,
                    std::uint32_t height) {
  const auto be32 = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      value = value << 8U | static_cast<unsigned char>(bytes[i]);
    }
    return value;
  };
  return bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
         bytes.compare(12, 4, "IHDR") == 0 && be32(16) == width &&
         be32(20) == height;
}

// The script under test: the one the environment's VEMO_PLOT_SCRIPT
// names, where set, else the build's.
const std::string& plot_script() {
  static const std::string script = [] {
    // getenv races only with setenv, which nothing in these tests calls.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    const char* chosen = std::getenv("VEMO_PLOT_SCRIPT");
    return std::string(
        (chosen != nullptr && *chosen != '\0') ? chosen : VEMO_PLOT_SCRIPT);
  }();
  return script;
}

class Plot : public test_support::ScratchDirTest {
 protected:
  Outcome plot(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{VEMO_GNUPLOT, "-c", plot_script()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run(argv, work, root);
  }
};

TEST_F(Plot, DrawsVemoDatToVemoPngByDefault) {
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / "vemo.dat");
  const Outcome outcome = plot({});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "vemo.png"), kWidth, kHeight));
}

TEST_F(Plot, DrawsTheNamedFileToTheNamedPicture) {
  const Outcome outcome = plot({VEMO_EXPECTED_PROFILE, "profile.png"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "profile.png"), kWidth, kHeight));
}

// ---------------------------------------------------------------------------
// The points drawn.  Given a third name, the script writes there what each
// series plotted, as gnuplot's `set table` does, under the ranges of the
// panel just drawn: a block per series, headed `# Curve i of n` and, where
// the series has a title, `# Curve title: "..."`, then a line per point
// ending in i (inside the ranges), o (outside) or u (undefined).

// One series as plotted: its title (empty for none) and how many of its
// points fell inside and outside the panel's ranges.
struct Series {
  std::string title;
  int inside;
  int outside;
  bool operator==(const Series& other) const {
    return title == other.title && inside == other.inside &&
           outside == other.outside;
  }
};

void PrintTo(const Series& series, std::ostream* os) {
  *os << "{\"" << series.title << "\": " << series.inside << " inside, "
      << series.outside << " outside}";
}

std::vector<Series> read_table(const std::string& table) {
  std::vector<Series> plotted;
  std::istringstream lines(table);
  std::string line;
  const std::string title_mark = "# Curve title: \"";
  while (std::getline(lines, line)) {
    if (line.rfind("# Curve ", 0) == 0 && line.rfind(title_mark, 0) != 0) {
      plotted.push_back({"", 0, 0});
    } else if (line.rfind(title_mark, 0) == 0 && !plotted.empty()) {
      plotted.back().title =
          line.substr(title_mark.size(), line.size() - title_mark.size() - 1);
    } else if (line.empty() || line[0] == '#' || plotted.empty()) {
      continue;
    } else if (line.back() == 'i') {
      ++plotted.back().inside;
    } else if (line.back() == 'o') {
      ++plotted.back().outside;
    }
  }
  return plotted;
}

struct Point {
  double x;
  double u;
};

// The data lines of a profile file: comment and blank lines skipped.  Read
// with strtod, which takes subnormal values as they are (a stream's >>
// may refuse them as out of range).
std::vector<Point> read_points(const std::string& text) {
  std::vector<Point> points;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') {
      continue;
    }
    char* end = nullptr;
    const double x = std::strtod(line.c_str(), &end);
    const double u = std::strtod(end, nullptr);
    points.push_back({x, u});
  }
  return points;
}

std::string text_of(const std::vector<Point>& points) {
  std::ostringstream text;
  text.precision(std::numeric_limits<double>::max_digits10);
  for (const Point& point : points) {
    text << point.x << ' ' << point.u << '\n';
  }
  return text.str();
}

// The expected file with every u multiplied by `factor` and then by
// `more` (two factors, to reach scales no one double states).
std::string expected_times(double factor, double more = 1) {
  std::vector<Point> points = read_points(read_file(VEMO_EXPECTED_PROFILE));
  for (Point& point : points) {
    point.u = point.u * factor * more;
  }
  return text_of(points);
}

// What the picture must show of `points`, series by series, every point
// inside its panel's ranges.  Top: log10|u| as a line through every
// nonzero u, its positive and negative values, log10 sin(x) where
// sin(x) > 0.  Bottom: every u as an impulse, its positive, negative and
// zero values.  A series with no point is left out; so is the top panel,
// where it would hold none.
std::vector<Series> expected_series(const std::vector<Point>& points) {
  int positive = 0;
  int negative = 0;
  int zero = 0;
  int initial = 0;
  for (const Point& point : points) {
    positive += point.u > 0 ? 1 : 0;
    negative += point.u < 0 ? 1 : 0;
    zero += point.u == 0 ? 1 : 0;
    initial += std::sin(point.x) > 0 ? 1 : 0;
  }
  std::vector<Series> expected;
  const auto add = [&expected](const char* title, int count) {
    if (count > 0) {
      expected.push_back({title, count, 0});
    }
  };
  add("", positive + negative);
  add("u > 0", positive);
  add("u < 0", negative);
  add("initial: log_{10} sin(x)", initial);
  add("", static_cast<int>(points.size()));
  add("u > 0", positive);
  add("u < 0", negative);
  add("u = 0", zero);
  return expected;
}

struct GoodInput {
  const char* why;
  std::string (*content)();
};

void PrintTo(const GoodInput& input, std::ostream* os) { *os << input.why; }

class PlotDrawsEveryPoint : public Plot,
                            public ::testing::WithParamInterface<GoodInput> {};

// Every point of the file lies inside the ranges of the panels that draw
// it, whatever the scale of u, and gnuplot says nothing.
TEST_P(PlotDrawsEveryPoint, InsideThePanelsRanges) {
  const std::string content = GetParam().content();
  const std::vector<Point> points = read_points(content);
  ASSERT_FALSE(points.empty()) << "the case holds no point";
  std::ofstream(work / "input.dat", std::ios::binary) << content;

  const Outcome outcome = plot({"input.dat", "picture.png", "points.txt"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "picture.png"), kWidth, kHeight));
  EXPECT_EQ(read_table(read_file(work / "points.txt")), expected_series(points))
      << "the series plotted are not every point of the file inside the "
         "panels' ranges ("
      << plot_script() << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PlotDrawsEveryPoint,
    ::testing::Values(
        GoodInput{"the expected file",
                  [] { return read_file(VEMO_EXPECTED_PROFILE); }},
        GoodInput{"the expected file times 1e20",
                  [] { return expected_times(1e20); }},
        GoodInput{"the expected file times 1e264, up to 6e307",
                  [] { return expected_times(1e264); }},
        GoodInput{"the expected file times 1e-64, every u below 1e-20",
                  [] { return expected_times(1e-64); }},
        GoodInput{"the expected file times 1e-320, down to subnormal u",
                  [] { return expected_times(1e-300, 1e-20); }},
        GoodInput{"one point", [] { return std::string("0.5 2\n"); }},
        GoodInput{
            "no negative value, one zero",
            [] { return std::string("0 0\n0.5 0.479426\n1 0.841471\n"); }},
        GoodInput{"no positive value",
                  [] { return std::string("0 -1\n1 -2\n"); }},
        GoodInput{"every value 0, at negative x: an empty top panel",
                  [] { return std::string("-1 0\n-2 0\n"); }},
        GoodInput{"comment and blank lines",
                  [] {
                    return std::string("# a profile\n0 1\n\n0.5 -3\n\n\n1 2\n");
                  }}),
    test_support::NameFromWhy{});

// ---------------------------------------------------------------------------
// Refusals.

struct BadInput {
  const char* name;
  const char* content;  // nullptr: the file does not exist
  const char* says;     // the script's message after "profile.gp: input.dat: "
};

void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class PlotBadInput : public Plot,
                     public ::testing::WithParamInterface<BadInput> {};

// Bad input fails with one line naming the file and the reason: no picture
// is made, and the one that was there before is left as it was.
TEST_P(PlotBadInput, FailsAndLeavesThePictureAlone) {
  const BadInput& input = GetParam();
  if (input.content != nullptr) {
    std::ofstream(work / "input.dat", std::ios::binary) << input.content;
  }
  std::ofstream(work / "picture.png") << "an earlier picture";

  const Outcome outcome = plot({"input.dat", "picture.png"});
  EXPECT_EQ(outcome.exit_status, 1) << "the script did not refuse the file";
  EXPECT_EQ(outcome.err,
            std::string("profile.gp: input.dat: ") + input.says + "\n")
      << "the script's refusal is not the one line expected";
  EXPECT_EQ(read_file(work / "picture.png"), "an earlier picture");

  EXPECT_EQ(plot({"input.dat", "new.png"}).exit_status, 1);
  EXPECT_FALSE(fs::exists(work / "new.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PlotBadInput,
    ::testing::Values(
        BadInput{"missing", nullptr, "no such file, not readable, or empty"},
        BadInput{"empty", "", "no such file, not readable, or empty"},
        BadInput{"only_a_comment", "# no data\n", "no data lines"},
        BadInput{"text_value", "0 5.45569e+30\n0.01 abc\n",
                 "1 of 2 lines are not two numeric columns"},
        BadInput{"one_column", "0\n0.01\n",
                 "2 of 2 lines are not two numeric columns"},
        BadInput{"three_columns", "0 1 2\n0.01 3 4\n",
                 "2 of 2 lines are not two numeric columns"},
        BadInput{"prose", "not a profile\n",
                 "1 of 1 lines are not two numeric columns"},
        BadInput{"inf", "0 1\n0.01 inf\n0.02 3\n",
                 "line 2, \"0.01 inf\", holds a value that is not finite"},
        BadInput{"minus_inf", "0 1\n0.01 -inf\n",
                 "line 2, \"0.01 -inf\", holds a value that is not finite"},
        BadInput{"nan", "0 nan\n0.01 1\n",
                 "line 1, \"0 nan\", holds a value that is not finite"},
        BadInput{"minus_nan_in_x", "0 1\n-NaN 2\n",
                 "line 2, \"-NaN 2\", holds a value that is not finite"},
        BadInput{"overflow", "0 1\n0.01 1e999\n",
                 "line 2, \"0.01 1e999\", holds a value that is not finite"},
        BadInput{"several_after_a_comment",
                 "# u\n0 1\n0.01 inf\n0.02 nan\n0.03 -inf\n",
                 "line 3, \"0.01 inf\", holds a value that is not finite (and "
                 "2 more)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
