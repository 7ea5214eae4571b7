# shellcheck shell=bash
# The negative controls, one per check and way of breaking it: what each
# check is known to catch.  Sourced by the `controls` row of .ci/run, from
# the top of the sources, after .ci/checks.sh and .ci/run's own checks;
# `control` (in .ci/checks.sh) runs one.  The fixtures are in
# .ci/controls/.  A check added later comes with its control here.
#
#       check               how it is broken              the message expected
#       command that runs the check on the broken case

: "${scratch:?the scratch directory of .ci/run, whose controls row sources this file}"
fixtures=.ci/controls

# The builds that some controls need, started at once, each in a directory
# of its own, while the first controls run; `built NAME` waits for one.
plot_points='s/^eval sprintf("set yrange %s", y_range(m_min, m_max))$/set yrange [-4:48]/'
declare -A building=()
build_apart() {
  local name=$1
  shift
  "$@" >"$scratch/$name.build.log" 2>&1 &
  building[$name]=$!
}
built() {
  wait "${building[$1]}" || fail "the controls' build $1 failed: $(tail -n 20 "$scratch/$1.build.log")"
}

# The runner itself: a check that cannot fail is reported, not passed.
# shellcheck disable=SC2016 # a script for bash -c, which expands it
control "controls_summary" "a control whose check cannot fail (true)" \
  "1 of 1 controls did not hold: true (cannot fail)" \
  bash -c 'source .ci/checks.sh && control true "cannot fail" - true && controls_summary'
# shellcheck disable=SC2016 # a script for bash -c, which expands it
control "controls_summary" "a control red for another reason than its own" \
  "| false | another reason | its own message | WRONG REASON: status 1, said: |" \
  bash -c 'source .ci/checks.sh && control false "another reason" "its own message" false && controls_summary'

# copy_of: a copy of the working tree's files, in a new directory under
# $scratch, for a check that builds in the sources' build directories, which
# the rows use at the same time.  copy_with FILE SED: the same, with FILE
# changed by the sed script SED (which must change it).  Each prints the
# copy's directory.
copy_of() {
  local copy
  copy=$(mktemp -d -p "$scratch")
  git ls-files -z | xargs -0 cp --parents -t "$copy"
  echo "$copy"
}
copy_with() {
  local copy
  copy=$(copy_of)
  sed -i -e "$2" "$copy/$1"
  ! cmp -s "$1" "$copy/$1" || fail "copy_with: $2 does not change $1"
  echo "$copy"
}

plot_build=$(copy_with plot/profile.gp "$plot_points")
plot_tests_build() {
  cmake --preset test -S "$plot_build" -B "$plot_build/build"
  cmake --build "$plot_build/build" --target vemo_plot_tests -j "$(nproc)"
}
build_apart plot plot_tests_build
wasm32_build=$scratch/wasm32
build_apart wasm32 wasm32_programs "$wasm32_build"
build_apart tidy with ci_tidy_build="$scratch/tidy-build" tidy_build
windows_tests_build() {
  VEMO_TARGET=x86_64-w64-mingw32 cmake --preset cross -B "$scratch/windows" --fresh
  cmake --build "$scratch/windows" --target vemo_tests -j "$(nproc)"
}
build_apart windows windows_tests_build
# The plot tests built to run $scratch/gnuplot/gnuplot, which each of
# their controls makes another tool.
mkdir -p "$scratch/gnuplot"
ln -sf /bin/true "$scratch/gnuplot/gnuplot"
gnuplot_build=$(copy_of)
gnuplot_tests_build() {
  cmake --preset test -S "$gnuplot_build" -B "$gnuplot_build/build" \
    -DGNUPLOT_EXECUTABLE="$scratch/gnuplot/gnuplot"
  cmake --build "$gnuplot_build/build" --target vemo_plot_tests -j "$(nproc)"
}
build_apart gnuplot gnuplot_tests_build

# The README's man page command: the page must say the version NEWS.md gives.
control "readme-3 (man page)" "a page of another version" "the man page does not say it is vemo" \
  in_dir "$(copy_of)" readme_man_page "echo 'vemo 0.9 (2020-01-01) plot/profile.gp'"

# The caller's environment does not reach a row (ci_hermetic): each case
# exported by a caller, through .ci/controls/hermetic, as a row gets it.
# A warning with colour asked for (CMAKE_COLOR_DIAGNOSTICS), where the
# compiler's own -Werror stops the build, as the README's test workflows
# build it (VEMO_WARNINGS_AS_ERRORS): its message, plain.
# shellcheck disable=SC2016 # a sed script's $, the last line
warned=$(copy_with src/output/profile_file.cpp '$a void unused_here() { int unused = 1; }')
control "readme: test workflow warnings" \
  "an unused variable in profile_file.cpp, CMAKE_COLOR_DIAGNOSTICS=ON exported" \
  "profile_file.cpp:$(($(wc -l <src/output/profile_file.cpp) + 1)):26: error: unused variable 'unused' [-Werror=unused-variable]" \
  env CMAKE_COLOR_DIAGNOSTICS=ON .ci/controls/hermetic bash -c "cd $warned &&
    VEMO_WARNINGS_AS_ERRORS=ON cmake --preset test >/dev/null &&
    cmake --build build/test --target vemo_lib"
# The gcc-11 row's flags (-ffast-math among them), where the tests'
# precompiled header is built without the strict arithmetic flags that the
# test programs compile with: GCC's -Winvalid-pch, an error there, stops
# the build rather than parsing the headers again unseen.
mismatched=$(copy_with tests/CMakeLists.txt \
  's/^target_link_libraries(test_support PUBLIC vemo_lib GTest::gtest)$/target_link_libraries(test_support PUBLIC GTest::gtest)/')
control "gcc-11" "test_support's precompiled header built without vemo_lib's flags" \
  "cmake_pch.hxx.gch: created and used with differing settings of '-mieee-fp' [-Werror=invalid-pch]" \
  bash -c "cd $mismatched && CXX=g++-11 CXXFLAGS='-O3 -ffast-math' cmake --preset ci >/dev/null &&
    cmake --build build/ci --target vemo_tests"
# A leak in advance(), with leak detection turned off by the caller.
leaky=$(copy_with src/simulation/time_stepping.cpp \
  's/^    Profile next(n, 0.0);$/&\n    static_cast<void>(new int(j));/')
