// The emulated PC: the port bus, the one clock, interrupt delivery between operations,
// and the BIOS and DOS services, each handed to its device model.
//
// Every operation first lets the host move the clock by its cost, then does its work at
// that time, then delivers what has fallen due: a host service call, and the ticks of
// counter 0 through the interrupt controller to vector 8.
#include "platform/pc.h"

#include <algorithm>
#include <atomic>

#include "platform/dos_clock.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/lpt.h"
#include "platform/op_costs.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace torvak {

namespace {
constexpr int64_t kNever = Pit::kNever;
// Ticks missed by a late clock that are still run back to back, at one delivery.
constexpr int kCatchUpTicks = 8;
}  // namespace

struct Pc::Impl {
  Impl(Pc& self, Host& h, const PcConfig& config)
      : pc(self),
        host(h),
        lpt_base(config.lpt_base),
        lpt(config.lpt_base),
        clock(config.epoch_seconds),
        files(config.workdir),
        video(config.font_path, config.graphics_height) {
    vector8 = InterruptVector{&Impl::bios_timer, this};
  }

  Pc& pc;
  Host& host;
  uint16_t lpt_base;
  int64_t now = 0;

  // CPU and interrupt path.
  bool interrupt_flag = true;
  InterruptVector vector8;
  Pit pit;
  Pic pic;
  int64_t next_tick = kNever;  // deadline of the next counter-0 output pulse
  int64_t requested_tick = 0;  // deadline of the tick held in the request register
  TickCounts ticks;
  void (*lateness_hook)(void*, int64_t) = nullptr;
  void* lateness_context = nullptr;

  // Host wiring.
  std::atomic<int64_t> service_at{0};
  std::atomic<bool> quit{false};
  bool in_service = false;
  bool raising = false;  // inside raise_ticks: handlers' own operations leave ticks to it
  PortObserver* observer = nullptr;

  // Devices and services.
  SpeakerGate speaker;
  ParallelPort lpt;
  Keyboard keyboard;
  DosClock clock;
  DosFiles files;
  Video video;
  DosTime last_time{};
  bool time_read = false;

  // The BIOS's timer routine: counts the time of day and ends the interrupt.
  static void bios_timer(void* context) {
    auto* self = static_cast<Impl*>(context);
    self->clock.bios_tick();
    self->pic.write(0x20, 0x20);
  }

  void spend(int64_t cycles) { now = host.advance(cycles); }

  // Between operations: the host's due service, then due ticks and a deliverable IRQ 0.
  void settle() {
    if (now >= service_at.load(std::memory_order_relaxed)) call_service();
    if (now >= next_tick && !raising) raise_ticks();
    deliver();
  }

  void call_service() {
    if (in_service) return;
    in_service = true;
    service_at.store(kNever);
    const int64_t next = host.service(pc);
    in_service = false;
    // wake_host_at may have asked for a call meanwhile: keep the earlier time.
    wake_at(next);
  }

  void wake_at(int64_t cycles) {
    int64_t current = service_at.load();
    while (cycles < current && !service_at.compare_exchange_weak(current, cycles)) {
    }
  }

  // Counter 0's output pulses up to now, each a request on IRQ 0.
  void raise_ticks() {
    raising = true;
    for (int taken = 0; taken < kCatchUpTicks && now >= next_tick; ++taken) {
      const int64_t deadline = next_tick;
      next_tick += pit.divisor(0);
      if (pic.requested) {
        ++ticks.dropped;  // the request register holds one only
        continue;
      }
      pic.requested = true;
      requested_tick = deadline;
      deliver();
    }
    raising = false;
    if (now >= next_tick) {
      // Too far behind: skip the rest rather than run a longer burst.
      const int64_t period = pit.divisor(0);
      const int64_t skipped = (now - next_tick) / period + 1;
      ticks.dropped += static_cast<uint64_t>(skipped);
      next_tick += skipped * period;
    }
  }

  void deliver() {
    while (interrupt_flag && pic.ready()) {
      pic.requested = false;
      pic.in_service = true;
      const int64_t late = now - requested_tick;
      ++ticks.delivered;
      if (late > static_cast<int64_t>(pit.divisor(0))) ++ticks.late;
      ticks.lateness_max = std::max(ticks.lateness_max, late);
      if (lateness_hook != nullptr) lateness_hook(lateness_context, late);
      // INT clears the interrupt flag; IRET restores it.
      interrupt_flag = false;
      if (vector8.routine != nullptr) vector8.routine(vector8.context);
      interrupt_flag = true;
    }
  }

