// SPDX-License-Identifier: GPL-3.0-or-later
// The audio detector's cost: one second of received audio through the whole path
// (decoding, resampling, band-pass, gain, slant meter, laying out), for a file at the
// detector's own rate and at 48000 Hz, in every Hell mode (a 48000 Hz file), and the
// status read that the tick handler makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/audio/audio_detector.h"
#include "host/audio/audio_fixtures.h"
#include "host/audio/hell_mode.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

constexpr double kSeconds = 20;

std::string hell_file(const test::TempDir& dir, int rate, const HellMode& mode = feld_hell_mode()) {
  std::string text;
  while (text.size() < 60) text += "CQ CQ DE PA0XYZ PSE K ";
  const double half_dot_s =
      test::kStationHalfDotSeconds * kFeldHalfDotsPerSecond / mode.half_dots_per_second;
  std::vector<ToneChange> edges = test::edges_of(test::hell_half_dots(text), 0.1, half_dot_s);
  edges.insert(edges.begin(), ToneChange{0, false, true});
  const std::string path = (dir.path() / ("hell" + std::to_string(rate) + ".wav")).string();
  std::vector<float> sound =
      test::keyed_tone(edges, rate, kSeconds, mode.tone_hz, 0.5,
                       4.0 * kFeldHalfDotsPerSecond / mode.half_dots_per_second, mode.shift_hz);
  test::add_noise(sound, 0.05);
  test::write_sound(path, sound, rate);
  return path;
}

// The time reported is for kSeconds of audio; the counter is seconds of CPU per second
// of audio.
void BM_DetectorPerAudio(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  test::TempDir dir;
  const std::string path = hell_file(dir, rate);
  test::SimMachine station;
  station.pc.outb(0x43, 0x34);  // the station's tick, for the slant meter
  station.pc.outb(0x40, 0x82);
  station.pc.outb(0x40, 0x09);
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<AudioDetector> detector =
        AudioDetector::from_file(SoundFile::open(path, error), DetectorSettings{1000, 0, true});
    detector->watch_ticks(station.pc);
    detector->status(0);
    for (int64_t t = 0; detector->pump(t); t += kTimerInputHz / 10) {
    }
    benchmark::DoNotOptimize(detector->slant_ppm());
  }
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetectorPerAudio)->Arg(8000)->Arg(48000)->Unit(benchmark::kMillisecond);

// The same per mode (by its place in hell_modes()), from a 48000 Hz file: the detector's
// rate (8000 Hz, 16000 for Hell X5, 24000 for Hell X9) and its second band-pass (FSK).
void BM_DetectorPerModeAudio(benchmark::State& state) {
  const HellMode& mode = hell_modes()[static_cast<size_t>(state.range(0))];
  state.SetLabel(std::string(mode.name));
  test::TempDir dir;
  const std::string path = hell_file(dir, 48000, mode);
  DetectorSettings settings{mode.tone_hz, 0, false, mode.shift_hz, mode.half_dots_per_second, 2};
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<AudioDetector> detector =
        AudioDetector::from_file(SoundFile::open(path, error), settings);
    detector->status(0);
    for (int64_t t = 0; detector->pump(t); t += kTimerInputHz / 10) {
    }
    benchmark::DoNotOptimize(detector->strength(kTimerInputHz));
  }
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetectorPerModeAudio)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The tick handler's part: one status read, a lookup.
void BM_StatusRead(benchmark::State& state) {
  test::TempDir dir;
  const std::string path = hell_file(dir, 8000);
  std::string error;
  std::unique_ptr<AudioDetector> detector =
      AudioDetector::from_file(SoundFile::open(path, error), DetectorSettings{});
  detector->status(0);
  detector->pump(kTimerInputHz);
  int64_t t = AudioDetector::kFileStartCycles;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detector->status(t));
    t = t + 2434 < kTimerInputHz ? t + 2434 : AudioDetector::kFileStartCycles;
  }
}
BENCHMARK(BM_StatusRead);

}  // namespace
}  // namespace torvak
BENCHMARK_MAIN();
