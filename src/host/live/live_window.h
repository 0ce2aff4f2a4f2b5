// SPDX-License-Identifier: GPL-3.0-or-later
// The window that shows the emulated screen, drawn in software into SDL's window
// surface: enlarged by whole factors (sharp pixels, black bars where the window's
// shape differs), each screen mode sized to fit the desktop, resizable, full screen on
// request (with or without a window manager). Only what changed between frames is drawn
// and sent to the display server. Beside or below the screen, the dock: the waterfall
// of received audio, the receive history, and a line of text under them.
// Main thread only (SDL's video calls must stay there).
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_surface.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/live/frame_exchange.h"
#include "host/live/history_view.h"
#include "host/live/window_geometry.h"
#include "host/live/window_panel.h"
#include "platform/bios_font.h"

namespace torvak {

class LiveWindow {
 public:
  // The history's width until a station run has drawn into it: the station screen's.
  static constexpr int kHistoryDefaultWidth = 640;

  // SDL's video must be initialised; nothing, with the reason in `error`, on failure.
  static std::unique_ptr<LiveWindow> open(std::string& error);
  ~LiveWindow();
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  // Shows a frame: what changed in it, or all of it where the window has nothing to
  // build on. A new screen size resizes the window to it. The frame must stay valid
  // until the next show() (the exchange keeps it so until the next take()).
  void show(const Frame& frame);
  // Draws the last frame again, all of it (window exposed, resized, or to check that
  // it is still there).
  void redraw();
  // Full screen on and off: the desktop's full screen where a window manager runs, else
  // the window moved over the whole display (and back where it was).
  void toggle_full_screen();
  bool full_screen() const;
  // Sets the title when it differs from the one shown.
  void set_title(const std::string& title);

  // The dock's parts, before the first frame; each outlives the window. The waterfall
  // (received audio), the receive history.
  void set_waterfall(WindowPanel* waterfall) { waterfall_ = waterfall; }
  void set_history(HistoryView* history) { history_ = history; }
  // The line of text under the waterfall and the history (ASCII, in the BIOS font);
  // drawn when it changes.
  void set_text_line(std::string_view text);
  // Draws that part afresh and sends just it.
  void show_waterfall();
  void show_history();
  // A click on the waterfall tunes there; the wheel over the history scrolls it, and
  // anywhere else nudges the tone. True when the event was the dock's.
  bool handle_mouse(const SDL_Event& event);

  // The frame shown last; nullptr before the first.
  const Frame* shown() const { return shown_; }
  // Where things were drawn last.
  const WindowLayout& layout() const { return layout_; }
  DockContent dock() const;
  SDL_Window* sdl_window() const { return window_; }

 private:
  explicit LiveWindow(SDL_Window* window);
  void size_for(PixelSize screen);
  // Draws `frame` into the window surface and sends it: all of it, or the parts that
  // changed.
  void draw(const Frame& frame, bool whole);
  // The bars black and the whole screen in its place.
  void draw_whole(SDL_Surface& surface, const Frame& frame, const WindowLayout& layout);
  void draw_scaled(SDL_Surface& surface, const Frame& frame, PixelRect from,
                   const WindowLayout& layout);
  // Any part of the dock: `paint` draws it into XRGB pixels.
  template <typename Paint>
  void draw_part(SDL_Surface& surface, const PixelRect& area, const Paint& paint);
  void draw_dock(SDL_Surface& surface);
  void draw_text_line(SDL_Surface& surface);
  // True when the surface is the one drawn whole last (parts can be drawn on it).
  SDL_Surface* drawn_surface();
  void send(const PixelRect& area);

  SDL_Window* window_;
  const Frame* shown_ = nullptr;
  PixelSize screen_;                    // the screen size the window was last sized for
  DockContent sized_dock_;              // and the dock
  const SDL_Surface* drawn_ = nullptr;  // the surface drawn into last
  PixelSize drawn_size_;
  std::string title_;
  std::vector<uint32_t> line_;  // one enlarged row
  WindowPanel* waterfall_ = nullptr;
  HistoryView* history_ = nullptr;
  std::string text_line_;
  BiosFont font_;
  WindowLayout layout_;                // where things were drawn last
  std::vector<uint32_t> part_pixels_;  // a dock part, for surfaces of another format
  // Full screen without a window manager: where the window was before.
  bool covering_display_ = false;
  SDL_Rect before_cover_{};
};

}  // namespace torvak
