# fast_sin (sine.cpp) as Gappa sees it: one assignment per double operation
# of the code, rnd(...) where the code rounds, an exact difference where
# an error-free step (two_sum, two_prod, quick_two_sum) gives one.  Names
# as in sine.cpp's comments.  prove.py puts the constants in front
# (a1h .. a3l, a4 .. a11, as the compiled code has them) and checks these
# lines against the compiled fast_sin, bit for bit.

@rnd = float<ieee_64, ne>;

x = rnd(x_);                    # the argument, a double

# z = two_prod(x, x)
zh = rnd(x * x);
zl = x * x - zh;

# Q by Horner in double: q_k = a_k + zh q_(k+1)
q10 = rnd(a10 + rnd(zh * a11));
q9 = rnd(a9 + rnd(zh * q10));
q8 = rnd(a8 + rnd(zh * q9));
q7 = rnd(a7 + rnd(zh * q8));
q6 = rnd(a6 + rnd(zh * q7));
q5 = rnd(a5 + rnd(zh * q6));
q4 = rnd(a4 + rnd(zh * q5));
p = rnd(zh * q4);

# r3 = add_apart(a3, {p, 0})
r3sh = rnd(a3h + p);            # two_sum
r3sl = a3h + p - r3sh;
r3u = rnd(a3l + 0);             # a.lo + b.lo
r3t = rnd(r3sl + r3u);
r3h = rnd(r3sh + r3t);          # quick_two_sum
r3l = r3sh + r3t - r3h;

# m2 = mul(z, r3)
m2ph = rnd(zh * r3h);           # two_prod
m2pl = zh * r3h - m2ph;
m2a = rnd(zh * r3l);            # the cross terms
m2b = rnd(zl * r3h);
m2c = rnd(m2a + m2b);
m2t = rnd(m2pl + m2c);
m2h = rnd(m2ph + m2t);          # quick_two_sum
m2l = m2ph + m2t - m2h;

# r2 = add_apart(a2, m2)
r2sh = rnd(a2h + m2h);
r2sl = a2h + m2h - r2sh;
r2u = rnd(a2l + m2l);
r2t = rnd(r2sl + r2u);
r2h = rnd(r2sh + r2t);
r2l = r2sh + r2t - r2h;

# m1 = mul(z, r2)
m1ph = rnd(zh * r2h);
m1pl = zh * r2h - m1ph;
m1a = rnd(zh * r2l);
m1b = rnd(zl * r2h);
m1c = rnd(m1a + m1b);
m1t = rnd(m1pl + m1c);
m1h = rnd(m1ph + m1t);
m1l = m1ph + m1t - m1h;

# r1 = add_apart(a1, m1)
r1sh = rnd(a1h + m1h);
r1sl = a1h + m1h - r1sh;
r1u = rnd(a1l + m1l);
r1t = rnd(r1sl + r1u);
r1h = rnd(r1sh + r1t);
r1l = r1sh + r1t - r1h;

# m0 = mul(z, r1)
m0ph = rnd(zh * r1h);
m0pl = zh * r1h - m0ph;
m0a = rnd(zh * r1l);
m0b = rnd(zl * r1h);
m0c = rnd(m0a + m0b);
m0t = rnd(m0pl + m0c);
m0h = rnd(m0ph + m0t);
m0l = m0ph + m0t - m0h;

# r0 = add_apart({1, 0}, m0), that is S
r0sh = rnd(1 + m0h);
r0sl = 1 + m0h - r0sh;
r0u = rnd(0 + m0l);
r0t = rnd(r0sl + r0u);
r0h = rnd(r0sh + r0t);
r0l = r0sh + r0t - r0h;

# hi + lo = mul(x, r0)
ph = rnd(x * r0h);              # two_prod
pl = x * r0h - ph;
u = rnd(x * r0l);
t = rnd(pl + u);
hi = rnd(ph + t);               # quick_two_sum
lo = ph + t - hi;
