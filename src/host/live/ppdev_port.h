// A real printer port through Linux ppdev, plugged in where the simulated radio
// would be: data writes go to the port's data lines, status reads come from its pins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc.h"

namespace torvak {

class PpdevPort final : public LptDevice {
 public:
  // Opens and claims `device` (e.g. /dev/parport0) and puts the line in receive
  // (F9h); nothing, with a message naming the device and the reason in `error`,
  // when that fails.
  static std::unique_ptr<PpdevPort> open(const std::string& device, std::string& error);
  // Leaves the line in receive (data byte F9h) and releases the port.
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void data_written(int64_t cycles, uint8_t value) override;
  // Data byte F9h (receive) now, from any thread: the last resort when the program's
  // thread no longer answers.
  void force_receive();
  // The raw status register (bit 7 inverted by the hardware, as the program expects).
  uint8_t status(int64_t cycles) override;

 private:
  explicit PpdevPort(int fd) : fd_(fd) {}
  int fd_;
  uint8_t last_status_ = 0x7F;
};

}  // namespace torvak
