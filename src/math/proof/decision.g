# fast_sin_decides (sine.cpp) as Gappa sees it, one assignment per double
# operation, and the inequality its soundness rests on (the lemma in
# README.md): for every estimate {hi, lo} of fast_sin, the ends it tests,
# hi + up and hi + down, lie beyond those of the error, hi + lo + e and
# hi + lo - e with e = kFastSinError |hi|.  prove.py defines the constants
# first (as the compiled code has them), fills in the @...@: hi's range,
# from preconditions.g's reach of hi over [kTiny, kSinDomain], and the
# bound on |lo| / |hi| that preconditions.g proves; and checks these lines
# against the compiled fast_sin_decides, verdict for verdict.

@rnd = float<ieee_64, ne>;

hi = rnd(hi_);                  # the estimate, two doubles
lo = rnd(lo_);

# e2 = kDecisionMargin * kFastSinError * |hi|, left to right
m = rnd(kDecisionMargin * kFastSinError);
e2 = rnd(m * |hi|);
up = rnd(lo + e2);              # lo + e2
down = rnd(lo - e2);            # lo - e2
above = rnd(hi + up);           # the ends it tests: both must be hi
below = rnd(hi + down);

e = kFastSinError * |hi|;       # the error's bound, exact

{ |hi| in [@HI_LOW@, @HI_HIGH@] /\ lo / hi in [-@LO_HI@, @LO_HI@]
  -> (up - (lo + e)) / e in [0, @MARGIN@]
     /\ (lo - e - down) / e in [0, @MARGIN@] }

# Each end's distance from the error's: lo -/+ e2's rounding, and e2 - e,
# m |hi| rounded less e (m / kFastSinError is the margin itself, exactly,
# kFastSinError being a power of two).
(up - (lo + e)) / e -> (up - (lo + e2)) / e + (e2 - e) / e { e <> 0 };
(lo - e - down) / e -> -(down - (lo - e2)) / e + (e2 - e) / e { e <> 0 };
(e2 - e) / e -> (m / kFastSinError) * (1 + (e2 - m * |hi|) / (m * |hi|)) - 1
                { hi <> 0 };
