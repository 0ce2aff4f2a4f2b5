// The window that shows the emulated screen, drawn in software into SDL's window
// surface: enlarged by whole factors (sharp pixels, black bars where the window's
// shape differs), each screen mode sized to fit the desktop, resizable, full screen on
// request. Only what changed between frames is drawn and sent to the display server,
// all of it at once (present): each sending waits for the server's answer.
// With received audio, its waterfall to the right of the screen, enlarged with it.
// Main thread only (SDL's video calls must stay there).
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_surface.h>
#include <SDL2/SDL_video.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/live/frame_exchange.h"
#include "host/live/waterfall_panel.h"
#include "host/live/window_geometry.h"

namespace torvak {

class LiveWindow {
 public:
  // SDL's video must be initialised; nothing, with the reason in `error`, on failure.
  static std::unique_ptr<LiveWindow> open(std::string& error);
  ~LiveWindow();
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  // Shows a frame: what changed in it, or all of it where the window has nothing to
  // build on. A new screen size resizes the window to it. The frame must stay valid
  // until the next show() (the exchange keeps it so until the next take()). Drawn now,
  // sent with the next present(), as everything drawn.
  void show(const Frame& frame);
  // Draws the last frame again, all of it (window exposed, resized, or to check that
  // it is still there).
  void redraw();
  // Desktop full screen on and off.
  void toggle_full_screen();
  // Sets the title when it differs from the one shown.
  void set_title(const std::string& title);

  // The waterfall to the right of the screen; before the first frame. It outlives the
  // window.
  void set_panel(WaterfallPanel* panel) { panel_ = panel; }
  // Draws the waterfall afresh; its part of the window is sent.
  void show_panel();
  // Sends the display server what was drawn since the last call, if anything.
  void present();
  // A click on the waterfall tunes there; the wheel anywhere nudges the tone. True when
  // the event was the waterfall's.
  bool handle_mouse(const SDL_Event& event);

  // The frame shown last; nullptr before the first.
  const Frame* shown() const { return shown_; }
  SDL_Window* sdl_window() const { return window_; }

 private:
  explicit LiveWindow(SDL_Window* window) : window_(window) {}
  void size_for(PixelSize screen);
  // Draws `frame` into the window surface, all of it or the parts that changed, and
  // notes them to be sent.
  void draw(const Frame& frame, bool whole);
  // The bars black and the whole screen in its place.
  void draw_whole(SDL_Surface& surface, const Frame& frame, const ScreenPlacement& placement);
  void draw_scaled(SDL_Surface& surface, const Frame& frame, PixelRect from,
                   const ScreenPlacement& placement);
  void draw_panel(SDL_Surface& surface, const PixelRect& panel);
  int panel_width() const { return panel_ != nullptr ? WaterfallPanel::kWidth : 0; }

  SDL_Window* window_;
  const Frame* shown_ = nullptr;
  PixelSize screen_;                    // the screen size the window was last sized for
  const SDL_Surface* drawn_ = nullptr;  // the surface drawn into last
  PixelSize drawn_size_;
  std::string title_;
  std::vector<uint32_t> line_;  // one enlarged row
  WaterfallPanel* panel_ = nullptr;
  PixelRect panel_area_;                // where the panel was drawn last
  std::vector<uint32_t> panel_pixels_;  // the panel, for surfaces of another format
  // Drawn and not yet sent: the whole window, or these parts.
  bool unsent_whole_ = false;
  std::array<SDL_Rect, kDirtyBands + 1> unsent_{};
  size_t unsent_count_ = 0;
};

}  // namespace torvak
