// The window that shows the emulated screen: scaled with its aspect kept, each
// screen mode at its own size (scaled down to fit the desktop), resizable.
// Main thread only (SDL's video calls must stay there).
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_render.h>
#include <SDL2/SDL_video.h>

#include <memory>
#include <string>

#include "host/live/frame_exchange.h"
#include "host/live/waterfall_panel.h"

namespace torvak {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// `content` scaled down, aspect kept, to fit `bounds`; unchanged when it fits.
PixelSize fit_within(PixelSize content, PixelSize bounds);

class LiveWindow {
 public:
  // SDL's video must be initialised; nothing, with the reason in `error`, on failure.
  static std::unique_ptr<LiveWindow> open(std::string& error);
  ~LiveWindow();
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  // Shows a frame; a new screen size resizes the window to it.
  void show(const Frame& frame);
  // Shows the last frame again (window exposed or resized).
  void redraw();

  // The waterfall to the right of the screen, from the next frame on; it outlives the
  // window.
  void set_panel(WaterfallPanel* panel) { panel_ = panel; }
  // Draws the waterfall afresh and shows it.
  void show_panel();
  // A click on the waterfall tunes there; the wheel anywhere nudges the tone. True
  // when the event was the waterfall's.
  bool handle_mouse(const SDL_Event& event);

 private:
  LiveWindow(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
  void resize_for(PixelSize screen);
  void draw_panel();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  PixelSize screen_;
  WaterfallPanel* panel_ = nullptr;
  SDL_Texture* panel_texture_ = nullptr;
};

}  // namespace torvak
