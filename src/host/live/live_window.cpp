#include "host/live/live_window.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace torvak {

PixelSize fit_within(PixelSize content, PixelSize bounds) {
  if (content.width <= bounds.width && content.height <= bounds.height) return content;
  if (bounds.width <= 0 || bounds.height <= 0) return content;
  // The smaller of the two scales, in integers: width/height x min(bw/w, bh/h).
  if (static_cast<int64_t>(bounds.width) * content.height <=
      static_cast<int64_t>(bounds.height) * content.width) {
    return {bounds.width,
            static_cast<int>(static_cast<int64_t>(content.height) * bounds.width / content.width)};
  }
  return {static_cast<int>(static_cast<int64_t>(content.width) * bounds.height / content.height),
          bounds.height};
}

std::unique_ptr<LiveWindow> LiveWindow::open(std::string& error) {
  SDL_Window* window = SDL_CreateWindow("Torvak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 400, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<LiveWindow>(new LiveWindow(window, renderer));
}

LiveWindow::~LiveWindow() {
  if (panel_texture_ != nullptr) SDL_DestroyTexture(panel_texture_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void LiveWindow::resize_for(PixelSize shown) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               shown.width, shown.height);
  screen_ = shown;
  // The waterfall beside the screen, as tall as it.
  PixelSize screen = shown;
  if (panel_ != nullptr) {
    if (panel_texture_ != nullptr) SDL_DestroyTexture(panel_texture_);
    panel_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          WaterfallPanel::kWidth, shown.height);
    screen.width += WaterfallPanel::kWidth;
    draw_panel();
  }
  // Letterboxed, aspect kept, whatever size the user gives the window.
  SDL_RenderSetLogicalSize(renderer_, screen.width, screen.height);
  if (SDL_GetWindowFlags(window_) &
      (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
    return;
  }
  SDL_Rect usable{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
    SDL_SetWindowSize(window_, screen.width, screen.height);
    return;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  const PixelSize size = fit_within(screen, {usable.w - left - right, usable.h - top - bottom});
  SDL_SetWindowSize(window_, size.width, size.height);
  // A larger screen keeps the window where it is, unless that would push it off the
  // desktop.
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const int max_x = usable.x + usable.w - right - size.width;
  const int max_y = usable.y + usable.h - bottom - size.height;
  SDL_SetWindowPosition(window_, std::max(usable.x + left, std::min(x, max_x)),
                        std::max(usable.y + top, std::min(y, max_y)));
}

void LiveWindow::show(const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return;
  const PixelSize screen{frame.width, frame.height};
  if (texture_ == nullptr || !(screen == screen_)) resize_for(screen);
  if (texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(),
                    frame.width * static_cast<int>(sizeof(uint32_t)));
  redraw();
}

void LiveWindow::redraw() {
  if (texture_ == nullptr) return;
  // Sharp pixels when enlarging; smoothing when the window is smaller than the screen,
  // so that thin raster lines do not vanish.
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const bool shrinking = out_w < screen_.width || out_h < screen_.height;
  SDL_SetTextureScaleMode(texture_, shrinking ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect screen{0, 0, screen_.width, screen_.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &screen);
  if (panel_texture_ != nullptr) {
    const SDL_Rect panel{screen_.width, 0, WaterfallPanel::kWidth, screen_.height};
    SDL_RenderCopy(renderer_, panel_texture_, nullptr, &panel);
  }
  SDL_RenderPresent(renderer_);
}

void LiveWindow::draw_panel() {
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(panel_texture_, nullptr, &pixels, &pitch_bytes) != 0) return;
  const int pitch = pitch_bytes / static_cast<int>(sizeof(uint32_t));
  panel_->draw(
      std::span(static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch * screen_.height)), pitch,
      WaterfallPanel::kWidth, screen_.height);
  SDL_UnlockTexture(panel_texture_);
}

void LiveWindow::show_panel() {
  if (panel_texture_ == nullptr) return;
  draw_panel();
  redraw();
}

bool LiveWindow::handle_mouse(const SDL_Event& event) {
  if (panel_texture_ == nullptr) return false;
  // Button positions come in the renderer's logical pixels: the screen's, then the
  // panel's.
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    const int x = event.button.x - screen_.width;
    if (x < 0 || x >= WaterfallPanel::kWidth || event.button.y < 0 ||
        event.button.y >= screen_.height) {
      return false;
    }
    panel_->click(event.button.y, screen_.height);
    show_panel();
    return true;
  }
  if (event.type == SDL_MOUSEWHEEL && event.wheel.y != 0) {
    panel_->wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
    show_panel();
    return true;
  }
  return false;
}

}  // namespace torvak