  void restart_tick_schedule() {
    next_tick = pit.counting0() ? pit.load_time0() + pit.divisor(0) : kNever;
  }

  int64_t next_event() const { return std::min(next_tick, service_at.load()); }

  // Lets time pass to the next event (or `limit`), then delivers what is due.
  void idle(int64_t limit) {
    const int64_t until = std::min(next_event(), limit);
    if (until != kNever && until > now) host.idle_until(until);
    spend(0);
    // The host may have new input for us however the idle ended.
    call_service();
    settle();
  }

  uint8_t read_port(uint16_t port) {
    if (lpt.decodes(port)) return lpt.read(port, now);
    switch (port) {
      case 0x20:
      case 0x21:
        return pic.read(port);
      case 0x40:
        return pit.read_counter(0, now);
      case 0x42:
        return pit.read_counter(2, now);
      case 0x61:
        return speaker.read();
      default:
        return 0xFF;
    }
  }

  void write_port(uint16_t port, uint8_t value) {
    if (observer != nullptr) observer->port_written(now, port, value);
    if (lpt.decodes(port)) {
      lpt.write(port, value, now);
      return;
    }
    switch (port) {
      case 0x20:
      case 0x21:
        pic.write(port, value);
        break;
      case 0x40:
        if (pit.write_counter(0, value, now)) restart_tick_schedule();
        break;
      case 0x42:
        if (pit.write_counter(2, value, now)) speaker.divisor_changed(now, pit.divisor(2));
        break;
      case 0x43:
        pit.write_control(value, now);
        if ((value & 0xF0) != 0 && (value >> 6) == 0) restart_tick_schedule();
        break;
      case 0x61:
        speaker.write(value, now, pit.divisor(2));
        break;
      default:
        break;
    }
  }
};

Pc::Pc(Host& host, PcConfig config) : impl_(std::make_unique<Impl>(*this, host, config)) {
  impl_->restart_tick_schedule();
}
Pc::~Pc() = default;

// ---- Ports ---------------------------------------------------------------------------

uint8_t Pc::inb(uint16_t port) {
  Impl& m = *impl_;
  m.spend(op_cost::kPortAccess);
  const uint8_t value = m.read_port(port);
  m.settle();
  return value;
}

void Pc::outb(uint16_t port, uint8_t value) {
  Impl& m = *impl_;
  m.spend(op_cost::kPortAccess);
  m.write_port(port, value);
  m.settle();
}

uint16_t Pc::inw(uint16_t port) {
  // One instruction: no interrupt between the two byte accesses.
  Impl& m = *impl_;
  m.spend(op_cost::kPortAccess);
  const uint8_t low = m.read_port(port);
  m.spend(op_cost::kPortAccess);
  const uint8_t high = m.read_port(static_cast<uint16_t>(port + 1));
  m.settle();
  return static_cast<uint16_t>(low | high << 8);
}

