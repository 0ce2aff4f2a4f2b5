#include "engine/tx_head.h"

#include "program/program.h"

namespace torvak {

void remove_tx_head(Program& p) {
  TxText& text = p.text;
  constexpr int kSize = static_cast<int>(sizeof(text.tx_text));
  // Up to and including the terminator; the last slot keeps a terminator even if the
  // buffer was ever left without one. An empty text is left alone: clearing ends it at
  // the head, and the old characters behind that terminator must not move up.
  if (text.tx_text[0] != '\0') {
    for (int i = 0; i + 1 < kSize; ++i) {
      text.tx_text[i] = text.tx_text[i + 1];
      if (text.tx_text[i] == '\0') break;
    }
  }
  text.tx_text[kSize - 1] = '\0';
  text.tx_text_dirty = 1;
  if (text.tx_len > 0) --text.tx_len;
}

}  // namespace torvak
