// SPDX-License-Identifier: GPL-3.0-or-later
// The size of an SDL audio buffer.
#pragma once

namespace torvak {

// The samples of a buffer of at least `ms` at `rate`: a power of two, since SDL 2.26
// fails when it rounds a buffer to one itself (it frees a pointer it should not as the
// device closes).
int buffer_samples(int rate, int ms);

}  // namespace torvak
