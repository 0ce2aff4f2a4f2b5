// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_bus.h"

#include <algorithm>

namespace torvak {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice& device) {
  ranges_.push_back(Range{first, last, &device});
}

PortDevice* PortBus::device_at(uint16_t port) const {
  for (const Range& range : ranges_) {
    if (port >= range.first && port <= range.last) return range.device;
  }
  return nullptr;
}

uint8_t PortBus::read(uint16_t port, int64_t now) const {
  PortDevice* device = device_at(port);
  return device != nullptr ? device->port_read(port, now) : 0xFF;
}

void PortBus::write(uint16_t port, uint8_t value, int64_t now) {
  if (observer_ != nullptr) observer_->port_written(now, port, value);
  if (PortDevice* device = device_at(port)) device->port_write(port, value, now);
}

bool PortBus::needs_real_time() const {
  return std::any_of(ranges_.begin(), ranges_.end(),
                     [](const Range& range) { return range.device->needs_real_time(); });
}

}  // namespace torvak
