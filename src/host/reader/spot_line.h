// SPDX-License-Identifier: GPL-3.0-or-later
// Spots of the stations read, as DX clusters and CW skimmers send them to loggers:
//   DX de PA0ABC-#:  14070.5  PA0XYZ       FELDHELL CQ                    1234Z
// the frequency right-aligned to column 24 (one decimal), the call from column 27, the
// comment from column 40 and the time (UTC) from column 71.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace torvak::reader {

struct HeardCall {
  std::string call;
  bool cq = false;  // it called CQ
};

// The station a transmission names as its sender: the call after the last "DE" (after
// a "CQ" when there is one), or the call right after "CQ" when no "DE" follows. Nothing
// when no word there looks like a call sign.
std::optional<HeardCall> heard_call(std::string_view text);

// Whether `call` looks like an amateur call sign (letters and digits with at least one
// of each, a prefix, then a digit; "/" parts allowed).
bool looks_like_call(std::string_view call);

// The spotter's name for --mycall: letters, digits and "/" (made upper case); nothing
// when anything else is in it or it is empty or longer than 12.
std::optional<std::string> spotter_call(std::string_view text);

// One spot line (without line end) heard at `frequency_khz`, in `mode` (e.g. "FELDHELL").
std::string dx_spot_line(std::string_view spotter, double frequency_khz, const HeardCall& heard,
                         std::string_view mode, std::time_t utc);

}  // namespace torvak::reader