control "asan" "a leak in advance(), ASAN_OPTIONS=detect_leaks=0 exported" \
  "ERROR: LeakSanitizer: detected memory leaks" \
  env ASAN_OPTIONS=detect_leaks=0 .ci/controls/hermetic bash -c "cd $leaky &&
    c++ -std=c++17 -g -fsanitize=address -Isrc -o vemo src/vemo.cpp src/math/*.cpp \
      src/simulation/*.cpp src/output/*.cpp && cd \$(mktemp -d) && $leaky/vemo"

# The plot tests (tests/plot_test.cpp): gnuplot's standard error empty,
# every point of each series inside its panel's ranges, bad input and
# outputs that must not be written refused, failed and interrupted writes
# leaving the earlier files, titles from the data.  Their test program,
# built once here in a copy of the sources whose plot/profile.gp has its
# top panel's y range fixed at [-4:48], as it was: with a caller's
# VEMO_PLOT_SCRIPT naming a good script, that one must fail; and against
# copies of plot/profile.gp each broken by a sed script, which a control
# names in VEMO_PLOT_SCRIPT itself, each another.
built plot
control "plot_points" "the script's y range fixed, VEMO_PLOT_SCRIPT exported naming a good one" \
  "the series plotted are not every point of the file inside the panels' ranges" \
  env VEMO_PLOT_SCRIPT="$PWD/plot/profile.gp" .ci/controls/hermetic \
  "$plot_build/build/tests/vemo_plot_tests" --gtest_filter='Inputs/PlotDrawsEveryPoint.*'
plot_tests_with() {
  local edit=$1
  shift
  plot_copy=$(mktemp -d)
  trap 'rm -rf -- "$plot_copy"' EXIT
  sed -e "$edit" plot/profile.gp >"$plot_copy/profile.gp"
  VEMO_PLOT_SCRIPT=$plot_copy/profile.gp "$plot_build/build/tests/vemo_plot_tests" "$@"
}
# shellcheck disable=SC2016 # a sed script's $2 and $3, gnuplot's columns
control "plot_stderr" "the top panel's marker series read a third column: no point drawn" \
  "gnuplot's standard error is not empty" \
  plot_tests_with 's/(\$2 \([<>]\) 0 ? magnitude(\$2)/($3 \1 0 ? magnitude($3)/' \
  --gtest_filter='Inputs/PlotDrawsEveryPoint.*'
control "plot_points" "the top panel's y range fixed at [-4:48], as it was" \
  "the series plotted are not every point of the file inside the panels' ranges" \
  plot_tests_with "$plot_points" --gtest_filter='Inputs/PlotDrawsEveryPoint.*'
control "plot_refusals" "non-finite values let through" \
  "the script's refusal is not the one line expected" \
  plot_tests_with 's/^      fault = "holds a value that is not finite"$/      fault = ""/' \
  --gtest_filter='Inputs/PlotBadInput.*'
control "plot_refusals" "a number's pattern not held to the field's end: 1.5abc, 0,5 and 1D5 read as 1.5, 0 and 1" \
  "the script's refusal is not the one line expected" \
  plot_tests_with 's|+)?\$/)|+)?/)|' \
  --gtest_filter='Inputs/PlotBadInput.*/trailing_characters:Inputs/PlotBadInput.*/comma_decimals:Inputs/PlotBadInput.*/fortran_d_exponent'
# The outputs refused.  (Never the /dev/full case with a broken script:
# as root, a script that let it through would replace the device.)
control "plot_outputs" "an output naming the input let through" \
  "the script's refusal of the output is not the one line expected" \
  plot_tests_with '/"names the input file"$/d' \
  --gtest_filter='Outputs/PlotRefusesOutput.*the_input*'
control "plot_outputs" "a FIFO as the output let through" \
  "the script's refusal of the output is not the one line expected" \
  plot_tests_with '/"not a regular file, which the script does not write to"$/d' \
  --gtest_filter='Outputs/PlotRefusesOutput.*/a_FIFO_as_the_output'
control "plot_outputs" "a symbolic link as the output let through" \
  "the script's refusal of the output is not the one line expected" \
  plot_tests_with '/"a symbolic link, which the script does not replace"$/d' \
  --gtest_filter='Outputs/PlotRefusesOutput.*/a_symbolic_link_to_another_file_as_the_output'
# The writes: in place, unchecked, or leaving their temporary file.
control "plot_writes" "the picture drawn in place of the earlier one, not beside it" \
  "the earlier picture was not left as it was" \
  plot_tests_with 's/^set output picture_path$/set output output/' \
  --gtest_filter='Writes/PlotWriteFails.InterruptedLeavesTheEarlierFiles/the_picture_past_the_limit'
# shellcheck disable=SC2016 # a sed script's $, the shell's in the plot script
control "plot_writes" "the picture's end chunk not checked" \
  "a failed write was not reported" \
  plot_tests_with 's/ != \$png_end \]; then$/ = x ]; then/' \
  --gtest_filter='Writes/PlotWriteFails.FailsAndLeavesTheEarlierFiles/the_picture_past_the_limit'
control "plot_writes" "the points' last line not checked" \
  "a failed write was not reported" \
  plot_tests_with 's/ != "# end" \]; then$/ = x ]; then/' \
  --gtest_filter='Writes/PlotWriteFails.FailsAndLeavesTheEarlierFiles/the_points_past_the_limit_the_picture_within_it'
# shellcheck disable=SC2016 # a sed script's $, the shell's in the plot script
control "plot_writes" "the temporary picture kept after a failed write" \
  "a temporary file was left" \
  plot_tests_with 's/^  rm -f -- "\$picture_tmp"$/  :/' \
  --gtest_filter='Writes/PlotWriteFails.FailsAndLeavesTheEarlierFiles/the_picture_past_the_limit'
# What the picture says of the data, and the names it is given.
control "plot_titles" "the sign changes counted twice" \
  "the panels' titles are not what the data holds" \
  plot_tests_with 's/changes++/changes += 2/' \
  --gtest_filter='Inputs/PlotDrawsEveryPoint.*/the_expected_file'
control "plot_points" "every last point marked as held" \
  "the series plotted are not every point of the file inside the panels' ranges" \
  plot_tests_with 's/^held = (rows > 1/held = 1 || (rows > 1/' \
  --gtest_filter='Inputs/PlotDrawsEveryPoint.*/the_expected_file_times_1e20_no_point_held'
control "plot_names" "the names handed to the shell unquoted" \
  "a file with blanks and quotes in its name was not drawn" \
  plot_tests_with 's/^sh_quoted(s) = .*/sh_quoted(s) = s/' \
  --gtest_filter='Plot.DrawsFilesWhoseNamesHoldBlanksAndQuotes'
control "plot_names" "the names handed to gnuplot as given: +, - and a leading bar read as its special files" \
  "a name that gnuplot reads specially was taken as it reads it" \
  plot_tests_with 's/^as_path(name) = .*/as_path(name) = name/' \
  --gtest_filter='Plot.TakesNamesThatGnuplotReadsSpecially'

# The plot tests with gnuplot replaced: by /bin/true, or by a tool that
# prints a wrong answer and exits 0.  Each failure names the tool.
built gnuplot
printf '%s\n' '#!/bin/sh' 'echo "0 1"' >"$scratch/gnuplot/wrong"
chmod +x "$scratch/gnuplot/wrong"
plot_tests_under() {
  ln -sf "$1" "$scratch/gnuplot/gnuplot"
  "$gnuplot_build/build/tests/vemo_plot_tests" --gtest_filter='Plot.DrawsVemoDatToVemoPngByDefault'
}
control_alone "plot tests: gnuplot" "a gnuplot that exits 0 and draws nothing (/bin/true)" \
  "run by gnuplot $scratch/gnuplot/gnuplot -c" plot_tests_under /bin/true
control_alone "plot tests: gnuplot" "a gnuplot that prints a wrong answer (0 1) and exits 0" \
  "run by gnuplot $scratch/gnuplot/gnuplot -c" plot_tests_under "$scratch/gnuplot/wrong"

# cross-wasm32 (cross/run, whose functions .ci/run has sourced): vemo.wasm
# run through cross/wasi-run.mjs writes the expected file and, with a
# directory in the way, exits with status 1 (wasm32_runs); a vemo with too
# little memory ends by a trap (wasm32_out_of_memory).  Each is run on the
# wasm32 build's programs, built here, from a scratch directory that holds
# the broken case: its own tests/data/vemo.dat, or launcher.
built wasm32
wasm32_control() {
  local top=$PWD scratch
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch" || exit 1
  mkdir -p tests/data
  cp "$top/tests/data/vemo.dat" tests/data/vemo.dat
  cp "$top/cross/wasi-run.mjs" wasi-run.mjs
  "$@" "$wasm32_build" "$(command -v node)" "$top/cross/wasi-run.mjs" "$top"
}
# BUILD NODE LAUNCHER TOP: each runs a check, broken.
wasm32_changed_expected_file() {
  sed -i '101s/^1 0.846832$/1 0.846833/' tests/data/vemo.dat
  ! cmp -s tests/data/vemo.dat "$4/tests/data/vemo.dat" || fail "the expected file was not changed"
  wasm32_runs "$1/vemo.wasm" "$2" "$3"
}
wasm32_launcher_drops_status() {
  sed -i 's/process.exitCode = wasi.start(instance);/wasi.start(instance);/' wasi-run.mjs
  ! cmp -s wasi-run.mjs "$3" || fail "the launcher was not changed"
  wasm32_runs "$1/vemo.wasm" "$2" "$PWD/wasi-run.mjs"
}
wasm32_enough_memory() {
  wasm32_out_of_memory "$1/vemo.wasm" "$2" "$3"
}
control "wasm32_runs" "the expected file's last value changed" \
  "/tests/data/vemo.dat differ: char 1737, line 101" \
  wasm32_control wasm32_changed_expected_file
