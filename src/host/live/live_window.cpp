#include "host/live/live_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace torvak {

namespace {

// The start menu's text screen: the first frame's size, as a first guess.
constexpr PixelSize kTextScreen{640, 400};

// Room on the desktop for the window's inside: the usable area less the frame the
// window manager puts around it (known once the window is shown).
PixelSize desk_room(SDL_Window* window) {
  SDL_Rect usable{};
  const int display = window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return {};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (window != nullptr) SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  return {usable.w - left - right, usable.h - top - bottom};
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
  const PixelSize size = window_size_for(kTextScreen, desk_room(nullptr));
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
  const PixelSize room = desk_room(window_);
  const PixelSize size = window_size_for(screen, room);
  SDL_SetWindowSize(window_, size.width, size.height);
  if (room.width <= 0) return;
  // A larger screen keeps the window where it is, unless that would push it off the
  // desktop.
  SDL_Rect usable{};
  SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable);
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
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
  const PixelSize screen{frame.width, frame.height};
  const ScreenPlacement placement = place_screen(screen, size);
  // Where the window is smaller than the screen it is drawn shrunk and smoothed, all
  // of it each time: a rare case, not worth partial updates.
  if (placement.scale == 0) whole = true;

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::array<PixelRect, kDirtyBands> changed{};
  size_t count = 0;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (placement.scale > 0) {
      draw_scaled(*surface, frame, {0, 0, frame.width, frame.height}, placement);
    } else {
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32,
          frame.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
      if (source != nullptr) {
        SDL_Rect to = sdl_rect(placement.area);
        // Smoothing keeps thin raster lines from vanishing; it needs equal formats.
        if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
          SDL_SoftStretchLinear(source, nullptr, surface, &to);
        } else {
          SDL_BlitScaled(source, nullptr, surface, &to);
        }
        SDL_FreeSurface(source);
      }
    }
  } else {
    count = frame.changed.rects(frame.height, changed);
    for (size_t i = 0; i < count; ++i) draw_scaled(*surface, frame, changed[i], placement);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (count > 0) {
    std::array<SDL_Rect, kDirtyBands> rects{};
    const int k = placement.scale;
    for (size_t i = 0; i < count; ++i) {
      const PixelRect& r = changed[i];
      rects[i] = {placement.area.x + r.x * k, placement.area.y + r.y * k, r.width * k,
                  r.height * k};
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(count));
  }
  drawn_ = surface;
  drawn_size_ = size;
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
}

}  // namespace torvak
