// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC: the program's whole view of the machine.
//
// The station program calls only the operations in the first half of this class
// (ports, interrupts, BIOS data area, BIOS video, text-mode library, console,
// keyboard, DOS clock, DOS files). The second half is for the host that the PC is
// wired to (simulation or the real computer) and for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/timer_clock.h"

namespace torvak {

class Pc;

// A far pointer in the interrupt table, as a callable: the routine and its data.
struct InterruptVector {
  void (*routine)(void* context) = nullptr;
  void* context = nullptr;
  friend bool operator==(const InterruptVector&, const InterruptVector&) = default;
};

// Thrown out of the keyboard test once the host has asked the program to stop
// (window closed, SIGINT, SIGTERM, end of a headless script). The program's entry
// catches it and leaves the clean way.
struct HostQuit {};

// What the host wires the PC's clock and input to.
class Host {
 public:
  virtual ~Host() = default;
  // An operation costing `cycles` has been carried out; returns the time now, in
  // timer input cycles since the PC was switched on. Simulation advances its
  // virtual clock by the cost; a live host returns its monotonic clock.
  virtual int64_t advance(int64_t cycles) = 0;
  // The program has nothing to do before `deadline` unless input arrives:
  // simulation jumps to the earlier of the deadline and its next event; a live host
  // sleeps until then or until a key or a quit request arrives.
  virtual void idle_until(int64_t deadline) = 0;
  // Delivers what is due by now (keys, quit requests, scripted actions) into the PC
  // and returns the time at which it next wants to be called (INT64_MAX for never).
  virtual int64_t service(Pc& pc) = 0;
  // True when advance() reads a clock that runs by itself (a live host). While nothing
  // on the ports needs real time, the PC then runs the tick handler on virtual time:
  // from the time the tick is taken, each operation moves the clock by its cost, and
  // the host's clock takes over again once the handler returns (the PC's clock standing
  // until the host's has caught up), so a busy wait on a simulated device burns no CPU.
  virtual bool real_clock() const { return false; }
  // A host on a real clock may let the PC's clock trail its own by up to this many
  // cycles (0: the PC's clock is the host's). The PC then keeps virtual time that follows
  // the host's clock from behind: each operation moves it by its cost and idling moves it
  // to the event waited for, never past the host's clock, so every tick is taken at its
  // own deadline however late the host lets it run. The host may then sleep past several
  // deadlines and have the ticks run back to back on waking. Only for a port bus on which
  // nothing needs real time.
  virtual int64_t clock_trail() const { return 0; }
  // True when the clock moves by nothing but the costs handed to advance() and the
  // jumps of idle_until() (simulation). The PC then keeps the time itself and hands the
  // host the costs since the last call, summed, before each service() and idle_until():
  // a busy run makes no call to the host per operation.
  virtual bool clock_sums_costs() const { return false; }
};

// Something plugged into the printer port (simulated radio, ppdev pass-through).
class LptDevice {
 public:
  virtual ~LptDevice() = default;
  // The data latch took `value` at `cycles`.
  virtual void data_written(int64_t cycles, uint8_t value) = 0;
  // The status register as read at `cycles` (bit 5, pin 12, is the detector input).
  virtual uint8_t status(int64_t cycles) = 0;
  // Whether the status comes from real pins, so that a busy wait on it must take real
  // time; a simulated device computes it from `cycles` alone and answers false.
  virtual bool needs_real_time() const { return true; }
};

// Sees every byte written to an I/O port (port log, tests).
class PortObserver {
 public:
  virtual ~PortObserver() = default;
  virtual void port_written(int64_t cycles, uint16_t port, uint8_t value) = 0;
};

// Sees the DOS file calls that open, change and close files (tests): the name and mode
// asked for with the handle given (-1 when the open failed), the bytes each write was
// given (a text write's before its line ends become CR LF) with whether the disk took
// them, and each close.
class FileObserver {
 public:
  virtual ~FileObserver() = default;
  virtual void file_opened(int16_t handle, const char* name, const char* mode) = 0;
  virtual void file_written(int16_t handle, std::string_view bytes, bool accepted) = 0;
  virtual void file_closed(int16_t handle) = 0;
};

// Hears every tick of counter 0 that is delivered, for measurements: its deadline and
// the time it was taken, both in timer input cycles.
class TickObserver {
 public:
  virtual ~TickObserver() = default;
  virtual void tick_taken(int64_t deadline, int64_t taken) = 0;
};

// Hears the speaker: sounding is true while port 61h has bits 0 and 1 set; the tone
// is kTimerInputHz / divisor (counter 2, 0 meaning 65536).
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) = 0;
};

