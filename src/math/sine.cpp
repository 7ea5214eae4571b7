#include "math/sine.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "no_excess_precision.hpp"

namespace vemo {
namespace {

// Error-free transformations: each returns the rounded result and the exact
// rounding error, so that hi + lo equals the exact sum or product.  They
// need only rounded addition and multiplication, which the build keeps
// strict on every platform; nothing depends on the C library's fma.

// Knuth's two-sum, for any a and b.
DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double b_virtual = s - a;
  const double e = (a - (s - b_virtual)) + (b - b_virtual);
  return {s, e};
}

// Dekker's fast two-sum, for |a| >= |b|.
DoubleDouble quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's splitting: a = hi + lo, each half of at most 26 significant
// bits, so that products of halves are exact.
DoubleDouble split(double a) {
  const double c = (0x1p27 + 1.0) * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// Dekker's product: a * b exactly, as long as no partial product
// underflows (true for every argument here but the tiny ones, below
// 2^-26, whose products do not matter).
DoubleDouble two_prod(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = split(a);
  const DoubleDouble bs = split(b);
  const double e =
      ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// The double-double steps of the fast path, with u = 2^-53 the unit
// roundoff and every operand's |lo| <= u |hi|.  Each error below is to
// first order in u; the terms in u^3 are far inside the margins used.

// a + b where |b| <= |a| / 5, so that nothing cancels and the low parts
// can be summed directly.  two_sum is exact; rounding a.lo + b.lo errs by
// at most u^2 (|a.hi| + |b.hi|), and adding it to s.lo by at most
// u^2 (|s.hi| + |a.hi| + |b.hi|); quick_two_sum is exact.  With
// |a.hi| + |b.hi| <= 1.5 |a + b|: within 4 u^2 |a + b|.
// In proof/fast_sin.g, the result r_k's steps are r<k>sh, r<k>sl, r<k>u,
// r<k>t and r<k>h, r<k>l, as named here.
DoubleDouble add_apart(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);  // sh + sl
  const double u = a.lo + b.lo;
  const double t = s.lo + u;
  return quick_two_sum(s.hi, t);  // h + l
}

// a b: a.lo b.lo left out (u^2 |a b|), the two cross products rounded
// (u^2 |a b| each), their sum rounded (2 u^2 |a b|), its sum with p.lo
// rounded (3 u^2 |a b|): within 8 u^2 |a b|.
// In proof/fast_sin.g, the product m_k = z r_(k+1) has the steps m<k>ph,
// m<k>pl, m<k>a, m<k>b, m<k>c, m<k>t and m<k>h, m<k>l.
DoubleDouble mul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_prod(a.hi, b.hi);  // ph + pl
  const double c = a.hi * b.lo + a.lo * b.hi;   // a + b, the cross terms
  const double t = p.lo + c;
  return quick_two_sum(p.hi, t);  // h + l
}

// a b for a double a: the last sum rounded, within 3 u^2 |a b|.  In
// proof/fast_sin.g, x r_0 has the steps ph, pl, u, t and hi, lo.
DoubleDouble mul(double a, DoubleDouble b) {
  const DoubleDouble p = two_prod(a, b.hi);  // ph + pl
  const double u = a * b.lo;
  const double t = p.lo + u;
  return quick_two_sum(p.hi, t);  // hi + lo
}

// The Taylor coefficients a_k = (-1)^k / (2k+1)! of
//   sin x = x S(z),  S(z) = sum over k >= 0 of a_k z^k,  z = x^2.
// a_1 .. a_3 as double-doubles, hi the coefficient rounded to nearest and
// lo the rest rounded to nearest (from exact rational arithmetic);
// a_4 .. a_11 rounded to nearest.
constexpr DoubleDouble kA1{-0x1.5555555555555p-3, -0x1.5555555555555p-57};
constexpr DoubleDouble kA2{0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr DoubleDouble kA3{-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73};
constexpr double kTail[] = {
    0x1.71de3a556c734p-19,   // a_4  =  1/9!
    -0x1.ae64567f544e4p-26,  // a_5  = -1/11!
    0x1.6124613a86d09p-33,   // a_6  =  1/13!
    -0x1.ae7f3e733b81fp-41,  // a_7  = -1/15!
    0x1.952c77030ad4ap-49,   // a_8  =  1/17!
    -0x1.2f49b46814157p-57,  // a_9  = -1/19!
    0x1.71b8ef6dcf572p-66,   // a_10 =  1/21!
    -0x1.761b41316381ap-75,  // a_11 = -1/23!
};

// floor(log2 j), for j >= 1.
int floor_log2(int j) {
  return nat::bit_length(nat::natural(static_cast<std::uint64_t>(j))) - 1;
}

}  // namespace

// The fast path's error, for kTiny <= |x| <= kSinDomain (1.1): proven by
// proof/method_error.sollya and proof/rounding_error.g, against
// kFastSinError; the derivation on paper here shows where it comes from.
// With u = 2^-53 and Z = 1.22, a bound on z = x^2 and on its rounded value
// zh, it evaluates
//   S(z) = 1 + z (a_1 + z (a_2 + z (a_3 + z Q(z)))),
//   Q(z) = a_4 + a_5 z + a_6 z^2 + ...  (the whole rest of the series),
// with the four outer brackets in double-double and Q in double, cut
// after a_11.  u |a_4| = 3.06e-22.
//
// 1. z = zh + zl exactly (Dekker's product), |zl| <= u zh.  Nothing
//    underflows: z >= 2^-52.
// 2. q, Q by Horner in zh, in double, against Q(z):
//    - the coefficients rounded to double: u (sum of |a_k| Z^(k-4)), at
//      most 1.012 u |a_4|;
//    - the 14 roundings of the Horner steps: each step adds to a_k at most
//      Z |a_(k+1)| / |a_k| < 0.0111 of it, so an error made inside shrinks
//      ninetyfold at every step outwards; at most 1.034 u |a_4|;
//    - the series cut after a_11: the terms alternate and decrease, so at
//      most |a_12| Z^8 < 3.2e-25;
//    - zh in place of z: at most |zl| max |Q'| < 3.5e-24.
//    In all, |q - Q(z)| < 6.3e-22.
// 3. p = zh q rounded, for z Q(z): its rounding (u Z |a_4|), zl left out
//    (u Z |a_4|) and Z times the error of q:
//    |p - z Q(z)| < 1.22 (3.06e-22 + 3.06e-22 + 6.3e-22) < 1.52e-21.
// 4. The double-double steps r_3 = a_3 + p, r_k = a_k + z r_(k+1) and
//    S = 1 + z r_1.  Each term added is at most a fifth of the one it is
//    added to, as add_apart needs: |p| < 0.017 |a_3|, |z r_3| < 0.029 |a_2|,
//    |z r_2| < 0.060 |a_1| and |z r_1| < 0.192, each from the largest value
//    of z r_k = z (a_k + a_(k+1) z + ...) for z <= Z, not from Z |a_k|
//    (which gives 0.02905, 0.061 and 0.203).  The errors of add_apart
//    (4 u^2) and mul (8 u^2) at each step, and of a_1 .. a_3 as
//    double-doubles (each within u^2 |a_k|), come to less than 7.3e-32,
//    within 8e-32, in S.
//    The error of p reaches S multiplied by z^3 <= Z^3 < 1.816, so the
//    computed S is within 1.816 * 1.52e-21 + 8e-32 < 2.761e-21 of S(z).
// 5. S(z) = sin(x) / x >= sin(1.1) / 1.1 > 0.81, and the final x S adds
//    3 u^2 relative: hi + lo is within 2.761e-21 / 0.81 + 3.7e-32
//    < 3.41e-21 < 2^-67.99 of sin(x), relative.
// That paper bound is coarser than kFastSinError; the bound used rests on
// the proof: Gappa, with Sollya's 4.86e-22 for the series, proves 2.23e-21
// (2^-68.60), relative to hi, and kFastSinError, 2^-68, is 1.52 times that.
DoubleDouble fast_sin(double x) {
  assert(std::fabs(x) >= kTiny && std::fabs(x) <= kSinDomain);
  // The names of proof/fast_sin.g, which follows this line by line.
  const DoubleDouble z = two_prod(x, x);  // zh + zl
  double q = kTail[std::size(kTail) - 1];
  for (std::size_t k = std::size(kTail) - 1; k-- > 0;) {
    q = kTail[k] + z.hi * q;  // q<k> = a_k + zh q<k+1>, k = 10 down to 4
  }
  const double p = z.hi * q;                  // p = zh q4, for z Q
  DoubleDouble r = add_apart(kA3, {p, 0.0});  // r3 = a_3 + p
  r = add_apart(kA2, mul(z, r));              // m2 = z r3, r2 = a_2 + m2
  r = add_apart(kA1, mul(z, r));              // m1 = z r2, r1 = a_1 + m1
  r = add_apart({1.0, 0.0}, mul(z, r));       // m0 = z r1, r0 = S = 1 + m0
  return mul(x, r);                           // hi + lo = x r0
}

// With e = kFastSinError |hi|, sin(x) lies in [hi + lo - e, hi + lo + e].
// Rounding to nearest is monotonic, so if both ends round to hi, so does
// everything between.  The ends are formed as hi + (lo -/+ 2e): |lo| + 2e
// is below 2^-52 |hi| (|lo| <= 2^-53 |hi|, 2e = 2^-67 |hi|), so lo -/+ 2e
// rounds by at most 2^-105 |hi|, far less than the extra e, and the sums
// tested lie beyond the true ends.  proof/prove.py reads this function,
// its margin 2.0 included, for vemo_sine_model, which checks that
// conclusion exactly at the tabulated arguments and at the estimates
// nearest the edges where the tests turn.
bool fast_sin_decides(DoubleDouble estimate) {
  const double e2 = 2.0 * kFastSinError * std::fabs(estimate.hi);  // exact
  return estimate.hi + (estimate.lo + e2) == estimate.hi &&
         estimate.hi + (estimate.lo - e2) == estimate.hi;
}

// The exact stage, for kTiny <= |x| <= kSinDomain.  |x| = m 2^e with m a 53-bit
// integer, so z = x^2 = n / 2^s exactly, with n = m^2 and s = -2e.  At
// `bits` bits a number v is carried as an integer near v 2^bits.
//
// The series, innermost bracket first:
//   S(z) = 1 - z/(2*3) (1 - z/(4*5) (1 - ... (1 - z/(2K(2K+1))))) + tail,
//   h_K = 2^bits,  h_(k-1) = 2^bits - floor(h_k n / (2^s 2k (2k+1))),
// for k = K down to 1; the floors of the shift and of the two floor
// divisions make one floor of the whole quotient (floor(floor(a/b)/c) =
// floor(a/(b c)) for positive integers b, c).
//
// Truncations.  With H_k the exact bracket times 2^bits and
// d_k = H_k - h_k: d_K = 0 and d_(k-1) = -f - d_k z/(2k(2k+1)) with
// 0 <= f < 1, where z/(2k(2k+1)) <= 1.22/6 < 1/4.  If d_k lies in
// (-13/12, 1/3), then -d_k z/(2k(2k+1)) lies in (-1/12, 1/3), and taking
// f away leaves d_(k-1) in (-13/12, 1/3) too: so does every d_k, however
// many steps there are.
//
// Tail.  The terms z^k/(2k+1)! alternate and decrease, so those left out
// sum to less than the first, z^(K+1)/(2K+3)!.  log2 (2K+3)! is bounded
// below by L_K, the sum of floor(log2 j) for j <= 2K+3, and K is the first
// for which that bound reaches L_K >= (K+1) zbits + bits + 1, where
// z < 2^zbits: then (2K+3)! >= 2^L_K, and the tail is below half a unit,
// 2^-(bits+1).
//
// So S(z) 2^bits - h_0 = d_0 + tail lies in (-13/12 - 1/2, 1/3 + 1/2),
// within (-2, 1), and sin |x| = m 2^e S(z) lies strictly between
// m (h_0 - 2) 2^(e-bits) and m (h_0 + 1) 2^(e-bits).  (h_0 >= 2^bits 3/4,
// far above 2.)
SineInterval sine_interval(double x, int bits) {
  assert(std::fabs(x) >= kTiny && std::fabs(x) <= kSinDomain && bits >= 8);
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);  // [1/2, 1)
  const nat::Natural m =
      nat::natural(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
  const int e = exponent - 53;
  const nat::Natural n = nat::multiply(m, m);
  const int s = -2 * e;
  const int z_bits = nat::bit_length(n) - s;

  int terms = 0;          // K
  int log_factorial = 2;  // floor(log2 2) + floor(log2 3), for 3!
  while (log_factorial < (terms + 1) * z_bits + bits + 1) {
    ++terms;
    log_factorial += floor_log2(2 * terms + 2) + floor_log2(2 * terms + 3);
  }

  const nat::Natural one = nat::power_of_two(bits);
  nat::Natural h = one;
  for (int k = terms; k >= 1; --k) {
    // 2^bits - h z / (2k (2k+1)), truncated once
    const nat::Natural hz = nat::shift_right(nat::multiply(h, n), s);
    h = nat::subtract(
        one, nat::divide(nat::divide(hz, static_cast<std::uint32_t>(2 * k)),
                         static_cast<std::uint32_t>(2 * k + 1)));
  }
  return {nat::multiply(m, nat::subtract(h, nat::natural(2))),
          nat::multiply(m, nat::add(h, nat::natural(1))), e - bits};
}

// If both ends of the interval round to the same double, so does every
// number between them, sin |x| among them: rounding is monotonic, and
// halfway cases, which the ends round upwards, cannot matter, as sin |x|
// is never one.  For x != 0 a double, sin x is irrational (by
// Lindemann-Weierstrass, sin of a nonzero algebraic number is
// transcendental), so it lies some distance D from the nearest midpoint;
// the interval holds sin |x| and is 3 |x| 2^-bits wide, at least halving
// with each doubling of bits, so once that is below D both ends round
// alike, and the loop ends.
ExactSine exact_sin(double x, int first_bits) {
  for (int bits = first_bits;; bits *= 2) {
    const SineInterval interval = sine_interval(x, bits);
    const double low = nat::round_to_double(interval.low, interval.scale);
    const double high = nat::round_to_double(interval.high, interval.scale);
    if (low == high) {
      return {x < 0 ? -low : low, bits};
    }
  }
}

double correctly_rounded_sin(double x) {
  const double magnitude = std::fabs(x);
  // False for a NaN as well: no stage sees an argument outside its domain.
  if (!(magnitude <= kSinDomain)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (magnitude < kTiny) {
    return x;
  }
  const DoubleDouble estimate = fast_sin(x);
  return fast_sin_decides(estimate) ? estimate.hi : exact_sin(x).value;
}

}  // namespace vemo