control "wasm32_runs" "a launcher that drops the exit status" \
  "a directory in the way: status 0, not 1: vemo: vemo.dat: Is a directory" \
  wasm32_control wasm32_launcher_drops_status
control "wasm32_out_of_memory" "vemo.wasm, which has memory enough" \
  "too little memory: status 0, not 134 (a trap)" \
  wasm32_control wasm32_enough_memory

# cross-windows (cross/run): wine's prefix made before the tests
# (wine_started), and a test that wine cannot start reported as the
# runner's failure (expect_tests --runner).  Each runs Debian's wine, as
# cmake/cross_toolchain.cmake does (under setarch -R, from /usr/lib/wine),
# on a prefix it cannot use, a path through a regular file, which it
# refuses for any user; or a wine that exits 0 having made nothing.
# wine_build DIR WINE: a build directory whose cache names WINE as its
# emulator; wine_prefix_at PREFIX COMMAND...: COMMAND with WINEPREFIX
# exported as PREFIX.
wine_build() {
  mkdir -p "$1"
  echo "CMAKE_CROSSCOMPILING_EMULATOR:STRING=$2" >"$1/CMakeCache.txt"
}
wine_prefix_at() {
  WINEPREFIX=$1 WINEDEBUG=-all "${@:2}"
}
touch "$scratch/a-file"
wine_build "$scratch/wine" "/usr/bin/setarch;-R;/usr/lib/wine/wine64"
mkdir -p "$scratch/fake-wine"
ln -sf /bin/true "$scratch/fake-wine/wine64"
ln -sf /bin/true "$scratch/fake-wine/wineserver"
wine_build "$scratch/fake-wine" "$scratch/fake-wine/wine64"
control "wine_started" "a prefix under a regular file" \
  "wine64 could not make its prefix $scratch/a-file/prefix (wineboot --init, status 1): wine: cannot use directory $scratch/a-file/prefix : Not a directory" \
  wine_prefix_at "$scratch/a-file/prefix" wine_started "$scratch/wine"
control "wine_started" "a wine that exits 0 and makes nothing (/bin/true)" \
  "wine64 made no prefix in $scratch/fake-wine/prefix: wineboot --init left no system.reg" \
  wine_prefix_at "$scratch/fake-wine/prefix" wine_started "$scratch/fake-wine"
# Where setarch refuses -R (wine_where_setarch_refused, cross-windows), on
# copies of the sources whose toolchain file says nothing of it, or keeps
# setarch in front of wine all the same.
control "cross-windows: setarch refused" "a toolchain file that takes setarch whether or not it may" \
  "does not say: wine runs in an address space laid out at random" \
  wine_where_setarch_refused "$(copy_with cmake/cross_toolchain.cmake 's/if(_vemo_setarch_status EQUAL 0)/if(TRUE)/')"
# shellcheck disable=SC2016 # CMake's variables, in a sed script
control "cross-windows: setarch refused" "a toolchain file that says it is refused and keeps it" \
  "where setarch -R is refused, the Windows build runs its tests through" \
  wine_where_setarch_refused "$(copy_with cmake/cross_toolchain.cmake \
    '/about one start in 5000 fails")/a\      set(_vemo_wine "${_vemo_setarch};-R;${_vemo_wine}")')"
# The tests of the sine and the writer (vemo_tests), built for Windows
# here, listed under a prefix made for them, then run under wine with
# WINEPREFIX naming a regular file: each is the runner's failure.
windows_unstarted() {
  local build=$scratch/windows
  export WINEPREFIX=$scratch/windows-prefix WINEDEBUG=-all
  # shellcheck disable=SC2064 # expanded now, as in cross_windows
  trap "wine_stopped $build >/dev/null" EXIT
  wine_started "$build" >/dev/null
  ctest --test-dir "$build" -R '[.]' --show-only >/dev/null
  wine_stopped "$build" >/dev/null
  wine_prefix_at "$scratch/a-file" ctest --test-dir "$build" -R '[.]' -j "$(nproc)" \
    --output-junit "$scratch/unstarted.xml" >/dev/null || true
  local -a launcher
  cache_emulator "$build"
  expect_tests "$scratch/unstarted.xml" --only vemo_tests --runner "${launcher[*]}"
}
built windows
control "expect_tests --runner" "the Windows build's tests under wine, WINEPREFIX a regular file" \
  ": not started; the runner said: wine: cannot use directory $scratch/a-file : Not a directory" \
  windows_unstarted

# The sine's checks, each run by .ci/controls/edited_sources on a copy of
# the sources, edited as the control says (- for none), with the programs
# it needs built there.
sine=$fixtures/edited_sources
# The sine's proof (vemo_sine_proof runs prove.py prove): it passes only on
# the provers' own output, Sollya's one number and, for each property,
# Gappa's bound reached within the goal, and on Gappa refusing the goal
# that must fail; and it holds each prover's claim against an exact
# computation.  Fakes of the provers in .ci/controls/.
control "vemo_sine_proof" "a fake gappa that exits 0 and prints nothing (/bin/true)" \
  "prove.py: gappa (/bin/true) printed nothing on rounding_error.g" \
  $sine - - proof /bin/true sollya
control "vemo_sine_proof" "a fake sollya that exits 0 and prints nothing (/bin/true)" \
  "prove.py: sollya (/bin/true) gave no method error, where its output must be one number; it printed: nothing" \
  $sine - - proof gappa /bin/true
control "vemo_sine_proof" "a gappa that fails to start (its interpreter missing)" \
  "prove.py: gappa ($PWD/$fixtures/gappa_failing_to_start) could not be started: No such file or directory" \
  $sine - - proof $fixtures/gappa_failing_to_start sollya
control "vemo_sine_proof" "a gappa that proves anything, the goal that must fail too (contradictory hypotheses)" \
  "prove.py: gappa ($PWD/$fixtures/gappa_proving_anything) proved the goal it must not prove, (hi + lo - SX) / hi within kFastSinError / 4" \
  $sine - - proof $fixtures/gappa_proving_anything sollya
control "vemo_sine_proof" "a goal below the error Gappa reaches (kFastSinError cut to 2^-70)" \
  "prove.py: gappa (gappa) did not prove rounding_error.g TINY=0x1.0000000000000p-26 DOMAIN=0x1.199999999999ap+0" \
  $sine src/math/sine_stages.hpp 's/kFastSinError = 0x1p-68;/kFastSinError = 0x1p-70;/' \
  proof gappa sollya
control "vemo_sine_proof" "a gappa that imitates the refusal and proves the rest, kFastSinError cut to 2^-69" \
  "prove.py: gappa ($PWD/$fixtures/gappa_imitating_the_refusal) reached 2^-69.00 for (hi + lo - SX) / hi, below the error of fast_sin measured exactly at x = " \
  $sine src/math/sine_stages.hpp 's/kFastSinError = 0x1p-68;/kFastSinError = 0x1p-69;/' \
  proof $fixtures/gappa_imitating_the_refusal sollya
control "vemo_sine_proof" "a sollya that proves a smaller domain, up to 0.5" \
  "prove.py: sollya ($PWD/$fixtures/sollya_proving_a_smaller_domain) gave the method error 2^-80.13, below the series' exact error at x = 1.1: 2^-70.80" \
  $sine - - proof gappa $fixtures/sollya_proving_a_smaller_domain
control "vemo_sine_proof" "a sollya that prints 0x1p-100" \
  "prove.py: sollya ($PWD/$fixtures/sollya_printing_0x1p-100) gave the method error 2^-100.00, below the series' exact error at x = 1.1: 2^-70.80" \
  $sine - - proof gappa $fixtures/sollya_printing_0x1p-100
