# The rounding error of fast_sin (after fast_sin.g): hi + lo against sin x,
# relative to hi, for every double x in [kTiny, kSinDomain].  prove.py fills
# in the @...@ from the compiled code's constants and from
# method_error.sollya's result.

# The same series in exact arithmetic, z = x^2 unrounded, with the code's
# coefficients: S, and P = x S, which prove.py checks to be the code's
# series and method_error.sollya's, term for term.
z = x * x;
Q = a4 + z * (a5 + z * (a6 + z * (a7 + z * (a8 + z * (a9 + z * (a10 + z * a11))))));
R3 = a3h + a3l + z * Q;
R2 = a2h + a2l + z * R3;
R1 = a1h + a1l + z * R2;
S = 1 + z * R1;
P = x * S;

# The double-doubles as the code's values hi + lo.
r3 = r3h + r3l;
m2 = m2h + m2l;
r2 = r2h + r2l;
m1 = m1h + m1l;
r1 = r1h + r1l;
m0 = m0h + m0l;
r0 = r0h + r0l;
hl = ph + t;                    # = hi + lo, quick_two_sum being exact

# sin x is SX: by method_error.sollya, (SX - P) / P is within its bound.
{ x in [@TINY@, @DOMAIN@] /\ (SX - P) / P in [-@METHOD_ERROR@, @METHOD_ERROR@]
  -> (hi + lo - SX) / hi in [-@FAST_SIN_ERROR@, @FAST_SIN_ERROR@] }

# How each step's error is made of the one before and its own roundings:
# two_sum and two_prod exact, x y - (zh + zl) y = -zl y, and in mul the
# product a.lo b.lo left out.
r3 - R3 -> (r3t - (r3sl + r3u)) + (r3u - (a3l + 0)) + (p - zh * q4)
           + zh * (q4 - Q) - zl * Q;
m2 - z * R3 -> (m2t - (m2pl + m2c)) + (m2c - (m2a + m2b)) + (m2a - zh * r3l)
               + (m2b - zl * r3h) + z * (r3 - R3) - zl * r3l;
r2 - R2 -> (r2t - (r2sl + r2u)) + (r2u - (a2l + m2l)) + (m2 - z * R3);
m1 - z * R2 -> (m1t - (m1pl + m1c)) + (m1c - (m1a + m1b)) + (m1a - zh * r2l)
               + (m1b - zl * r2h) + z * (r2 - R2) - zl * r2l;
r1 - R1 -> (r1t - (r1sl + r1u)) + (r1u - (a1l + m1l)) + (m1 - z * R2);
m0 - z * R1 -> (m0t - (m0pl + m0c)) + (m0c - (m0a + m0b)) + (m0a - zh * r1l)
               + (m0b - zl * r1h) + z * (r1 - R1) - zl * r1l;
r0 - S -> (r0t - (r0sl + r0u)) + (r0u - (0 + m0l)) + (m0 - z * R1);
# The last product's roundings relative to x, the rest relative to S.
(hl - P) / P -> ((t - (pl + u)) / x + (u - x * r0l) / x + (r0 - S)) / S
                { x <> 0, S <> 0 };
# hi = hl (1 + (hi - hl) / hl) and hl = P (1 + (hl - P) / P).
(hi + lo - SX) / hi -> ((hl - P) / P - (SX - P) / P)
                       / ((1 + (hi - hl) / hl) * (1 + (hl - P) / P))
                       { P <> 0, hl <> 0, hi <> 0 };
