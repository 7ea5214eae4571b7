// Draws profile files with the gnuplot script and checks the picture it
// makes, the points it plotted and the titles it gave them, its refusals
// of bad input and of outputs it must not write, and that a failed or
// interrupted write leaves the earlier files as they were.  The build
// names gnuplot and the script in VEMO_GNUPLOT and VEMO_PLOT_SCRIPT; the
// environment variable VEMO_PLOT_SCRIPT, where set, names another script
// to test instead (a broken copy, to see these tests fail).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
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

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Plot : public test_support::ScratchDirTest {
 protected:
  // Runs the script with `args` in `work`, through `wrapper` (a command
  // that ends by running its arguments) where one is given.  gnuplot's
  // home is the scratch directory, where no start-up file of the caller's
  // (~/.gnuplot) is.
  Outcome plot(const std::vector<std::string>& args,
               const std::vector<std::string>& wrapper = {},
               test_support::RunOptions options = {}) const {
    std::vector<std::string> argv = wrapper;
    argv.insert(argv.end(), {VEMO_GNUPLOT, "-c", plot_script()});
    argv.insert(argv.end(), args.begin(), args.end());
    options.environment.push_back("HOME=" + root.string());
    return test_support::run(argv, work, root, options);
  }

  void write(const std::string& name, const std::string& content) const {
    std::ofstream(work / name, std::ios::binary) << content;
  }

 private:
  // Every failure of these tests names the gnuplot and the script it ran,
  // so that a broken or missing tool is read as such.
  testing::ScopedTrace tool_{
      __FILE__, __LINE__,
      std::string("run by gnuplot ") + VEMO_GNUPLOT + " -c " + plot_script()};
};

TEST_F(Plot, DrawsVemoDatToVemoPngByDefault) {
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / "vemo.dat");
  const Outcome outcome = plot({});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "vemo.png"), kWidth, kHeight));
  EXPECT_EQ(names_in(work), (std::vector<std::string>{"vemo.dat", "vemo.png"}))
      << "a temporary file was left";
}

TEST_F(Plot, DrawsTheNamedFileToTheNamedPicture) {
  const Outcome outcome = plot({VEMO_EXPECTED_PROFILE, "profile.png"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "profile.png"), kWidth, kHeight));
}

// The shell that checks the names is given them quoted: blanks and both
// kinds of quote in them are only characters.
TEST_F(Plot, DrawsFilesWhoseNamesHoldBlanksAndQuotes) {
  const std::string input = "it's a \"profile\".dat";
  const std::string output = "a 'b' $(c).png";
  const std::string points = "d' e.txt";
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / input);
  const Outcome outcome = plot({input, output, points});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / output), kWidth, kHeight))
      << "a file with blanks and quotes in its name was not drawn";
  EXPECT_FALSE(read_file(work / points).empty());
  EXPECT_EQ(names_in(work), (std::vector<std::string>{output, points, input}))
      << "a file with blanks and quotes in its name was not drawn";
}

// ---------------------------------------------------------------------------
// The points drawn.  Given a third name, the script writes there what each
// series plotted, as gnuplot's `set table` does, under the ranges of the
// panel just drawn: each panel's series after a line `# Panel: ` and its
// title, a block per series, headed `# Curve i of n` and, where the series
// has a title, `# Curve title: "..."`, then a line per point ending in i
// (inside the ranges), o (outside) or u (undefined); then `# end`.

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

