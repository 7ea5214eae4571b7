# The error-free steps of fast_sin (after fast_sin.g) are exact, for every
# double x in [@LOW@, @HIGH@], a piece of [kTiny, kSinDomain] (prove.py
# runs each piece):
# - quick_two_sum(s, t) needs |t| <= |s|: here |t| <= 2^-40 |s| at the end
#   of each add_apart and 2^-24 |s| at the end of each mul (each goal wider
#   than what Gappa reaches unaided: given a goal below that, Gappa works
#   down to the goal and prints the goal itself as its reach, which
#   prove.py refuses as evidence);
# - two_prod(a, b) needs no partial product to underflow: |a b| >= 2^-969
#   (then the product of the splitting's low halves, 52 bits at most whose
#   last lies at or above 2^-104 |a b|, is a double).
# two_sum needs nothing.  And the decision (decision.g) needs the
# estimate's |lo| <= @LO_HI@ |hi|: lo is hi's rounding error, at most half
# an ulp of hi, a little above 2^-53 |hi| relative to the exact hi + lo.
{ x in [@LOW@, @HIGH@] ->
  r3t / r3sh in [-0x1p-40, 0x1p-40] /\ r2t / r2sh in [-0x1p-40, 0x1p-40]
  /\ r1t / r1sh in [-0x1p-40, 0x1p-40] /\ r0t / r0sh in [-0x1p-40, 0x1p-40]
  /\ m2t / m2ph in [-0x1p-24, 0x1p-24] /\ m1t / m1ph in [-0x1p-24, 0x1p-24]
  /\ m0t / m0ph in [-0x1p-24, 0x1p-24] /\ t / ph in [-0x1p-24, 0x1p-24]
  /\ |x * x| in [0x1p-969, 2] /\ |zh * r3h| in [0x1p-969, 2]
  /\ |zh * r2h| in [0x1p-969, 2] /\ |zh * r1h| in [0x1p-969, 2]
  /\ |x * r0h| in [0x1p-969, 2] /\ lo / hi in [-@LO_HI@, @LO_HI@] }

# lo = (ph + t) - hi, hi's rounding error, relative to hi.
lo / hi -> -((hi - (ph + t)) / (ph + t)) / (1 + (hi - (ph + t)) / (ph + t))
           { ph + t <> 0, hi <> 0 };
