// The emulated PC: operations dispatched onto the device models.
#include "platform/pc.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/op_costs.h"

namespace torvak {

struct Pc::Impl {
  Impl(Host& h, PcConfig c) : host(h), config(std::move(c)) {}
  Host& host;
  PcConfig config;
  int64_t now = 0;
  bool interrupts = true;
  std::atomic<bool> quit{false};
  std::deque<std::pair<uint8_t, uint8_t>> keys;
  uint8_t lpt_data = 0;
  uint8_t lpt_control = 0;
  LptDevice* lpt = nullptr;
  PortObserver* observer = nullptr;
  SpeakerSink* speaker = nullptr;
  InterruptVector vector8;
  uint16_t mode = 0x03;
  std::array<TextCell, 80 * 25> text{};
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_on = true;
  std::array<Rgb6, 256> dac{};
  std::array<uint8_t, 16> palette{};
  int64_t disk_free = -1;
  TickCounts ticks;
  std::array<std::FILE*, 20> files{};
};

Pc::Pc(Host& host, PcConfig config) : impl_(std::make_unique<Impl>(host, std::move(config))) {}
Pc::~Pc() {
  for (std::FILE* f : impl_->files) {
    if (f != nullptr) std::fclose(f);
  }
}

uint8_t Pc::inb(uint16_t port) {
  impl_->now = impl_->host.advance(op_cost::kPortAccess);
  if (impl_->config.lpt_base != 0 && port == impl_->config.lpt_base + 1) {
    return impl_->lpt != nullptr ? impl_->lpt->status(impl_->now) : 0x7F;
  }
  if (impl_->config.lpt_base != 0 && port == impl_->config.lpt_base) return impl_->lpt_data;
  return 0xFF;
}
void Pc::outb(uint16_t port, uint8_t value) {
  impl_->now = impl_->host.advance(op_cost::kPortAccess);
  if (impl_->observer != nullptr) impl_->observer->port_written(impl_->now, port, value);
  if (impl_->config.lpt_base != 0 && port == impl_->config.lpt_base) {
    impl_->lpt_data = value;
    if (impl_->lpt != nullptr) impl_->lpt->data_written(impl_->now, value);
  }
}
uint16_t Pc::inw(uint16_t port) {
  uint8_t lo = inb(port);
  uint8_t hi = inb(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | (hi << 8));
}
void Pc::outw(uint16_t port, uint16_t value) {
  outb(port, static_cast<uint8_t>(value & 0xFF));
  outb(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
void Pc::cli() { impl_->interrupts = false; }
void Pc::sti() { impl_->interrupts = true; }
void Pc::halt() { impl_->now = impl_->host.advance(op_cost::kPortAccess); }
InterruptVector Pc::get_vector8() { return impl_->vector8; }
void Pc::set_vector8(InterruptVector vector) { impl_->vector8 = vector; }
uint16_t Pc::bios_data_word(uint16_t offset) {
  if (offset == 0x08) return impl_->config.lpt_base;
  return 0;
}
void Pc::set_video_mode(uint8_t mode) { impl_->mode = mode; }
void Pc::vesa_set_mode(uint16_t mode) { impl_->mode = mode; }
void Pc::set_palette_register(uint8_t reg, uint8_t value) {
  if (reg < 16) impl_->palette[reg] = value;
}
void Pc::set_dac_register(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  if (index < 256) impl_->dac[index] = Rgb6{red, green, blue};
}
void Pc::write_pixel(uint8_t, uint16_t, uint16_t) {}
void Pc::set_cursor_position(uint8_t row, uint8_t col) {
  impl_->cursor_row = row;
  impl_->cursor_col = col;
}
void Pc::set_text_rows(int16_t) {}
void Pc::display_cursor(bool on) { impl_->cursor_on = on; }
void Pc::set_cursor_shape(uint16_t) {}
void Pc::set_background_colour(int16_t) {}
void Pc::set_text_colour(int16_t) {}
void Pc::clear_screen() { impl_->text.fill(TextCell{}); }
void Pc::set_text_position(int16_t row, int16_t col) {
  impl_->cursor_row = row - 1;
  impl_->cursor_col = col - 1;
}
void Pc::output_text(const char* text) { console_write(text); }
void Pc::console_write(const char* text) {
  for (; *text != '\0'; ++text) {
    if (impl_->cursor_row >= 0 && impl_->cursor_row < 25 && impl_->cursor_col >= 0 &&
        impl_->cursor_col < 80) {
      impl_->text[static_cast<size_t>(impl_->cursor_row * 80 + impl_->cursor_col)].ch =
          static_cast<uint8_t>(*text);
    }
    ++impl_->cursor_col;
  }
}
bool Pc::key_waiting() {
  if (impl_->quit.load()) throw HostQuit{};
  impl_->now = impl_->host.advance(op_cost::kKeyboard);
  impl_->host.service(*this);
  return !impl_->keys.empty();
}
uint8_t Pc::read_key() {
  while (!key_waiting()) {
  }
  uint8_t c = impl_->keys.front().first;
  impl_->keys.pop_front();
  return c;
}
DosTime Pc::dos_time() {
  impl_->now = impl_->host.advance(op_cost::kClock);
  DosTime t;
  t.seconds = impl_->config.epoch_seconds + static_cast<uint32_t>(impl_->now / kTimerInputHz);
  return t;
}
int16_t Pc::file_open(const char* name, const char* mode) {
  for (size_t i = 0; i < impl_->files.size(); ++i) {
    if (impl_->files[i] == nullptr) {
      std::string m = mode;
      std::string path = (impl_->config.workdir / name).string();
      impl_->files[i] = std::fopen(path.c_str(), m[0] == 'r' ? "rb" : (m[0] == 'a' ? "ab" : "wb"));
      return impl_->files[i] != nullptr ? static_cast<int16_t>(i) : int16_t{-1};
    }
  }
  return -1;
}
bool Pc::file_read_line(int16_t handle, char* buffer, int size) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return false;
  return std::fgets(buffer, size, impl_->files[static_cast<size_t>(handle)]) != nullptr;
}
int Pc::file_read_byte(int16_t handle) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return -1;
  int c = std::fgetc(impl_->files[static_cast<size_t>(handle)]);
  return c == EOF ? -1 : c;
}
bool Pc::file_write_text(int16_t handle, const char* text) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return false;
  return std::fputs(text, impl_->files[static_cast<size_t>(handle)]) >= 0;
}
bool Pc::file_write_byte(int16_t handle, uint8_t value) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return false;
  return std::fputc(value, impl_->files[static_cast<size_t>(handle)]) != EOF;
}
bool Pc::file_eof(int16_t handle) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return true;
  return std::feof(impl_->files[static_cast<size_t>(handle)]) != 0;
}
void Pc::file_close(int16_t handle) {
  if (handle < 0 || handle >= 20 || impl_->files[static_cast<size_t>(handle)] == nullptr) return;
  std::fclose(impl_->files[static_cast<size_t>(handle)]);
  impl_->files[static_cast<size_t>(handle)] = nullptr;
}

