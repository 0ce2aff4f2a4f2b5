// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/tx_audio_live.h"

namespace torvak {

std::unique_ptr<TxAudioLive> TxAudioLive::open(const std::string& device, const ToneSettings& tone,
                                               const LiveClock& clock, std::string& error) {
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<TxAudioLive> tx(new TxAudioLive(clock, tone));
  // Kept for each opening of the device: the tone by value.
  const auto make = [tone_hz = tone.tone_hz, shift_hz = tone.shift_hz](int rate) {
    return KeyedTone(rate, tone_hz, shift_hz, kTxAmplitude);
  };
  // A null name stands for the default device. On failure the unfinished object is destroyed on
  // return.
  if (!tx->out_.open(device == "default" ? nullptr : device.c_str(), tone.rate, make, error)) {
    return nullptr;
  }
  return tx;
}

void TxAudioLive::lines_changed(int64_t cycles, LatchLines lines) {
  // The transmit line is passed on at every change, even where the keying makes no tone change to
  // post.
  out_.want(lines.transmit);
  if (const std::optional<ToneChange> change = keying_.change(cycles, lines)) out_.post(*change);
}

}  // namespace torvak
