#include "platform/speaker.h"

#include "platform/chip_ports.h"

namespace torvak {

namespace {
constexpr uint16_t kGatePort = kSpeakerPorts.first;
}  // namespace

SpeakerGate::SpeakerGate(PortBus& bus, Pit& pit) : pit_(pit) {
  bus.attach(kGatePort, kGatePort, *this);
  pit.connect(2, this);
}

uint8_t SpeakerGate::port_read(uint16_t /*port*/, int64_t /*now*/) { return value_; }

void SpeakerGate::port_write(uint16_t /*port*/, uint8_t value, int64_t now) {
  value_ = value & 0x0F;
  tell(now);
}

void SpeakerGate::counter_changed(int64_t now) { tell(now); }

void SpeakerGate::tell(int64_t now) {
  const bool sounding = (value_ & 3) == 3;
  const uint32_t divisor = pit_.divisor(2);
  if (sounding == told_sounding_ && divisor == told_divisor_) return;
  told_sounding_ = sounding;
  told_divisor_ = divisor;
  if (sink_ != nullptr) sink_->speaker_changed(now, sounding, divisor);
}

}  // namespace torvak
