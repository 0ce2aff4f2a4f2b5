// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/display_errors.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

// The reason names the display that was meant, so that a user sees what to fix.
TEST(DisplayErrors, NoDisplaySaysWhichOneWasMeant) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "no display (DISPLAY or WAYLAND_DISPLAY not set)"},
      {"", "", "no display (DISPLAY or WAYLAND_DISPLAY not set)"},
      {":5", nullptr, "no display server answers at DISPLAY=:5"},
      {nullptr, "wayland-1", "no display server answers at WAYLAND_DISPLAY=wayland-1"},
      {":0", "wayland-0", "no display server answers at DISPLAY=:0 or WAYLAND_DISPLAY=wayland-0"},
  };
  for (const Case& c : cases) EXPECT_EQ(no_display_reason(c.display, c.wayland), c.expected);
}

}  // namespace
}  // namespace torvak
