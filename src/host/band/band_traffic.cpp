// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/band/band_traffic.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "platform/timer_clock.h"

namespace torvak {

namespace {

struct Prefix {
  const char* letters;
  const char* digits;  // the digits that follow these letters
};

constexpr const char* kAnyDigit = "0123456789";

// Prefixes of Europe, the Americas and the Pacific as they are heard on the HF bands.
constexpr Prefix kPrefixes[] = {
    {"PA", kAnyDigit}, {"PD", kAnyDigit}, {"PE", kAnyDigit}, {"ON", kAnyDigit}, {"DL", kAnyDigit},
    {"DK", kAnyDigit}, {"DJ", kAnyDigit}, {"DF", kAnyDigit}, {"G", kAnyDigit},  {"M", kAnyDigit},
    {"GM", kAnyDigit}, {"EI", kAnyDigit}, {"F", kAnyDigit},  {"EA", kAnyDigit}, {"CT", kAnyDigit},
    {"I", kAnyDigit},  {"IK", kAnyDigit}, {"HB", "9"},       {"OE", kAnyDigit}, {"OK", kAnyDigit},
    {"OM", kAnyDigit}, {"SP", kAnyDigit}, {"HA", kAnyDigit}, {"S5", kAnyDigit}, {"9A", kAnyDigit},
    {"YO", kAnyDigit}, {"LZ", kAnyDigit}, {"SM", kAnyDigit}, {"LA", kAnyDigit}, {"OZ", kAnyDigit},
    {"OH", kAnyDigit}, {"ES", kAnyDigit}, {"UR", kAnyDigit}, {"W", kAnyDigit},  {"K", kAnyDigit},
    {"N", kAnyDigit},  {"KB", kAnyDigit}, {"VE", kAnyDigit}, {"VK", kAnyDigit}, {"ZL", kAnyDigit},
    {"JA", kAnyDigit}, {"PY", kAnyDigit},
};

constexpr const char* kReports[] = {"599", "599", "589", "579", "569", "559", "479"};
constexpr const char* kNames[] = {"PIET", "HANS", "JAN", "ANNA", "KARL", "MIKE", "JOHN", "ERIK",
                                  "OLGA", "PAUL", "TOM", "ANDY", "LUC",  "MARC", "JOSE", "IVAN"};
constexpr const char* kTowns[] = {"GOUDA", "BONN",  "LYON",  "OSLO", "GRAZ",
                                  "BRNO",  "TURKU", "LEEDS", "GENT", "DELFT"};

// kLevelMin must stay above kFadeFloor, or band_signal() would give a negative fade depth.
constexpr double kLevelMin = 0.7, kLevelMax = 1.0;
constexpr double kFadeFloor = 0.62;  // above the threshold by more than the noise
static_assert(kFadeFloor - kBandNoise > 0.5);
constexpr double kFadePeriodMin = 2.5, kFadePeriodMax = 7.0;     // seconds
constexpr double kSpeedErrorMin = 30.0, kSpeedErrorMax = 200.0;  // ppm, either way

std::string join(std::initializer_list<std::string_view> words) {
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// Splits at spaces only, and runs of them give no empty words. The views point into the text, so
// they must not outlive it.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find(' ', pos), text.size());
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

}  // namespace

// 53 bits fit a double exactly, so unit never reaches 1, which below() needs to stay under its
// count.
double BandRandom::uniform(double low, double high) {
  const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;  // [0, 1)
  return low + (high - low) * unit;
}

// Truncation gives 0 to count - 1: a unit draw of 0.37 with count 10 gives 3. The count must be at
// least 1 for the result to be an index.
size_t BandRandom::below(size_t count) {
  return static_cast<size_t>(uniform(0.0, static_cast<double>(count)));
}

// The draws are taken one after another, so adding or moving one changes what the later ones give.
// The fade depth is bounded by the level so that level * (1 - fade_depth) stays at about 0.62 or
// more: level 1.0 allows a depth up to 0.38, level 0.7 about 0.11.
HellSignal band_signal(BandRandom& random) {
  HellSignal signal;
  signal.level = random.uniform(kLevelMin, kLevelMax);
  // At least a little of the deepest fade this level allows.
  signal.fade_depth = random.uniform(0.4, 1.0) * (1.0 - kFadeFloor / signal.level);
  signal.fade_period_cycles = std::llround(random.uniform(kFadePeriodMin, kFadePeriodMax) *
                                           static_cast<double>(kTimerInputHz));
  signal.fade_phase = random.uniform(0.0, 2.0 * std::numbers::pi);
  // The size is drawn apart from the sign, so the error is never less than 30 ppm either way.
  const double error = random.uniform(kSpeedErrorMin, kSpeedErrorMax);
  signal.speed_error_ppm = static_cast<int32_t>(std::lround(random.below(2) == 0 ? error : -error));
  return signal;
}

std::string invent_call_sign(BandRandom& random) {
  const Prefix& prefix = random.pick(kPrefixes);
  std::string call = prefix.letters;
  const std::string_view digits = prefix.digits;
  call += digits[random.below(digits.size())];
  // Three-letter suffixes are the most common, single letters rare.
  const double draw = random.uniform(0.0, 1.0);
  // Three letters in 60 draws of 100, two in 35, one in 5; a draw of 0.7 gives two.
  const size_t letters = draw < 0.6 ? 3 : draw < 0.95 ? 2 : 1;
  for (size_t i = 0; i < letters; ++i) call += static_cast<char>('A' + random.below(26));
  return call;
}

std::string band_call_text(BandRandom& random, std::string_view call) {
  const std::string other = invent_call_sign(random);
  const char* report = random.pick(kReports);
  // Five of the ten draws, 0 to 4, call CQ, three are one side of a contact with an invented
  // station, and two are test texts.
  switch (random.below(10)) {
    case 0:
    case 1:
      return join({"CQ CQ CQ DE", call, call, call, "K"});
    case 2:
    case 3:
      return join({"CQ CQ DE", call, call, "PSE K"});
    case 4:
      return join({"CQ HELL CQ HELL DE", call, call, "K"});
    case 5:
      return join({other, "DE", call, "UR", report, report, "NAME", random.pick(kNames), "K"});
    case 6:
      return join({other, "DE", call, "TNX UR", report, "QTH", random.pick(kTowns), "K"});
    case 7:
      return join({other, "DE", call, "TNX QSO 73 ES GL SK"});
    case 8:
      return join({"RYRYRYRYRY TEST DE", call, call, "K"});
    default:
      return "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
  }
}

std::string answer_text(BandRandom& random, std::string_view call, std::string_view their_call) {
  if (their_call.empty()) return join({"QRZ? DE", call, call, "K"});
  const char* report = random.pick(kReports);
  return join({their_call, "DE", call, call, "UR", report, report, "K"});
}

std::string report_text(BandRandom& random, std::string_view call, std::string_view their_call) {
  const char* report = random.pick(kReports);
  const char* name = random.pick(kNames);
  const char* town = random.pick(kTowns);
  return join(
      {their_call, "DE", call, "UR RST", report, report, "NAME", name, "QTH", town, "HW? K"});
}

// When named is set, report_text() has already given a name and town, and a second draw could give
// different ones, so they are left out.
std::string final_text(BandRandom& random, std::string_view call, std::string_view their_call,
                       bool named) {
  if (named) return join({their_call, "DE", call, "R TNX QSO 73 ES GL SK"});
  const char* name = random.pick(kNames);
  const char* town = random.pick(kTowns);
  return join({their_call, "DE", call, "R TNX RPT NAME", name, "QTH", town, "73 SK"});
}

// Words before the first DE are the stations called and those after it the sender, so the search
// ends there: in "A1B DE C2D K" A1B is called and C2D is not. Only a whole word matches.
bool is_called_in(std::string_view text, std::string_view call) {
  for (const std::string_view word : words_of(text)) {
    if (word == "DE") return false;
    if (word == call) return true;
  }
  return false;
}

// CQ counts anywhere in the text, but only as a word of its own: CQCQ does not.
bool calls_cq(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  return std::find(words.begin(), words.end(), "CQ") != words.end();
}

// Needs a letter and a digit, so 599, TEST and an empty word all fail. A stroke is allowed but
// counts as neither, and lower case fails.
bool is_call_sign(std::string_view word) {
  bool letter = false, digit = false;
  for (const char c : word) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '/') {
      return false;
    }
  }
  return letter && digit;
}

std::string call_after_de(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  // Written as i + 1 < size() because size() - 1 would wrap for an empty text. A DE with no call
  // sign after it is passed over: in "CQ DE DE A1B" the second one gives A1B.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "DE" && is_call_sign(words[i + 1])) return std::string(words[i + 1]);
  }
  return {};
}

}  // namespace torvak