control "vemo_sine_proof" "kTiny moved above the preconditions' split (2^-12)" \
  "prove.py: the preconditions' split 0.0001220703125 is not inside [kTiny, kSinDomain] = [0.000244140625, 1.1]" \
  $sine src/math/sine_stages.hpp 's/kTiny = 0x1p-26;/kTiny = 0x1p-12;/' proof gappa sollya
control "vemo_sine_proof" "a11 set to 0 in rounding_error.g's series alone" \
  "prove.py: rounding_error.g's series P is not the code's: its term in x^23 is 0.0 x^23" \
  $sine src/math/proof/rounding_error.g 's/z \* a11)/z * 0)/' proof gappa sollya

# The fast path's decision with a margin of 1 (e2 = kFastSinError |hi|),
# which takes estimates where lo + e2, rounded, falls on the midpoint and
# hi plus it ties to hi.  The margin test alone sees it, and so does the
# model check's exact soundness check.
control "SinePaths.DecisionHandsOverEveryMidpointWithinTheError" \
  "the decision's margin at 1.0" \
  "e from hi + lo, so the estimate must be handed over" \
  $sine src/math/sine_stages.hpp 's/kDecisionMargin = 2.0;/kDecisionMargin = 1.0;/' \
  sine_test SinePaths.DecisionHandsOverEveryMidpointWithinTheError
control "vemo_sine_model" "the decision's margin at 1.0" \
  "fast_sin_decides takes the estimate, but a real within kFastSinError |hi| of hi + lo rounds to another double" \
  $sine src/math/sine_stages.hpp 's/kDecisionMargin = 2.0;/kDecisionMargin = 1.0;/' model
# The exact stage's tail: with the term count's bound 2 below what it
# must be, the first term left out reaches a unit (x = 1.5288e-7 at 48
# bits, say), where it must stay below half of one.
control "SineTable.ExactStageLeavesOutLessThanHalfAUnit" "the term count's bound at + bits - 1" \
  "is not below half a unit" \
  $sine src/math/sine.cpp 's/(terms + 1) \* z_bits + bits + 1)/(terms + 1) * z_bits + bits - 1)/' \
  sine_test 'Tables/SineTable.ExactStageLeavesOutLessThanHalfAUnit/*'
# Past the most precision it is given, the exact stage must stop the
# program: here it returns 0 instead.
control "ExactSinPastItsBound.StopsTheProgramWithOneLine" "an exact stage that returns past its bound" \
  "it did not end abnormally" \
  $sine src/math/sine.cpp 's/^  std::abort();$/  return {};/' exact_sin_bound

# The expected file against its recomputation (vemo_expected_file): the
# program with one step fewer, and the file it writes taken for the
# expected one; and a README sample line that the file does not have.
control "vemo_expected_file" "vemo.cpp's level count T / dt, 99 steps, and tests/data/vemo.dat written by that program" \
  "tests/data/vemo.dat differs from the scheme recomputed from the grid sines at line 1 of 101: '0 1.78764e+30\n', recomputed '0 5.45569e+30\n'" \
  $sine src/vemo.cpp 's|static_cast<int>(T / dt) + 1;|static_cast<int>(T / dt);|' regenerated_file
control "vemo_expected_file" "the README's last sample line changed" \
  "README.md's sample gives line 101 as '1 0.846833', the file recomputed '1 0.846832'" \
  $sine README.md 's/^1 0.846832$/1 0.846833/' expected_file

# The model computes the decision in Python's floats, which must be
# doubles rounded once per operation: a Python whose floats have 64 bits.
# shellcheck disable=SC2016 # a Python script, in single quotes
control "vemo_sine_model" "a Python whose floats have a 64-bit significand" \
  "prove.py: this Python's floats are not doubles rounded once per operation to nearest" \
  python3 -c 'import sys, types; sys.path.insert(0, "src/math/proof"); import prove
sys.float_info = types.SimpleNamespace(mant_dig=64, rounds=1); prove.rounds_once()'

# The code apart from data (expect_code_apart_from_data, which the readme
# row's release run calls), on a small static C program whose read-only
# table and relocated pointer bench/startup_layout's linker script places
# as it places the start-up parts of .rodata and .data.rel.ro.
# probe_code_apart HOW [FLAGS...] links it first as the generator writes
# the script, which must pass, then with the script as HOW says
# ("without-address": without the addresses the generator gives, as the
# layout was first written; "data.rel.ro-after-data": that section
# inserted after .data, out of the read-only-after-relocation segment) and
# the link flags given.
probe_code_apart() {
  probe_dir=$(mktemp -d)
  trap 'rm -rf "$probe_dir"' EXIT
  printf '%s\n' '__attribute__((section(".rodata.probe"))) const char table[4096] = {1};' \
    '__attribute__((section(".data.rel.ro.probe"))) const char *const start = table;' \
    'int main(void) { return start[0] - 1; }' >"$probe_dir/probe.c"
  probe_link as-written
  probe_link "$@"
}
probe_link() {
  python3 - "$1" >"$probe_dir/layout.ld" <<'EOF'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("startup_layout", "bench/startup_layout")
layout = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(layout)
if sys.argv[1] == "without-address":
    layout.ADDRESS.clear()
script = layout.linker_script({".rodata": ["*(.rodata.probe)"],
                               ".data.rel.ro": ["*(.data.rel.ro.probe)"]})
if sys.argv[1] == "data.rel.ro-after-data":
    script = script.replace("INSERT BEFORE .data.rel.ro;", "INSERT AFTER .data;")
print(script, end="")
EOF
  cc -O2 -static -o "$probe_dir/probe" "$probe_dir/probe.c" "-Wl,-T,$probe_dir/layout.ld" "${@:2}"
  "$probe_dir/probe"
  expect_code_apart_from_data "$probe_dir/probe"
}
control expect_code_apart_from_data "the start-up read-only data inserted before .rodata without an address" \
  "holds .rodata.vemo_startup, data, not code (flags A)" probe_code_apart without-address
control expect_code_apart_from_data "one segment for code, headers and read-only data (-z noseparate-code)" \
  "holds .note.gnu.property, data, not code (flags A)" probe_code_apart as-written -Wl,-z,noseparate-code
control expect_code_apart_from_data "an executable stack (-z execstack)" \
  "(GNU_STACK) is writable and executable" probe_code_apart as-written -Wl,-z,execstack
control expect_code_apart_from_data "the start-up .data.rel.ro inserted after .data" \
  ".data.rel.ro.vemo_startup lies in segments [3], .data.rel.ro in" \
  probe_code_apart data.rel.ro-after-data

# The page faults (bench/run --faults, the bench-faults row), against a
# benchmarks page that states $1 faults for every class, run after run and
# masked alike; and runs whose count varies, the stack's random offset left
# on (a setarch that drops -R, first on PATH).
# faults_page N FILE writes such a page.
faults_page() {
  printf '%s\n' '<!-- bench/run --faults -->' '| class | variants | own | masked |' \
    '|---|---|---|---|' >"$2"
  for class in x86-64-v4 x86-64-v3 x86-64-v2 x86-64; do
    printf '| %s | - | %s | %s |\n' "$class" "$1" "$1" >>"$2"
  done
}
faults_against_page() {
  faults_page=$(mktemp)
  trap 'rm -f "$faults_page"' EXIT
  faults_page "$1" "$faults_page"
  VEMO_BENCHMARKS_PAGE=$faults_page bench/run --faults
}
faults_with_random_stack() {
  fake_setarch=$(mktemp -d)
  trap 'rm -rf "$fake_setarch"' EXIT
  # shellcheck disable=SC2016 # a script of its own
  printf '%s\n' '#!/bin/sh' 'if [ "$1" = -R ]; then shift; fi' 'exec "$@"' >"$fake_setarch/setarch"
  chmod +x "$fake_setarch/setarch"
  PATH="$fake_setarch:$PATH" bench/run --faults --class x86-64-v3
}
control_alone "bench/run --faults" "a page stating 1 page fault a run" \
  "bench/startup_layout --check says whether a run faults outside cmake/startup_layout.ld, and bench/startup_layout writes it anew" \
  faults_against_page 1
