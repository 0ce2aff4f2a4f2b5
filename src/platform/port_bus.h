// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port bus. Each chip registers the ports it decodes; a read of a port that no
// chip decodes gives FFh (nothing drives the data lines) and a write to it is lost. The
// port observer sees every write, decoded or not.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace torvak {

// A chip on the bus: it answers the ports it registered, at time `now` (timer input
// cycles).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t port_read(uint16_t port, int64_t now) = 0;
  virtual void port_write(uint16_t port, uint8_t value, int64_t now) = 0;
  // Whether what it answers comes from the real world (a real port's pins), so that a
  // busy wait on it has to take real time. The PC's own chips run on its clock alone.
  virtual bool needs_real_time() const { return false; }
};

class PortBus {
 public:
  // Ports `first` to `last` go to `device`. Where ranges overlap, the device
  // registered first answers.
  void attach(uint16_t first, uint16_t last, PortDevice& device);

  uint8_t read(uint16_t port, int64_t now) const;
  void write(uint16_t port, uint8_t value, int64_t now);

  void set_observer(PortObserver* observer) { observer_ = observer; }
  // Whether any device on the bus needs real time.
  bool needs_real_time() const;

 private:
  struct Range {
    uint16_t first;
    uint16_t last;
    PortDevice* device;
  };
  PortDevice* device_at(uint16_t port) const;

  std::vector<Range> ranges_;  // filled while the PC is built, only read afterwards
  PortObserver* observer_ = nullptr;
};

}  // namespace torvak
