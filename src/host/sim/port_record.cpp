#include "host/sim/port_record.h"

#include <cinttypes>

namespace torvak {

void PortRecord::port_written(int64_t cycles, uint16_t port, uint8_t value) {
  writes_.push_back(PortWrite{cycles, port, value});
}

std::vector<PortWrite> PortRecord::to_port(uint16_t port) const {
  std::vector<PortWrite> out;
  for (const PortWrite& w : writes_) {
    if (w.port == port) out.push_back(w);
  }
  return out;
}

void PortLogFile::port_written(int64_t cycles, uint16_t port, uint8_t value) {
  std::fprintf(file_, "%" PRId64 " %X %02X\n", cycles, static_cast<unsigned>(port),
               static_cast<unsigned>(value));
}

}  // namespace torvak
