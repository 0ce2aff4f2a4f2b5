#include "host/live/live_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace torvak {

namespace {

// The start menu's text screen: the first frame's size, as a first guess.
constexpr PixelSize kTextScreen{640, 400};

// The desktop's usable area and the frame the window manager puts around the window
// (known once the window is shown).
struct Desk {
  SDL_Rect usable{};
  int top = 0, left = 0, bottom = 0, right = 0;
  bool known = false;

  // Room for the window's inside.
  PixelSize room() const {
    if (!known) return {};
    return {usable.w - left - right, usable.h - top - bottom};
  }
};

Desk desk_of(SDL_Window* window) {
  Desk desk;
  const int display = window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
  desk.known = SDL_GetDisplayUsableBounds(display, &desk.usable) == 0;
  if (window != nullptr) {
    SDL_GetWindowBordersSize(window, &desk.top, &desk.left, &desk.bottom, &desk.right);
  }
  return desk;
}

SDL_Rect sdl_rect(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(std::string& error) {
  // SDL would put the window surface on an OpenGL texture, which without a GPU is
  // rendered in software, all of it on each update; X11's shared memory takes just the
  // changed rectangles. Drivers without a surface of their own (Wayland) keep the
  // texture; a user's own choice of the hint stands.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  }
  const PixelSize size = window_size_for(kTextScreen, desk_of(nullptr).room());
  SDL_Window* window = SDL_CreateWindow("Torvak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.width, size.height, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  if (SDL_GetWindowSurface(window) == nullptr) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<LiveWindow>(new LiveWindow(window));
}

LiveWindow::~LiveWindow() { SDL_DestroyWindow(window_); }

void LiveWindow::size_for(PixelSize screen) {
  screen_ = screen;
  if (SDL_GetWindowFlags(window_) &
      (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
    return;
  }
  const Desk desk = desk_of(window_);
  const PixelSize size = window_size_for(screen, desk.room(), panel_width());
  SDL_SetWindowSize(window_, size.width, size.height);
  if (!desk.known) return;
  // A larger screen keeps the window where it is, unless that would push it off the
  // desktop.
  const SDL_Rect& usable = desk.usable;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const int max_x = usable.x + usable.w - desk.right - size.width;
  const int max_y = usable.y + usable.h - desk.bottom - size.height;
  SDL_SetWindowPosition(window_, std::max(usable.x + desk.left, std::min(x, max_x)),
                        std::max(usable.y + desk.top, std::min(y, max_y)));
}

void LiveWindow::show(const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return;
  const PixelSize screen{frame.width, frame.height};
  const bool resized = !(screen == screen_);
  if (resized) size_for(screen);
  shown_ = &frame;
  draw(frame, resized);
}

void LiveWindow::redraw() {
  if (shown_ != nullptr) draw(*shown_, true);
}

void LiveWindow::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw();
}

void LiveWindow::set_title(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void LiveWindow::draw(const Frame& frame, bool whole) {
  // The surface is made anew after a resize; a new one holds nothing of ours yet.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const PixelSize size{surface->w, surface->h};
  if (surface != drawn_ || !(size == drawn_size_)) whole = true;
  const ScreenPlacement placement = place_screen({frame.width, frame.height}, size, panel_width());
  // Where the window is smaller than the screen it is drawn shrunk and smoothed, all
  // of it each time: a rare case, not worth partial updates.
  if (placement.scale == 0) whole = true;

  if (whole) {
    draw_whole(*surface, frame, placement);
    if (panel_ != nullptr) draw_panel(*surface, placement.panel);
    unsent_whole_ = true;
  } else {
    std::array<PixelRect, kDirtyBands> changed{};
    const size_t count = frame.changed.rects(frame.height, changed);
    const int k = placement.scale;
    // Another frame's parts not yet sent: theirs and these together, as one band.
    if (unsent_count_ + count > unsent_.size()) unsent_whole_ = true;
    for (size_t i = 0; i < count; ++i) {
      const PixelRect& r = changed[i];
      draw_scaled(*surface, frame, r, placement);
      if (!unsent_whole_) {
        unsent_[unsent_count_++] = {placement.area.x + r.x * k, placement.area.y + r.y * k,
                                    r.width * k, r.height * k};
      }
    }
  }
  drawn_ = surface;
  drawn_size_ = size;
  panel_area_ = placement.panel;
}

void LiveWindow::show_panel() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // Until the window has been drawn whole, the next frame draws the panel with it.
  if (panel_ == nullptr || surface == nullptr || surface != drawn_ ||
      !(PixelSize{surface->w, surface->h} == drawn_size_) || panel_area_.width <= 0) {
    return;
  }
  draw_panel(*surface, panel_area_);
  if (unsent_count_ == unsent_.size()) unsent_whole_ = true;
  if (!unsent_whole_) unsent_[unsent_count_++] = sdl_rect(panel_area_);
}

void LiveWindow::present() {
  if (unsent_whole_) {
    SDL_UpdateWindowSurface(window_);
  } else if (unsent_count_ > 0) {
    SDL_UpdateWindowSurfaceRects(window_, unsent_.data(), static_cast<int>(unsent_count_));
  }
  unsent_whole_ = false;
  unsent_count_ = 0;
}

bool LiveWindow::handle_mouse(const SDL_Event& event) {
  if (panel_ == nullptr || panel_area_.width <= 0) return false;
  const PixelRect& panel = panel_area_;
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    const int x = event.button.x - panel.x;
    const int y = event.button.y - panel.y;
    if (x < 0 || x >= panel.width || y < 0 || y >= panel.height) return false;
    panel_->click(y, panel.height);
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

void LiveWindow::draw_panel(SDL_Surface& surface, const PixelRect& panel) {
  if (panel.width <= 0 || panel.height <= 0) return;
  const int bytes_per_pixel = surface.format->BytesPerPixel;
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  auto* first = static_cast<uint8_t*>(surface.pixels) +
                static_cast<ptrdiff_t>(panel.y) * surface.pitch +
                static_cast<ptrdiff_t>(panel.x) * bytes_per_pixel;
  const auto last_row_start = static_cast<size_t>(panel.height - 1);
  if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
    // Straight into the surface, in its own rows.
    const int pitch = surface.pitch / static_cast<int>(sizeof(uint32_t));
    const size_t count =
        last_row_start * static_cast<size_t>(pitch) + static_cast<size_t>(panel.width);
    panel_->draw(std::span(reinterpret_cast<uint32_t*>(first), count), pitch, panel.width,
                 panel.height);
  } else {
    panel_pixels_.resize(static_cast<size_t>(panel.width) * static_cast<size_t>(panel.height));
    panel_->draw(panel_pixels_, panel.width, panel.width, panel.height);
    SDL_ConvertPixels(panel.width, panel.height, SDL_PIXELFORMAT_RGB888, panel_pixels_.data(),
                      panel.width * static_cast<int>(sizeof(uint32_t)), surface.format->format,
                      first, surface.pitch);
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

void LiveWindow::draw_whole(SDL_Surface& surface, const Frame& frame,
                            const ScreenPlacement& placement) {
  SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0, 0, 0));
  if (placement.scale > 0) {
    draw_scaled(surface, frame, {0, 0, frame.width, frame.height}, placement);
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32,
      frame.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) return;
  SDL_Rect to = sdl_rect(placement.area);
  // Smoothing keeps thin raster lines from vanishing; it needs equal formats.
  if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
    SDL_SoftStretchLinear(source, nullptr, &surface, &to);
  } else {
    SDL_BlitScaled(source, nullptr, &surface, &to);
  }
  SDL_FreeSurface(source);
}

void LiveWindow::draw_scaled(SDL_Surface& surface, const Frame& frame, PixelRect from,
                             const ScreenPlacement& placement) {
  const int k = placement.scale;
  const size_t width = static_cast<size_t>(from.width * k);
  line_.resize(width);
  const int bytes_per_pixel = surface.format->BytesPerPixel;
  const size_t line_bytes = width * static_cast<size_t>(bytes_per_pixel);
  // The frame's 0xRRGGBB is the surface's own format on the usual 24-bit desktop.
  const bool same_format = surface.format->format == SDL_PIXELFORMAT_RGB888;
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  auto* pixels = static_cast<uint8_t*>(surface.pixels);
  for (int y = from.y; y < from.y + from.height; ++y) {
    const uint32_t* source = frame.pixels.data() +
                             static_cast<size_t>(y) * static_cast<size_t>(frame.width) +
                             static_cast<size_t>(from.x);
    uint32_t* out = line_.data();
    for (int x = 0; x < from.width; ++x) {
      for (int i = 0; i < k; ++i) *out++ = source[x];
    }
    uint8_t* first = pixels + static_cast<ptrdiff_t>(placement.area.y + y * k) * surface.pitch +
                     static_cast<ptrdiff_t>(placement.area.x + from.x * k) * bytes_per_pixel;
    if (same_format) {
      std::memcpy(first, line_.data(), line_bytes);
    } else {
      SDL_ConvertPixels(static_cast<int>(width), 1, SDL_PIXELFORMAT_RGB888, line_.data(),
                        static_cast<int>(width * sizeof(uint32_t)), surface.format->format, first,
                        surface.pitch);
    }
    for (int i = 1; i < k; ++i) std::memcpy(first + i * surface.pitch, first, line_bytes);
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

}  // namespace torvak
