// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --render on 10 MB captures: all zeros (empty rows), random bytes (the most
// work for the picture's compression) and a reception (a remote station calling in
// noise, recorded by a headless station run and repeated to the length), drawn on one
// thread and on every processor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "host/band/sim_band.h"
#include "host/sim/script.h"
#include "host/sim/script_run.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "support/sim_machine.h"
#include "tools/capture_render.h"

namespace torvak {
namespace {

constexpr size_t kCaptureBytes = 10'000'000;

// About 1 MB of reception (2000 s at the default 490 samples a second), captured by the
// station from the simulated band as a headless script would drive it.
std::string reception(const test::TempDir& dir) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "CQ CQ DE PA0XYZ PA0XYZ PSE K  RST 599 NAME JAN  73  ";
  const std::string script = "wait 1.5\nkey 1 ENTER\nradio noise 0.1\nkey F11\nradio hell 0.8 " +
                             text + "\nwait 2000\nkey F11 ESC 4 ENTER\n";
  ScriptError error;
  const auto commands = parse_script(script, error);
  SimHost host;
  PcConfig config;
  config.workdir = dir.path();
  Pc pc(host, config);
  SimBand band;
  pc.plug_lpt(&band);
  ScriptOutcome outcome;
  schedule_script(*commands, host, band, outcome);
  const auto program = std::make_unique<Program>(pc);
  run_program(*program);
  return dir.read("HELLRX1.HRX");
}

std::string capture(int kind, const test::TempDir& dir) {
  std::string bytes;
  if (kind == 0) return std::string(kCaptureBytes, '\0');
  if (kind == 1) {
    std::mt19937 random(1);
    bytes.resize(kCaptureBytes);
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }
  const std::string heard = reception(dir);
  if (heard.empty()) return bytes;
  while (bytes.size() < kCaptureBytes) bytes += heard;
  bytes.resize(kCaptureBytes);
  return bytes;
}

void BM_Render10MB(benchmark::State& state) {
  test::TempDir dir;
  const std::string bytes = capture(static_cast<int>(state.range(0)), dir);
  if (bytes.size() != kCaptureBytes) {
    state.SkipWithError("the station captured nothing");
    return;
  }
  dir.write("capture.hrx", bytes);
  dir.write(kSettingsFileName, "");  // the defaults
  RenderRequest request;
  request.capture = (dir.path() / "capture.hrx").string();
  request.picture = (dir.path() / "picture.png").string();
  request.settings = (dir.path() / kSettingsFileName).string();
  request.threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    RenderOutcome outcome;
    std::string error;
    if (!render_capture(request, outcome, error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kCaptureBytes));
}

// capture: 0 zeros, 1 random, 2 reception; threads: 1, or 0 for every processor.
BENCHMARK(BM_Render10MB)
    ->ArgNames({"capture", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
