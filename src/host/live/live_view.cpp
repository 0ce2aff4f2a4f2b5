// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_view.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "host/live/key_map.h"
#include "host/live/screen_picture.h"
#include "host/live/window_title.h"

namespace torvak {

namespace {
constexpr uint64_t kNoticeMs = 4000;
// The window looks for a new frame this often: more often than the program copies a
// moving screen (100 ms), so that no frame is passed over, and seldom enough to cost
// little. Just after input it looks sooner, so that what a key does shows at once.
constexpr int kFrameLookMs = 95;
constexpr int kAfterInputLookMs = 10;
constexpr uint64_t kAfterInputMs = 300;
}  // namespace

LiveView::LiveView(LiveWindow& window, FrameExchange& frames, std::filesystem::path picture_dir)
    : window_(window), frames_(frames), picture_dir_(std::move(picture_dir)) {}

int LiveView::wait_ms() const {
  return SDL_GetTicks64() - input_ms_ < kAfterInputMs ? kAfterInputLookMs : kFrameLookMs;
}

bool LiveView::handle(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN ||
      event.type == SDL_MOUSEWHEEL) {
    input_ms_ = SDL_GetTicks64();
  }
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      // A window destroyed by another client is first unmapped: drawing into it then
      // tells whether it is still there.
      case SDL_WINDOWEVENT_HIDDEN:
        window_.redraw();
        break;
      default:
        break;
    }
    return true;
  }
  if (event.type == SDL_KEYDOWN) {
    switch (window_key(event.key.keysym.scancode, event.key.keysym.mod)) {
      case WindowKey::picture:
        if (event.key.repeat == 0) save_picture();
        return true;
      case WindowKey::full_screen:
        if (event.key.repeat == 0) window_.toggle_full_screen();
        return true;
      case WindowKey::none:
        break;
    }
  }
  return false;
}

void LiveView::update() {
  if (const Frame* frame = frames_.take()) window_.show(*frame);
  if (!notice_.empty() && SDL_GetTicks64() >= notice_until_ms_) notice_.clear();
  show_title();
}

void LiveView::save_picture() {
  // The newest screen there is.
  if (const Frame* frame = frames_.take()) window_.show(*frame);
  const Frame* frame = window_.shown();
  if (frame == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string error;
  const std::string name = torvak::save_picture(picture_dir_, local, *frame, error);
  notice_ = name.empty() ? "picture not saved: " + error : "saved " + name;
  if (name.empty()) std::fprintf(stderr, "torvak: %s\n", notice_.c_str());
  if (!name.empty() && history_ != nullptr && history_->end() > 0) {
    const std::string history = save_history_picture(picture_dir_, name, *history_, error);
    if (history.empty()) {
      std::fprintf(stderr, "torvak: the history's picture was not saved: %s\n", error.c_str());
      notice_ += ", history not saved";
    } else {
      notice_ += " and " + history;
    }
  }
  notice_until_ms_ = SDL_GetTicks64() + kNoticeMs;
  show_title();
}

void LiveView::show_title() {
  const StationStatus status =
      window_.shown() != nullptr ? window_.shown()->status : StationStatus{};
  std::optional<long> slant;
  if (slant_ppm_) {
    if (const std::optional<double> ppm = slant_ppm_()) slant = std::lround(*ppm);
  }
  std::optional<long> tone;
  if (tone_hz_) {
    if (const std::optional<double> hz = tone_hz_()) tone = std::lround(*hz);
  }
  // Built anew only when something in it changed (most frames change only the raster).
  if (status == title_status_ && slant == title_slant_ && tone == title_tone_ &&
      notice_ == title_notice_) {
    return;
  }
  title_status_ = status;
  title_slant_ = slant;
  title_tone_ = tone;
  title_notice_ = notice_;
  window_.set_title(window_title(status, slant, notice_, tone));
}

}  // namespace torvak
