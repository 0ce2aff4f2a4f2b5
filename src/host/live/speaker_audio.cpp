#include "host/live/speaker_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <span>

namespace torvak {

namespace {
constexpr int kWantedRate = 48000;
constexpr int kWantedBuffer = 512;    // samples, about 11 ms
constexpr int16_t kAmplitude = 4000;  // a square wave is loud
}  // namespace

std::unique_ptr<SpeakerAudio> SpeakerAudio::open(const LiveClock& clock, std::string& error) {
  std::unique_ptr<SpeakerAudio> audio(new SpeakerAudio(clock));
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantedBuffer;
  want.callback = &SpeakerAudio::callback;
  want.userdata = audio.get();
  SDL_AudioSpec have{};
  audio->device_ = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (audio->device_ == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // The device starts paused: the callback runs only after this set-up.
  audio->renderer_ = ToneRenderer(have.freq, kAmplitude);
  audio->buffer_cycles_ = static_cast<int64_t>(have.samples) * kTimerInputHz / have.freq;
  // Two buffers and room for the callback's jitter: every change has been queued
  // before its sample is rendered.
  audio->latency_cycles_ = 2 * audio->buffer_cycles_ + kTimerInputHz / 50;
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SpeakerAudio::SpeakerAudio(const LiveClock& clock)
    : clock_(clock), renderer_(kWantedRate, kAmplitude) {}

SpeakerAudio::~SpeakerAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SpeakerAudio::speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) {
  latest_.store(static_cast<uint64_t>(sounding) << 32 | divisor, std::memory_order_relaxed);
  const size_t written = written_.load(std::memory_order_relaxed);
  if (written - read_.load(std::memory_order_acquire) == kQueue) {
    overflowed_.store(true, std::memory_order_release);
    return;
  }
  queue_[written % kQueue] = SpeakerChange{cycles, sounding, divisor};
  written_.store(written + 1, std::memory_order_release);
}

void SpeakerAudio::callback(void* self, Uint8* stream, int bytes) {
  static_cast<SpeakerAudio*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                         bytes / static_cast<int>(sizeof(int16_t)));
}

void SpeakerAudio::take_changes() {
  const size_t written = written_.load(std::memory_order_acquire);
  size_t read = read_.load(std::memory_order_relaxed);
  for (; read != written && pending_count_ < kQueue; ++read) {
    pending_[pending_count_++] = queue_[read % kQueue];
  }
  read_.store(read, std::memory_order_release);
  if (read == written && overflowed_.exchange(false, std::memory_order_acquire) &&
      pending_count_ < kQueue) {
    // Changes were lost: carry on from the state the speaker is in now.
    const uint64_t latest = latest_.load(std::memory_order_relaxed);
    pending_[pending_count_++] = SpeakerChange{renderer_.next_sample_time(), (latest >> 32) != 0,
                                               static_cast<uint32_t>(latest)};
  }
}

void SpeakerAudio::fill(int16_t* out, int count) {
  const int64_t play_now = clock_.now() - latency_cycles_;
  const int64_t next = renderer_.next_sample_time();
  // Keep the fixed latency: start there, and go back to it when the device's clock
  // has drifted from ours by more than the callback's jitter.
  if (!started_ || next > play_now + latency_cycles_ - buffer_cycles_ ||
      next < play_now - 3 * buffer_cycles_) {
    renderer_.set_next_sample_time(play_now);
    started_ = true;
  }
  take_changes();
  const size_t applied = renderer_.render(std::span<int16_t>(out, static_cast<size_t>(count)),
                                          std::span(pending_.data(), pending_count_));
  std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(applied),
            pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_), pending_.begin());
  pending_count_ -= applied;
}

}  // namespace torvak
