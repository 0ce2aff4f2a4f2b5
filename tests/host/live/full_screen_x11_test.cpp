// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+Enter's full screen on a real X server (Xvfb, 1600 x 1200), with and without a
// window manager (openbox): the window covers the display, and what the display shows
// is the window's picture at its place (no shift by the window's old position); back in
// a window, it is where it was.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "host/live/live_window.h"
#include "virtual_display.h"

namespace torvak {
namespace {

using std::chrono::steady_clock;
using test::VirtualDisplay;

Frame pattern(int width, int height) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.pixels.push_back(static_cast<uint32_t>(x) << 12 ^ static_cast<uint32_t>(y) << 2 ^
                             0x800000);
    }
  }
  frame.changed = DirtyRegion::whole(width, height);
  return frame;
}

class FullScreenOnX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::available(GetParam())) GTEST_SKIP() << "needs Xvfb and openbox";
    display = std::make_unique<VirtualDisplay>(1600, 1200, GetParam());
    ASSERT_TRUE(display->up());
    setenv("DISPLAY", display->name().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    window = LiveWindow::open(error);
    ASSERT_NE(window, nullptr) << error;
  }
  void TearDown() override {
    window.reset();
    SDL_Quit();
    display.reset();
  }

  // Pumps the window's events, drawing again as the window is exposed or resized, until
  // `done` holds (or five seconds have passed).
  template <typename Done>
  void settle(const Done& done) {
    const auto until = steady_clock::now() + std::chrono::seconds(5);
    while (steady_clock::now() < until) {
      SDL_Event event;
      while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_WINDOWEVENT) window->redraw();
      }
      if (done()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    window->redraw();
    SDL_Delay(50);
  }

  // The window's place on the display, its inside.
  SDL_Rect placed() const {
    SDL_Rect r{};
    SDL_GetWindowPosition(window->sdl_window(), &r.x, &r.y);
    SDL_GetWindowSize(window->sdl_window(), &r.w, &r.h);
    return r;
  }

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<LiveWindow> window;
};

TEST_P(FullScreenOnX11, TheWindowCoversTheDisplayWithThePictureInPlace) {
  const Frame frame = pattern(640, 480);
  window->show(frame);
  settle([&] { return placed().w > 0; });
  const SDL_Rect before = placed();
  EXPECT_EQ(before.w, 1280);  // twice: the dock fits below on 1600 x 1200

  window->toggle_full_screen();
  EXPECT_TRUE(window->full_screen());
  settle([&] {
    const SDL_Rect r = placed();
    return r.x == 0 && r.y == 0 && r.w == 1600 && r.h == 1200;
  });
  const SDL_Rect full = placed();
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.w, 1600);
  EXPECT_EQ(full.h, 1200);
  // The display shows the screen where the layout put it: its corners and middle.
  const WindowLayout& layout = window->layout();
  ASSERT_EQ(layout.scale, 2);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{320, 240},
                             std::pair{0, 479}, std::pair{639, 479}}) {
    EXPECT_EQ(display->pixel(layout.screen.x + 2 * x + 1, layout.screen.y + 2 * y + 1),
              frame.pixels[static_cast<size_t>(y * 640 + x)])
        << x << "," << y;
  }

  // Back in a window, where and as large as it was.
  window->toggle_full_screen();
  EXPECT_FALSE(window->full_screen());
  settle([&] { return placed().w == before.w && placed().h == before.h; });
  EXPECT_EQ(placed().w, before.w);
  EXPECT_EQ(placed().h, before.h);
  EXPECT_EQ(placed().x, before.x);
  EXPECT_EQ(placed().y, before.y);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenOnX11, ::testing::Values(false, true),
                         [](const auto& run) { return run.param ? "Openbox" : "None"; });

}  // namespace
}  // namespace torvak
