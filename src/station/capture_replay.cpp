#include "station/capture_replay.h"

#include "shell/program.h"

namespace torvak {

void toggle_capture(Program& p) { (void)p; }
void capture_sample(Program& p, int16_t sample) {
  (void)p;
  (void)sample;
}
void close_capture(Program& p) { (void)p; }
bool next_replay_sample(Program& p, int16_t& sample) {
  (void)p;
  sample = 0;
  return false;
}
void skip_replay(Program& p, int32_t count) {
  (void)p;
  (void)count;
}
void replay_menu(Program& p) { (void)p; }

}  // namespace torvak
