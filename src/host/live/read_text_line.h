// SPDX-License-Identifier: GPL-3.0-or-later
// The text read off the tuned signal as the window's text line shows it: in the font's
// code page (an unreadable glyph as a small square), its newest characters that fit.
#pragma once

#include <cstddef>
#include <string>

namespace torvak {

std::string read_text_line(const std::string& text, size_t columns);

}  // namespace torvak
