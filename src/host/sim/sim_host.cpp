// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sim/sim_host.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace torvak {

namespace {
// std heap functions build a max-heap: "less" here means "runs later".
struct RunsLater {
  template <typename A>
  bool operator()(const A& a, const A& b) const {
    return a.at != b.at ? a.at > b.at : a.order > b.order;
  }
};
}  // namespace

int64_t SimHost::advance(int64_t cycles) {
  now_ += cycles;
  return now_;
}

void SimHost::idle_until(int64_t deadline) {
  const int64_t until = std::min(deadline, next_action());
  if (until > now_) now_ = until;
}

int64_t SimHost::service(Pc& pc) {
  pc_ = &pc;
  while (!actions_.empty() && actions_.front().at <= now_) {
    // Taken off the heap before it runs: an action may schedule further actions.
    std::pop_heap(actions_.begin(), actions_.end(), RunsLater{});
    Action action = std::move(actions_.back());
    actions_.pop_back();
    action.run(pc);
  }
  promised_ = next_action();
  return promised_;
}

void SimHost::at(int64_t cycles, std::function<void(Pc&)> action) {
  actions_.push_back(Action{cycles, added_++, std::move(action)});
  std::push_heap(actions_.begin(), actions_.end(), RunsLater{});
  if (pc_ != nullptr && cycles < promised_) {
    promised_ = cycles;
    pc_->wake_host_at(cycles);
  }
}

void SimHost::key_at(int64_t cycles, uint8_t character, uint8_t scan_code) {
  at(cycles, [character, scan_code](Pc& pc) { pc.push_key(character, scan_code); });
}

void SimHost::quit_at(int64_t cycles) {
  at(cycles, [](Pc& pc) { pc.request_quit(); });
}

void SimHost::stall_at(int64_t cycles, int64_t length) {
  at(cycles, [this, length](Pc&) { now_ += length; });
}

int64_t SimHost::next_action() const {
  return actions_.empty() ? std::numeric_limits<int64_t>::max() : actions_.front().at;
}

}  // namespace torvak
