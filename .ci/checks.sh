# shellcheck shell=bash
# One way to run a check and to state what it expects, for .ci/run and
# cross/run (sourced, from the top of the sources).
#
# A check is a row: a function run by `row NAME FUNCTION [ARGS...]` in a
# shell of its own with errexit, nounset and pipefail, its output kept in
# build/ci-logs/NAME.log.  The runner's environment is the rows' own
# (ci_hermetic), and what parses or decides is in .ci/checks.py and
# .ci/test_results.py.  The first command that fails ends the row, as does
# `fail`; a row that cannot run here (a tool missing) ends with
# `cannot_run` instead, which is reported as such and counts as a failure
# all the same.  The row's last line of output is what it shows.  Rows go
# on after one fails, and `rows_summary` ends the script with the count.
#
# errexit is off in a function called as a condition (`f || x`, `if f`),
# and `local v=$(cmd)` hides cmd's status, so rows call their steps plainly
# and the expect_* helpers below report their own failures.  A pipeline
# whose reader stops early (grep -q, head) kills its writer with SIGPIPE
# under pipefail, at random: match on a variable, [[ $(cmd) == *text* ]],
# or let the reader read everything.  The `scripts` row finds both shapes:
# the second by ShellCheck (SC2155), the first by `lint_scripts`.

ci_logs=build/ci-logs
ci_rows_passed=0
ci_rows_failed=()
mkdir -p "$ci_logs"

