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
