// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC: its chips on the port bus, the scheduler that owns its clock, and
// the BIOS and DOS services, each handed to its device model.
//
// Every operation is Scheduler::op: the clock moves by the operation's cost, the work
// is done at that time, then what has fallen due is delivered (host service, ticks).
#include "platform/pc.h"

#include <atomic>
#include <utility>

#include "platform/dos_clock.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/lpt.h"
#include "platform/op_costs.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"
#include "platform/scheduler.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace torvak {

namespace {
constexpr int64_t kNever = Scheduler::kNever;
}  // namespace

struct Pc::Impl {
  Impl(Pc& pc, Host& host, const PcConfig& config)
      : lpt_base(config.lpt_base),
        lpt(bus, config.lpt_base),
        pit(bus),
        pic(bus),
        speaker(bus, pit),
        sched(pc, host, pit, pic, bus, InterruptVector{&Impl::bios_timer, this}),
        clock(config.epoch_seconds),
        files(config.workdir, config.file_view),
        video(config.font_path, config.graphics_height) {}

  uint16_t lpt_base;
  // The chips, each on its own ports. The printer port comes first: where a base
  // overlaps a chip's ports, the printer port answers.
  PortBus bus;
  ParallelPort lpt;
  Pit pit;
  Pic pic;
  SpeakerGate speaker;
  Scheduler sched;

  // BIOS and DOS services.
  std::atomic<bool> quit{false};
  Keyboard keyboard;
  DosClock clock;
  DosFiles files;
  Video video;
  DosTime last_time{};
  bool time_read = false;
  FileObserver* file_observer = nullptr;

  // The BIOS's timer routine: counts the time of day and ends the interrupt.
  static void bios_timer(void* context) {
    auto* self = static_cast<Impl*>(context);
    self->clock.bios_tick();
    self->pic.end_of_interrupt();
  }

  template <typename Work>
  auto op(int64_t cost, Work&& work) {
    return sched.op(cost, std::forward<Work>(work));
  }
  uint8_t read_port(uint16_t port) { return bus.read(port, sched.now()); }
  void write_port(uint16_t port, uint8_t value) { bus.write(port, value, sched.now()); }
};

Pc::Pc(Host& host, PcConfig config) : impl_(std::make_unique<Impl>(*this, host, config)) {}
Pc::~Pc() = default;

// ---- Ports ---------------------------------------------------------------------------

uint8_t Pc::inb(uint16_t port) {
  return impl_->op(op_cost::kPortAccess, [&] { return impl_->read_port(port); });
}

void Pc::outb(uint16_t port, uint8_t value) {
  impl_->op(op_cost::kPortAccess, [&] { impl_->write_port(port, value); });
}

// One instruction each: no interrupt between the two byte accesses.
uint16_t Pc::inw(uint16_t port) {
  Impl& m = *impl_;
  return m.op(op_cost::kPortAccess, [&] {
    const uint8_t low = m.read_port(port);
    m.sched.spend(op_cost::kPortAccess);
    const uint8_t high = m.read_port(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | high << 8);
  });
}

void Pc::outw(uint16_t port, uint16_t value) {
  Impl& m = *impl_;
  m.op(op_cost::kPortAccess, [&] {
    m.write_port(port, static_cast<uint8_t>(value & 0xFF));
    m.sched.spend(op_cost::kPortAccess);
    m.write_port(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  });
}

// ---- Interrupts ----------------------------------------------------------------------

void Pc::cli() {
  impl_->op(op_cost::kInterruptFlag, [&] { impl_->sched.set_interrupts(false); });
}

void Pc::sti() {
  impl_->op(op_cost::kInterruptFlag, [&] { impl_->sched.set_interrupts(true); });
}

void Pc::halt() {
  impl_->sched.op(op_cost::kInterruptFlag);
  impl_->sched.halt();
}

InterruptVector Pc::get_vector8() {
  return impl_->op(op_cost::kVectorCall, [&] { return impl_->sched.vector8(); });
}

void Pc::set_vector8(InterruptVector vector) {
  impl_->op(op_cost::kVectorCall, [&] { impl_->sched.set_vector8(vector); });
}

uint16_t Pc::bios_data_word(uint16_t offset) {
  Impl& m = *impl_;
  return m.op(op_cost::kBiosData, [&]() -> uint16_t {
    switch (offset) {
      case 0x08:
        return m.lpt_base;
      case 0x6C:
        return static_cast<uint16_t>(m.clock.ticks_since_midnight() & 0xFFFF);
      case 0x6E:
        return static_cast<uint16_t>(m.clock.ticks_since_midnight() >> 16);
      default:
        return 0;
    }
  });
}

// ---- Video ---------------------------------------------------------------------------

void Pc::set_video_mode(uint8_t mode) {
  impl_->op(op_cost::kModeSet, [&] {
    if (mode == 0x03 || mode == 0x12) impl_->video.set_mode(mode);
  });
}

void Pc::vesa_set_mode(uint16_t mode) {
  impl_->op(op_cost::kModeSet, [&] {
    if (mode == 0x101 || mode == 0x103 || mode == 0x105) impl_->video.set_mode(mode);
  });
}

void Pc::set_palette_register(uint8_t reg, uint8_t value) {
  impl_->op(op_cost::kVideoCall, [&] { impl_->video.dac().set_palette_register(reg, value); });
}

void Pc::set_dac_register(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  impl_->op(op_cost::kVideoCall, [&] { impl_->video.dac().set_dac(index, red, green, blue); });
}

void Pc::write_pixel(uint8_t colour, uint16_t x, uint16_t y) {
  impl_->op(op_cost::kPixel, [&] { impl_->video.write_pixel(colour, x, y); });
}

void Pc::set_cursor_position(uint8_t row, uint8_t col) {
  impl_->op(op_cost::kVideoCall, [&] { impl_->video.set_cursor(row, col); });
}

// ---- Text-mode library ---------------------------------------------------------------

void Pc::set_text_rows(int16_t rows) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.set_library_rows(rows); });
}

