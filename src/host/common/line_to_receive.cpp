// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/line_to_receive.h"

#include "host/common/set_up_fault.h"

namespace torvak {

void LineToReceive::add(Stage stage, Action action, void* context) {
  if (action == nullptr) fail_set_up("LineToReceive::add: no action");
  for (Slot& slot : slots_) {
    if (slot.action.load() != nullptr) continue;
    slot.context.store(context);
    slot.stage.store(stage);
    slot.action.store(action);
    return;
  }
  fail_set_up("LineToReceive::add: every slot is taken (kMaxActions)");
}

void LineToReceive::remove(void* context) {
  for (Slot& slot : slots_) {
    if (slot.action.load() != nullptr && slot.context.load() == context) {
      slot.action.store(nullptr);
    }
  }
}

void LineToReceive::run() const {
  for (const Stage stage : {Stage::unkey, Stage::record}) {
    for (const Slot& slot : slots_) {
      const Action action = slot.action.load();
      if (action != nullptr && slot.stage.load() == stage) action(slot.context.load());
    }
  }
}

}  // namespace torvak
