// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/mode_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/tick_timer.h"
#include "platform/dos_files.h"
#include "platform/timer_clock.h"
#include "shell/settings.h"

namespace torvak {

namespace {

// Counter 0's divisor as the program computes it from symbolrate_ms.
int32_t program_divisor(double symbolrate_ms, int16_t resolution) {
  const float tick_ms = static_cast<float>(symbolrate_ms) / static_cast<float>(2 * resolution);
  const TickDivisor divisor = tick_divisor(tick_ms);
  return divisor.high * 256 + divisor.low;
}

// The longest tick the settings allow (ms): its divisor, 65505, still fits 16 bits.
constexpr double kLongestTickMs = 54.9;

// The smallest symbolrate_ms (to a nanosecond) whose divisor is at least `divisor`.
double first_giving(int32_t divisor, int16_t resolution) {
  double lo = 0, hi = kLongestTickMs * 2 * resolution;
  while (hi - lo > 1e-9) {
    const double mid = (lo + hi) / 2;
    (program_divisor(mid, resolution) >= divisor ? hi : lo) = mid;
  }
  return hi;
}

// Where a line's value starts, and how much a line read takes.
constexpr size_t kValueColumn = kSettingsValueColumn;
constexpr size_t kReadChars = kSettingsLineChars;
constexpr char kCtrlZ = 26;

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatted(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A piece's value field, as the program finds it.
const char* field_of(const std::string& piece) {
  return std::strlen(piece.c_str()) > kValueColumn ? piece.c_str() + kValueColumn : "";
}

// The user's symbol rate and resolution as the program would hold them after loading.
Settings user_settings(const std::optional<std::string>& on_disk) {
  Settings settings;
  if (on_disk) {
    const std::vector<std::string> reads = settings_reads(*on_disk);
    if (reads.size() > kSymbolrateLine) {
      settings.symbolrate_ms = decimal_float(field_of(reads[kSymbolrateLine]));
    }
    if (reads.size() > kResolutionLine) {
      settings.resolution = decimal_int16(field_of(reads[kResolutionLine]));
    }
  }
  limit_settings(settings);
  return settings;
}

// Text as the disk holds it: every line end CR LF.
std::string with_crlf(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    for (const char c : piece) {
      if (c == '\n') text += '\r';
      text += c;
    }
  }
  return text;
}

// Line `index` of `text` with the first `from` after its value column put as `to`.
void swap_value(std::string& text, size_t index, const std::string& from, const std::string& to) {
  size_t start = 0;
  for (size_t line = 0; line < index; ++line) {
    start = text.find('\n', start);
    if (start == std::string::npos) return;
    ++start;
  }
  const size_t end = text.find('\n', start);
  const size_t at = text.find(from, start + kValueColumn);
  if (at == std::string::npos || (end != std::string::npos && at > end)) return;
  text.replace(at, from.size(), to);
}

}  // namespace

float symbolrate_ms_for(double half_dots_per_second, int16_t resolution) {
  const auto divisor = static_cast<int32_t>(
      std::max(1L, std::lround(kTimerInputHz / (half_dots_per_second * resolution))));
  const double from = first_giving(divisor, resolution);
  const double to = first_giving(divisor + 1, resolution);
  const double middle = (from + to) / 2;
  // The fewest decimals that keep the value in the middle half of the range.
  for (double scale = 1000; scale < 1e9; scale *= 10) {
    const double value = std::round(middle * scale) / scale;
    if (std::abs(value - middle) <= (to - from) / 4) return static_cast<float>(value);
  }
  return static_cast<float>(middle);
}

std::vector<std::string> settings_reads(const std::string& bytes) {
  std::vector<std::string> reads;
  std::string piece;
  for (size_t i = 0; i < bytes.size() && bytes[i] != kCtrlZ; ++i) {
    char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') c = bytes[++i];
    piece += c;
    if (c == '\n' || piece.size() == kReadChars) reads.push_back(std::move(piece)), piece.clear();
  }
  if (!piece.empty()) reads.push_back(std::move(piece));
  return reads;
}

const char* ModeSettingsView::name() const { return kSettingsFileName; }

ModeSettingsView::Timing ModeSettingsView::timing(const std::optional<std::string>& on_disk) const {
  const int16_t resolution =
      mode_.resolution != 0 ? mode_.resolution : user_settings(on_disk).resolution;
  return {symbolrate_ms_for(mode_.half_dots_per_second, resolution), resolution};
}

std::optional<std::string> ModeSettingsView::shown(const std::optional<std::string>& on_disk) {
  user_file_ = on_disk;
  const Timing mode = timing(on_disk);
  std::vector<std::string> reads = settings_reads(on_disk.value_or(""));
  const size_t needed = mode_.resolution != 0 ? kResolutionLine + 1 : kSymbolrateLine + 1;
  if (reads.empty())
    reads.push_back(formatted(settings_line_format(kVideomodeLine), Settings{}.videomode));
  // Lines added after the file's last one start a line of their own.
  if (reads.size() < needed && reads.back().back() != '\n' && reads.back().size() < kReadChars) {
    reads.back() += '\n';
  }
  while (reads.size() < needed) reads.emplace_back();
  reads[kSymbolrateLine] =
      formatted(settings_line_format(kSymbolrateLine), static_cast<double>(mode.symbolrate_ms));
  if (mode_.resolution != 0)
    reads[kResolutionLine] = formatted(settings_line_format(kResolutionLine), mode.resolution);
  return with_crlf(reads);
}

std::optional<std::string> ModeSettingsView::stored(const std::string& written) {
  if (save_) return written;
  const Timing mode = timing(user_file_);
  const Settings user = user_settings(user_file_);
  std::string text = written;
  const auto value = [](float ms) { return formatted("%f", static_cast<double>(ms)); };
  swap_value(text, kSymbolrateLine, value(mode.symbolrate_ms), value(user.symbolrate_ms));
  if (mode_.resolution != 0) {
    swap_value(text, kResolutionLine, formatted("%i", mode.resolution),
               formatted("%i", user.resolution));
  }
  return text;
}

int16_t station_resolution(const std::filesystem::path& dir, ModeSettingsView* view) {
  DosFiles files(dir, view);
  const int16_t file = files.open(kSettingsFileName, "rt");
  if (file < 0) return user_settings(std::nullopt).resolution;
  std::string text;
  for (int c; (c = files.read_byte(file)) >= 0;) text += static_cast<char>(c);
  files.close(file);
  return user_settings(text).resolution;
}

}  // namespace torvak
