// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station_status_reader.h"

#include <algorithm>
#include <cstring>

#include "program/program.h"

namespace torvak {

namespace {

template <size_t N, size_t M>
void copy_name(std::array<char, N>& to, const char (&from)[M]) {
  const size_t length = std::min(strnlen(from, M), N - 1);
  std::copy_n(from, length, to.begin());
  to[length] = '\0';
}

StationActivity activity_of(const Program& p) {
  if (p.station.station_running == 0) return StationActivity::menu;
  if (p.replay.replay_mode != 0) return StationActivity::replay;
  if (p.tx.tune_ticks > 0) return StationActivity::tune;
  if (p.tx.tx_mode == TxMode::kHell) return StationActivity::hell_transmit;
  if (p.tx.tx_mode == TxMode::kCw) return StationActivity::cw_transmit;
  return StationActivity::receive;
}

}  // namespace

StationStatus read_station_status(const Program& p) {
  StationStatus status;
  status.activity = activity_of(p);
  if (status.activity == StationActivity::menu) return status;
  if (p.capture.capture_open == 1) copy_name(status.capture_name, p.capture.capture_name);
  if (status.activity == StationActivity::replay)
    copy_name(status.replay_name, p.replay.replay_name);
  return status;
}

}  // namespace torvak