// A host's own version of one DOS file (the settings under a host option): what the
// program reads in its place, and what reaches the disk when the program writes it.
// Only text reads ("rt") and text writes ("wt") of the file go through the view.
class FileView {
 public:
  virtual ~FileView() = default;
  // The file's DOS name, found without regard to case.
  virtual const char* name() const = 0;
  // The bytes the program reads, given the file's own (nothing: there is no such
  // file); nothing: the program finds no file.
  virtual std::optional<std::string> shown(const std::optional<std::string>& on_disk) = 0;
  // Whether shown() looks at the file's own bytes (else they are not read).
  virtual bool reads_disk() const { return true; }
  // The bytes that go to the disk once the program has written `written` and closed
  // the file; nothing: the file on the disk stays as it is.
  virtual std::optional<std::string> stored(const std::string& written) = 0;
};

struct DosTime {
  uint32_t seconds = 0;  // whole seconds since the epoch
  uint16_t millis = 0;   // 0..999, from the DOS time in hundredths
};

struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

struct PcConfig {
  std::filesystem::path workdir = ".";  // where DOS files live
  uint16_t lpt_base = 0x378;            // BIOS data-area word 0040:0008; 0 = no port
  uint32_t epoch_seconds = 959342400;   // DOS clock at switch-on (26-05-2000 12:00)
  const char* font_path = "/usr/share/consolefonts/default8x16.psf.gz";
  int graphics_height = 0;        // > 0: graphics modes this many rows tall (rendering a capture)
  FileView* file_view = nullptr;  // one file the host shows in its own version
};

class Pc {
 public:
  Pc(Host& host, PcConfig config);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // ---- Operations the program calls ------------------------------------------

  // I/O ports. A 16-bit access is two byte accesses, low port first.
  uint8_t inb(uint16_t port);
  void outb(uint16_t port, uint8_t value);
  uint16_t inw(uint16_t port);
  void outw(uint16_t port, uint16_t value);

  // Interrupt flag, and the vector of interrupt 8 (DOS functions 35h and 25h).
  void cli();
  void sti();
  // HLT: waits for the next interrupt (a foreground busy-wait on a flag that the tick
  // handler changes calls this each pass). Returns at once while interrupts are disabled.
  void halt();
  InterruptVector get_vector8();
  void set_vector8(InterruptVector vector);

  // BIOS data area word at 0040:offset.
  uint16_t bios_data_word(uint16_t offset);

  // BIOS video, INT 10h.
  void set_video_mode(uint8_t mode);                      // AH=00h: 03h or 12h
  void vesa_set_mode(uint16_t mode);                      // AX=4F02h: 101h/103h/105h
  void set_palette_register(uint8_t reg, uint8_t value);  // AX=1000h
  void set_dac_register(uint16_t index, uint8_t red, uint8_t green,
                        uint8_t blue);                       // AX=1010h
  void write_pixel(uint8_t colour, uint16_t x, uint16_t y);  // AH=0Ch, page 0
  void set_cursor_position(uint8_t row, uint8_t col);        // AH=02h, 0-based

  // Text-mode library. Rows and columns are 1-based.
  void set_text_rows(int16_t rows);
  void display_cursor(bool on);
  void set_cursor_shape(uint16_t shape);  // start scan line high byte, end low byte
  void set_background_colour(int16_t colour);
  void set_text_colour(int16_t colour);
  void clear_screen();
  void set_text_position(int16_t row, int16_t col);
  void output_text(const char* text);  // at the text position, in the library's colours

  // Console output at the BIOS cursor (BIOS teletype; in graphics modes each
  // character is drawn in pixel value 7 on pixel value 0).
  void console_write(const char* text);