void Pc::plug_lpt(LptDevice* device) { impl_->lpt = device; }
void Pc::set_port_observer(PortObserver* observer) { impl_->observer = observer; }
void Pc::set_speaker_sink(SpeakerSink* sink) { impl_->speaker = sink; }
void Pc::push_key(uint8_t character, uint8_t scan_code) {
  impl_->keys.emplace_back(character, scan_code);
}
bool Pc::keys_pending() const { return !impl_->keys.empty(); }
void Pc::request_quit() { impl_->quit.store(true); }
void Pc::wake_host_at(int64_t) {}
void Pc::set_disk_free(int64_t bytes) { impl_->disk_free = bytes; }
Pc::TickCounts Pc::tick_counts() const { return impl_->ticks; }
void Pc::set_tick_lateness_hook(void (*)(void*, int64_t), void*) {}
void Pc::idle_until(int64_t cycles) {
  impl_->host.idle_until(cycles);
  impl_->now = impl_->host.advance(0);
}

int64_t Pc::now() const { return impl_->now; }
bool Pc::interrupts_enabled() const { return impl_->interrupts; }
uint32_t Pc::counter0_divisor() const { return 65536; }
uint32_t Pc::counter2_divisor() const { return 65536; }
uint8_t Pc::lpt_data() const { return impl_->lpt_data; }
uint16_t Pc::video_mode() const { return impl_->mode; }
bool Pc::graphics_mode() const { return impl_->mode != 0x03; }
int Pc::screen_width() const { return 640; }
int Pc::screen_height() const { return 400; }
int Pc::char_cols() const { return 80; }
int Pc::char_rows() const { return 25; }
uint8_t Pc::char_at(int row, int col) const { return text_cell(row, col).ch; }
TextCell Pc::text_cell(int row, int col) const {
  if (row < 0 || row >= 25 || col < 0 || col >= 80) return TextCell{};
  return impl_->text[static_cast<size_t>(row * 80 + col)];
}
uint8_t Pc::pixel(int, int) const { return 0; }
Rgb6 Pc::dac(int index) const {
  return index >= 0 && index < 256 ? impl_->dac[static_cast<size_t>(index)] : Rgb6{};
}
uint8_t Pc::palette_register(int reg) const {
  return reg >= 0 && reg < 16 ? impl_->palette[static_cast<size_t>(reg)] : 0;
}
bool Pc::cursor_visible() const { return impl_->cursor_on; }
int Pc::cursor_row() const { return impl_->cursor_row; }
int Pc::cursor_col() const { return impl_->cursor_col; }
void Pc::snapshot_rgb(std::vector<uint32_t>& out) const {
  out.assign(static_cast<size_t>(screen_width() * screen_height()), 0);
}

}  // namespace torvak