# ci_hermetic SCRIPT [ARGS...]: unless this shell's environment is the
# rows' (.ci/checks.py environment: the caller's HOME, TMPDIR and CI,
# Debian's PATH, LANG=C, and nothing else), runs SCRIPT again in that one,
# from the start.  Every row and control runs in it; what a row needs
# beyond it, it sets itself.
ci_hermetic() {
  local -a wanted
  mapfile -t wanted < <(/usr/bin/python3 .ci/checks.py environment)
  ((${#wanted[@]})) || { echo "$1: no environment for the rows" >&2 && exit 2; }
  [[ "$(env -u PWD -u SHLVL -u OLDPWD -u _ env | LC_ALL=C sort)" == "$(printf '%s\n' "${wanted[@]}")" ]] ||
    exec env -i "${wanted[@]}" /bin/bash "$@"
}

fail() {
  echo "$*" >&2
  exit 1
}

cannot_run() {
  echo "could not run: $*" >&2
  exit 77
}

# Ends the row as unable to run unless every command named is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || cannot_run "$tool is not installed"
  done
}

# row NAME FUNCTION [ARGS...]: runs the check, says how it ended: its name,
# how long it took, and its last line (for a failure, the end of its log
# too), printed at once when it ends.  The row has a scratch directory of
# its own, $scratch/NAME, where the runner gives one ($scratch).
# With names in ci_selected, only the rows named run: by the whole name or
# by the part before its first dash.  With ci_listing set, a row only adds
# its name to ci_row_names: a runner goes through its rows once so to know
# them (select_rows).
ci_selected=()
ci_listing=""
ci_row_names=()
row() {
  local name=$1 log="$ci_logs/$1.log" status=0 last start=$SECONDS verdict
  shift
  if [[ -n "$ci_listing" ]]; then
    ci_row_names+=("$name")
    return 0
  fi
  if ((${#ci_selected[@]})) && [[ " ${ci_selected[*]} " != *" $name "* &&
    " ${ci_selected[*]} " != *" ${name%%-*} "* ]]; then
    return 0
  fi
  (
    set -euo pipefail
    row_body "$name" "$@"
  ) >"$log" 2>&1 </dev/null &
  wait "$!" || status=$?
  last=$(tail -n 1 "$log")
  if ((status == 0)); then
    verdict="passed: $last"
    ci_rows_passed=$((ci_rows_passed + 1))
  elif ((status == 77)); then
    verdict="$last (see $log)"
  else
    verdict="FAILED, status $status: $last"$'\n'"  the end of $log:"$'\n'
    verdict+=$(tail -n 25 "$log" | sed 's/^/  | /')
  fi
  ((status == 0)) || ci_rows_failed+=("$name")
  # One block, whole, where rows of other lanes print too.
  {
    flock 9
    printf '\n== %s (%d s)\n%s\n' "$name" $((SECONDS - start)) "$verdict"
  } 9>>"$ci_logs/.print-lock"
}

# lane_counted FUNCTION: runs the lane's rows, counting them apart, and
# writes the count where in_lanes reads it.
lane_counted() {
  local ci_rows_passed=0
  local -a ci_rows_failed=()
  "$1"
  echo "$ci_rows_passed ${ci_rows_failed[*]}" >"$ci_logs/lane-$1.count"
}

# row_body NAME FUNCTION [ARGS...]: the row's function, with its scratch
# directory.
row_body() {
  if [[ -n "${scratch:-}" ]]; then
    local scratch=$scratch/$1
    mkdir -p "$scratch"
  fi
  "${@:2}"
}

# in_lanes FUNCTION...: runs each FUNCTION, a list of rows, in a shell of
# its own, all at the same time, and waits for them; their rows then count
# here, for rows_summary.  A lane whose shell ends before it has counted
# its rows counts as a failed row.  Rows of different lanes must share no
# build directory and no file.  Listing the rows (ci_listing), the lanes
# run one after the other, here.
in_lanes() {
  local lane i
  local -a lanes=("$@") pids=() counted
  if [[ -n "$ci_listing" ]]; then
    for lane in "${lanes[@]}"; do "$lane"; done
    return 0
  fi
  for lane in "${lanes[@]}"; do
    rm -f "$ci_logs/lane-$lane.count"
    lane_counted "$lane" &
    pids+=("$!")
  done
  for i in "${!lanes[@]}"; do
    lane=${lanes[i]}
    wait "${pids[i]}" || true
    if [[ -s "$ci_logs/lane-$lane.count" ]]; then
      read -ra counted <"$ci_logs/lane-$lane.count"
      ci_rows_passed=$((ci_rows_passed + counted[0]))
      ci_rows_failed+=("${counted[@]:1}")
    else
      echo "the lane $lane ended before it counted its rows"
      ci_rows_failed+=("lane:$lane")
    fi
  done
}

# select_rows NAME...: the rows to run are those named, and the reference
# row, whose list of tests the others are compared with.  Each name must be
# a row of ci_row_names, or the part before the first dash of one or more;
# otherwise the script ends with status 2, listing the rows it has.
select_rows() {
  local name known
  local -a unknown=()
  for name in "$@"; do
    for known in "${ci_row_names[@]}"; do
      [[ "$name" == "$known" || "$name" == "${known%%-*}" ]] && continue 2
    done
    unknown+=("$name")
  done
  if ((${#unknown[@]})); then
    echo "$0: no row named ${unknown[*]}; the rows (or the part before a dash): ${ci_row_names[*]}" >&2
    exit 2
  fi
  ci_selected=("$@" reference)
}

# Ends the script: one line with the rows' count, status 1 if any failed.
rows_summary() {
  printf '\n'
  ((${#ci_rows_failed[@]} == 0)) || echo "failed: ${ci_rows_failed[*]}"
  echo "rows: $ci_rows_passed passed, ${#ci_rows_failed[@]} failed"
  ((${#ci_rows_failed[@]} == 0))
}

# expect_status N COMMAND...: COMMAND (a program, not a function) ends with
# status N exactly; its output goes to the row's log.
expect_status() {
  local want=$1 got=0
  shift
  "$@" || got=$?
  ((got == want)) || fail "expected status $want, got $got, from: $*"
}

# expect_text FILE TEXT: FILE holds TEXT, however its lines are wrapped
# (runs of spaces and newlines are read as one space, as CMake wraps its
# messages).  expect_no_text: it does not.
expect_text() {
  local text
  text=$(tr -s '\n ' '  ' <"$1")
  [[ "$text" == *"$2"* ]] || fail "$1 does not say: $2"
}
expect_no_text() {
  local text
  text=$(tr -s '\n ' '  ' <"$1")
  [[ "$text" != *"$2"* ]] || fail "$1 says: $2"
}

# expect_same_file A B: the two files hold the same bytes.
expect_same_file() {
  cmp "$1" "$2" || fail "$1 is not byte for byte $2"
}

# How many tests the native build has.  Its list is the reference that every
# row's expectation starts from: a row names what it expects skipped, and
# why, and every other test of the list must pass.
native_tests=132
ci_reference="$ci_logs/reference-tests.tsv"
# The native test build whose list that is, made by the first row,
# `reference`, and read, never changed, by the rows that need a test build
# but make none of their own (reference_build).
ci_reference_build=build/reference

# The tests that CI expects everywhere: the list of the native test build
# in build directory $1, which must hold $native_tests tests.
# Made anew each time, and kept only if it holds them, so that no row is
# compared with a wrong or an old list.
reference_tests() {
  local listed
  rm -f "$ci_reference"
  ctest --test-dir "$1" --show-only=json-v1 >"$ci_logs/reference-tests.json"
  python3 .ci/test_results.py list "$ci_logs/reference-tests.json" >"$ci_reference.new"
  listed=$(wc -l <"$ci_reference.new")
  ((listed == native_tests)) ||
    fail "the native build in $1 lists $listed tests, where $native_tests are expected"
  mv "$ci_reference.new" "$ci_reference"
}

# Prints the reference build's directory, for the rows that read it; fails
# where the reference row has not made it.
reference_build() {
  [[ -s "$ci_reference" && -f "$ci_reference_build/CTestTestfile.cmake" ]] ||
    fail "no reference build in $ci_reference_build: the reference row makes it"
  echo "$ci_reference_build"
}

# expect_tests RESULTS [--runner NAME] [--placeholder PROGRAM=REASON]...
#              [--skip TEST=REASON]... [--left-out TEST=REASON]...
# The ctest run whose JUnit file is RESULTS ran exactly the reference
# tests, all passing, but the placeholders and skips named, each skipped
# with exactly that reason, and those left out, which did not run; a test
# that the emulator (its command, NAME) could not start is the runner's
# failure, and says so.  Prints what ran.
expect_tests() {
  [[ -s "$ci_reference" ]] ||
    fail "no reference list of tests ($ci_reference): the reference row makes it"
  python3 .ci/test_results.py check "$1" "$ci_reference" "${@:2}"
}

# ctest_all DIR [CTEST_OPTION...]: every test of the build in DIR (but
# those the options leave out), in parallel, its JUnit results in
# DIR/test-results.xml.
ctest_all() {
  ctest --test-dir "$1" -j "$(nproc)" --output-on-failure --no-tests=error \
    --output-junit test-results.xml "${@:2}"
}

# expect_writes_expected_file [--expected FILE] PROGRAM [LAUNCHER...]: run
# in a new empty directory (through LAUNCHER, an emulator, if given),
# PROGRAM exits 0, prints nothing and writes tests/data/vemo.dat (or FILE)
# byte for byte.
expect_writes_expected_file() {
  local expected=$PWD/tests/data/vemo.dat program dir
  [[ "$1" != --expected ]] || { expected=$(realpath "$2") && shift 2; }
  program=$1
  shift
  dir=$(mktemp -d)
  (cd "$dir" && "$@" "$program" >out 2>err) ||
    fail "$program: exit status $?, said: $(cat "$dir/err")"
  [[ ! -s "$dir/out" && ! -s "$dir/err" ]] || fail "$program printed: $(cat "$dir/out" "$dir/err")"
  expect_same_file "$dir/vemo.dat" "$expected"
  rm -rf "$dir"
}

# expect_code_apart_from_data BINARY: readelf's section-to-segment map of
# the ELF executable BINARY keeps its code apart from its data.  One LOAD
# segment is read-execute, and every section in it is code, by its flags
# (executable, not writable) and by its name (.init, .fini, .plt, .iplt,
# .text, each with any suffix, or glibc's __libc_freeres_fn and
# __libc_thread_freeres_fn); no segment is both writable and executable;
# and each start-up section S.vemo_startup lies in the segments of S, where
# S is there.  Prints the code segment's sections.
expect_code_apart_from_data() {
  python3 .ci/checks.py code-apart "$1"
}

# read_emulator DIR PACKAGE: sets the caller's array `launcher` to the
# emulator that ctest starts the tests of build directory DIR with, which
# must be a file of Debian's PACKAGE (.ci/checks.py emulator).
read_emulator() {
  local said
  said=$(python3 .ci/checks.py emulator "$1" "$2")
  mapfile -t launcher <<<"$said"
}

# cache_emulator DIR: sets the caller's array `launcher` to the emulator
# that build directory DIR was configured to run its programs with
# (CMAKE_CROSSCOMPILING_EMULATOR in its cache): none for a native build,
# or one not configured.  For what must know it before ctest can list the
# tests (wine's prefix) or where the build failed; read_emulator checks it.
cache_emulator() {
  launcher=()
  [[ -f "$1/CMakeCache.txt" ]] || return 0
  mapfile -t launcher < <(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:STRING=//p' \
    "$1/CMakeCache.txt" | tr ';' '\n')
}

# build_and_check [--expected FILE] [--emulator PACKAGE] DIR PROGRAM [EXPECT...] -- COMMAND...
# What every row that builds and tests a toolchain checks, in one place.
# COMMAND configures, builds and runs every test of build directory DIR,
# with ctest's JUnit results in DIR/test-results.xml (configure_build_test,
# cross_build_and_test, a workflow preset).  Then those results must be the
# reference's as expect_tests reads them with EXPECT (its options), and
# PROGRAM (in DIR unless absolute), run through DIR's emulator (a file of
# Debian's PACKAGE, with --emulator), must write the expected file
# (expect_writes_expected_file; FILE if given).  Where COMMAND fails after
# the tests ran, the row fails naming the tests that failed, and where the
# build's emulator could not start a test, saying so (expect_tests
# --runner).  Sets the caller's `tests` to the line saying what ran.
build_and_check() {
  local -a expected=() expect=() through=()
  local package=""
  [[ "$1" != --expected ]] || { expected=(--expected "$2") && shift 2; }
  [[ "$1" != --emulator ]] || { package=$2 && shift 2; }
  local dir=$1 program=$2 status=0
  shift 2
  while (($#)) && [[ "$1" != -- ]]; do expect+=("$1") && shift; done
  (($#)) && shift
  (($#)) || fail "build_and_check $dir: no command after --"
  [[ "$program" == /* ]] || program=$(realpath -m "$dir/$program")
  rm -f "$dir/test-results.xml"
  # In a job of its own, so that errexit holds in it (see above).
  "$@" &
  wait "$!" || status=$?
  cache_emulator "$dir" # the caller's `launcher` too
  ((${#launcher[@]} == 0)) || expect+=(--runner "${launcher[*]}")
  if ((status != 0)); then
    [[ ! -s "$dir/test-results.xml" ]] || expect_tests "$dir/test-results.xml" "${expect[@]}"
    fail "$*: status $status"
  fi
  # shellcheck disable=SC2034 # the caller's, as said above
  tests=$(expect_tests "$dir/test-results.xml" "${expect[@]}")
  if [[ -n "$package" ]]; then
    read_emulator "$dir" "$package" # the caller's `launcher` too
    through=("${launcher[@]}")
  fi
  expect_writes_expected_file "${expected[@]}" "$program" "${through[@]}"
}

# lint_scripts FILE...: no pipeline in the scripts whose reader may stop
# before its writer is done (.ci/checks.py lint says which forms it
# finds).
lint_scripts() {
  python3 .ci/checks.py lint "$@"
}

# The scripts given, at shellcheck's default severity, its findings read
# from its JSON report: they pass on a report that holds none, not on
# silence.
shellcheck_scripts() {
  need_tools shellcheck
  local report
  report=$(mktemp)
  shellcheck --format=json1 "$@" >"$report" || true
  python3 .ci/checks.py shellcheck "$report" "$@"
}

# Negative controls: each check's case built to break it, run in every CI
# run (.ci/controls.sh holds the table, the `controls` row runs it).
#
# control CHECK HOW MESSAGE COMMAND...: COMMAND runs the check named CHECK
# on a case broken as HOW says, in a shell of its own with errexit, nounset
# and pipefail.  The control holds when COMMAND fails (any status but 0)
# and its output, standard output and error together, says MESSAGE
# (however its lines are wrapped, as expect_text reads).  Controls run two
# at once (the oldest waited for first, so that the table keeps its order:
# two neighbours in the table must share no build directory); its row of the table, with how long the control
# took, prints when it is waited for, and a control that does not hold is
# counted for controls_summary.
ci_controls=0
ci_controls_broken=()
ci_control_jobs=() # the controls running: pid, then its log
control() {
  local log
  ci_controls=$((ci_controls + 1))
  log=$(mktemp "$ci_logs/control.XXXXXX")
  printf '%s\n' "$1" "$2" "$3" >"$log.expected"
  {
    local status=0 start=$SECONDS
    (
      set -euo pipefail
      "${@:4}"
    ) >"$log" 2>&1 </dev/null &
    wait "$!" || status=$?
    echo "$status $((SECONDS - start))" >"$log.status"
  } &
  ci_control_jobs+=("$!" "$log")
  while ((${#ci_control_jobs[@]} >= 2 * 2)); do control_reaped; done
}

# Waits for the control started first of those running, and prints its
# row (.ci/checks.py control-row decides it).
control_reaped() {
  local pid=${ci_control_jobs[0]} log=${ci_control_jobs[1]} check case
  ci_control_jobs=("${ci_control_jobs[@]:2}")
  wait "$pid" || true
  if ! python3 .ci/checks.py control-row "$log"; then
    { IFS= read -r check && IFS= read -r case; } <"$log.expected"
    ci_controls_broken+=("$check ($case)")
  fi
  rm -f "$log" "$log.expected" "$log.status"
}

# Waits for every control running: before a case that would share what one
# of them uses.
controls_done() {
  while ((${#ci_control_jobs[@]})); do control_reaped; done
}

# control_alone: a control run with no other beside it, for a check that
# builds in the sources' own build directories (bench/run and
# bench/startup_layout build the release preset).
control_alone() {
  controls_done
  control "$@"
  controls_done
}

# with NAME=VALUE... COMMAND...: runs COMMAND (a function too) with those
# variables set, as a control's command names a fixture.
with() {
  while [[ "$1" =~ ^[a-z_]+= ]]; do
    local "$1"
    shift
  done
  "$@"
}

# in_dir DIR COMMAND...: runs COMMAND (a function too) in DIR, as a
# control's command runs a check on another tree.
in_dir() {
  cd "$1"
  "${@:2}"
}

# Ends the controls: fails, naming them, if any control did not hold.
controls_summary() {
  controls_done
  ((ci_controls > 0)) || fail "the table holds no control"
  ((${#ci_controls_broken[@]} == 0)) ||
    fail "${#ci_controls_broken[@]} of $ci_controls controls did not hold: ${ci_controls_broken[*]}"
  echo "each of the $ci_controls negative controls turned its check red with its own message"
}
