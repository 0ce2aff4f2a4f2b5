// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the live run's memory resident, so that a long-running station never waits
// for a page to come back from swap in the middle of a tick. Needs a right a user may
// not have (README, "Real-time priority"); without it the station runs as it is.
#pragma once

#include <string>

namespace torvak {

// Locks the process's memory, present and future, each page once it is touched
// (MCL_ONFAULT: libraries' untouched pages are not loaded for it), when the process may
// lock as much as it likes: no memlock limit, or CAP_IPC_LOCK. A process bound by a limit
// is left unlocked, since with MCL_FUTURE every allocation past the limit would fail.
// False, with the reason in `why_not`, when memory is not locked.
bool lock_memory(std::string& why_not);

}  // namespace torvak
