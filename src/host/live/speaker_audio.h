// The side tone on the computer's sound card. The program's thread hands every
// speaker change, stamped with its emulated time, over a lock-free queue; the audio
// callback renders them a fixed latency later, each at its exact sample, so the
// tone keys half-dot by half-dot whatever the device's buffer size.
#pragma once

#include <SDL2/SDL_audio.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/live/live_clock.h"
#include "host/live/tone_renderer.h"
#include "platform/pc.h"

namespace torvak {

class SpeakerAudio final : public SpeakerSink {
 public:
  // Opens the default sound device (SDL's audio must be initialised); nothing, with
  // the reason in `error`, when there is none.
  static std::unique_ptr<SpeakerAudio> open(const LiveClock& clock, std::string& error);
  ~SpeakerAudio() override;
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  // Program thread (from a port write, possibly in the tick handler): no locks, no
  // allocation.
  void speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) override;

 private:
  static constexpr size_t kQueue = 4096;  // a power of two

  explicit SpeakerAudio(const LiveClock& clock);
  static void callback(void* self, Uint8* stream, int bytes);
  void fill(int16_t* out, int count);
  void take_changes();

  const LiveClock& clock_;
  SDL_AudioDeviceID device_ = 0;

  // Producer: the program's thread; consumer: the audio callback.
  std::array<SpeakerChange, kQueue> queue_{};
  std::atomic<size_t> written_{0};
  std::atomic<size_t> read_{0};
  // When the queue was full: the state the speaker ended in, to resume from.
  std::atomic<bool> overflowed_{false};
  std::atomic<uint64_t> latest_{0};  // sounding << 32 | divisor

  // The audio callback's own.
  ToneRenderer renderer_;
  std::array<SpeakerChange, kQueue> pending_{};
  size_t pending_count_ = 0;
  int64_t buffer_cycles_ = 0;
  int64_t latency_cycles_ = 0;
  bool started_ = false;
};

}  // namespace torvak
