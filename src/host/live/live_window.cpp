// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

#include "host/common/pixel_text.h"
#include "host/live/window_manager.h"
#include "platform/pc.h"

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

bool inside(const PixelRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

constexpr uint32_t kTextLineBackground = 0x101010;
constexpr uint32_t kTextLineColour = 0xE0E0E0;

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

LiveWindow::LiveWindow(SDL_Window* window) : window_(window) { font_.load(PcConfig{}.font_path); }

LiveWindow::~LiveWindow() { SDL_DestroyWindow(window_); }

DockContent LiveWindow::dock() const {
  DockContent dock;
  dock.waterfall = waterfall_ != nullptr;
  if (history_ != nullptr) {
    dock.history_width = std::max(history_->strip().width(), kHistoryDefaultWidth);
  }
  return dock;
}

bool LiveWindow::full_screen() const {
  return covering_display_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void LiveWindow::size_for(PixelSize screen) {
  screen_ = screen;
  if (covering_display_ ||
      (SDL_GetWindowFlags(window_) &
       (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))) {
    return;
  }
  const Desk desk = desk_of(window_);
  const PixelSize size = window_size_for(screen, desk.room(), dock());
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
  // A history of another width (a station run in another mode) needs another window too.
  const bool resized = !(screen == screen_) || !(dock() == sized_dock_);
  if (resized) {
    sized_dock_ = dock();
    size_for(screen);
  }
  shown_ = &frame;
  draw(frame, resized);
}

void LiveWindow::redraw() {
  if (shown_ != nullptr) draw(*shown_, true);
}

void LiveWindow::toggle_full_screen() {
  if (covering_display_) {
    covering_display_ = false;
    SDL_SetWindowSize(window_, before_cover_.w, before_cover_.h);
    SDL_SetWindowPosition(window_, before_cover_.x, before_cover_.y);
    redraw();
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full && !window_manager_runs(window_)) {
    // Nobody would answer the request: the window itself is moved over the display.
    SDL_Rect bounds{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
      SDL_GetWindowPosition(window_, &before_cover_.x, &before_cover_.y);
      SDL_GetWindowSize(window_, &before_cover_.w, &before_cover_.h);
      covering_display_ = true;
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      SDL_RaiseWindow(window_);
      redraw();
      return;
    }
  }
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw();
}

void LiveWindow::set_title(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void LiveWindow::set_text_line(std::string_view text) {
  if (text == text_line_) return;
  text_line_.assign(text);
  if (SDL_Surface* surface = drawn_surface()) {
    draw_text_line(*surface);
    send(layout_.text_line);
  }
}

void LiveWindow::draw(const Frame& frame, bool whole) {
  // The surface is made anew after a resize; a new one holds nothing of ours yet.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const PixelSize size{surface->w, surface->h};
  if (surface != drawn_ || !(size == drawn_size_)) whole = true;
  const WindowLayout layout = lay_out_window({frame.width, frame.height}, size, dock());
  if (!(layout == layout_)) whole = true;
  // Where the window is smaller than the screen it is drawn shrunk and smoothed, all
  // of it each time: a rare case, not worth partial updates.
  if (layout.scale == 0) whole = true;
  layout_ = layout;

  if (whole) {
    draw_whole(*surface, frame, layout);
    draw_dock(*surface);
    SDL_UpdateWindowSurface(window_);
  } else {
    std::array<PixelRect, kDirtyBands> changed{};
    std::array<SDL_Rect, kDirtyBands> sent{};
    const size_t count = frame.changed.rects(frame.height, changed);
    const int k = layout.scale;
    for (size_t i = 0; i < count; ++i) {
      const PixelRect& r = changed[i];
      draw_scaled(*surface, frame, r, layout);
      sent[i] = {layout.screen.x + r.x * k, layout.screen.y + r.y * k, r.width * k, r.height * k};
    }
    if (count > 0) SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(count));
  }
  drawn_ = surface;
  drawn_size_ = size;
}

SDL_Surface* LiveWindow::drawn_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // Until the window has been drawn whole, the next frame draws the dock with it.
  if (surface == nullptr || surface != drawn_ ||
      !(PixelSize{surface->w, surface->h} == drawn_size_))
    return nullptr;
  return surface;
}

void LiveWindow::send(const PixelRect& area) {
  if (area.width <= 0 || area.height <= 0) return;
  const SDL_Rect sent = sdl_rect(area);
  SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
}

void LiveWindow::show_waterfall() {
  SDL_Surface* surface = drawn_surface();
  if (waterfall_ == nullptr || surface == nullptr) return;
  const PixelRect& area = layout_.waterfall;
  draw_part(*surface, area, [&](std::span<uint32_t> pixels, int pitch) {
    waterfall_->draw(pixels, pitch, area.width, area.height);
  });
  send(area);
}

void LiveWindow::show_history() {
  SDL_Surface* surface = drawn_surface();
  if (history_ == nullptr || surface == nullptr) return;
  const PixelRect& area = layout_.history;
  // Mostly just the lines still being drawn change, at the strip's bottom, and the bar;
  // a surface of another format is drawn through a picture of its own, all of it.
  const bool in_place = surface->format->format == SDL_PIXELFORMAT_RGB888;
  int from_y = 0;
  draw_part(*surface, area, [&](std::span<uint32_t> pixels, int pitch) {
    if (in_place) {
      from_y =
          history_->draw_changes(pixels, pitch, area.width, area.height, layout_.history_scale);
    } else {
      history_->draw(pixels, pitch, area.width, area.height, layout_.history_scale);
    }
  });
  const int bar = std::min(area.width, HistoryView::kBarWidth);
  send({area.x, area.y + from_y, area.width - bar, area.height - from_y});
  send({area.x + area.width - bar, area.y, bar, area.height});
}

bool LiveWindow::handle_mouse(const SDL_Event& event) {
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    const PixelRect& area = layout_.waterfall;
    if (waterfall_ == nullptr || !inside(area, event.button.x, event.button.y)) return false;
    if (waterfall_->click(event.button.x - area.x, event.button.y - area.y, area.width,
                          area.height)) {
      show_waterfall();
    }
    return true;
  }
  if (event.type == SDL_MOUSEWHEEL && event.wheel.y != 0) {
    const int notches =
        event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
    if (history_ != nullptr && inside(layout_.history, event.wheel.mouseX, event.wheel.mouseY)) {
      history_->scroll(notches, layout_.history.height, layout_.history_scale);
      show_history();
      return true;
    }
    if (waterfall_ == nullptr) return false;
    if (waterfall_->wheel(notches, layout_.waterfall.height)) show_waterfall();
    return true;
  }
  return false;
}

