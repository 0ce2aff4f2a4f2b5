// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/rig_ptt.h"

#include <hamlib/rig.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/rig/serial_port.h"

namespace torvak {

namespace {

// rigctld on this computer or the network answers within milliseconds; a second
// without an answer is a rigctld that is gone. Rigs on a serial line keep the time-outs
// and retries Hamlib knows for their model.
constexpr const char* kNetTimeoutMs = "1000";
constexpr const char* kLostTimeoutMs = "1";

// Hamlib's text for an error code, without its line end.
std::string hamlib_error(int code) {
  std::string text = rigerror2(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

int set_ptt(RIG* rig, bool keyed) {
  return rig_set_ptt(rig, RIG_VFO_CURR, keyed ? RIG_PTT_ON : RIG_PTT_OFF);
}

std::string open_failure(int model, const std::string& name, int code) {
  std::string message = "cannot reach the rig (" + name + "): " + hamlib_error(code);
  if (model == RIG_MODEL_NETRIGCTL) message += "; is rigctld running there?";
  return message;
}

}  // namespace

std::unique_ptr<RigPtt> RigPtt::open(int model, const std::string& port, std::string& error) {
  // Our messages are the ones a user sees; Hamlib's debug output would bury them.
  rig_set_debug(RIG_DEBUG_NONE);
  const std::string name =
      "Hamlib model " + std::to_string(model) + (port.empty() ? "" : " at " + port);
  // A device that cannot be opened is named as a serial port's would be; Hamlib would
  // only say "IO error".
  if (!port.empty() && port.front() == '/' && ::access(port.c_str(), R_OK | W_OK) != 0) {
    error = "--rig-port: " + open_failure(port, errno);
    return nullptr;
  }
  RIG* rig = rig_init(static_cast<rig_model_t>(model));
  if (rig == nullptr) {
    error = "--rig: Hamlib has no rig model " + std::to_string(model) +
            " (rigctl --list shows the models)";
    return nullptr;
  }
  int code = RIG_OK;
  if (!port.empty()) code = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), port.c_str());
  if (code == RIG_OK && model == RIG_MODEL_NETRIGCTL) {
    code = rig_set_conf(rig, rig_token_lookup(rig, "timeout"), kNetTimeoutMs);
    if (code == RIG_OK) code = rig_set_conf(rig, rig_token_lookup(rig, "retry"), "0");
  }
  if (code == RIG_OK) code = rig_open(rig);
  if (code != RIG_OK) {
    rig_cleanup(rig);
    error = open_failure(model, name, code);
    return nullptr;
  }
  // Whatever the rig was doing, it starts in receive; this also shows that it answers.
  code = set_ptt(rig, false);
  if (code != RIG_OK) {
    rig_close(rig);
    rig_cleanup(rig);
    error = "the rig (" + name + ") does not take PTT commands: " + hamlib_error(code);
    return nullptr;
  }
  return std::unique_ptr<RigPtt>(new RigPtt(rig, model, port, name));
}

RigPtt::~RigPtt() {
  if (!lost_) set_ptt(rig_, false);
  // Closing says goodbye and waits for the answer: a rig that stopped answering is not
  // waited for a whole time-out again.
  if (lost_) rig_set_conf(rig_, rig_token_lookup(rig_, "timeout"), kLostTimeoutMs);
  rig_close(rig_);
  rig_cleanup(rig_);
}

std::optional<double> RigPtt::dial_hz() {
  if (lost_ || keyed_) return std::nullopt;
  const std::lock_guard lock(calls_);
  freq_t hz = 0;
  if (rig_get_freq(rig_, RIG_VFO_CURR, &hz) != RIG_OK || hz <= 0) return std::nullopt;
  return static_cast<double>(hz);
}

void RigPtt::follow(LatchLines lines) {
  if (lost_ || lines.transmit == keyed_) return;
  const std::lock_guard lock(calls_);
  const int code = set_ptt(rig_, lines.transmit);
  if (code == RIG_OK) {
    keyed_ = lines.transmit;
    return;
  }
  lost_ = true;
  if (lines.transmit) {
    set_ptt(rig_, false);
    std::fprintf(stderr,
                 "torvak: the rig (%s) stopped answering (%s) when asked to transmit: a "
                 "release was sent, and it is not keyed again in this run\n",
                 name_.c_str(), hamlib_error(code).c_str());
  } else {
    std::fprintf(stderr,
                 "torvak: the rig (%s) stopped answering (%s) when asked to return to "
                 "receive: check that it is not still transmitting; it is not keyed again in "
                 "this run\n",
                 name_.c_str(), hamlib_error(code).c_str());
  }
}

}  // namespace torvak
