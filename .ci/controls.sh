# The negative controls, one per check and way of breaking it: what each
# check is known to catch.  Sourced by the `controls` row of .ci/run, from
# the top of the sources, after .ci/checks.sh; `control` (there) runs one.
# A check added later comes with its control here.
#
#       check               how it is broken              the message expected
#       command that runs the check on the broken case

# The runner itself: a check that cannot fail is reported, not passed.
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
