// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video_text.h"

#include <algorithm>

namespace torvak {

void TextScreen::scroll_up(int first, int last, uint8_t attr) {
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(index(first + 1, 0)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(last + 1, 0)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(first, 0)));
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(last, 0)), kCols,
              TextCell{' ', attr});
}

}  // namespace torvak
