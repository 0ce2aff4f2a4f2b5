// SPDX-License-Identifier: GPL-3.0-or-later
// The Bessel term of a Rician envelope's likelihood, for the receiver and the reader.
#pragma once

namespace torvak {

// log I0(x) for x >= 0 (Abramowitz and Stegun 9.8.1 and 9.8.2, relative error under 2e-7).
double log_bessel_i0(double x);

}  // namespace torvak
