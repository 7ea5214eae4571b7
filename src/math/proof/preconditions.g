# The error-free steps of fast_sin (after fast_sin.g) are exact, for every
# double x in [@LOW@, @HIGH@], a piece of [kTiny, kSinDomain] (prove.py
# runs each piece):
# - quick_two_sum(s, t) needs |t| <= |s|: here |t| <= 2^-40 |s| at the end
#   of each add_apart and 2^-48 |s| at the end of each mul;
# - two_prod(a, b) needs no partial product to underflow: |a b| >= 2^-969
#   (then the product of the splitting's low halves, 52 bits at most whose
#   last lies at or above 2^-104 |a b|, is a double).
# two_sum needs nothing.
{ x in [@LOW@, @HIGH@] ->
  r3t / r3sh in [-0x1p-40, 0x1p-40] /\ r2t / r2sh in [-0x1p-40, 0x1p-40]
  /\ r1t / r1sh in [-0x1p-40, 0x1p-40] /\ r0t / r0sh in [-0x1p-40, 0x1p-40]
  /\ m2t / m2ph in [-0x1p-48, 0x1p-48] /\ m1t / m1ph in [-0x1p-48, 0x1p-48]
  /\ m0t / m0ph in [-0x1p-48, 0x1p-48] /\ t / ph in [-0x1p-48, 0x1p-48]
  /\ |x * x| in [0x1p-969, 2] /\ |zh * r3h| in [0x1p-969, 2]
  /\ |zh * r2h| in [0x1p-969, 2] /\ |zh * r1h| in [0x1p-969, 2]
  /\ |x * r0h| in [0x1p-969, 2] }
