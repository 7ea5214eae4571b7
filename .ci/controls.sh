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
