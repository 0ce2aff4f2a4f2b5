// SPDX-License-Identifier: GPL-3.0-or-later
// An X server of the test's own (Xvfb), with a window manager (openbox) on it when asked,
// and the pixels its root window shows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace torvak::test {

class VirtualDisplay {
 public:
  // Waits until the server (and the window manager) are up; up() says whether they are.
  VirtualDisplay(int width, int height, bool window_manager);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool up() const { return display_ != nullptr; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  // The root window's pixel at (x, y), 0xRRGGBB.
  uint32_t pixel(int x, int y) const;

  // Whether the programs needed are there.
  static bool available(bool window_manager);

 private:
  bool window_manager_ready() const;
  // Whether a window asked to map is mapped (by the window manager) within half a second.
  bool maps_a_window() const;

  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string name_;
  void* display_ = nullptr;  // Display*
};

}  // namespace torvak::test