void Pc::outw(uint16_t port, uint16_t value) {
  Impl& m = *impl_;
  m.spend(op_cost::kPortAccess);
  m.write_port(port, static_cast<uint8_t>(value & 0xFF));
  m.spend(op_cost::kPortAccess);
  m.write_port(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  m.settle();
}

// ---- Interrupts ----------------------------------------------------------------------

void Pc::cli() {
  impl_->spend(op_cost::kInterruptFlag);
  impl_->interrupt_flag = false;
  impl_->settle();
}

void Pc::sti() {
  impl_->spend(op_cost::kInterruptFlag);
  impl_->interrupt_flag = true;
  impl_->settle();
}

void Pc::halt() {
  Impl& m = *impl_;
  m.spend(op_cost::kInterruptFlag);
  m.settle();
  if (!m.interrupt_flag) return;
  // Sleep to the next tick; host services on the way do not end the halt.
  const uint64_t before = m.ticks.delivered;
  const int64_t target = m.next_tick;
  while (m.ticks.delivered == before && m.now < target && target != kNever) m.idle(target);
}

InterruptVector Pc::get_vector8() {
  impl_->spend(op_cost::kVectorCall);
  const InterruptVector vector = impl_->vector8;
  impl_->settle();
  return vector;
}

void Pc::set_vector8(InterruptVector vector) {
  impl_->spend(op_cost::kVectorCall);
  impl_->vector8 = vector;
  impl_->settle();
}

uint16_t Pc::bios_data_word(uint16_t offset) {
  Impl& m = *impl_;
  m.spend(op_cost::kBiosData);
  uint16_t value = 0;
  switch (offset) {
    case 0x08:
      value = m.lpt_base;
      break;
    case 0x6C:
      value = static_cast<uint16_t>(m.clock.ticks_since_midnight() & 0xFFFF);
      break;
    case 0x6E:
      value = static_cast<uint16_t>(m.clock.ticks_since_midnight() >> 16);
      break;
    default:
      break;
  }
  m.settle();
  return value;
}

// ---- Video ---------------------------------------------------------------------------

void Pc::set_video_mode(uint8_t mode) {
  impl_->spend(op_cost::kModeSet);
  if (mode == 0x03 || mode == 0x12) impl_->video.set_mode(mode);
  impl_->settle();
}

void Pc::vesa_set_mode(uint16_t mode) {
  impl_->spend(op_cost::kModeSet);
  if (mode == 0x101 || mode == 0x103 || mode == 0x105) impl_->video.set_mode(mode);
  impl_->settle();
}

void Pc::set_palette_register(uint8_t reg, uint8_t value) {
  impl_->spend(op_cost::kVideoCall);
  impl_->video.dac().set_palette_register(reg, value);
  impl_->settle();
}

void Pc::set_dac_register(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  impl_->spend(op_cost::kVideoCall);
  impl_->video.dac().set_dac(index, red, green, blue);
  impl_->settle();
}

void Pc::write_pixel(uint8_t colour, uint16_t x, uint16_t y) {
  impl_->spend(op_cost::kPixel);
  impl_->video.write_pixel(colour, x, y);
  impl_->settle();
}

void Pc::set_cursor_position(uint8_t row, uint8_t col) {
  impl_->spend(op_cost::kVideoCall);
  impl_->video.set_cursor(row, col);
  impl_->settle();
}

// ---- Text-mode library ---------------------------------------------------------------

void Pc::set_text_rows(int16_t rows) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.set_library_rows(rows);
  impl_->settle();
}

void Pc::display_cursor(bool on) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.show_cursor(on);
  impl_->settle();
}

void Pc::set_cursor_shape(uint16_t shape) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.set_cursor_shape(shape);
  impl_->settle();
}

void Pc::set_background_colour(int16_t colour) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.set_background_colour(colour);
  impl_->settle();
}

void Pc::set_text_colour(int16_t colour) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.set_text_colour(colour);
  impl_->settle();
}

void Pc::clear_screen() {
  impl_->spend(op_cost::kClearScreen);
  impl_->video.clear_screen();
  impl_->settle();
}

void Pc::set_text_position(int16_t row, int16_t col) {
  impl_->spend(op_cost::kTextCall);
  impl_->video.set_library_position(row, col);
  impl_->settle();
}

void Pc::output_text(const char* text) {
  for (; *text != '\0'; ++text) {
    impl_->spend(op_cost::kCharacter);
    impl_->video.library_put(static_cast<uint8_t>(*text));
    impl_->settle();
  }
}

void Pc::console_write(const char* text) {
  for (; *text != '\0'; ++text) {
    impl_->spend(op_cost::kCharacter);
    // Standard output is a text stream: a line end goes out as CR LF.
    if (*text == '\n') impl_->video.teletype('\r');
    impl_->video.teletype(static_cast<uint8_t>(*text));
    impl_->settle();
  }
}

// ---- Keyboard ------------------------------------------------------------------------

bool Pc::key_waiting() {
  Impl& m = *impl_;
  if (m.quit.load()) throw HostQuit{};
  m.spend(op_cost::kKeyboard);
  m.settle();
  m.keyboard.fill();
  if (m.keyboard.waiting()) return true;
  // Nothing typed: let time pass to the next event instead of spinning.
  m.idle(kNever);
  m.keyboard.fill();
  return m.keyboard.waiting();
}

uint8_t Pc::read_key() {
  while (!key_waiting()) {
  }
  impl_->spend(op_cost::kKeyboard);
  const uint8_t byte = impl_->keyboard.read();
  impl_->settle();
  return byte;
}

