#include "platform/speaker.h"

namespace torvak {

void SpeakerGate::write(uint8_t value, int64_t now, uint32_t divisor) {
  value_ = value & 0x0F;
  tell(now, divisor);
}

void SpeakerGate::divisor_changed(int64_t now, uint32_t divisor) { tell(now, divisor); }

void SpeakerGate::tell(int64_t now, uint32_t divisor) {
  const bool sounding = (value_ & 3) == 3;
  if (sounding == told_sounding_ && divisor == told_divisor_) return;
  told_sounding_ = sounding;
  told_divisor_ = divisor;
  if (sink_ != nullptr) sink_->speaker_changed(now, sounding, divisor);
}

}  // namespace torvak
