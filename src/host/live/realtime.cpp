// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/realtime.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace torvak {

namespace {

constexpr int kCapIpcLock = 14;

// Whether the effective capabilities (the "CapEff:" line of /proc/self/status, in
// hexadecimal) hold `capability`.
bool has_capability(int capability) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const unsigned long long bits = std::stoull(line.substr(7), nullptr, 16);
    return (bits >> capability & 1) != 0;
  }
  return false;
}

}  // namespace

bool lock_memory(std::string& why_not) {
  rlimit limit{};
  const bool unlimited = getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
  if (!unlimited && !has_capability(kCapIpcLock)) {
    why_not =
        "memory not locked: memlock limited to " + std::to_string(limit.rlim_cur / 1024) + " KiB";
    return false;
  }
  if (mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0) {
    why_not = std::string("memory not locked: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace torvak
