// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/set_up_fault.h"

#include <cstdio>
#include <cstdlib>

namespace torvak {

// Prints first, then aborts, so that a handler caught for SIGABRT still runs.
void fail_set_up(const char* what) {
  std::fprintf(stderr, "torvak: internal error: %s\n", what);
  std::abort();
}

}  // namespace torvak
