// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of a live run (main thread): shows the newest frame, keeps the
// title saying what the station does, and takes the window's own keys (PrintScreen
// for a picture of the screen and one of the receive history, Alt+Enter for full
// screen).
//
// Nothing wakes the window for a frame: the program's thread never calls into SDL (a
// push may wait on the display server), and a wake-up of its own for each frame would
// cost more than the window's looking at a steady pace (wait_ms).
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/live/frame_exchange.h"
#include "host/live/history_strip.h"
#include "host/live/live_window.h"
#include "host/live/station_status.h"

namespace torvak {

class LiveView {
 public:
  // Pictures go to `picture_dir`.
  LiveView(LiveWindow& window, FrameExchange& frames, std::filesystem::path picture_dir);
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

  // How long the window's loop may wait for events before it looks for a frame.
  int wait_ms() const;
  // Handles `event` when it is the window's (window events, its own keys); false for the
  // rest, which go to the program.
  bool handle(const SDL_Event& event);
  // Shows a new frame if there is one, and the title for it.
  void update();
  // Where the title reads the audio detector's slant (ppm; any thread's answer).
  void show_slant(std::function<std::optional<double>()> slant_ppm) {
    slant_ppm_ = std::move(slant_ppm);
  }
  // Where the title reads the receive tone (Hz; the window's thread's answer).
  void show_tone(std::function<std::optional<double>()> tone_hz) { tone_hz_ = std::move(tone_hz); }
  // The history PrintScreen saves beside the screen (nullptr: none); it outlives the view.
  void save_history(const HistoryStrip* history) { history_ = history; }

 private:
  void save_picture();
  void show_title();

  LiveWindow& window_;
  FrameExchange& frames_;
  std::filesystem::path picture_dir_;
  std::string notice_;
  uint64_t notice_until_ms_ = 0;
  // What the title was last built from (a menu status with no notice: the initial title).
  std::function<std::optional<double>()> slant_ppm_;
  std::function<std::optional<double>()> tone_hz_;
  const HistoryStrip* history_ = nullptr;
  StationStatus title_status_;
  std::optional<long> title_slant_;
  std::optional<long> title_tone_;
  std::string title_notice_;
  uint64_t input_ms_ = 0;  // SDL's ticks at the last key or mouse press
};

}  // namespace torvak
