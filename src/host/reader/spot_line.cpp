// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/spot_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace torvak::reader {

namespace {

// Finds the calling station in a transmission's text and writes it up as one fixed-width spot
// line. heard_call splits the text at spaces, looks for CQ and DE, and passes candidate words in
// upper case to looks_like_call. dx_spot_line then pads or cuts its fields so that they keep their
// columns. The functions share no state.
constexpr size_t kFrequencyEnd = 24;  // columns, from 1
constexpr size_t kCallWidth = 12;
constexpr size_t kCommentWidth = 30;
// Equal to kCallWidth, so a call that passes looks_like_call is not cut in the spot line.
constexpr size_t kLongestCall = 12;

// The views point into `text`, which must outlive them; runs of spaces give no empty words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// `what` must be upper case, since only `word` is folded.
bool is(std::string_view word, std::string_view what) {
  return word.size() == what.size() &&
         std::equal(word.begin(), word.end(), what.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool looks_like_call(std::string_view call) {
  if (call.size() < 3 || call.size() > kLongestCall) return false;
  // The longest part between slashes is the call itself (PA/DL1ABC/P).
  std::string_view main;
  for (size_t at = 0; at <= call.size();) {
    const size_t slash = std::min(call.find('/', at), call.size());
    if (slash - at > main.size()) main = call.substr(at, slash - at);
    at = slash + 1;
  }
  // With three characters at least, the range below, which leaves out the first and the last, is
  // valid and not empty.
  if (main.size() < 3) return false;
  bool digit = false, letter = false;
  for (const char c : call) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) {
      digit = true;
    } else if (std::isalpha(u)) {
      letter = true;
    } else if (c != '/') {
      return false;
    }
  }
  // A call ends in a letter and has a digit after its first character (K1AB, 2E0XYZ).
  const auto last = static_cast<unsigned char>(main.back());
  const bool inner_digit = std::any_of(main.begin() + 1, main.end() - 1, [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  return digit && letter && std::isalpha(last) && inner_digit;
}

std::optional<HeardCall> heard_call(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  size_t cq = words.size();
  for (size_t i = 0; i < words.size(); ++i) {
    if (is(words[i], "CQ")) {
      cq = i;
      break;
    }
  }
  // A DE before the first CQ is passed over; without a CQ the whole text is searched.
  const size_t from = cq < words.size() ? cq : 0;
  // After the last DE (from the CQ on).
  for (size_t i = words.size(); i-- > from + 1;) {
    // A DE with no call after it gives way to an earlier one: "CQ DE K1AB DE 599" yields K1AB.
    if (is(words[i - 1], "DE") && looks_like_call(upper(words[i]))) {
      return HeardCall{upper(words[i]), cq < words.size()};
    }
  }
  if (cq < words.size()) {
    size_t i = cq;
    while (i < words.size() && is(words[i], "CQ")) ++i;
    if (i < words.size() && looks_like_call(upper(words[i])))
      return HeardCall{upper(words[i]), true};
  }
  return std::nullopt;
}

std::optional<std::string> spotter_call(std::string_view text) {
  if (text.empty() || text.size() > kLongestCall) return std::nullopt;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/') return std::nullopt;
  }
  return upper(text);
}

std::string dx_spot_line(std::string_view spotter, double frequency_khz, const HeardCall& heard,
                         std::string_view mode, std::time_t utc) {
  std::string line = "DX de " + std::string(spotter) + "-#:";
  char frequency[32];
  std::snprintf(frequency, sizeof frequency, "%.1f", frequency_khz);
  // "DX de PA0ABC-#:" is 15 long and "14070.5" is 7, which leaves 24 - 15 - 7 = 2 spaces. The sum
  // is compared first because the unsigned subtraction could wrap; a long spotter still gets one
  // space and pushes the later columns right.
  const size_t width = std::string_view(frequency).size();
  line.append(std::max<size_t>(
                  1, kFrequencyEnd > line.size() + width ? kFrequencyEnd - line.size() - width : 1),
              ' ');
  line += frequency;
  line += "  ";
  std::string call = heard.call.substr(0, kCallWidth);
  call.resize(kCallWidth, ' ');
  line += call + ' ';
  std::string comment = std::string(mode) + (heard.cq ? " CQ" : "");
  // Cuts as well as pads, so a long mode cannot move the time.
  comment.resize(kCommentWidth, ' ');
  line += comment + ' ';
  std::tm parts{};
  gmtime_r(&utc, &parts);
  char time[8];
  std::snprintf(time, sizeof time, "%02d%02dZ", parts.tm_hour, parts.tm_min);
  line += time;
  return line;
}

}  // namespace torvak::reader
