// Taking the character at the head of the transmit text, shared by both transmitters.
#pragma once

namespace torvak {

struct Program;

// Moves the text one place towards the front (an empty text stays empty), sets
// tx_text_dirty and counts tx_len down, never below 0. Runs in the tick handler.
void remove_tx_head(Program& p);

}  // namespace torvak
