// SPDX-License-Identifier: GPL-3.0-or-later
// A real printer port through Linux ppdev, plugged in where the simulated radio
// would be: data writes go to the port's data lines, status reads come from its pins.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/common/line_to_receive.h"
#include "platform/lpt_wiring.h"
#include "platform/pc.h"

namespace torvak {

// What failed in taking a printer port device.
enum class PortStep { open, claim };

// The message for a device that could not be opened or claimed: the reason, and what the
// user does about it (load the drivers, join the group that owns the device, unload the
// printer driver that holds the port).
std::string parport_error(const std::string& device, PortStep step, int error_number);

class PpdevPort final : public LptDevice {
 public:
  // Opens and claims `device` (e.g. /dev/parport0) and puts the line in receive
  // (F9h); nothing, with a message naming the device, the reason and the remedy in
  // `error`, when that fails.
  static std::unique_ptr<PpdevPort> open(const std::string& device, std::string& error);
  // Leaves the line in receive (data byte F9h) and releases the port.
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void data_written(int64_t cycles, uint8_t value) override;
  // The raw status register (bit 7 inverted by the hardware, as the program expects).
  uint8_t status(int64_t cycles) override;

  // Registers with `line` the port's unkeying, until the port is gone: data byte F9h at
  // once, from any thread or a signal handler, and the program's later writes refused,
  // so that a program that is still running cannot key the transmitter again.
  void register_line_to_receive(LineToReceive& line);
  // The open, claimed port, for the keying guard's own reference to it.
  int descriptor() const { return fd_; }

 private:
  explicit PpdevPort(int fd) : fd_(fd) {}
  static void shut(void* self);
  void write_receive();

  int fd_;
  uint8_t last_status_ = lpt_wiring::kIdleStatus;
  LineToReceive* line_ = nullptr;
  // A write in progress and the port shut: each side sets its own flag before it looks at
  // the other's, so that no write of the program's lands after the shutting F9h.
  std::atomic<bool> writing_{false};
  std::atomic<bool> shut_{false};
};

}  // namespace torvak
