#include "shell/input_field.h"

#include "shell/program.h"

namespace torvak {

int16_t input_number_field(Program&, int16_t, int16_t, int16_t, char* buf) {
  buf[0] = 0;
  return 0;
}
int16_t input_name_field(Program&, int16_t, int16_t, int16_t, char* buf) {
  buf[0] = 0;
  return 0;
}

}  // namespace torvak
