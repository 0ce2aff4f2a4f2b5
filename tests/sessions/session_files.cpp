// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_files.h"

#include <cstdio>
#include <string_view>

#include "host/formats/key_names.h"

namespace torvak::sessions {

namespace {

enum class Kind { kWhole, kReal };

struct Line {
  const char* name;
  Kind kind;
  double lo;  // the labelled range
  double hi;
  const char* standard;
};

constexpr Line kLines[] = {
    {"videomode", Kind::kWhole, 0, 3, "0"},     {"symbolrate", Kind::kReal, 4, 20, "8.163000"},
    {"resolution", Kind::kWhole, 1, 4, "2"},    {"row_space", Kind::kWhole, 0, 9, "1"},
    {"wpm", Kind::kReal, 10, 30, "16.000000"},  {"tone_freq", Kind::kWhole, 200, 3000, "800"},
    {"screen_green", Kind::kWhole, 0, 63, "0"}, {"screen_blue", Kind::kWhole, 0, 63, "32"},
    {"screen_red", Kind::kWhole, 0, 63, "0"},   {"text_green", Kind::kWhole, 0, 63, "32"},
    {"text_blue", Kind::kWhole, 0, 63, "32"},   {"text_red", Kind::kWhole, 0, 63, "32"},
    {"detector", Kind::kWhole, 0, 1, "1"},      {"ad_offset", Kind::kWhole, 100, 150, "110"},
    {"tone_on", Kind::kWhole, 0, 1, "0"},       {"inv_screen", Kind::kWhole, 0, 1, "0"},
    {"det_scale", Kind::kWhole, 0, 2, "0"},     {"extra_res", Kind::kWhole, 0, 1, "0"},
};

std::string number(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A value as a hand edit may leave it, far outside the range or not a number at all.
std::string wild_value(Random& random, Kind kind) {
  switch (random.weighted({4, 3, 2})) {
    case 0:
      return random.pick<const char*>({"-1", "-2", "4", "5", "10", "100", "1000", "-32768", "32767",
                                       "32768", "65535", "65536", "99999", "-99999", "2147483647",
                                       "4294967296", "0"});
    case 1:
      if (kind == Kind::kReal) {
        return random.pick<const char*>({"0", "-8.163", "0.0001", "1e-30", "1e30", "-1e30",
                                         "3.5e38", "1e400", "0.03", "0.0612", "60", "1e18", "1e19",
                                         "219.6", "0.5"});
      }
      return std::to_string(random.between(-1000000, 1000000));
    default:
      return random.pick<const char*>({"", "abc", "  12abc", "+7", "--3", "1.5.5", "nan", "inf",
                                       "-inf", "0x1p3", "\t5", "999999999999999999999999999999",
                                       "\xff\xfe", "7 8", "-", "."});
  }
}

std::string in_range_value(Random& random, const Line& line) {
  if (line.kind == Kind::kReal) return number(random.real(line.lo, line.hi), "%f");
  return std::to_string(
      random.between(static_cast<int64_t>(line.lo), static_cast<int64_t>(line.hi)));
}

constexpr std::string_view kTypable =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,?/=-+:()'\"!@#*";
constexpr const char* kOtherCharacters[] = {"ä", "ö", "ü", "Ä", "Ö", "Ü", "é", "ß",
                                            "░", "│", "┤", "█", "£", "½", "µ", "ñ"};

// Typing as the bytes of a code page 437 file.
std::string cp437_typing(Random& random, int64_t length) {
  return utf8_to_cp437(random_typing(random, static_cast<int>(length)));
}

}  // namespace

std::string random_settings(Random& random, std::string& shown) {
  if (random.chance(0.05)) {
    std::string junk;
    for (int64_t i = random.between(0, 300); i > 0; --i) junk += static_cast<char>(random.next());
    shown = "junk: " + printable(junk, 80);
    return junk;
  }
  const char* line_end = random.pick<const char*>({"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"});
  const int lines = random.chance(0.1) ? static_cast<int>(random.between(0, 17)) : 18;
  std::string file;
  shown.clear();
  for (int i = 0; i < lines; ++i) {
    const Line& line = kLines[i];
    std::string value;
    switch (random.weighted({45, 20, 35})) {
      case 0:
        value = in_range_value(random, line);
        break;
      case 1:
        value = line.standard;
        break;
      default:
        value = wild_value(random, line.kind);
        break;
    }
    std::string label = line.name;
    label.resize(18, '.');
    // Now and then a line too short for its value field.
    const std::string text =
        random.chance(0.03) ? line.name + std::string(":") + value : label + ":  " + value + " ";
    file += text + line_end;
    shown += std::string(shown.empty() ? "" : " | ") + line.name + "=" + printable(value, 40);
  }
  if (lines < 18) shown += " | (" + std::to_string(lines) + " lines)";
  if (random.chance(0.1)) file += "trailing words the user added" + std::string(line_end);
  return file;
}

std::string random_message(Random& random) {
  std::string text;
  switch (random.weighted({3, 3, 1, 1, 1, 1})) {
    case 0:  // a short call
      text = random.pick<const char*>({"CQ CQ DE PA0XYZ PA0XYZ K\r\n", "TEST TEST\r\n",
                                       "ur rst 599 599 = name hans\r\nhw? k\r\n", "73 SK\r\n"});
      break;
    case 1:  // lines of typing
      for (int64_t i = random.between(1, 12); i > 0; --i) {
        text += cp437_typing(random, random.between(0, 70)) + "\r\n";
      }
      break;
    case 2:  // a long text, more than one screen row many times over
      text = cp437_typing(random, random.between(2000, 12000));
      break;
    case 3:  // any bytes
      for (int64_t i = random.between(0, 3000); i > 0; --i)
        text += static_cast<char>(random.next());
      break;
    case 4:  // the end-of-file code before the end
      text = cp437_typing(random, 40) + "\x1a";
      text += cp437_typing(random, 40);
      break;
    default:  // nothing, or bare line ends
      text = random.pick<const char*>({"", "\r\n", "\r\r\r", "\n\n"});
      break;
  }
  return text;
}

std::string random_replay(Random& random) {
  int64_t size = 0;
  switch (random.weighted({1, 3, 4, 2})) {
    case 0:
      size = 0;
      break;
    case 1:
      size = random.between(1, 500);
      break;
    case 2:
      size = random.between(500, 60000);
      break;
    default:
      size = random.between(60000, 400000);
      break;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  const bool keyed_runs = random.chance(0.5);  // long black and white runs, as Hell gives
  uint8_t level = 0;
  for (auto& b : bytes) {
    if (!keyed_runs) {
      b = static_cast<char>(random.next());
    } else {
      if (random.chance(0.05)) level = static_cast<uint8_t>(random.chance(0.5) ? 255 : 0);
      b = static_cast<char>(level);
    }
  }
  return bytes;
}

std::string random_typing(Random& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    if (random.chance(0.05)) {
      text += kOtherCharacters[random.between(0, std::size(kOtherCharacters) - 1)];
    } else {
      text += kTypable[static_cast<size_t>(random.between(0, kTypable.size() - 1))];
    }
  }
  return text;
}

std::string dos_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string printable(const std::string& bytes, size_t limit) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace torvak::sessions
