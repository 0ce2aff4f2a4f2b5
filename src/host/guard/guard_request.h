// SPDX-License-Identifier: GPL-3.0-or-later
// What the station tells its keying guard, one request a packet (SOCK_SEQPACKET); the
// descriptor of a held device rides along as SCM_RIGHTS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvak::guard {

enum class Request : uint8_t {
  hold_parport = 1,  // with the ppdev port's descriptor
  hold_serial = 2,   // with the serial device's descriptor
  hold_rig = 3,      // `model` and `port`
  stand_down = 4,    // the station released everything: exit, touching nothing
};

// Room for a serial device's path or HOST:PORT.
inline constexpr size_t kRigPortMax = 512;

struct Packet {
  Request request;
  int32_t model;
  char port[kRigPortMax];  // NUL-terminated
};

// The guard's side, in the forked child: never returns.
[[noreturn]] void run_guard(int socket);

}  // namespace torvak::guard
