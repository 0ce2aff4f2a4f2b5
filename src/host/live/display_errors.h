// SPDX-License-Identifier: GPL-3.0-or-later
// The display server's failures as one line on stderr each, instead of the X
// library's report and exit in the middle of the run.
#pragma once

#include <string>

namespace torvak {

// Why no window could be opened when SDL found no display server, from the values of
// DISPLAY and WAYLAND_DISPLAY (nullptr or empty: not set).
std::string no_display_reason(const char* display, const char* wayland_display);

// Before SDL's video starts (main thread); takes effect where SDL talks to an X server.
// A request the server refuses (the window destroyed by another client) is reported
// once and marks the window lost; a lost connection is reported and ends the process
// with status 1 through exit(), so that exit handlers still run.
void catch_display_errors();

// Whether the server has refused a request since catch_display_errors().
bool display_lost();

}  // namespace torvak