  // Keyboard: test without waiting; read without echo (an extended key reads as 0,
  // then its scan code). key_waiting throws HostQuit once the host asked to stop.
  bool key_waiting();
  uint8_t read_key();

  // DOS clock (time with milliseconds).
  DosTime dos_time();

  // DOS files in the working directory. Modes "rt", "wt", "rb", "ab". Handles are
  // small non-negative numbers; -1 when the open failed.
  int16_t file_open(const char* name, const char* mode);
  // Reads up to size - 1 characters, stopping after a line end; false at end of file.
  bool file_read_line(int16_t handle, char* buffer, int size);
  int file_read_byte(int16_t handle);                      // 0..255, or -1 at end of file
  bool file_write_text(int16_t handle, const char* text);  // false on a write error
  bool file_write_byte(int16_t handle, uint8_t value);     // false on a write error
  bool file_eof(int16_t handle);
  void file_close(int16_t handle);

  // ---- Wiring, for hosts ---------------------------------------------------------

  void plug_lpt(LptDevice* device);  // nullptr: nothing plugged in
  void set_port_observer(PortObserver* observer);
  void set_file_observer(FileObserver* observer);  // nullptr: none
  void set_speaker_sink(SpeakerSink* sink);
  // Host input: one key (character, scan code) into the keyboard's queue; keys
  // enter the BIOS buffer as it has room.
  void push_key(uint8_t character, uint8_t scan_code);
  bool keys_pending() const;
  // From any thread: the next keyboard test throws HostQuit.
  void request_quit();
  // Ask for Host::service at or before `cycles` (a host whose next event moved earlier).
  void wake_host_at(int64_t cycles);
  // Files: simulated disk space for writes (bytes); negative means unlimited.
  void set_disk_free(int64_t bytes);
  // Ticks of counter 0 that were taken late or dropped by the catch-up bound.
  struct TickCounts {
    uint64_t delivered = 0;
    uint64_t late = 0;         // taken more than one period after their deadline
    uint64_t dropped = 0;      // skipped because the host fell too far behind
    int64_t lateness_max = 0;  // cycles
  };
  TickCounts tick_counts() const;
  void set_tick_observer(TickObserver* observer);  // nullptr: none
  // When counter 0's next output pulse falls (INT64_MAX while the counter is stopped),
  // so that a host can keep slow work out of its way. The program's thread only.
  int64_t next_tick_deadline() const;
  // Lets time pass up to `cycles` as if the program sat polling an empty keyboard,
  // taking interrupts as they fall due (tests, benchmarks, measurement tools).
  void idle_until(int64_t cycles);

  // ---- Inspection, for hosts and tests -----------------------------------------

  int64_t now() const;  // last time seen, timer input cycles
  bool interrupts_enabled() const;
  InterruptVector vector8() const;
  uint32_t counter0_divisor() const;  // 1..65536
  uint32_t counter2_divisor() const;
  uint8_t lpt_data() const;     // the data latch
  uint16_t video_mode() const;  // 03h, 12h, 101h, 103h, 105h
  bool graphics_mode() const;
  int screen_width() const;  // pixels of the snapshot (text mode: 640 x 400)
  int screen_height() const;
  int char_cols() const;
  int char_rows() const;
  // 0-based cell: text mode the cell's character; graphics modes the character last
  // written into that cell, ' ' where none.
  uint8_t char_at(int row, int col) const;
  TextCell text_cell(int row, int col) const;  // text mode, 0-based
  uint8_t pixel(int x, int y) const;           // graphics modes: the pixel value
  const uint8_t* pixel_row(int y) const;       // graphics modes: row y, screen_width() values
  // Pixel writes ignored since switch-on: in text mode or outside the mode's size.
  uint64_t pixels_outside_mode() const;
  Rgb6 dac(int index) const;
  uint8_t palette_register(int reg) const;
  bool cursor_visible() const;
  int cursor_row() const;  // BIOS cursor, 0-based
  int cursor_col() const;
  // The screen as 0xRRGGBB, screen_width() x screen_height(), row by row.
  void snapshot_rgb(std::vector<uint32_t>& out) const;
  // What each pixel value of the graphics screen shows, as 0xRRGGBB.
  void pixel_colours(uint32_t (&colours)[256]) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvak
