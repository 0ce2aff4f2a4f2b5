// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the display server gets it, on SDL's offscreen driver: the frame
// enlarged pixel for pixel, black bars around, and partial updates that leave it whole.
#include "host/live/live_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "host/audio/audio_detector.h"
#include "host/common/pixel_text.h"
#include "host/live/frame_exchange.h"
#include "host/live/history_strip.h"
#include "host/live/history_view.h"
#include "host/live/waterfall_panel.h"
#include "host/live/window_geometry.h"
#include "platform/pc.h"

namespace torvak {
namespace {

Frame pattern(int width, int height, uint32_t salt = 0) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.pixels.push_back(
          (static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y) << 2 | 0x800000) ^ salt);
    }
  }
  frame.changed = DirtyRegion::whole(width, height);
  return frame;
}

uint32_t& at(Frame& frame, int x, int y) {
  return frame.pixels[static_cast<size_t>(y * frame.width + x)];
}

class LiveWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    window = LiveWindow::open(error);
    ASSERT_NE(window, nullptr) << error;
  }
  void TearDown() override {
    window.reset();
    SDL_Quit();
  }

  SDL_Surface& surface() const { return *SDL_GetWindowSurface(window->sdl_window()); }
  PixelSize surface_size() const { return {surface().w, surface().h}; }

  uint32_t shown_at(int x, int y) const {
    const SDL_Surface& s = surface();
    const auto* row = static_cast<const uint8_t*>(s.pixels) + static_cast<ptrdiff_t>(y) * s.pitch;
    uint32_t value = 0;
    std::memcpy(&value, row + x * s.format->BytesPerPixel, s.format->BytesPerPixel);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(value, s.format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  }

  // Every pixel of the window: the frame's where the screen lands, black elsewhere.
  void expect_window_shows(const Frame& frame) const {
    const PixelSize size = surface_size();
    const WindowLayout p = lay_out_window({frame.width, frame.height}, size);
    ASSERT_GT(p.scale, 0);
    int wrong = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const PixelRect& a = p.screen;
        const bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
        const uint32_t expected =
            inside ? frame.pixels[static_cast<size_t>((y - a.y) / p.scale * frame.width +
                                                      (x - a.x) / p.scale)]
                   : 0;
        const uint32_t shown = shown_at(x, y);
        if (shown != expected && wrong++ == 0) {
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " for "
                        << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::unique_ptr<LiveWindow> window;
};

TEST_F(LiveWindowTest, ShowsTheScreenEnlargedByAWholeFactorWithBlackBars) {
  const Frame frame = pattern(100, 60);
  window->show(frame);
  // The offscreen desk is 1024 x 768: ten times fits, eleven does not.
  EXPECT_EQ(surface_size(), (PixelSize{1000, 600}));
  expect_window_shows(frame);

  // The user makes the window larger: eleven times, with bars above and below.
  SDL_SetWindowSize(window->sdl_window(), 1100, 700);
  window->redraw();
  EXPECT_EQ(surface_size(), (PixelSize{1100, 700}));
  expect_window_shows(frame);

  // A screen of another size gets a window sized for it.
  const Frame smaller = pattern(50, 40, 0x00FF00);
  window->show(smaller);
  EXPECT_EQ(surface_size(), (PixelSize{950, 760}));
  expect_window_shows(smaller);
}

TEST_F(LiveWindowTest, FullScreenAndBackKeepThePixelsSharp) {
  const Frame frame = pattern(100, 60);
  window->show(frame);
  window->toggle_full_screen();
  EXPECT_EQ(surface_size(), (PixelSize{1024, 768}));
  expect_window_shows(frame);
  // Back in a window (its size is the window manager's to restore).
  window->toggle_full_screen();
  window->redraw();
  expect_window_shows(frame);
}

// Only the changed region is drawn: a change the frame does not declare stays unseen,
// which shows that the rest of the window was left as it was.
TEST_F(LiveWindowTest, DrawsWhatChangedAndNothingElse) {
  const Frame first = pattern(100, 60);
  window->show(first);
  Frame second = first;
  at(second, 10, 10) = 0xFFFFFF;
  at(second, 99, 59) = 0x00FF00;
  second.changed =
      DirtyRegion::between(first.pixels.data(), second.pixels.data(), second.width, second.height);
  at(second, 50, 30) = 0xFF0000;  // band 1: not declared
  window->show(second);

  Frame expected = second;
  at(expected, 50, 30) = first.pixels[30 * 100 + 50];
  expect_window_shows(expected);
}

// Frames the window never took (it was busy) still reach the screen with the next one.
TEST_F(LiveWindowTest, ChangesOfMissedFramesReachTheScreen) {
  FrameExchange frames;
  const auto publish = [&](const Frame& picture) {
    Frame& back = frames.back();
    const Frame* last = frames.last_published();
    back.pixels = picture.pixels;
    back.width = picture.width;
    back.height = picture.height;
    back.changed = last == nullptr ? DirtyRegion::whole(back.width, back.height)
                                   : DirtyRegion::between(last->pixels.data(), back.pixels.data(),
                                                          back.width, back.height);
    frames.publish();
  };
  Frame picture = pattern(100, 60);
  publish(picture);
  window->show(*frames.take());

  at(picture, 3, 5) = 0xFFFFFF;
  publish(picture);
  at(picture, 70, 44) = 0x0000FF;
  publish(picture);
  window->show(*frames.take());
  expect_window_shows(picture);
}

TEST_F(LiveWindowTest, SetsTheTitle) {
  window->set_title("Torvak - receive");
  EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window()), "Torvak - receive");
}

