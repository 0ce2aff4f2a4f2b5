// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sim/port_record.h"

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

size_t format_port_write(char (&line)[kPortLineMax], int64_t cycles, uint16_t port, uint8_t value) {
  // Built from the end: a long run logs millions of lines, and printf dominated its time.
  static constexpr char kHex[] = "0123456789ABCDEF";
  char* const end = line + kPortLineMax;
  char* p = end;
  *--p = '\n';
  *--p = kHex[value & 0x0F];
  *--p = kHex[value >> 4];
  *--p = ' ';
  unsigned rest = port;
  do {
    *--p = kHex[rest & 0x0F];
    rest >>= 4;
  } while (rest != 0);
  *--p = ' ';
  auto time = static_cast<uint64_t>(cycles < 0 ? 0 : cycles);
  do {
    *--p = static_cast<char>('0' + time % 10);
    time /= 10;
  } while (time != 0);
  const auto length = static_cast<size_t>(end - p);
  for (size_t i = 0; i < length; ++i) line[i] = p[i];
  return length;
}

void PortLogFile::port_written(int64_t cycles, uint16_t port, uint8_t value) {
  char line[kPortLineMax];
  std::fwrite(line, 1, format_port_write(line, cycles, port, value), file_);
}

}  // namespace torvak
