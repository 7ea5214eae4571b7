#pragma once

namespace vemo {

// Returns sin(x) correctly rounded to the nearest double, for |x| <= 1.1.
//
// The value does not depend on the platform's math library: it is computed
// in double-double arithmetic (about 106 significant bits) from the Taylor
// series, with a measured relative error below 2^-104 before the one final
// rounding to double.  It can only round wrongly when sin(x) lies that close
// to a midpoint between two doubles; at the arguments this program uses it
// does not.  Outside |x| <= 1.1 the series is cut too early to be trusted.
double correctly_rounded_sin(double x);

}  // namespace vemo
