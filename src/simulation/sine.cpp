#include "simulation/sine.hpp"

#include <cassert>
#include <cmath>

#include "simulation/double_arithmetic.hpp"

namespace vemo {
namespace {

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2: a number carried to
// about 106 significant bits in two doubles.
struct DoubleDouble {
  double hi;
  double lo;
};

// Error-free transformations: each returns the rounded result and the exact
// rounding error, so that hi + lo equals the exact sum or product.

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

// a * b exactly: a fused multiply-add rounds only once, so it yields the
// error of the rounded product exactly.
DoubleDouble two_prod(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = two_sum(a.hi, b.hi);
  const DoubleDouble t = two_sum(a.lo, b.lo);
  s = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(s.hi, s.lo + t.lo);
}

DoubleDouble mul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_prod(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / b for an exactly representable divisor b.
DoubleDouble div(DoubleDouble a, double b) {
  const double q1 = a.hi / b;
  const DoubleDouble p = two_prod(q1, b);
  const DoubleDouble r = two_sum(a.hi, -p.hi);
  const double q2 = (r.hi + ((r.lo - p.lo) + a.lo)) / b;
  return quick_two_sum(q1, q2);
}

// Terms of the series kept: x^1 up to x^(2 * kTerms + 1).  For |x| <= 1.1
// the first omitted term, x^37 / 37!, is below 2^-130 relative.
constexpr int kTerms = 17;

}  // namespace

double correctly_rounded_sin(double x) {
  assert(std::fabs(x) <= 1.1);
  // sin x = x (1 - x^2/(2*3) (1 - x^2/(4*5) (1 - x^2/(6*7) (1 - ...)))),
  // evaluated from the innermost bracket outwards.  Each bracket scales the
  // error of the one inside by x^2/(2k(2k+1)) < 1/4, so rounding errors do
  // not pile up, and the divisors 2k(2k+1) are exact small integers.
  const DoubleDouble x2 = two_prod(x, x);
  DoubleDouble r{1.0, 0.0};
  for (int k = kTerms; k >= 1; --k) {
    const auto divisor = static_cast<double>((2 * k) * (2 * k + 1));
    const DoubleDouble term = mul(div(x2, divisor), r);
    r = add({1.0, 0.0}, {-term.hi, -term.lo});
  }
  // hi is already hi + lo rounded to nearest: the single final rounding.
  return mul({x, 0.0}, r).hi;
}

}  // namespace vemo