void Pc::display_cursor(bool on) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.show_cursor(on); });
}

void Pc::set_cursor_shape(uint16_t shape) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.set_cursor_shape(shape); });
}

void Pc::set_background_colour(int16_t colour) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.set_background_colour(colour); });
}

void Pc::set_text_colour(int16_t colour) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.set_text_colour(colour); });
}

void Pc::clear_screen() {
  impl_->op(op_cost::kClearScreen, [&] { impl_->video.clear_screen(); });
}

void Pc::set_text_position(int16_t row, int16_t col) {
  impl_->op(op_cost::kTextCall, [&] { impl_->video.set_library_position(row, col); });
}

void Pc::output_text(const char* text) {
  for (; *text != '\0'; ++text) {
    impl_->op(op_cost::kCharacter, [&] { impl_->video.library_put(static_cast<uint8_t>(*text)); });
  }
}

void Pc::console_write(const char* text) {
  for (; *text != '\0'; ++text) {
    impl_->op(op_cost::kCharacter, [&] {
      // Standard output is a text stream: a line end goes out as CR LF.
      if (*text == '\n') impl_->video.teletype('\r');
      impl_->video.teletype(static_cast<uint8_t>(*text));
    });
  }
}

// ---- Keyboard ------------------------------------------------------------------------

bool Pc::key_waiting() {
  Impl& m = *impl_;
  if (m.quit.load()) throw HostQuit{};
  m.sched.op(op_cost::kKeyboard);
  m.keyboard.fill();
  if (m.keyboard.waiting()) return true;
  // Nothing typed: let time pass to the next event instead of spinning.
  m.sched.idle(kNever);
  m.keyboard.fill();
  return m.keyboard.waiting();
}

uint8_t Pc::read_key() {
  while (!key_waiting()) {
  }
  return impl_->op(op_cost::kKeyboard, [&] { return impl_->keyboard.read(); });
}

// ---- DOS clock -----------------------------------------------------------------------

DosTime Pc::dos_time() {
  Impl& m = *impl_;
  m.sched.op(op_cost::kClock);
  const DosTime t = m.clock.time();
  // A loop waiting on the clock idles to the next event between readings.
  if (m.time_read && t.seconds == m.last_time.seconds && t.millis == m.last_time.millis) {
    m.sched.idle(kNever);
  }
  m.last_time = t;
  m.time_read = true;
  return t;
}

// ---- DOS files -----------------------------------------------------------------------

int16_t Pc::file_open(const char* name, const char* mode) {
  Impl& m = *impl_;
  return m.op(op_cost::kFileOpen, [&] {
    const int16_t handle = m.files.open(name, mode);
    if (m.file_observer != nullptr) m.file_observer->file_opened(handle, name, mode);
    return handle;
  });
}

bool Pc::file_read_line(int16_t handle, char* buffer, int size) {
  return impl_->op(op_cost::kFileByte,
                   [&] { return impl_->files.read_line(handle, buffer, size); });
}

int Pc::file_read_byte(int16_t handle) {
  return impl_->op(op_cost::kFileByte, [&] { return impl_->files.read_byte(handle); });
}

