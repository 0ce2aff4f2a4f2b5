#include "station/tx_text.h"

#include "shell/program.h"

namespace torvak {

void edit_tx_text(Program& p) { (void)p; }
void read_message_char(Program& p) { (void)p; }
void ask_message_file(Program& p, int16_t key) {
  (void)p;
  (void)key;
}
void clear_tx_text(Program& p) { (void)p; }
void close_message_file(Program& p) { (void)p; }

}  // namespace torvak