// The panels' titles in the table, in order.
std::vector<std::string> read_titles(const std::string& table) {
  std::vector<std::string> titles;
  std::istringstream lines(table);
  std::string line;
  const std::string mark = "# Panel: ";
  while (std::getline(lines, line)) {
    if (line.rfind(mark, 0) == 0) {
      titles.push_back(line.substr(mark.size()));
    }
  }
  return titles;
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
    if (line.find_first_not_of(" \t\r") == std::string::npos ||
        line[0] == '#') {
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

// The expected file with CR LF line ends, as vemo writes it on Windows.
std::string expected_with_cr_lf() {
  std::string text;
  for (const char c : read_file(VEMO_EXPECTED_PROFILE)) {
    text += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  }
  return text;
}

std::string as_g(double value) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%g", value);
  return std::string(text, static_cast<std::size_t>(length));
}

// The x after the last point's, one spacing on, where the last point is
// held: where its value is, as %g prints them, the sine there, as vemo's
// rightmost point keeps its initial value; else NaN.
double held_at(const std::vector<Point>& points) {
  if (points.size() < 2) {
    return std::nan("");
  }
  const Point& last = points.back();
  const double before = points[points.size() - 2].x;
  const double next = last.x + (last.x - before);
  return (last.x > before && last.u != 0 &&
          as_g(last.u) == as_g(std::sin(next)))
             ? next
             : std::nan("");
}

// What the picture must show of `points`, series by series, every point
// inside its panel's ranges.  Top: log10|u| as a line through every
// nonzero u, its positive and negative values, log10 sin(x) where
// sin(x) > 0, the held point where there is one.  Bottom: every u as an
// impulse, its positive, negative and zero values.  A series with no point
// is left out; so is the top panel, where it would hold none.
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
  const auto add = [&expected](const std::string& title, int count) {
    if (count > 0) {
      expected.push_back({title, count, 0});
    }
  };
  add("", positive + negative);
  add("u > 0", positive);
  add("u < 0", negative);
  add("initial: log_{10} sin(x)", initial);
  const double held = held_at(points);
  add("held: u = sin(" + as_g(held) + ")", std::isnan(held) ? 0 : 1);
  add("", static_cast<int>(points.size()));
  add("u > 0", positive);
  add("u < 0", negative);
  add("u = 0", zero);
  return expected;
}

// The panels' titles: above, how many pairs of neighbouring points (both
// nonzero) differ in sign, where there is such a pair.
std::vector<std::string> expected_titles(const std::vector<Point>& points) {
  int pairs = 0;
  int changes = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double a = points[i - 1].u;
    const double b = points[i].u;
    if (a != 0 && b != 0) {
      ++pairs;
      changes += ((a > 0) != (b > 0)) ? 1 : 0;
    }
  }
  return {pairs == 0 ? std::string("magnitude")
                     : "magnitude: " + std::to_string(changes) + " of the " +
                           std::to_string(pairs) +
                           " pairs of neighbouring points differ in sign",
          "value, on a linear axis"};
}

// Names that gnuplot's commands read as special files, its sampling "+", a
// pipe "|...", standard output "-", are files like any other.
TEST_F(Plot, TakesNamesThatGnuplotReadsSpecially) {
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / "+");
  const Outcome outcome = plot({"+", "|picture.png", "-"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "") << "the points went to standard output";
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "|picture.png"), kWidth, kHeight))
      << "a name that gnuplot reads specially was taken as it reads it";
  EXPECT_EQ(read_table(read_file(work / "-")),
            expected_series(read_points(read_file(VEMO_EXPECTED_PROFILE))))
      << "a name that gnuplot reads specially was taken as it reads it";
}

struct GoodInput {
  const char* why;
  std::string (*content)();
};

void PrintTo(const GoodInput& input, std::ostream* os) { *os << input.why; }

class PlotDrawsEveryPoint : public Plot,
                            public ::testing::WithParamInterface<GoodInput> {};