bool Pc::file_write_text(int16_t handle, const char* text) {
  Impl& m = *impl_;
  return m.op(op_cost::kFileByte, [&] {
    const bool accepted = m.files.write_text(handle, text);
    if (m.file_observer != nullptr && text != nullptr) {
      m.file_observer->file_written(handle, text, accepted);
    }
    return accepted;
  });
}

bool Pc::file_write_byte(int16_t handle, uint8_t value) {
  Impl& m = *impl_;
  return m.op(op_cost::kFileByte, [&] {
    const bool accepted = m.files.write_byte(handle, value);
    if (m.file_observer != nullptr) {
      const char byte = static_cast<char>(value);
      m.file_observer->file_written(handle, std::string_view(&byte, 1), accepted);
    }
    return accepted;
  });
}

bool Pc::file_eof(int16_t handle) {
  return impl_->op(op_cost::kFileByte, [&] { return impl_->files.eof(handle); });
}

void Pc::file_close(int16_t handle) {
  Impl& m = *impl_;
  m.op(op_cost::kFileClose, [&] {
    m.files.close(handle);
    if (m.file_observer != nullptr) m.file_observer->file_closed(handle);
  });
}

// ---- Wiring --------------------------------------------------------------------------

void Pc::plug_lpt(LptDevice* device) { impl_->lpt.plug(device); }
void Pc::set_port_observer(PortObserver* observer) { impl_->bus.set_observer(observer); }
void Pc::set_file_observer(FileObserver* observer) { impl_->file_observer = observer; }
void Pc::set_speaker_sink(SpeakerSink* sink) { impl_->speaker.set_sink(sink); }
void Pc::push_key(uint8_t character, uint8_t scan_code) {
  impl_->keyboard.push(character, scan_code);
}
bool Pc::keys_pending() const { return impl_->keyboard.pending(); }
void Pc::request_quit() { impl_->quit.store(true); }
void Pc::wake_host_at(int64_t cycles) { impl_->sched.wake_host_at(cycles); }
void Pc::set_disk_free(int64_t bytes) { impl_->files.set_disk_free(bytes); }
Pc::TickCounts Pc::tick_counts() const { return impl_->sched.tick_counts(); }
void Pc::set_tick_observer(TickObserver* observer) { impl_->sched.set_tick_observer(observer); }
int64_t Pc::next_tick_deadline() const { return impl_->sched.next_tick(); }
void Pc::idle_until(int64_t cycles) { impl_->sched.idle_until(cycles); }

// ---- Inspection ----------------------------------------------------------------------

int64_t Pc::now() const { return impl_->sched.now(); }
bool Pc::interrupts_enabled() const { return impl_->sched.interrupts_enabled(); }
InterruptVector Pc::vector8() const { return impl_->sched.vector8(); }
uint32_t Pc::counter0_divisor() const { return impl_->pit.divisor(0); }
uint32_t Pc::counter2_divisor() const { return impl_->pit.divisor(2); }
uint8_t Pc::lpt_data() const { return impl_->lpt.data(); }
uint16_t Pc::video_mode() const { return impl_->video.mode(); }
bool Pc::graphics_mode() const { return impl_->video.graphics(); }
int Pc::screen_width() const { return impl_->video.width(); }
int Pc::screen_height() const { return impl_->video.height(); }
int Pc::char_cols() const { return impl_->video.cols(); }
int Pc::char_rows() const { return impl_->video.rows(); }
uint8_t Pc::char_at(int row, int col) const { return impl_->video.char_at(row, col); }
TextCell Pc::text_cell(int row, int col) const { return impl_->video.text_cell(row, col); }
uint8_t Pc::pixel(int x, int y) const { return impl_->video.pixel(x, y); }
const uint8_t* Pc::pixel_row(int y) const { return impl_->video.pixel_row(y); }
uint64_t Pc::pixels_outside_mode() const { return impl_->video.ignored_pixel_writes(); }
Rgb6 Pc::dac(int index) const { return impl_->video.dac().dac(index); }
uint8_t Pc::palette_register(int reg) const { return impl_->video.dac().palette_register(reg); }
bool Pc::cursor_visible() const { return impl_->video.cursor_visible(); }
int Pc::cursor_row() const { return impl_->video.cursor_row(); }
int Pc::cursor_col() const { return impl_->video.cursor_col(); }
void Pc::snapshot_rgb(std::vector<uint32_t>& out) const { impl_->video.snapshot(out); }
void Pc::pixel_colours(uint32_t (&colours)[256]) const { impl_->video.pixel_colours(colours); }

}  // namespace torvak
