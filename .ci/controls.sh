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

# The runner itself: a check that cannot fail is reported, not passed.
# shellcheck disable=SC2016 # a script for bash -c, which expands it
control "controls_summary" "a control whose check cannot fail (true)" \
  "1 of 1 controls did not hold: true (cannot fail)" \
  bash -c 'source .ci/checks.sh && control true "cannot fail" - true && controls_summary'

# The README's man page command: the page must say the version NEWS.md gives.
control "readme-3 (man page)" "a page of another version" "the man page does not say it is vemo" \
  readme_man_page "echo 'vemo 0.9 (2020-01-01) plot/profile.gp'"

# The plot tests (tests/plot_test.cpp): gnuplot's standard error empty,
# every point of each series inside its panel's ranges, non-finite input
# refused.  Each runs the built plot test program against a copy of
# plot/profile.gp broken by a sed script, through VEMO_PLOT_SCRIPT; the
# test build is configured here if absent and brought up to date.
plot_tests_with() {
  local edit=$1
  shift
  [[ -d build/test ]] || cmake --preset test
  cmake --build --preset test --target vemo_plot_tests
  plot_copy=$(mktemp -d)
  trap 'rm -rf -- "$plot_copy"' EXIT
  sed -e "$edit" plot/profile.gp >"$plot_copy/profile.gp"
  VEMO_PLOT_SCRIPT=$plot_copy/profile.gp build/test/tests/vemo_plot_tests "$@"
}
# shellcheck disable=SC2016 # a sed script's $2 and $3, gnuplot's columns
control "plot_stderr" "the top panel's marker series read a third column: no point drawn" \
  "gnuplot's standard error is not empty" \
  plot_tests_with 's/(\$2 \([<>]\) 0 ? magnitude(\$2)/($3 \1 0 ? magnitude($3)/' \
  --gtest_filter='Inputs/PlotDrawsEveryPoint.*'
control "plot_points" "the top panel's y range fixed at [-4:48], as it was" \
  "the series plotted are not every point of the file inside the panels' ranges" \
  plot_tests_with 's/^eval sprintf("set yrange %s", y_range(m_min, m_max))$/set yrange [-4:48]/' \
  --gtest_filter='Inputs/PlotDrawsEveryPoint.*'
control "plot_refusals" "non-finite values let through" \
  "the script's refusal is not the one line expected" \
  plot_tests_with 's/^if (nonfinite > 0) {$/if (0) {/' \
  --gtest_filter='Inputs/PlotBadInput.*'