// Every point of the file lies inside the ranges of the panels that draw
// it, whatever the scale of u, the held point is marked where the data
// shows it, the titles say what the data holds, and gnuplot says nothing.
TEST_P(PlotDrawsEveryPoint, InsideThePanelsRanges) {
  const std::string content = GetParam().content();
  const std::vector<Point> points = read_points(content);
  ASSERT_FALSE(points.empty()) << "the case holds no point";
  write("input.dat", content);

  const Outcome outcome = plot({"input.dat", "picture.png", "points.txt"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "") << "gnuplot's standard error is not empty";
  EXPECT_TRUE(is_png_of_size(read_file(work / "picture.png"), kWidth, kHeight));
  const std::string table = read_file(work / "points.txt");
  EXPECT_EQ(read_table(table), expected_series(points))
      << "the series plotted are not every point of the file inside the "
         "panels' ranges ("
      << plot_script() << ")";
  EXPECT_EQ(read_titles(table), expected_titles(points))
      << "the panels' titles are not what the data holds";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PlotDrawsEveryPoint,
    ::testing::Values(
        GoodInput{"the expected file",
                  [] { return read_file(VEMO_EXPECTED_PROFILE); }},
        GoodInput{"the expected file with CR LF line ends, as on Windows",
                  expected_with_cr_lf},
        GoodInput{"the expected file times 1e20, no point held",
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
        GoodInput{"a held point at the top of its panel, under the key",
                  [] { return std::string("0 0.1\n0.5 -0.2\n1 0.997495\n"); }},
        GoodInput{"every value 0, at negative x: an empty top panel",
                  [] { return std::string("-1 0\n-2 0\n"); }},
        GoodInput{"comment and blank lines",
                  [] {
                    return std::string("# a profile\n0 1\n\n0.5 -3\n\n\n1 2\n");
                  }},
        GoodInput{"every form of a number: signs, points, exponents",
                  [] {
                    return std::string(
                        "+0 -.5\n.25 5.\n\t0.5  1e3 \n7.5E-1 -2E+02\n1 3e0\n");
                  }}),
    test_support::NameFromWhy{});

// ---------------------------------------------------------------------------
// Refusals of the input.  Each fails with one line naming the file and the
// reason, makes no picture and leaves the one that was there as it was.

enum class Made { kFile, kNothing, kDirectory, kFifo };

struct BadInput {
  const char* name;
  Made made;            // what input.dat is
  const char* content;  // a file's
  const char* says;     // the script's message after "profile.gp: input.dat: "
};

void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class PlotBadInput : public Plot,
                     public ::testing::WithParamInterface<BadInput> {};

TEST_P(PlotBadInput, FailsAndLeavesThePictureAlone) {
  const BadInput& input = GetParam();
  const fs::path file = work / "input.dat";
  if (input.made == Made::kFile) {
    write("input.dat", input.content);
  } else if (input.made == Made::kDirectory) {
    fs::create_directory(file);
  } else if (input.made == Made::kFifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
  }
  write("picture.png", "an earlier picture");
  const std::vector<std::string> before = names_in(work);

  const Outcome outcome = plot({"input.dat", "picture.png"});
  EXPECT_EQ(outcome.exit_status, 1) << "the script did not refuse the file";
  EXPECT_EQ(outcome.err,
            std::string("profile.gp: input.dat: ") + input.says + "\n")
      << "the script's refusal is not the one line expected";
  EXPECT_EQ(read_file(work / "picture.png"), "an earlier picture");
  EXPECT_EQ(names_in(work), before) << "a file was made or removed";

  EXPECT_EQ(plot({"input.dat", "new.png"}).exit_status, 1);
  EXPECT_FALSE(fs::exists(work / "new.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PlotBadInput,
    ::testing::Values(
        BadInput{"missing", Made::kNothing, "", "no such file"},
        BadInput{"a_directory", Made::kDirectory, "", "is a directory"},
        BadInput{"a_fifo", Made::kFifo, "",
                 "not a regular file (the script reads its input more than "
                 "once)"},
        BadInput{"empty", Made::kFile, "", "empty"},
        BadInput{"only_a_comment", Made::kFile, "# no data\n", "no data lines"},
        BadInput{"only_blank_lines", Made::kFile, "\n \n\t\n", "no data lines"},
        BadInput{"text_value", Made::kFile, "0 5.45569e+30\n0.01 abc\n",
                 "line 2, \"0.01 abc\", is not two numbers"},
        BadInput{"comma_decimals", Made::kFile, "0,0 1,5\n0,1 2,5\n0,2 -3,5\n",
                 "line 1, \"0,0 1,5\", is not two numbers (and 2 more bad "
                 "lines)"},
        BadInput{"trailing_characters", Made::kFile, "0 1\n0.01 1.5abc\n",
                 "line 2, \"0.01 1.5abc\", is not two numbers"},
        BadInput{"fortran_d_exponent", Made::kFile, "0 1D5\n",
                 "line 1, \"0 1D5\", is not two numbers"},
        BadInput{"hexadecimal", Made::kFile, "0 0x1p3\n",
                 "line 1, \"0 0x1p3\", is not two numbers"},
        BadInput{"a_lone_point", Made::kFile, "0 .\n",
                 "line 1, \"0 .\", is not two numbers"},
        BadInput{"an_exponent_without_digits", Made::kFile, "0 1e\n",
                 "line 1, \"0 1e\", is not two numbers"},
        BadInput{"one_column", Made::kFile, "0\n0.01\n",
                 "line 1, \"0\", is not two numbers (and 1 more bad line)"},
        BadInput{"three_columns", Made::kFile, "0 1 2\n0.01 3 4\n",
                 "line 1, \"0 1 2\", is not two numbers (and 1 more bad line)"},
        BadInput{"a_comment_after_the_numbers", Made::kFile, "0 1 # note\n",
                 "line 1, \"0 1 # note\", is not two numbers"},
        BadInput{"prose", Made::kFile, "not a profile\n",
                 "line 1, \"not a profile\", is not two numbers"},
        BadInput{"a_long_line_shortened", Made::kFile,
                 "0 1234567890123456789012345678901234567890123456789012345678"
                 "90x\n",
                 "line 1, \"0 12345678901234567890123456789012345678901234567"
                 "89012345...\", is not two numbers"},
        BadInput{"numbered_with_blank_and_comment_lines", Made::kFile,
                 "# x u\n\n0 1\n\n0.01 1,5\n",
                 "line 5, \"0.01 1,5\", is not two numbers"},
        BadInput{"inf", Made::kFile, "0 1\n0.01 inf\n0.02 3\n",
                 "line 2, \"0.01 inf\", holds a value that is not finite"},
        BadInput{"minus_inf", Made::kFile, "0 1\n0.01 -inf\n",
                 "line 2, \"0.01 -inf\", holds a value that is not finite"},
        BadInput{"nan", Made::kFile, "0 nan\n0.01 1\n",
                 "line 1, \"0 nan\", holds a value that is not finite"},
        BadInput{"minus_nan_in_x", Made::kFile, "0 1\n-NaN 2\n",
                 "line 2, \"-NaN 2\", holds a value that is not finite"},
        BadInput{"overflow", Made::kFile, "0 1\n0.01 1e999\n",
                 "line 2, \"0.01 1e999\", holds a value that is not finite"},
        BadInput{"several_after_a_comment", Made::kFile,
                 "# u\n0 1\n0.01 inf\n0.02 nan\n0.03 -inf\n",
                 "line 3, \"0.01 inf\", holds a value that is not finite (and "
                 "2 more bad lines)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// Refusals of the outputs: a name the script must not write, refused
// before any file is written.  The input is the expected file, input.dat,
// beside an earlier picture.png.

struct BadOutput {
  const char* why;
  void (*make)(const fs::path& work);  // what else is there
  std::vector<std::string> args;
  const char* name;   // the name the message gives
  const char* says;   // the script's message after "profile.gp: NAME: "
  const char* needs;  // a path that must exist for the case, or nullptr
};

void PrintTo(const BadOutput& output, std::ostream* os) { *os << output.why; }

class PlotRefusesOutput : public Plot,
                          public ::testing::WithParamInterface<BadOutput> {};

TEST_P(PlotRefusesOutput, BeforeWritingAnything) {
  const BadOutput& output = GetParam();
  if (output.needs != nullptr && !fs::exists(output.needs)) {
    GTEST_SKIP() << "this system has no " << output.needs;
  }
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / "input.dat");
  write("picture.png", "an earlier picture");
  output.make(work);
  const std::vector<std::string> before = names_in(work);

  const Outcome outcome = plot(output.args);
  EXPECT_EQ(outcome.exit_status, 1) << "the script did not refuse the output";
  EXPECT_EQ(outcome.err, std::string("profile.gp: ") + output.name + ": " +
                             output.says + "\n")
      << "the script's refusal of the output is not the one line expected";
  EXPECT_EQ(read_file(work / "input.dat"), read_file(VEMO_EXPECTED_PROFILE))
      << "the input was changed";
  EXPECT_EQ(read_file(work / "picture.png"), "an earlier picture");
  EXPECT_EQ(names_in(work), before) << "a file was made or removed";
}

void nothing_more(const fs::path& /*work*/) {}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PlotRefusesOutput,
    ::testing::Values(
        BadOutput{"the output named as the input",
                  nothing_more,
                  {"input.dat", "input.dat"},
                  "input.dat",
                  "names the input file",
                  nullptr},
        BadOutput{"the output by another path to the input",
                  nothing_more,
                  {"input.dat", "./input.dat"},
                  "./input.dat",
                  "names the input file",
                  nullptr},
        BadOutput{"a symbolic link to the input as the output",
                  [](const fs::path& work) {
                    fs::create_symlink("input.dat", work / "link.png");
                  },
                  {"input.dat", "link.png"},
                  "link.png",
                  "names the input file",
                  nullptr},
        BadOutput{"a hard link to the input as the output",
                  [](const fs::path& work) {
                    fs::create_hard_link(work / "input.dat", work / "hard.png");
                  },
                  {"input.dat", "hard.png"},
                  "hard.png",
                  "names the input file",
                  nullptr},
        BadOutput{"the points named as the input",
                  nothing_more,
                  {"input.dat", "picture.png", "input.dat"},
                  "input.dat",
                  "names the input file",
                  nullptr},
        BadOutput{"the points named as the picture",
                  nothing_more,
                  {"input.dat", "picture.png", "picture.png"},
                  "picture.png",
                  "names the picture's file too",
                  nullptr},
        BadOutput{"the points a hard link to the picture",
                  [](const fs::path& work) {
                    fs::create_hard_link(work / "picture.png",
                                         work / "points.txt");
                  },
                  {"input.dat", "picture.png", "points.txt"},
                  "points.txt",
                  "names the picture's file too",
                  nullptr},
        BadOutput{
            "a directory as the output",
            [](const fs::path& work) { fs::create_directory(work / "dir"); },
            {"input.dat", "dir"},
            "dir",
            "is a directory",
            nullptr},
        BadOutput{"a symbolic link to another file as the output",
                  [](const fs::path& work) {
                    fs::create_symlink("picture.png", work / "link.png");
                  },
                  {"input.dat", "link.png"},
                  "link.png",
                  "a symbolic link, which the script does not replace",
                  nullptr},
        BadOutput{"a FIFO as the output",
                  [](const fs::path& work) {
                    ASSERT_EQ(mkfifo((work / "fifo.png").c_str(), 0600), 0);
                  },
                  {"input.dat", "fifo.png"},
                  "fifo.png",
                  "not a regular file, which the script does not write to",
                  nullptr},
        BadOutput{"the device that is always full as the output",
                  nothing_more,
                  {"input.dat", "/dev/full"},
                  "/dev/full",
                  "not a regular file, which the script does not write to",
                  "/dev/full"},
        BadOutput{"an output in a directory that does not exist",
                  nothing_more,
                  {"input.dat", "nodir/picture.png"},
                  "nodir/picture.png",
                  "its directory, nodir, does not exist",
                  nullptr},
        BadOutput{"an output under a regular file",
                  nothing_more,
                  {"input.dat", "input.dat/picture.png"},
                  "input.dat/picture.png",
                  "its directory, input.dat, is not a directory",
                  nullptr},
        BadOutput{"an output where no file can be made (/proc)",
                  nothing_more,
                  {"input.dat", "/proc/picture.png"},
                  "/proc/picture.png",
                  "cannot create a file in its directory",
                  "/proc/self"}),
    test_support::NameFromWhy{});

// ---------------------------------------------------------------------------
// Writes that fail or are cut short, by a file size limit (ulimit -f, in
// blocks of 512 bytes or, in some shells, 1024): with SIGXFSZ ignored, a
// write past the limit fails (EFBIG), and the script must say so; at its
// default action, the signal ends gnuplot mid-write.  Either way the
// earlier files stay as they were.

// A profile of `lines` lines, whose points file is some megabytes while
// its picture is some tens of kilobytes.
std::string long_profile(int lines) {
  std::vector<Point> points;
  for (int k = 0; k < lines; ++k) {
    const double x = k / static_cast<double>(lines);
    points.push_back({x, (k % 2 == 0 ? 1 : -1) * std::exp(20 * x)});
  }
  return text_of(points);
}

struct FailedWrite {
  const char* why;
  int lines;  // of the input: 0 for the expected file
  std::vector<std::string> args;
  int limit;         // the file size limit, in the shell's blocks
  const char* name;  // the name the message gives
  const char* says;  // the script's message after "profile.gp: NAME: "
};

void PrintTo(const FailedWrite& write, std::ostream* os) { *os << write.why; }

class PlotWriteFails : public Plot,
                       public ::testing::WithParamInterface<FailedWrite> {
 protected:
  void SetUp() override {
    Plot::SetUp();
    const FailedWrite& failed = GetParam();
    if (failed.lines == 0) {
      fs::copy_file(VEMO_EXPECTED_PROFILE, work / "input.dat");
    } else {
      write("input.dat", long_profile(failed.lines));
    }
    write("picture.png", "an earlier picture");
    write("points.txt", "earlier points");
    before = names_in(work);
  }

  std::vector<std::string> limited(const char* then) const {
    return {"/bin/sh", "-c",
            "ulimit -f " + std::to_string(GetParam().limit) + " && " + then +
                "exec \"$@\"",
            "sh"};
  }

  void expect_earlier_files() const {
    EXPECT_EQ(read_file(work / "picture.png"), "an earlier picture")
        << "the earlier picture was not left as it was";
    EXPECT_EQ(read_file(work / "points.txt"), "earlier points")
        << "the earlier points were not left as they were";
  }

  std::vector<std::string> before;
};

TEST_P(PlotWriteFails, FailsAndLeavesTheEarlierFiles) {
  const FailedWrite& failed = GetParam();
  const Outcome outcome = plot(failed.args, limited("trap '' XFSZ && "));
  EXPECT_EQ(outcome.exit_status, 1) << "a failed write was not reported";
  EXPECT_EQ(outcome.err, std::string("profile.gp: ") + failed.name + ": " +
                             failed.says + "\n")
      << "a failed write was not reported in the one line expected";
  expect_earlier_files();
  EXPECT_EQ(names_in(work), before) << "a temporary file was left";
}

// An interrupted run leaves its temporary files, and nothing else new.
TEST_P(PlotWriteFails, InterruptedLeavesTheEarlierFiles) {
  const FailedWrite& failed = GetParam();
  test_support::RunOptions options;
  options.default_signals = {SIGXFSZ};
  const Outcome outcome = plot(failed.args, limited(""), options);
  EXPECT_EQ(outcome.signal, SIGXFSZ)
      << "the plot was not interrupted (status " << outcome.exit_status
      << "): " << outcome.err;
  expect_earlier_files();
  for (const std::string& name : names_in(work)) {
    const bool temporary = name.size() > 4 &&
                           name.compare(name.size() - 4, 4, ".tmp") == 0 &&
                           (name.rfind("picture.png.", 0) == 0 ||
                            name.rfind("points.txt.", 0) == 0);
    EXPECT_TRUE(temporary ||
                std::find(before.begin(), before.end(), name) != before.end())
        << name << " was left by an interrupted plot";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PlotWriteFails,
    ::testing::Values(
        FailedWrite{"the picture past the limit",
                    0,
                    {"input.dat", "picture.png"},
                    16,
                    "picture.png",
                    "the picture could not be written whole; the file is left "
                    "as it was"},
        FailedWrite{"the points past the limit, the picture within it",
                    20000,
                    {"input.dat", "picture.png", "points.txt"},
                    1024,
                    "points.txt",
                    "the points could not be written whole; the file is left "
                    "as it was"}),
    test_support::NameFromWhy{});

}  // namespace
