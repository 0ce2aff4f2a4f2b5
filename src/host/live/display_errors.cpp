// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/display_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace torvak {

namespace {

std::atomic<bool> lost{false};

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

int on_refused_request(Display* display, XErrorEvent* event) {
  if (lost.exchange(true)) return 0;
  char text[128] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "torvak: lost the window (X error: %s); leaving\n", text);
  return 0;
}

int on_lost_connection(Display* /*display*/) {
  // Another connection's thread may find it lost too; one exit() runs, the rest wait.
  static std::atomic<bool> leaving{false};
  if (leaving.exchange(true)) {
    for (;;) pause();
  }
  std::fputs("torvak: the connection to the display server is lost; leaving\n", stderr);
  std::exit(1);
}

}  // namespace

std::string no_display_reason(const char* display, const char* wayland_display) {
  std::string at;
  if (is_set(display)) at = std::string("DISPLAY=") + display;
  if (is_set(wayland_display)) {
    if (!at.empty()) at += " or ";
    at += std::string("WAYLAND_DISPLAY=") + wayland_display;
  }
  if (at.empty()) return "no display (DISPLAY or WAYLAND_DISPLAY not set)";
  return "no display server answers at " + at;
}

void catch_display_errors() {
  XSetErrorHandler(&on_refused_request);
  XSetIOErrorHandler(&on_lost_connection);
}

bool display_lost() { return lost.load(); }

}  // namespace torvak
