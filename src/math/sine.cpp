#include "math/sine.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "math/sine_stages.hpp"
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
// underflows.
DoubleDouble two_prod(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = split(a);
  const DoubleDouble bs = split(b);
  const double e =
      ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// The double-double steps of the fast path.  Their errors, and those of
// the whole evaluation, are proven in proof/ (rounding_error.g, from
// proof/fast_sin.g, which has these steps under the names given here);
// that every quick_two_sum gets |b| <= |a| and no two_prod underflows, in
// proof/preconditions.g.

// a + b: the highs summed exactly, the lows in double.  In
// proof/fast_sin.g, the result r_k's steps are r<k>sh, r<k>sl, r<k>u,
// r<k>t and r<k>h, r<k>l.
DoubleDouble add_apart(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);  // sh + sl
  const double u = a.lo + b.lo;
  const double t = s.lo + u;
  return quick_two_sum(s.hi, t);  // h + l
}

// a b, a.lo b.lo left out.  In proof/fast_sin.g, the product
// m_k = z r_(k+1) has the steps m<k>ph, m<k>pl, m<k>a, m<k>b, m<k>c, m<k>t
// and m<k>h, m<k>l.
DoubleDouble mul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_prod(a.hi, b.hi);  // ph + pl
  const double c = a.hi * b.lo + a.lo * b.hi;   // a + b, the cross terms
  const double t = p.lo + c;
  return quick_two_sum(p.hi, t);  // h + l
}

// a b for a double a.  In proof/fast_sin.g, x r_0 has the steps ph, pl,
// u, t and hi, lo.
DoubleDouble mul(double a, DoubleDouble b) {
  const DoubleDouble p = two_prod(a, b.hi);  // ph + pl
  const double u = a * b.lo;
  const double t = p.lo + u;
  return quick_two_sum(p.hi, t);  // hi + lo
}

// floor(log2 j), for j >= 1.
int floor_log2(int j) {
  int log = 0;
  while (j > 1) {
    j /= 2;
    ++log;
  }
  return log;
}

}  // namespace

// S(z) = 1 + z (a_1 + z (a_2 + z (a_3 + z Q(z)))), the four outer brackets
// in double-double and Q by Horner in double, then x S.  The proof's
// model, proof/fast_sin.g, follows this line by line, with these names.
DoubleDouble fast_sin(double x) {
  assert(std::fabs(x) >= kTiny && std::fabs(x) <= kSinDomain);
  const DoubleDouble z = two_prod(x, x);  // zh + zl
  double q = kQ[std::size(kQ) - 1];
  for (std::size_t k = std::size(kQ) - 1; k-- > 0;) {
    q = kQ[k] + z.hi * q;  // q<k+4> = a_(k+4) + zh q<k+5>, down to q4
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
// everything between.  The ends are formed as hi + (lo -/+ m e), m being
// kDecisionMargin, 2: |lo| + 2e is below 2^-52 |hi| (|lo| <= 2^-53 |hi|,
// 2e = 2^-67 |hi|), so lo -/+ 2e rounds by at most 2^-105 |hi|, far less
// than the extra e, and the sums tested lie beyond the true ends.
bool fast_sin_decides(DoubleDouble estimate) {
  const double e2 =
      kDecisionMargin * kFastSinError * std::fabs(estimate.hi);  // exact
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
  // Its preconditions, checked in every build (an assert would go with
  // NDEBUG): below the least precision exact_sin's loop, doubling it, would
  // not grow from 0, and above the most it is past the loop's bound (asked
  // for millions of bits, it would run for hours); and outside the domain
  // the truncations' argument (z / 6 < 1/4) fails.
  if (bits < kExactSinMinBits || bits > kExactSinMaxBits) {
    (void)std::fprintf(
        stderr, "vemo: the exact stage was asked for %d bits, %s, %d\n", bits,
        bits < kExactSinMinBits ? "below its least" : "above its most",
        bits < kExactSinMinBits ? kExactSinMinBits : kExactSinMaxBits);
    std::abort();
  }
  if (!(std::fabs(x) >= kTiny && std::fabs(x) <= kSinDomain)) {
    (void)std::fprintf(stderr,
                       "vemo: the exact stage was given x = %.17g, outside "
                       "its domain, %.17g <= |x| <= %.17g\n",
                       x, kTiny, kSinDomain);
    std::abort();
  }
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
          nat::multiply(m, nat::add(h, nat::natural(1))), e - bits, terms};
}

// If both ends of the interval round to the same double, so does every
// number between them, sin |x| among them: rounding is monotonic, and
// halfway cases, which the ends round upwards, cannot matter, as sin |x|
// is never one.  For x != 0 a double, sin x is irrational (by
// Lindemann-Weierstrass, sin of a nonzero algebraic number is
// transcendental), so it lies some distance D from the nearest midpoint;
// the interval holds sin |x| and is 3 |x| 2^-bits wide, at least halving
// with each doubling of bits, so once that is below D both ends round
// alike.  Only a D below what the most bits resolve would go undecided.
ExactSine exact_sin(double x, int first_bits, int max_bits) {
  const int most = std::clamp(max_bits, kExactSinMinBits, kExactSinMaxBits);
  for (int bits = std::clamp(first_bits, kExactSinMinBits, most); bits <= most;
       bits *= 2) {
    const SineInterval interval = sine_interval(x, bits);
    const double low = nat::round_to_double(interval.low, interval.scale);
    const double high = nat::round_to_double(interval.high, interval.scale);
    if (low == high) {
      return {x < 0 ? -low : low, bits};
    }
  }
  (void)std::fprintf(stderr,
                     "vemo: the sine of %.17g is not decided at %d bits, the "
                     "exact stage's most\n",
                     x, most);
  std::abort();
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