// ---- DOS clock -----------------------------------------------------------------------

DosTime Pc::dos_time() {
  Impl& m = *impl_;
  m.spend(op_cost::kClock);
  m.settle();
  const DosTime t = m.clock.time();
  // A loop waiting on the clock idles to the next event between readings.
  if (m.time_read && t.seconds == m.last_time.seconds && t.millis == m.last_time.millis) {
    m.idle(kNever);
  }
  m.last_time = t;
  m.time_read = true;
  return t;
}

// ---- DOS files -----------------------------------------------------------------------

int16_t Pc::file_open(const char* name, const char* mode) {
  impl_->spend(op_cost::kFileOpen);
  const int16_t handle = impl_->files.open(name, mode);
  impl_->settle();
  return handle;
}

bool Pc::file_read_line(int16_t handle, char* buffer, int size) {
  impl_->spend(op_cost::kFileByte);
  const bool ok = impl_->files.read_line(handle, buffer, size);
  impl_->settle();
  return ok;
}

int Pc::file_read_byte(int16_t handle) {
  impl_->spend(op_cost::kFileByte);
  const int value = impl_->files.read_byte(handle);
  impl_->settle();
  return value;
}

bool Pc::file_write_text(int16_t handle, const char* text) {
  impl_->spend(op_cost::kFileByte);
  const bool ok = impl_->files.write_text(handle, text);
  impl_->settle();
  return ok;
}

bool Pc::file_write_byte(int16_t handle, uint8_t value) {
  impl_->spend(op_cost::kFileByte);
  const bool ok = impl_->files.write_byte(handle, value);
  impl_->settle();
  return ok;
}

bool Pc::file_eof(int16_t handle) {
  impl_->spend(op_cost::kFileByte);
  const bool at_end = impl_->files.eof(handle);
  impl_->settle();
  return at_end;
}

void Pc::file_close(int16_t handle) {
  impl_->spend(op_cost::kFileClose);
  impl_->files.close(handle);
  impl_->settle();
}

// ---- Wiring --------------------------------------------------------------------------

void Pc::plug_lpt(LptDevice* device) { impl_->lpt.plug(device); }
void Pc::set_port_observer(PortObserver* observer) { impl_->observer = observer; }
void Pc::set_speaker_sink(SpeakerSink* sink) { impl_->speaker.set_sink(sink); }
void Pc::push_key(uint8_t character, uint8_t scan_code) {
  impl_->keyboard.push(character, scan_code);
}
bool Pc::keys_pending() const { return impl_->keyboard.pending(); }
void Pc::request_quit() { impl_->quit.store(true); }

void Pc::wake_host_at(int64_t cycles) { impl_->wake_at(cycles); }

void Pc::set_disk_free(int64_t bytes) { impl_->files.set_disk_free(bytes); }
Pc::TickCounts Pc::tick_counts() const { return impl_->ticks; }

void Pc::set_tick_lateness_hook(void (*hook)(void* context, int64_t late_cycles), void* context) {
  impl_->lateness_hook = hook;
  impl_->lateness_context = context;
}

void Pc::idle_until(int64_t cycles) {
  Impl& m = *impl_;
  m.spend(0);
  m.settle();
  while (m.now < cycles) {
    const int64_t before = m.now;
    m.idle(cycles);
    // A host that cannot move its clock forward (no events at all) ends the wait.
    if (m.now == before && m.next_event() == kNever) break;
  }
}

// ---- Inspection ----------------------------------------------------------------------

int64_t Pc::now() const { return impl_->now; }
bool Pc::interrupts_enabled() const { return impl_->interrupt_flag; }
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
Rgb6 Pc::dac(int index) const { return impl_->video.dac().dac(index); }
uint8_t Pc::palette_register(int reg) const { return impl_->video.dac().palette_register(reg); }
bool Pc::cursor_visible() const { return impl_->video.cursor_visible(); }
int Pc::cursor_row() const { return impl_->video.cursor_row(); }
int Pc::cursor_col() const { return impl_->video.cursor_col(); }
void Pc::snapshot_rgb(std::vector<uint32_t>& out) const { impl_->video.snapshot(out); }
void Pc::pixel_colours(uint32_t (&colours)[256]) const { impl_->video.pixel_colours(colours); }

}  // namespace torvak