template <typename Paint>
void LiveWindow::draw_part(SDL_Surface& surface, const PixelRect& area, const Paint& paint) {
  if (area.width <= 0 || area.height <= 0) return;
  const int bytes_per_pixel = surface.format->BytesPerPixel;
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  auto* first = static_cast<uint8_t*>(surface.pixels) +
                static_cast<ptrdiff_t>(area.y) * surface.pitch +
                static_cast<ptrdiff_t>(area.x) * bytes_per_pixel;
  const auto last_row_start = static_cast<size_t>(area.height - 1);
  if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
    // Straight into the surface, in its own rows.
    const int pitch = surface.pitch / static_cast<int>(sizeof(uint32_t));
    const size_t count =
        last_row_start * static_cast<size_t>(pitch) + static_cast<size_t>(area.width);
    paint(std::span(reinterpret_cast<uint32_t*>(first), count), pitch);
  } else {
    part_pixels_.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    paint(std::span(part_pixels_), area.width);
    SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, part_pixels_.data(),
                      area.width * static_cast<int>(sizeof(uint32_t)), surface.format->format,
                      first, surface.pitch);
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

void LiveWindow::draw_dock(SDL_Surface& surface) {
  if (waterfall_ != nullptr) {
    const PixelRect& area = layout_.waterfall;
    draw_part(surface, area, [&](std::span<uint32_t> pixels, int pitch) {
      waterfall_->draw(pixels, pitch, area.width, area.height);
    });
  }
  if (history_ != nullptr) {
    const PixelRect& area = layout_.history;
    draw_part(surface, area, [&](std::span<uint32_t> pixels, int pitch) {
      history_->draw(pixels, pitch, area.width, area.height, layout_.history_scale);
    });
  }
  draw_text_line(surface);
}

void LiveWindow::draw_text_line(SDL_Surface& surface) {
  const PixelRect& area = layout_.text_line;
  draw_part(surface, area, [&](std::span<uint32_t> pixels, int pitch) {
    for (int y = 0; y < area.height; ++y) {
      std::fill_n(&pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)], area.width,
                  kTextLineBackground);
    }
    draw_text(pixels, pitch, area.width, area.height, 4, (area.height - BiosFont::kHeight) / 2,
              text_line_, font_, kTextLineColour);
  });
}

void LiveWindow::draw_whole(SDL_Surface& surface, const Frame& frame, const WindowLayout& layout) {
  SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0, 0, 0));
  if (layout.scale > 0) {
    draw_scaled(surface, frame, {0, 0, frame.width, frame.height}, layout);
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32,
      frame.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) return;
  SDL_Rect to = sdl_rect(layout.screen);
  // Smoothing keeps thin raster lines from vanishing; it needs equal formats.
  if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
    SDL_SoftStretchLinear(source, nullptr, &surface, &to);
  } else {
    SDL_BlitScaled(source, nullptr, &surface, &to);
  }
  SDL_FreeSurface(source);
}

void LiveWindow::draw_scaled(SDL_Surface& surface, const Frame& frame, PixelRect from,
                             const WindowLayout& layout) {
  const int k = layout.scale;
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
    uint8_t* first = pixels + static_cast<ptrdiff_t>(layout.screen.y + y * k) * surface.pitch +
                     static_cast<ptrdiff_t>(layout.screen.x + from.x * k) * bytes_per_pixel;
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
