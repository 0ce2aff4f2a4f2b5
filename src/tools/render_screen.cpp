// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/render_screen.h"

#include <cmath>

#include "display/grey_palette.h"
#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"
#include "shell/settings.h"

namespace torvak {

namespace {

PcConfig render_config(const RenderSettings& settings, int height) {
  PcConfig config;
  config.workdir = settings.dir;
  config.file_view = settings.view;
  config.lpt_base = 0;
  config.graphics_height = height;
  return config;
}

// A ring's worth at a time, as a station loop pass finds it after a slow pass.
constexpr int kRingSamples = 255;

}  // namespace

RetimedSamples::RetimedSamples(uint64_t inputs, double slant_ppm)
    : input_count_(inputs),
      step_(static_cast<uint64_t>(std::llround(4294967296.0 / (1.0 + slant_ppm * 1e-6)))) {
  __extension__ using Wide = unsigned __int128;
  size_ = static_cast<uint64_t>(((static_cast<Wide>(inputs) << 32) + step_ - 1) / step_);
}

bool RetimedSamples::read(std::FILE* file) {
  const auto count = static_cast<size_t>(input_count_);
  inputs_ = std::make_unique_for_overwrite<uint8_t[]>(count);
  return std::fread(inputs_.get(), 1, count, file) == count;
}

uint64_t RetimedSamples::position(uint64_t k) const {
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint64_t>(static_cast<Wide>(k) * step_);
}

RenderScreen::RenderScreen(const RenderSettings& settings, int height)
    : pc_(host_, render_config(settings, height)), program_(std::make_unique<Program>(pc_)) {
  load_settings(*program_);
  prepare(height);
  // The bytes are the levels as drawn: nothing more to subtract.
  program_->settings.ad_offset = 0;
}

RenderScreen::RenderScreen(const Settings& settings, int height)
    : pc_(host_, render_config(RenderSettings{}, height)),
      program_(std::make_unique<Program>(pc_)) {
  program_->settings = settings;
  prepare(height);
}

// The station's set-up for a run, with nothing on the screen but the raster.
void RenderScreen::prepare(int height) {
  Program& p = *program_;
  derive_tick_timing(p);
  init_raster_geometry(p);
  set_station_layout(p);
  p.layout.raster_bottom = static_cast<int16_t>(height - 1);
  set_station_mode(p);
  build_grey_tables(p);
  set_raster_limits(p);
}

void RenderScreen::draw(const RetimedSamples& samples, uint64_t begin, uint64_t end) {
  Program& p = *program_;
  const uint8_t* inputs = samples.inputs();
  const uint64_t step = samples.step();
  uint64_t position = samples.position(begin);
  int pending = 0;
  for (uint64_t k = begin; k < end; ++k) {
    ring_push(p, inputs[position >> 32]);
    position += step;
    if (++pending == kRingSamples) {
      torvak::draw_samples(p);
      pending = 0;
    }
  }
  torvak::draw_samples(p);
}

void RenderScreen::draw_level(uint8_t level) {
  ring_push(*program_, level);
  torvak::draw_samples(*program_);
}

void RenderScreen::draw_samples(std::span<const int16_t> samples) {
  Program& p = *program_;
  int pending = 0;
  for (const int16_t sample : samples) {
    ring_push(p, sample);
    if (++pending == kRingSamples) {
      torvak::draw_samples(p);
      pending = 0;
    }
  }
  torvak::draw_samples(p);
}

}  // namespace torvak
