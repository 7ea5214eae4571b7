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
