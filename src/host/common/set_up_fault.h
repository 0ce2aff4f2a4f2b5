// SPDX-License-Identifier: GPL-3.0-or-later
// A host set up against its own limits (more devices than a fixed table holds): a fault
// of the code, not of the user's, that must not pass unseen.
#pragma once

namespace torvak {

// Writes "torvak: internal error: WHAT" to stderr and aborts.
[[noreturn]] void fail_set_up(const char* what);

}  // namespace torvak