// Every pixel of `area` in the window as `paint` draws it.
template <typename Paint>
void expect_area_shows(const LiveWindowTest& test, const PixelRect& area, const Paint& paint) {
  std::vector<uint32_t> drawn(static_cast<size_t>(area.width * area.height));
  paint(std::span(drawn), area.width, area.height);
  int wrong = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const uint32_t expected = drawn[static_cast<size_t>(y * area.width + x)] & 0xFFFFFF;
      const uint32_t shown = test.shown_at(area.x + x, area.y + y);
      if (shown != expected && wrong++ == 0) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " for " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// With received audio: the waterfall in the dock, drawn as the panel draws it; a click
// on it tunes the detector there, the wheel nudges it.
TEST_F(LiveWindowTest, TheWaterfallSitsInTheDockAndTunesTheDetector) {
  const std::unique_ptr<AudioDetector> detector =
      AudioDetector::for_capture(8000, 0, DetectorSettings{});
  std::vector<float> tone(8000);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = 0.3f * static_cast<float>(
                         std::sin(2 * std::numbers::pi * 1500 * static_cast<double>(i) / 8000.0));
  }
  detector->capture(tone, 0);
  WaterfallPanel panel(*detector);
  ASSERT_TRUE(panel.update(0));
  window->set_waterfall(&panel);

  const Frame frame = pattern(100, 60);
  window->show(frame);
  // Ten times on the 1024 x 768 desk, the waterfall below (it does not fit beside).
  ASSERT_EQ(surface_size(), (PixelSize{1000, 768}));
  const PixelRect area = window->layout().waterfall;
  ASSERT_EQ(area, (PixelRect{0, 600, 1000, 148}));
  const auto panel_paint = [&](std::span<uint32_t> pixels, int width, int height) {
    panel.draw(pixels, width, width, height);
  };
  expect_area_shows(*this, area, panel_paint);
  EXPECT_EQ(shown_at(999, 599), frame.pixels[59 * 100 + 99]);  // the screen's last

  // A click on the screen is not the dock's; one on the spectra at column 600 tunes there.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 600;
  click.button.y = 599;
  EXPECT_FALSE(window->handle_mouse(click));
  EXPECT_EQ(detector->tone_hz(), 1000);
  click.button.y = 600 + 40;
  EXPECT_TRUE(window->handle_mouse(click));
  const double clicked_hz = 4000.0 * (600 + 0.5) / 1000;  // the column's middle
  EXPECT_NEAR(detector->tone_hz(), clicked_hz, 1);
  EXPECT_EQ(panel.tone_hz(), detector->tone_hz());
  expect_area_shows(*this, area, panel_paint);  // the tone's mark moved with it

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  EXPECT_TRUE(window->handle_mouse(wheel));
  EXPECT_NEAR(detector->tone_hz(), clicked_hz - 2 * kToneStepHz, 1);
  expect_area_shows(*this, area, panel_paint);
}

// The history in the dock beside the waterfall; the wheel over it scrolls it back.
TEST_F(LiveWindowTest, TheHistorySitsInTheDockAndTheWheelScrollsItBack) {
  HistoryStrip strip;
  HistoryStrip::Colours colours{};
  for (size_t v = 0; v < colours.size(); ++v) colours[v] = static_cast<uint32_t>(v * 0x010101);
  strip.start_run(640, 10, colours);
  std::vector<uint8_t> row(640);
  for (int r = 0; r < 500; ++r) {
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(r % 251));
    strip.append(row);
  }
  BiosFont font;
  HistoryView view(strip, font);
  window->set_history(&view);
  const Frame frame = pattern(100, 60);
  window->show(frame);
  ASSERT_EQ(surface_size(), (PixelSize{1000, 768}));
  const PixelRect area = window->layout().history;
  ASSERT_EQ(area, (PixelRect{0, 600, 1000, 148}));
  ASSERT_EQ(window->layout().history_scale, 1);
  // Following: the newest row at the bottom, the strip centred in the wider view.
  EXPECT_EQ(shown_at(179 + 10, area.y + area.height - 1), 499u % 251 * 0x010101);
  EXPECT_EQ(shown_at(178, area.y + area.height - 1), 0u);
  const auto view_paint = [&](std::span<uint32_t> pixels, int width, int height) {
    view.draw(pixels, width, width, height, 1);
  };
  expect_area_shows(*this, area, view_paint);

  // Three notches up over it: three lines of ten rows back.
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 3;
  wheel.wheel.mouseX = 20;
  wheel.wheel.mouseY = area.y + 5;
  EXPECT_TRUE(window->handle_mouse(wheel));
  EXPECT_FALSE(view.following());
  EXPECT_EQ(shown_at(179 + 500, area.y + area.height - 1), 469u % 251 * 0x010101);
  expect_area_shows(*this, area, view_paint);

  // The line of text under the dock shows what it is given, in the BIOS font.
  const PixelRect line = window->layout().text_line;
  ASSERT_EQ(line, (PixelRect{0, 748, 1000, 20}));
  const auto lit = [&] {
    int count = 0;
    for (int y = line.y; y < line.y + line.height; ++y) {
      for (int x = line.x; x < line.x + 100; ++x) count += shown_at(x, y) == 0xE0E0E0 ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(lit(), 0);
  BiosFont loaded;
  loaded.load(PcConfig{}.font_path);
  std::vector<uint32_t> expected(100 * 20, 0);
  draw_text(expected, 100, 100, 20, 4, 2, "CQ DE", loaded, 1);
  window->set_text_line("CQ DE");
  EXPECT_EQ(lit(), std::count(expected.begin(), expected.end(), 1u));
  EXPECT_GT(lit(), 20);
}

}  // namespace
}  // namespace torvak