control_alone "bench/run --faults" "a page stating 99 page faults a run" \
  "states 99: under, the page is out of date" faults_against_page 99
# The caller's VEMO_BENCHMARKS_PAGE, naming a page of 1000, does not
# reach the row: in a copy of the sources whose own page states 1.
faults_page 1000 "$scratch/lenient.md"
strict=$(copy_of)
faults_page 1 "$strict/doc/benchmarks.md"
control_alone "bench/run --faults" "a page stating 1 page fault a run, VEMO_BENCHMARKS_PAGE exported naming one of 1000" \
  "bench/startup_layout --check says whether a run faults outside cmake/startup_layout.ld, and bench/startup_layout writes it anew" \
  env VEMO_BENCHMARKS_PAGE="$scratch/lenient.md" "$strict/.ci/controls/hermetic" bench/run --faults
control_alone "bench/run --faults" "the stack's random offset left on (a setarch that ignores -R)" \
  ": not one count" faults_with_random_stack

# The start-up layout's check (bench/startup_layout --check, the
# bench-faults row) on lists broken as each says, each run for one class
# (--class): under the class that runs a variant taken out of the list,
# the run faults outside it (a variant every CPU of the class picks and a
# run calls: an RTM CPU's AVX2 memmove is the twin of the others', and an
# Intel CPU's SSE4 class copies with SSE2, so its strcmp); x86-64-v4's,
# which only an AVX-512 CPU runs, the link map shows missing on every CPU,
# as it shows a variant in a window no resolver's entry shares, a
# variant's data left out or apart, and a gap in the start-up code that no
# run enters.
# layout_check_with CLASS SED-ARGS... checks CLASS with the committed list
# edited by sed.
layout_check_with() {
  layout_list=$(mktemp --suffix=.ld)
  trap 'rm -f "$layout_list"' EXIT
  sed "${@:2}" cmake/startup_layout.ld >"$layout_list"
  ! cmp -s "$layout_list" cmake/startup_layout.ld || fail "the list was not changed"
  bench/startup_layout --check --class "$1" --script "$layout_list"
}
v3_mask="GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,-AVX512VL"
v2_mask="$v3_mask,-AVX2,-AVX,-AVX_Fast_Unaligned_Load"
control_alone "bench/startup_layout --check" "a list without x86-64-v3's memmove (memmove-avx-unaligned-erms and its RTM twin)" \
  "x86-64-v3 ($v3_mask): faulted in, not listed: *libc.a:memmove-avx-unaligned-erms" \
  layout_check_with x86-64-v3 -e '/memmove-avx-unaligned-erms\(-rtm\)\?\.o/d'
control_alone "bench/startup_layout --check" "a list without x86-64-v2's strcmp (strcmp-sse4_2's code)" \
  "x86-64-v2 ($v2_mask): faulted in, not listed: *libc.a:strcmp-sse4_2.o(.text.sse4.2)" \
  layout_check_with x86-64-v2 -e '/strcmp-sse4_2\.o(\.text/d'
control_alone "bench/startup_layout --check" "a list without the baseline's memmove (memmove-sse2-unaligned-erms)" \
  "x86-64 ($v2_mask,-SSE4_2,-SSE4_1,-SSSE3): faulted in, not listed: *libc.a:memmove-sse2-unaligned-erms.o(.text)" \
  layout_check_with x86-64 -e '/memmove-sse2-unaligned-erms\.o/d'
control_alone "bench/startup_layout --check" "a list without x86-64-v4's memmove (memmove-evex-unaligned-erms)" \
  "every class: not in the start-up code: *libc.a:memmove-evex-unaligned-erms.o(.text.evex)" \
  layout_check_with x86-64-v4 -e '/memmove-evex-unaligned-erms\.o/d'
control_alone "bench/startup_layout --check" "x86-64-v4's memmove in a window of its own, after the start-up code" \
  "which holds no resolver's entry nor the entry point: *libc.a:memmove-evex-unaligned-erms.o(.text.evex)" \
  layout_check_with x86-64-v4 -e '/memmove-evex-unaligned-erms\.o/d' \
  -e '/gconv_simple\.o(\.text)/a\    . = ALIGN(0x10000);' \
  -e '/gconv_simple\.o(\.text)/a\    *libc.a:memmove-evex-unaligned-erms.o(.text.evex)'
control_alone "bench/startup_layout --check" "a list without the baseline strcmp's table (strcmp-sse2.o's .rodata)" \
  "reads *libc.a:strcmp-sse2.o(.rodata), which the list does not hold" \
  layout_check_with x86-64 -e '/strcmp-sse2\.o(\.rodata)/d'
control_alone "bench/startup_layout --check" "the baseline strcmp's table last in the start-up read-only data" \
  "reads *libc.a:strcmp-sse2.o(.rodata), outside the first window of the start-up read-only data" \
  layout_check_with x86-64 -e '/strcmp-sse2\.o(\.rodata)/d' \
  -e '/floating_to_chars\.o(\.rodata\._ZN12_GLOBAL__N_13ryuL13POW10_SPLIT_2E)/i\    *libc.a:strcmp-sse2.o(.rodata)'
control_alone "bench/startup_layout --check" "128 KiB in the start-up code after malloc, which no run enters" \
  "not one in each of the" \
  layout_check_with x86-64-v3 -e '/libc\.a:malloc\.o(\.text)/a\    . += 0x20000;'
# The check's own knowledge, changed in a Python that loads it: a mask of
# the baseline that masks nothing (its run is of the CPU's own class), and
# no handler of a failed check allowed a variant's call.
# shellcheck disable=SC2016 # Python scripts, in single quotes
layout_check_patched() {
  python3 -c 'import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("startup_layout", "bench/startup_layout")
layout = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(layout)
exec(sys.argv[1])
layout.check(layout.SCRIPT, sys.argv[2], None)' "$@"
}
control_alone "bench/startup_layout --check" "the baseline's mask masking nothing (glibc.cpu.hwcaps=-NOTHING)" \
  "-NOTHING): picked __" \
  layout_check_patched 'layout.cpu_classes.LEVELS[0] = layout.cpu_classes.LEVELS[0][:3] + ("-NOTHING",)' x86-64
control_alone "bench/startup_layout --check" "no handler of a failed check among what a variant may call" \
  "calls __chk_fail, neither a variant, an IFUNC nor a failure's handler" \
  layout_check_patched 'layout.ON_FAILURE = ()' x86-64-v3
# A run that is not exact runs again, and the fewest faults are judged:
# faults that every run takes (here each fault taken twice) fail still.
control_alone "bench/startup_layout --check" "every fault of every run taken twice, in each of its three runs" \
  "start-up code: 8 faults, not one in each of the 4 windows from its start" \
  layout_check_patched 'once = layout.faults
layout.faults = lambda program, env: 2 * once(program, env)' x86-64-v3

# The CPU classes' logic (bench/cpu_classes.py self-test, the bench-faults
# row): x86-64-v4 asking for no feature, so imitable on any CPU.
# shellcheck disable=SC2016 # a Python script, in single quotes
control_alone "bench/cpu_classes.py self-test" "x86-64-v4 needing none of AVX-512's features" \
  "cpu_classes: plan(" \
  python3 -c 'import sys; sys.path.insert(0, "bench"); import cpu_classes
cpu_classes.LEVELS[3] = cpu_classes.LEVELS[3][:2] + ((), None)
sys.argv = ["bench/cpu_classes.py", "self-test"]; cpu_classes.main()'

# --- Names that must exist.
control ".ci/run's rows" "misspelt rows (gcc11, cros)" \
  ".ci/run: no row named gcc11 cros; the rows (or the part before a dash): reference scripts" \
  bash .ci/run gcc11 cros
