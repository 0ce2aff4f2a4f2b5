// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace torvak::test {

TempDir::TempDir() {
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("torvak-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

namespace {
PcConfig config_for(const TempDir& dir, uint16_t lpt_base) {
  PcConfig config;
  config.workdir = dir.path();
  config.lpt_base = lpt_base;
  return config;
}
}  // namespace

SimMachine::SimMachine(uint16_t lpt_base) : pc(host, config_for(dir, lpt_base)) {
  pc.set_port_observer(&ports);
}

SimMachine::~SimMachine() {
  for (const Timed& timed : timed_) {
    if (!timed.ran)
      ADD_FAILURE() << "the " << timed.what << " at " << timed.t << " s was not reached";
  }
}

void SimMachine::at(double t, std::function<void()> action) {
  schedule("check", t, std::move(action));
}

void SimMachine::key_at(double t, uint8_t character, uint8_t scan_code) {
  schedule("key", t, [this, character, scan_code] { pc.push_key(character, scan_code); });
}

void SimMachine::schedule(const char* what, double t, std::function<void()> action) {
  Timed& timed = timed_.emplace_back(Timed{what, t});
  host.at(seconds(t), [&timed, action = std::move(action)](Pc&) {
    timed.ran = true;
    action();
  });
}

std::string SimMachine::row_text(int row) const {
  std::string text;
  for (int col = 0; col < pc.char_cols(); ++col) text += static_cast<char>(pc.char_at(row, col));
  return text;
}

}  // namespace torvak::test
