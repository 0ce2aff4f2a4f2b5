#include "platform/pit.h"

#include "platform/chip_ports.h"

namespace torvak {

namespace {
constexpr uint16_t kCounter0Port = kPitPorts.first;
constexpr uint16_t kCounter2Port = 0x42;
constexpr uint16_t kControlPort = kPitPorts.last;
}  // namespace

Pit::Pit(PortBus& bus) {
  // As the BIOS leaves it: counter 0 in mode 3 with 65536, the 18.2 Hz tick, from
  // switch-on; counter 2 holds the same until the program sets a tone.
  counters_[0].load_time = 0;
  bus.attach(kCounter0Port, kControlPort, *this);
}

uint8_t Pit::port_read(uint16_t port, int64_t now) {
  switch (port) {
    case kCounter0Port:
      return read_counter(counters_[0], now);
    case kCounter2Port:
      return read_counter(counters_[1], now);
    default:
      return 0xFF;
  }
}

void Pit::port_write(uint16_t port, uint8_t value, int64_t now) {
  switch (port) {
    case kCounter0Port:
      if (write_counter(counters_[0], value, now)) changed(0, now);
      break;
    case kCounter2Port:
      if (write_counter(counters_[1], value, now)) changed(2, now);
      break;
    case kControlPort:
      if (const int stopped = write_control(value, now); stopped >= 0) changed(stopped, now);
      break;
    default:
      break;
  }
}

int64_t Pit::next_edge(int64_t now) const {
  const Counter& c = counters_[0];
  if (c.load_time == kNever) return kNever;
  const int64_t n = c.reload;
  if (now < c.load_time) return c.load_time + n;
  return c.load_time + ((now - c.load_time) / n + 1) * n;
}

void Pit::changed(int index, int64_t now) {
  if (CounterOutput* output = outputs_[slot(index)]) output->counter_changed(now);
}

uint16_t Pit::count_at(const Counter& c, int64_t now) {
  if (c.load_time == kNever || now < c.load_time) return static_cast<uint16_t>(c.reload);
  const int64_t n = c.reload;
  const int64_t phase = (now - c.load_time) % n;
  if (c.mode == 3) {
    // Square wave: the count runs down by two in each half of the period.
    const int64_t half = (n + 1) / 2;
    const int64_t in_half = phase >= half ? phase - half : phase;
    return static_cast<uint16_t>((n - 2 * in_half) & 0xFFFF);
  }
  // Rate generator: N, N-1, ..., 1, and N again at the output pulse.
  return static_cast<uint16_t>((n - phase) & 0xFFFF);
}

int Pit::write_control(uint8_t value, int64_t now) {
  const int select = value >> 6;
  if (select == 1 || select == 3) return -1;  // counter 1 and read-back are not modelled
  const int index = select == 0 ? 0 : 2;
  Counter& c = counters_[slot(index)];
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) {
    // Counter latch: the count is frozen until it has been read.
    if (!c.latched) {
      c.latch = count_at(c, now);
      c.latched = true;
      c.read_high_next = false;
    }
    return -1;
  }
  c.access = access;
  uint8_t mode = (value >> 1) & 7;
  if (mode >= 6) mode = static_cast<uint8_t>(mode - 4);  // 6 and 7 are 2 and 3
  c.mode = mode;
  c.write_high_next = false;
  c.read_high_next = false;
  c.latched = false;
  // A control word stops the counter until its new count is written.
  c.load_time = kNever;
  return index;
}

bool Pit::write_counter(Counter& c, uint8_t value, int64_t now) {
  uint16_t count = 0;
  switch (c.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!c.write_high_next) {
        c.pending_low = value;
        c.write_high_next = true;
        return false;
      }
      c.write_high_next = false;
      count = static_cast<uint16_t>(c.pending_low | (value << 8));
      break;
  }
  c.reload = count == 0 ? 65536u : count;
  c.load_time = now;
  return true;
}

uint8_t Pit::read_counter(Counter& c, int64_t now) {
  const uint16_t count = c.latched ? c.latch : count_at(c, now);
  bool high = c.access == 2;
  if (c.access == 3) {
    high = c.read_high_next;
    c.read_high_next = !c.read_high_next;
  }
  // The latch holds until both bytes (or the one byte of the access mode) are read.
  if (c.latched && (c.access != 3 || high)) c.latched = false;
  return static_cast<uint8_t>(high ? count >> 8 : count & 0xFF);
}

}  // namespace torvak