control "vemo's options" "-DVEMO_STATC=ON" \
  "VEMO_STATC is not an option of vemo; its options: VEMO_STATIC VEMO_SANITIZE VEMO_GTEST_SOURCE_DIR VEMO_TARGET" \
  cmake --preset release -B "$scratch/option-name" -DVEMO_STATC=ON
# The cross preset without its condition on VEMO_TARGET, in a copy of the
# sources.
cross_preset_unconditional() {
  local copy=$scratch/cross-unconditional
  mkdir -p "$copy"
  git ls-files -z | xargs -0 cp --parents -t "$copy"
  python3 - "$copy/CMakePresets.json" <<'EOF'
import json, sys
presets = json.load(open(sys.argv[1]))
for preset in presets["configurePresets"]:
    preset.pop("condition", None)
json.dump(presets, open(sys.argv[1], "w"), indent=2)
EOF
  expect_no_stray_cross_dir "$copy"
}
control "bad-option: VEMO_TARGET empty" "the cross preset without its condition" \
  "VEMO_TARGET= cmake --preset cross left $scratch/cross-unconditional/build/cross-" \
  cross_preset_unconditional
control "reference_build" "no reference build" \
  "no reference build in $scratch/no-reference: the reference row makes it" \
  with ci_reference_build="$scratch/no-reference" reference_build

# --- What a row's tests did (expect_tests, .ci/test_results.py), against
# the fixture's reference list of five tests.
reference=ci_reference=$fixtures/tests.tsv
# Passes in one build, then is missing from another.
one_build_lacks_a_test() {
  expect_tests $fixtures/tests-passed.xml
  expect_tests $fixtures/tests-missing.xml
}
control "expect_tests" "a test skipped with GTEST_SKIP()" \
  "Sine.Skipped: skipped (this build cannot run it), expected to pass" \
  with "$reference" expect_tests $fixtures/tests-skipped.xml
control "expect_tests" "a test missing from one toolchain's build only" \
  "test_results.py: $fixtures/tests-missing.xml: 4 tests ran, not as expected: Sine.Missing: did not run" \
  with "$reference" one_build_lacks_a_test
control "expect_tests" "a test that failed" \
  "Sine.Passes: failed (fail), expected to pass" \
  with "$reference" expect_tests $fixtures/tests-failed.xml
control "expect_tests" "a test expected skipped that passed" \
  "Sine.Skipped: passed, expected skipped (this build cannot run it)" \
  with "$reference" expect_tests $fixtures/tests-passed.xml \
  --skip "Sine.Skipped=this build cannot run it"
control "expect_tests" "a skip for another reason than the one expected" \
  "Sine.Skipped: skipped (this build cannot run it), expected skipped (no /dev/full)" \
  with "$reference" expect_tests $fixtures/tests-skipped.xml --skip "Sine.Skipped=no /dev/full"
# GoogleTest's own word: a test passes only with its "[       OK ] NAME"
# line, whatever ctest's status says.
control "expect_tests" "a test ctest passed whose output shows it failed (an emulator that drops the status)" \
  "Sine.Passes: failed (ctest says passed, but GoogleTest printed no [ OK ] Sine.Passes line: its output ends '[ FAILED ] Sine.Passes (0 ms)')" \
  with "$reference" expect_tests $fixtures/tests-unfinished.xml
# A test body that ends its process with exit(0), run by ctest.
gtest_exits() {
  mkdir -p "$scratch/exits"
  printf '%s\n' '#include <gtest/gtest.h>' '#include <cstdlib>' \
    'TEST(Sine, Exits) { std::exit(0); }' >"$scratch/exits/exits.cpp"
  c++ -o "$scratch/exits/exits" "$scratch/exits/exits.cpp" -lgtest_main -lgtest -pthread
  echo "add_test(Sine.Exits \"$scratch/exits/exits\" \"--gtest_filter=Sine.Exits\")" \
    >"$scratch/exits/CTestTestfile.cmake"
  printf 'Sine.Exits\tvemo_tests\tgoogletest\n' >"$scratch/exits/tests.tsv"
  ctest --test-dir "$scratch/exits" --output-junit results.xml
  ci_reference=$scratch/exits/tests.tsv expect_tests "$scratch/exits/results.xml"
}
control "expect_tests" "a test body that calls std::exit(0), which ctest passes" \
  "Sine.Exits: failed (ctest says passed, but GoogleTest printed no [ OK ] Sine.Exits line: its output ends '[ RUN ] Sine.Exits')" \
  gtest_exits
control "expect_tests" "a test that ran, which the row leaves to another" \
  "Sine.Passes: passed, expected left out (another row runs it)" \
  with "$reference" expect_tests $fixtures/tests-passed.xml \
  --left-out "Sine.Passes=another row runs it"
# Under an emulator: a GoogleTest test whose output is the runner's alone
# never started, and says so; a test's own failure, and a script test's,
# keep their own.
control "expect_tests --runner" "a test that wine could not start (wine's one line its output)" \
  "5 tests ran, not as expected: the runner (wine64) failed to start 1 of them: Sine.Passes: not started; the runner said: wine client error:0: recvmsg: Connection reset by peer; vemo_sine_model: failed (fail), expected to pass" \
  with "$reference" expect_tests $fixtures/tests-unstarted.xml --runner wine64
control "expect_tests --runner" "a test that failed under wine, after GoogleTest's output" \
  "5 tests ran, not as expected: Sine.Passes: failed (fail), expected to pass" \
  with "$reference" expect_tests $fixtures/tests-failed.xml --runner wine64

# --- Verdicts reach the heading: a row shows the test that did not run,
# not the last line ctest printed.  heading_of runs one row, logged apart.
# shellcheck disable=SC2034 # the variables are row's and rows_summary's
heading_of() {
  local ci_logs ci_selected=() ci_rows_passed=0 ci_rows_failed=()
  ci_logs=$(mktemp -d)
  row "$@"
  rows_summary
}
tests_of() {
  local tests
  echo "Total Test time (real) =   0.01 sec"
  tests=$(expect_tests "$1")
  echo "$tests"
}
# ctest_left RESULTS DIR STATUS: leaves DIR as ctest leaves a build, with
# the JUnit file RESULTS, and ends with STATUS (8 where a test failed).
ctest_left() {
  mkdir -p "$2"
  cp "$1" "$2/test-results.xml"
  return "$3"
}
control "a row's heading" "a test missing, its summary read into a variable" \
  "FAILED, status 1: test_results.py: $fixtures/tests-missing.xml: 4 tests ran, not as expected: Sine.Missing: did not run" \
  with "$reference" heading_of missing tests_of $fixtures/tests-missing.xml
control "build_and_check" "a test failed, ctest's status 8" \
  "FAILED, status 1: test_results.py: $scratch/failed/test-results.xml: 5 tests ran, not as expected: Sine.Passes: failed (fail), expected to pass" \
  with "$reference" heading_of failed build_and_check "$scratch/failed" /bin/true -- \
  ctest_left $fixtures/tests-failed.xml "$scratch/failed" 8
# The runner named is the emulator that the build's cache gives.
mkdir -p "$scratch/unstarted"
echo "CMAKE_CROSSCOMPILING_EMULATOR:STRING=/usr/bin/setarch;-R;/usr/lib/wine/wine64" \
  >"$scratch/unstarted/CMakeCache.txt"
control "build_and_check" "a test that the build's emulator could not start, ctest's status 8" \
  "FAILED, status 1: test_results.py: $scratch/unstarted/test-results.xml: 5 tests ran, not as expected: the runner (/usr/bin/setarch -R /usr/lib/wine/wine64) failed to start 1 of them: Sine.Passes: not started; the runner said: wine client error:0: recvmsg: Connection reset by peer" \
  with "$reference" heading_of unstarted build_and_check "$scratch/unstarted" /bin/true -- \
  ctest_left $fixtures/tests-unstarted.xml "$scratch/unstarted" 8
