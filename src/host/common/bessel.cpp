// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/bessel.h"

#include <cmath>

namespace torvak {

// Gets the logarithm of I0 from one of two polynomial fits, split at 3.75, without forming I0
// itself for large x.
double log_bessel_i0(double x) {
  // Abramowitz and Stegun 9.8.1 and 9.8.2 (relative error under 2e-7).
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    // The polynomial omits I0's leading 1, so log1p keeps tiny results accurate; x = 0 gives
    // exactly 0.
    return std::log1p(
        t *
        (3.5156229 +
         t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
  }
  const double t = 3.75 / x;
  const double series =
      0.39894228 +
      t * (0.01328592 +
           t * (0.00225319 +
                t * (-0.00157565 +
                     t * (0.00916281 +
                          t * (-0.02057706 +
                               t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
  // The series fits sqrt(x) * exp(-x) * I0(x); adding x outside the logarithm avoids an exp(x)
  // that would overflow near x = 710.
  return x + std::log(series / std::sqrt(x));
}

}  // namespace torvak
