// SPDX-License-Identifier: GPL-3.0-or-later
// Every port write with its time, for tests and the headless port log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/pc.h"

namespace torvak {

struct PortWrite {
  int64_t cycles;
  uint16_t port;
  uint8_t value;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

class PortRecord final : public PortObserver {
 public:
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override;

  const std::vector<PortWrite>& writes() const { return writes_; }
  // The writes to one port, in order.
  std::vector<PortWrite> to_port(uint16_t port) const;
  void clear() { writes_.clear(); }

 private:
  std::vector<PortWrite> writes_;
};

// Room for the longest port log line: 19 digits, a space, 4 hex digits, a space, 2 hex
// digits and the line end.
inline constexpr size_t kPortLineMax = 28;

// Writes one port log line "CYCLES PORT VALUE\n" (decimal cycles, port and byte in
// upper-case hex without prefix; negative cycles as 0) to the start of `line` and returns
// its length. Formatted by hand, with no locale and no allocation, so that a signal
// handler may use it too.
size_t format_port_write(char (&line)[kPortLineMax], int64_t cycles, uint16_t port, uint8_t value);

// Writes every port write as a port log line to an open file.
class PortLogFile final : public PortObserver {
 public:
  explicit PortLogFile(std::FILE* file) : file_(file) {}
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override;

 private:
  std::FILE* file_;
};

}  // namespace torvak