control "build_and_check" "a program that writes no file (true)" \
  "vemo.dat is not byte for byte $PWD/tests/data/vemo.dat" \
  with "$reference" build_and_check "$scratch/no-file" /bin/true -- \
  ctest_left $fixtures/tests-passed.xml "$scratch/no-file" 0
control "build_and_check" "a program that prints (uname)" \
  "/bin/uname printed: Linux" \
  with "$reference" build_and_check "$scratch/prints" /bin/uname -- \
  ctest_left $fixtures/tests-passed.xml "$scratch/prints" 0
control "build_and_check" "no command" "build_and_check build/x: no command after --" \
  build_and_check build/x vemo --

# --- Rows in lanes at once (in_lanes): a row that fails in one lane fails
# the run, and so does a lane that ends before it has counted its rows.
lane_passes() { row passes true; }
lane_fails() { row breaks false; }
lane_dies() { exit 3; }
# shellcheck disable=SC2034 # the variables are row's and rows_summary's
lanes_of() {
  local ci_logs ci_selected=() ci_rows_passed=0 ci_rows_failed=()
  ci_logs=$(mktemp -d)
  in_lanes "$@"
  rows_summary
}
control "in_lanes" "a row that fails in one of two lanes" \
  "failed: breaks rows: 1 passed, 1 failed" lanes_of lane_passes lane_fails
control "in_lanes" "a lane that ends before it counts its rows" \
  "the lane lane_dies ended before it counted its rows" lanes_of lane_passes lane_dies

# --- ctest-names: the reference's count, each test's filter its name,
# against a reference of the five tests and the script tests that .ci/run
# knows (script_tests).
names_reference=ci_reference=$fixtures/ctest-misnamed/tests.tsv
mkdir -p "$scratch/no-tests"
control "ctest-names" "a build directory with no tests" \
  "ctest-names: $scratch/no-tests lists 0 tests, where the reference lists 6" \
  with "$names_reference" ctest_names "$scratch/no-tests"
# (a copy: ctest writes its log beside the list)
cp -r $fixtures/ctest-misnamed "$scratch/"
control "ctest-names" "a test run with another's filter" \
  "ctest-names: Sine.Passes runs with ['--gtest_filter=Sine.Skipped'], expected ['--gtest_filter=Sine.Passes']" \
  with "$names_reference" ctest_names "$scratch/ctest-misnamed"

# --- install: where the files went, and the documents' links.
control "install: the manifest" "a file installed outside the prefix" \
  "$fixtures/install-outside.txt: /usr/share/vemo/profile.gp is installed outside the stage /stage" \
  expect_installed_under /stage $fixtures/install-outside.txt
control "install: the manifest" "a path out of the stage through .." \
  "/stage/share/../../etc/vemo/profile.gp is installed outside the stage /stage" \
  expect_installed_under /stage $fixtures/install-dotdot.txt
control "install: the manifest" "a file outside the prefix on the last line, which has no newline" \
  "$fixtures/install-outside-last.txt: /usr/share/vemo/profile.gp is installed outside the stage /stage" \
  expect_installed_under /stage $fixtures/install-outside-last.txt
control "install: the manifest" "an empty manifest" \
  "$fixtures/install-empty.txt lists no file installed" \
  expect_installed_under /stage $fixtures/install-empty.txt
control "install: the links" "documents linking only to other sites" \
  "the documents in $fixtures/links-none hold no relative link" \
  expect_links_installed $fixtures/links-none
control "install: the links" "a link to a file not installed" \
  "doc.md links to plot/missing.png, which is not installed" \
  expect_links_installed $fixtures/links-broken
control "install: the links" "a reference-style link to a file not installed" \
  "doc.md links to doc/developing.md, which is not installed" \
  expect_links_installed $fixtures/links-reference

# --- scripts: found by shebang, ShellCheck and lint_scripts.
# A script whose shebang has an argument, in a repository of its own.
script_with_argument() {
  local top=$PWD
  mkdir -p "$scratch/shebang"
  cd "$scratch/shebang" || return 1
  git init -q .
  # shellcheck disable=SC2016 # the script's own text
  printf '%s\n' '#!/bin/bash -e' 'dir=$1' 'ls $dir' >tool
  git add tool
  local found
  found=$(python3 "$top/.ci/checks.py" scripts)
  cd "$top" || return 1
  shellcheck_scripts "$scratch/shebang/$found"
}
control "scripts: found" "a script whose shebang has an argument (#!/bin/bash -e)" \
  "tool:3: SC2086" script_with_argument
control "scripts: shellcheck" "local x=\$(...)" "local-masked.bash:4: SC2155" \
  shellcheck_scripts $fixtures/local-masked.bash
control "scripts: shellcheck" "local a=1 b=\$(...)" "local-second-masked.bash:4: SC2155" \
  shellcheck_scripts $fixtures/local-second-masked.bash
control "scripts: shellcheck" "local -a x=\$(...)" "local-array-masked.bash:4: SC2155" \
  shellcheck_scripts $fixtures/local-array-masked.bash
control "scripts: shellcheck" "export X=\$(...)" "export-masked.bash:3: SC2155" \
  shellcheck_scripts $fixtures/export-masked.bash
# Each line of early-readers.txt (the last two are one statement) alone.
early_reader() {
  sed -n "$1p" $fixtures/early-readers.txt >"$scratch/early-$1.sh"
  lint_scripts "$scratch/early-$1.sh"
}
for form in "1 grep -q" "2 grep -qE" "3 grep -qi" "4 grep -m1" "5 grep -l" "6 head" \
  "7 awk '{...; exit}'" "8 sed q" "9 sed 1q" "10 cmp -s" "11,12 grep --quiet, a line on" \
  "13 { read; ...; }"; do
  control "scripts: lint_scripts" "${form#* }" \
    "lint: 1 pipelines whose reader may stop early, in $scratch/early-${form%% *}.sh" \
    early_reader "${form%% *}"
done

# The install row's directories left after uninstalling: each one the
# README names as staying (expect_dirs_left_as_named).
mkdir -p "$scratch/left-extra/share/extra" "$scratch/left-none"
control "install: directories left" "a directory the README does not name" \
  "after uninstalling, share/extra is left, which README.md does not name" \
  expect_dirs_left_as_named "$scratch/left-extra" README.md
control "install: directories left" "none left, where the README names some" \
  "after uninstalling, no directory is left" \
  expect_dirs_left_as_named "$scratch/left-none" README.md

# The excess-precision row: each source compiled with the x87 unit's
# arithmetic stops, with the advice for its target (expect_wider_refused).
control "excess-precision" "compiled without -mfpmath=387, which has no excess precision" \
  "c++ -std=c++17 -Isrc -fsyntax-only src/math/natural.cpp: status 0, not 1" \
  expect_wider_refused c++ "on x86-64 drop -mfpmath=387"
control "excess-precision" "i686 compiled with -msse2 -mfpmath=sse, which has none" \
  "i686-linux-gnu-g++ -std=c++17 -Isrc -msse2 -mfpmath=sse -fsyntax-only src/math/natural.cpp: status 0, not 1" \
  expect_wider_refused i686-linux-gnu-g++ "on 32-bit x86 build with -msse2 -mfpmath=sse" -msse2 -mfpmath=sse
control "excess-precision" "the advice for another target expected" \
  "does not say: (FLT_EVAL_METHOD 0); on 32-bit x86 build with -msse2 -mfpmath=sse" \
  expect_wider_refused c++ "on 32-bit x86 build with -msse2 -mfpmath=sse" -mfpmath=387

# The formatting and tidy rows: clang-format and clang-tidy, with the
# project's configurations (found from build/ci-logs, inside the sources),
# each on a source written to break it; clang-tidy with compile commands
# configured here.
samples=$ci_logs/control-sources
mkdir -p "$samples/tests"
printf 'int  main( ){return 0;}\n' >"$samples/control-unformatted.cpp"
printf 'int main() {\n  int x = 3;\n  if (x) {\n    return 1;\n  }\n  return 0;\n}\n' \
  >"$samples/control-tidy-finding.cpp"
