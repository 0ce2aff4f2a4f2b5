// SPDX-License-Identifier: GPL-3.0-or-later
// The one way to put the line in receive when the program cannot do it itself: it
// faulted, it does not stop when asked, or the process is dying of a fatal signal.
// Every device that can key a transmitter (a real printer port, serial RTS/DTR, the
// rig's PTT) registers how to unkey itself; the port log registers how to note it.
//
// Actions must be async-signal-safe (plain system calls, no locks, no allocation):
// they may run inside a signal handler, on any thread, while the program still runs.
// Registering and removing are for set-up and tear-down, on one thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace torvak {

class LineToReceive {
 public:
  using Action = void (*)(void* context);
  // Unkeying actions all run before any recording one, so that the line is safe first.
  enum class Stage { unkey, record };
  static constexpr size_t kMaxActions = 8;

  // More actions than slots is a fault of the host's set-up: it ends the process with a
  // message rather than leave a device that would not be unkeyed.
  void add(Stage stage, Action action, void* context);
  // Removes every action registered with `context`.
  void remove(void* context);
  // Runs every action: all unkeying ones, then the recording ones.
  void run() const;

 private:
  struct Slot {
    std::atomic<Action> action{nullptr};  // set last, cleared first
    std::atomic<void*> context{nullptr};
    std::atomic<Stage> stage{Stage::unkey};
  };
  std::array<Slot, kMaxActions> slots_;
};

}  // namespace torvak
