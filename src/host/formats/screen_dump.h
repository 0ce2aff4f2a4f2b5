// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as files: the character grid as UTF-8 text, the picture as a PNG.
#pragma once

#include <string>

#include "platform/pc.h"

namespace torvak {

// One line a row, every cell (trailing blanks kept), code page 437 shown in UTF-8. In
// graphics modes each cell holds the character last written into it, a blank where none.
std::string screen_text(const Pc& pc);

// Each returns false and says why in `error` when the file cannot be written.
bool write_screen_text(const Pc& pc, const std::string& path, std::string& error);
bool write_screenshot(const Pc& pc, const std::string& path, std::string& error);

}  // namespace torvak