# A header of the tests, as tests/support.hpp is, with an inline function.
printf '#pragma once\ninline bool odd(int x) { return x %% 2; }\n' >"$samples/tests/finding.hpp"
printf '#include "finding.hpp"\nint main() { return odd(3) ? 0 : 1; }\n' >"$samples/tests/uses.cpp"
control "formatting" "a source that .clang-format would change" \
  "control-unformatted.cpp:1:4: error: code should be clang-formatted" \
  expect_formatted "$samples/control-unformatted.cpp"
control "formatting" "no source" "no source to format" expect_formatted
# shellcheck disable=SC2034 # expect_tidy_clean's
ci_tidy_build=$scratch/tidy-build
built tidy
control "tidy" "an int read as a bool (readability-implicit-bool-conversion)" \
  "control-tidy-finding.cpp:3:7: error: implicit conversion 'int' -> bool" \
  expect_tidy_clean "$samples/control-tidy-finding.cpp"
control "tidy" "the same in an inline function of a header of the tests" \
  "tests/finding.hpp:2:33: error: implicit conversion 'int' -> bool" \
  expect_tidy_clean "$samples/tests/uses.cpp"
# A test source that leans on the tests' precompiled headers for one it
# does not include: the tidy build has none, and reads it as it stands.
sed '/^#include <fstream>$/d' tests/profile_file_test.cpp >"$samples/tests/profile_file_test.cpp"
control "tidy" "a test source without its #include <fstream>, which the shared headers hold" \
  "error: implicit instantiation of undefined template 'std::basic_ofstream<char>'" \
  expect_tidy_clean "$samples/tests/profile_file_test.cpp"
control "tidy" "no source" "no source to run clang-tidy on" expect_tidy_clean

# The README's WebAssembly commands (readme_wasm_*): each check on a
# command that does not do what the README's does.  Each configures the
# README's build directory afresh, in a copy of the sources, so one at a
# time (controls_done).
wasm_copy=$(copy_of)
controls_done
control "readme: wasm run" "a command that prints" "echo hello printed: hello" \
  in_dir "$wasm_copy" readme_wasm_run "echo hello"
controls_done
control "readme: wasm build" "a command that builds nothing" \
  "true built no build/cross-wasm32-wasi/vemo.wasm" in_dir "$wasm_copy" readme_wasm_build true
controls_done
control "readme: wasm configure" "a command that configures nothing" \
  "true configured nothing in build/cross-wasm32-wasi" \
  in_dir "$wasm_copy" readme_wasm_configure true
controls_done

# Configuring a WASI build's tests: the launcher must say which Node runs
# them (vemo_check_wasi_launcher); a "node" that exits 0 silently is refused.
mkdir -p "$scratch/fake-node"
ln -sf /bin/true "$scratch/fake-node/node"
control "WASI launcher check" "a node that exits 0 and prints nothing (/bin/true)" \
  "whose check said \"\", not which Node runs them" \
  env "PATH=$scratch/fake-node:$PATH" VEMO_TARGET=wasm32-wasi \
  cmake --preset cross -B "$scratch/fake-node/build"

# --- A row named after a tool ran that tool.
# gcc-11 with a "g++-11" that is g++ 12: CMake's compiler ID and version.
mkdir -p "$scratch/fake-gcc"
printf '#!/bin/sh\nexec g++-12 "$@"\n' >"$scratch/fake-gcc/g++-11"
chmod +x "$scratch/fake-gcc/g++-11"
fake_gcc_11() {
  CXX=$scratch/fake-gcc/g++-11 cmake --preset release -B "$scratch/fake-gcc/build" >/dev/null
  python3 .ci/checks.py compiler "$scratch/fake-gcc/build" GNU 11
}
control "gcc-11" "a g++-11 that is g++ 12" \
  "$scratch/fake-gcc/build: built with GNU 12.2.0, not GNU 11.x" fake_gcc_11
# cross-aarch64's emulator: the file of Debian's qemu-user-static, which
# ctest starts every test with (a copy of it elsewhere is refused); and
# one that reports success for a program that fails (a qemu that runs the
# real one, then exits 0) fails the row's probe, a directory in the way.
mkdir -p "$scratch/fake-qemu"
cp /usr/bin/qemu-aarch64-static "$scratch/fake-qemu/qemu-aarch64-static"
echo "add_test(Sine.Passes \"$scratch/fake-qemu/qemu-aarch64-static\" -L /usr/aarch64-linux-gnu" \
  "/build/tests/vemo_tests \"--gtest_filter=Sine.Passes\")" >"$scratch/fake-qemu/CTestTestfile.cmake"
control "cross-aarch64: the emulator" "a qemu-aarch64-static elsewhere than its package put it" \
  "its tests run through $scratch/fake-qemu/qemu-aarch64-static, which is no file of Debian's qemu-user-static" \
  read_emulator "$scratch/fake-qemu" qemu-user-static
# cross-windows' emulator, wine under setarch -R: the wine after setarch's
# options must be the file of Debian's wine64 too.
mkdir -p "$scratch/setarch-wine"
cp /usr/lib/wine/wine64 "$scratch/setarch-wine/wine64"
echo "add_test(Sine.Passes /usr/bin/setarch -R \"$scratch/setarch-wine/wine64\"" \
  "/build/tests/vemo_tests.exe \"--gtest_filter=Sine.Passes\")" >"$scratch/setarch-wine/CTestTestfile.cmake"
control "cross-windows: the emulator" "a wine64 under setarch -R elsewhere than its package put it" \
  "its tests run through $scratch/setarch-wine/wine64, which is no file of Debian's wine64" \
  read_emulator "$scratch/setarch-wine" wine64
printf '#!/bin/sh\n/usr/bin/qemu-aarch64-static "$@"\nexit 0\n' >"$scratch/fake-qemu/qemu-passes"
chmod +x "$scratch/fake-qemu/qemu-passes"
printf '%s\n' '#include <cstdio>' \
  'int main() { std::fputs("vemo: vemo.dat: Is a directory\\n", stderr); return 1; }' \
  >"$scratch/fake-qemu/refuses.cpp"
aarch64-linux-gnu-g++ -static -o "$scratch/fake-qemu/refuses" "$scratch/fake-qemu/refuses.cpp"
control "cross-aarch64: the emulator" "a qemu that runs the program, then exits 0" \
  "a directory in the way: status 0, not 1: vemo: vemo.dat: Is a directory" \
  expect_directory_refused "$scratch/fake-qemu/refuses" "$scratch/fake-qemu/qemu-passes"

# --- Each row checks the tree it is given.
# reproducible, in a clone with an uncommitted change: it builds clones of
# HEAD, so it refuses.
git clone -q "$PWD" "$scratch/dirty"
printf '// changed\n' >>"$scratch/dirty/src/vemo.cpp"
control "reproducible" "an uncommitted change to src/vemo.cpp" \
  "the working tree differs from HEAD (src/vemo.cpp): this row builds clones of HEAD; commit first" \
  in_dir "$scratch/dirty" reproducible
# The README's WebAssembly run after a change to the sources since
# vemo.wasm was built (the wasm32 build above, of the sources before it):
# the row builds the module again, which writes another file.
stale=$(copy_with src/simulation/time_stepping.cpp \
  's/^      next\[n - 1\] = u\[n - 1\];/      next[n - 1] = u[n - 1] + 1.0;/')
mkdir -p "$stale/build/cross-wasm32-wasi"
cp "$wasm32_build/vemo.wasm" "$stale/build/cross-wasm32-wasi/vemo.wasm"
control "readme: wasm run" "a change to time_stepping.cpp after vemo.wasm was built" \
  "vemo.dat is not byte for byte tests/data/vemo.dat" \
  in_dir "$stale" readme_wasm_run "node cross/wasi-run.mjs build/cross-wasm32-wasi/vemo.wasm"
