// SPDX-License-Identifier: GPL-3.0-or-later
// The files a session starts from, made at random: a settings file with values inside
// and far outside their labelled ranges (or junk, or none), message files of every shape,
// and replay files of any bytes.
#pragma once

#include <string>
#include <string_view>

#include "session_random.h"

namespace torvak::sessions {

// Torvak.ini as a user might have edited it. `shown` gets the file as a person reads it.
std::string random_settings(Random& random, std::string& shown);
// A message file's bytes: text lines, long text, control codes, any bytes, or nothing.
std::string random_message(Random& random);
// A replay file's bytes: from none to a few hundred thousand.
std::string random_replay(Random& random);
// Text a user types: letters either case, digits, signs, umlauts and other code page 437
// characters, as UTF-8.
std::string random_typing(Random& random, int length);

// A file name as DOS compares it: a..z in upper case.
std::string dos_name(std::string_view name);

// Bytes as printable text: controls and high bytes as \xNN, at most `limit` bytes shown.
std::string printable(const std::string& bytes, size_t limit);

}  // namespace torvak::sessions
