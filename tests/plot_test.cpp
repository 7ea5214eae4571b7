// Draws profile files with the gnuplot script and checks the picture it
// makes and its refusals of bad input.  The build names gnuplot and the
// script in VEMO_GNUPLOT and VEMO_PLOT_SCRIPT.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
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

class Plot : public test_support::ScratchDirTest {
 protected:
  Outcome plot(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{VEMO_GNUPLOT, "-c", VEMO_PLOT_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run(argv, work, root);
  }
};

TEST_F(Plot, DrawsVemoDatToVemoPngByDefault) {
  fs::copy_file(VEMO_EXPECTED_PROFILE, work / "vemo.dat");
  const Outcome outcome = plot({});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(is_png_of_size(read_file(work / "vemo.png"), kWidth, kHeight));
}

TEST_F(Plot, DrawsTheNamedFileToTheNamedPicture) {
  const Outcome outcome = plot({VEMO_EXPECTED_PROFILE, "profile.png"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_TRUE(is_png_of_size(read_file(work / "profile.png"), kWidth, kHeight));
}

struct BadInput {
  const char* name;
  const char* content;  // nullptr: the file does not exist
};

void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class PlotBadInput : public Plot,
                     public ::testing::WithParamInterface<BadInput> {};

// Bad input fails with a message naming the file: no picture is made, and
// the one that was there before is left as it was.
TEST_P(PlotBadInput, FailsAndLeavesThePictureAlone) {
  const BadInput& input = GetParam();
  if (input.content != nullptr) {
    std::ofstream(work / "input.dat") << input.content;
  }
  std::ofstream(work / "picture.png") << "an earlier picture";

  const Outcome outcome = plot({"input.dat", "picture.png"});
  EXPECT_EQ(outcome.exit_status, 1);
  // The script's own message, naming the file, is the first thing said.
  EXPECT_EQ(outcome.err.rfind("profile.gp: input.dat: ", 0), 0U) << outcome.err;
  EXPECT_EQ(read_file(work / "picture.png"), "an earlier picture");

  EXPECT_EQ(plot({"input.dat", "new.png"}).exit_status, 1);
  EXPECT_FALSE(fs::exists(work / "new.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PlotBadInput,
    ::testing::Values(BadInput{"missing", nullptr}, BadInput{"empty", ""},
                      BadInput{"text_value", "0 5.45569e+30\n0.01 abc\n"},
                      BadInput{"one_column", "0\n0.01\n"},
                      BadInput{"three_columns", "0 1 2\n0.01 3 4\n"},
                      BadInput{"prose", "not a profile\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
