// Every port write with its time, for tests and the headless port log.
#pragma once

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

// Writes every port write as a line "CYCLES PORT VALUE" (decimal cycles, port and
// byte in upper-case hex without prefix) to an open file.
class PortLogFile final : public PortObserver {
 public:
  explicit PortLogFile(std::FILE* file) : file_(file) {}
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override;

 private:
  std::FILE* file_;
};

}  // namespace torvak