# cross-wasm32 (cross/run, whose functions .ci/run has sourced): vemo.wasm
# run through cross/wasi-run.mjs writes the expected file and, with a
# directory in the way, exits with status 1 (wasm32_runs); a vemo with too
# little memory ends by a trap (wasm32_out_of_memory).  Each is run on the
# wasm32 build's programs, built if absent, from a scratch directory that
# holds the broken case: its own tests/data/vemo.dat, or launcher.
wasm32_control() {
  local top=$PWD scratch
  wasm32_programs
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch" || exit 1
  mkdir -p tests/data
  cp "$top/tests/data/vemo.dat" tests/data/vemo.dat
  cp "$top/cross/wasi-run.mjs" wasi-run.mjs
  "$@" "$top/build/cross-wasm32-wasi" "$(command -v node)" "$top/cross/wasi-run.mjs"
}
# BUILD NODE LAUNCHER: each runs a check, broken.
wasm32_changed_expected_file() {
  sed -i '101s/^1 0.846832$/1 0.846833/' tests/data/vemo.dat
  ! cmp -s tests/data/vemo.dat "$1/../../tests/data/vemo.dat" || fail "the expected file was not changed"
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
  "/tests/data/vemo.dat differ: byte 1737, line 101" \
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
# The tests of the Windows build (built and listed if absent, wine's
# prefix made for the listing), run under wine with WINEPREFIX naming a
# regular file: every GoogleTest test is the runner's failure.
windows_unstarted() {
  local build=build/cross-x86_64-w64-mingw32
  if [[ ! -f "$build/tests/vemo_tests[1]_tests.cmake" ]]; then
    export WINEPREFIX=$scratch/windows-prefix WINEDEBUG=-all
    # shellcheck disable=SC2064 # expanded now, as in cross_windows
    trap "wine_stopped $build >/dev/null" EXIT
    VEMO_TARGET=x86_64-w64-mingw32 cmake --preset cross >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
    wine_started "$build" >/dev/null
    ctest --test-dir "$build" --show-only >/dev/null
    wine_stopped "$build" >/dev/null
  fi
  wine_prefix_at "$scratch/a-file" ctest --test-dir "$build" -j "$(nproc)" \
    --output-junit "$scratch/unstarted.xml" >/dev/null || true
  local -a launcher
  read_emulator "$build"
  # shellcheck disable=SC2154 # cross/run's, which .ci/run has sourced
  expect_tests "$scratch/unstarted.xml" --runner "${launcher[*]}" "${cross_in_process_only[@]}"
}
control "expect_tests --runner" "the Windows build's tests under wine, WINEPREFIX a regular file" \
  ": not started; the runner said: wine: cannot use directory $scratch/a-file : Not a directory" \
  windows_unstarted

# The sine's proof (vemo_sine_proof runs prove.py prove): it passes only on
# the provers' own output, Sollya's one number and, for each property,
# Gappa's bound reached within the goal, and on Gappa refusing the goal
# that must fail.
control "vemo_sine_proof" "a fake gappa that exits 0 and prints nothing (/bin/true)" \
  "prove.py: gappa (/bin/true) printed nothing on rounding_error.g" \
  python3 src/math/proof/prove.py prove --gappa /bin/true --sollya sollya
control "vemo_sine_proof" "a fake sollya that exits 0 and prints nothing (/bin/true)" \
  "prove.py: sollya (/bin/true) gave no method error (status 0), where its output must be one number; it printed: nothing" \
  python3 src/math/proof/prove.py prove --gappa gappa --sollya /bin/true
control "vemo_sine_proof" "a gappa that proves anything, the goal that must fail too (contradictory hypotheses)" \
  "did not refuse the goal it must not prove, (hi + lo - SX) / hi within kFastSinError / 4" \
  python3 src/math/proof/prove.py prove --gappa .ci/controls/gappa_proving_anything --sollya sollya
control "vemo_sine_proof" "a goal below the error Gappa reaches (kFastSinError cut to 2^-70)" \
  "did not prove what rounding_error.g" \
  .ci/controls/sine_bound_below_reach

# The fast path's decision at its margin, with a quarter of its margin
# (e2 = 0.5 kFastSinError |hi|): it decides estimates whose midpoint lies
# within the error.  The margin test, and the model check's exact
# soundness check, which takes the margin from sine.cpp.
control "SinePaths.DecisionHandsOverEveryMidpointWithinTheError" \
  "sine.cpp's margin cut to a quarter" \
  "e from hi + lo, so the estimate must be handed over" \
  .ci/controls/sine_margin_quartered test
control "vemo_sine_model" "sine.cpp's margin cut to a quarter" \
  "fast_sin_decides takes the estimate, but a real within kFastSinError |hi| of hi + lo rounds to another double" \
  .ci/controls/sine_margin_quartered model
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
# benchmarks page that states fewer than the start-up layout gives.
faults_over_page() {
  faults_page=$(mktemp)
  trap 'rm -f "$faults_page"' EXIT
  printf '%s\n' '<!-- bench/run --faults -->' \
    'A run of the release vemo takes at most 1 page faults in that state.' >"$faults_page"
  VEMO_BENCHMARKS_PAGE=$faults_page bench/run --faults
}
control "bench/run --faults" "a page stating 1 page fault a run" \
  "bench/startup_layout --check says whether a run faults outside cmake/startup_layout.ld, and bench/startup_layout writes it anew" \
  faults_over_page

# --- Names that must exist.
control ".ci/run's rows" "misspelt rows (gcc11, cros)" \
  ".ci/run: no row named gcc11 cros; the rows (or the part before a dash): reference scripts" \
  bash .ci/run gcc11 cros
control "vemo's options" "-DVEMO_STATC=ON" \
  "VEMO_STATC is not an option of vemo; its options: VEMO_STATIC VEMO_SANITIZE VEMO_GTEST_SOURCE_DIR VEMO_TARGET" \
  cmake --preset release -B "$scratch/option-name" -DVEMO_STATC=ON
control "reference_build" "no reference build" \
  "no reference build in $scratch/no-reference: the reference row makes it" \
  with ci_reference_build="$scratch/no-reference" reference_build

# A row of the other lane waits for the reference row, but not for ever.
touch "$scratch/reference.running"
control "wait_for_reference" "a reference row that does not end (its file left there)" \
  "the reference row has not ended after 2 s ($scratch/reference.running is there)" \
  with ci_reference_running="$scratch/reference.running" ci_reference_wait=2 \
  expect_tests $fixtures/tests-passed.xml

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

# --- A build without warnings as errors, read for warnings
# (expect_no_compiler_warning): the README's test workflows.
printf '%s\n' "[ 40%] Building CXX object src/CMakeFiles/vemo_lib.dir/math/sine.cpp.o" \
  "$PWD/src/math/sine.cpp:12:7: warning: unused variable 'x' [-Wunused-variable]" \
  >"$scratch/warned.log"
control "expect_no_compiler_warning" "a build that printed a compiler warning" \
  "$scratch/warned.log: a warning in the build: $PWD/src/math/sine.cpp:12:7: warning: unused variable 'x'" \
  expect_no_compiler_warning "$scratch/warned.log"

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

# --- ctest-names: the reference's count, each test's filter its name.
mkdir -p "$scratch/no-tests"
control "ctest-names" "a build directory with no tests" \
  "ctest-names: $scratch/no-tests lists 0 tests, where the reference lists 5" \
  with "$reference" ctest_names "$scratch/no-tests"
# (a copy: ctest writes its log beside the list)
cp -r $fixtures/ctest-misnamed "$scratch/"
control "ctest-names" "a test run with another's filter" \
  "ctest-names: Sine.Passes runs with ['--gtest_filter=Sine.Skipped'], expected ['--gtest_filter=Sine.Passes']" \
  with "$reference" ctest_names "$scratch/ctest-misnamed"

# --- The x87 check (cross-i686): compile commands written here, of the
# sources named, compiled natively (x86-64, where SSE2 is the arithmetic).
x87_case() {
  local json=$scratch/x87/compile_commands.json file
  mkdir -p "$scratch/x87"
  {
    echo "["
    for file in "${@:2}"; do
      printf '{"directory": "%s", "file": "%s", "command": "g++ -std=c++17 -I%s/src -msse2 -mfpmath=sse -o %s/x87.o -c %s"},\n' \
        "$PWD" "$PWD/$file" "$PWD" "$scratch/x87" "$PWD/$file"
    done
    echo '{"directory": "/", "file": "/elsewhere.cpp", "command": "false"}]'
  } >"$json"
  local -a sources
  read -ra sources <<<"$1"
  cross_expect_x87_refused "$json" "${sources[@]}"
}
control "cross-i686 x87" "no source found (no compile command under src/)" \
  "x87 check: $scratch/x87/compile_commands.json holds no source of the program ($PWD/src/)" \
  x87_case src/math/natural.cpp
control "cross-i686 x87" "a source without a compile command" \
  "does not compile ['$PWD/src/math/sine.cpp']" \
  x87_case "src/math/natural.cpp src/math/sine.cpp" src/math/natural.cpp
control "cross-i686 x87" "a source that compiles (SSE2 arithmetic)" \
  "x87 check: without -msse2 -mfpmath=sse, 1 of 1 sources did not stop at the check: src/math/natural.cpp" \
  x87_case src/math/natural.cpp src/math/natural.cpp

# --- install: where the files went, and the documents' links.
control "install: the manifest" "a file installed outside the prefix" \
  "$fixtures/install-outside.txt: /usr/share/vemo/profile.gp is installed outside the stage /stage" \
  expect_installed_under /stage $fixtures/install-outside.txt
control "install: the manifest" "a path out of the stage through .." \
  "/stage/share/../../etc/vemo/profile.gp is installed outside the stage /stage" \
  expect_installed_under /stage $fixtures/install-dotdot.txt
control "install: the manifest" "an empty manifest" \
  "$fixtures/install-empty.txt lists no file installed" \
  expect_installed_under /stage $fixtures/install-empty.txt
control "install: the links" "documents linking only to other sites" \
  "the documents in $fixtures/links-none hold no relative link" \
  expect_links_installed $fixtures/links-none
control "install: the links" "a link to a file not installed" \
  "doc.md links to plot/missing.png, which is not installed" \
  expect_links_installed $fixtures/links-broken

# --- scripts: ShellCheck and lint_scripts.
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
  "7 awk '{...; exit}'" "8 sed q" "9 sed 1q" "10 cmp -s" "11,12 grep --quiet, a line on"; do
  control "scripts: lint_scripts" "${form#* }" \
    "lint_scripts: 1 pipelines whose reader may stop early, in $scratch/early-${form%% *}.sh" \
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
# arithmetic stops, with the advice for x86-64 (expect_wider_refused).
control "excess-precision" "compiled without -mfpmath=387, which has no excess precision" \
  "c++ -std=c++17 -Isrc -fsyntax-only src/math/natural.cpp: status 0, not 1" \
  expect_wider_refused "on x86-64 drop -mfpmath=387"
control "excess-precision" "the advice for another target expected" \
  "does not say: (FLT_EVAL_METHOD 0); on 32-bit x86 build with -msse2 -mfpmath=sse" \
  expect_wider_refused "on 32-bit x86 build with -msse2 -mfpmath=sse" -mfpmath=387

# The formatting and tidy rows: clang-format and clang-tidy, with the
# project's configurations (found from build/ci, inside the sources), each
# on a source written to break it.
mkdir -p build/ci
printf 'int  main( ){return 0;}\n' >build/ci/control-unformatted.cpp
printf 'int main() {\n  int x = 3;\n  if (x) {\n    return 1;\n  }\n  return 0;\n}\n' \
  >build/ci/control-tidy-finding.cpp
control "formatting" "a source that .clang-format would change" \
  "control-unformatted.cpp:1:4: error: code should be clang-formatted" \
  expect_formatted build/ci/control-unformatted.cpp
control "formatting" "no source" "no source to format" expect_formatted
tidy_control() {
  [[ -f build/tidy/compile_commands.json ]] || tidy_build
  expect_tidy_clean "$@"
}
control "tidy" "an int read as a bool (readability-implicit-bool-conversion)" \
  "control-tidy-finding.cpp:3:7: error: implicit conversion 'int' -> bool" \
  tidy_control build/ci/control-tidy-finding.cpp
control "tidy" "no source" "no source to run clang-tidy on" tidy_control

# The README's WebAssembly commands (readme_wasm_*): each check on a
# command that does not do what the README's does.  In this order, as each
# undoes more of the build the one before it uses: the run's check uses
# vemo.wasm, the build's check removes it, the configure's the directory.
control "readme: wasm run" "a command that prints" "echo hello printed: hello" \
  readme_wasm_run "echo hello"
control "readme: wasm build" "a command that builds nothing" \
  "true built no build/cross-wasm32-wasi/vemo.wasm" readme_wasm_build true
control "readme: wasm configure" "a command that configures nothing" \
  "true configured nothing in build/cross-wasm32-wasi" readme_wasm_configure true

# Configuring a WASI build's tests: the launcher must say which Node runs
# them (vemo_check_wasi_launcher); a "node" that exits 0 silently is refused.
mkdir -p "$scratch/fake-node"
ln -sf /bin/true "$scratch/fake-node/node"
control "WASI launcher check" "a node that exits 0 and prints nothing (/bin/true)" \
  "whose check said \"\", not which Node runs them" \
  env "PATH=$scratch/fake-node:$PATH" VEMO_TARGET=wasm32-wasi \
  cmake --preset cross -B "$scratch/fake-node/build"
