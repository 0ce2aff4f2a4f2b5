// SPDX-License-Identifier: GPL-3.0-or-later
// A capture's samples drawn by the station program's own raster and grey tables, on a
// graphics screen of its own as tall as asked: the station's set-up for a run in the
// settings of a directory, and nothing on the screen but the raster.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/settings.h"

namespace torvak {

// The samples as drawn: output sample k takes the input sample at k / (1 + ppm 1e-6), so
// a faster remote's shorter columns come out full height.
class RetimedSamples {
 public:
  RetimedSamples(uint64_t inputs, double slant_ppm);
  // Reads the input samples from `file`'s position on; false when it ends before.
  bool read(std::FILE* file);

  // Output samples: those whose input index falls inside the inputs.
  uint64_t size() const { return size_; }
  // Output sample k's input position in 32.32 fixed point (exact over any length), and
  // the step from one output sample to the next.
  uint64_t position(uint64_t k) const;
  uint64_t step() const { return step_; }
  const uint8_t* inputs() const { return inputs_.get(); }

 private:
  uint64_t input_count_;
  std::unique_ptr<uint8_t[]> inputs_;
  uint64_t step_;
  uint64_t size_;
};

// Where a render's program finds its settings: Torvak.ini in `dir`, or the view's bytes in
// its place.
struct RenderSettings {
  std::filesystem::path dir = ".";
  FileView* view = nullptr;
};

class RenderScreen {
 public:
  // The settings are Torvak.ini as `settings` shows it; the raster starts at the top. The
  // samples drawn are levels, as a capture holds them (no offset to subtract).
  RenderScreen(const RenderSettings& settings, int height);
  // With `settings` as a station run has them: the samples drawn are the station's own,
  // less its ad_offset.
  RenderScreen(const Settings& settings, int height);

  // Draws output samples [begin, end) in order.
  void draw(const RetimedSamples& samples, uint64_t begin, uint64_t end);
  // Draws one sample of `level` (for following the raster sample by sample).
  void draw_level(uint8_t level);
  // Draws samples as the station's ring holds them.
  void draw_samples(std::span<const int16_t> samples);

  const Program& program() const { return *program_; }
  Program& program() { return *program_; }
  const Pc& pc() const { return pc_; }
  Pc& pc() { return pc_; }

 private:
  void prepare(int height);

  SimHost host_;
  Pc pc_;
  std::unique_ptr<Program> program_;
};

}  // namespace torvak
