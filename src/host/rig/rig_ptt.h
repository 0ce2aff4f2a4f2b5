// SPDX-License-Identifier: GPL-3.0-or-later
// The rig's own PTT through Hamlib: raised while the station transmits (TX standby or
// carrier), released in receive and when the output closes. Hamlib's calls wait for
// the rig's answer or its time-out, so they run on a LineFollower's thread.
//
// A rig that stops answering (a call fails after Hamlib's own retries) is reported
// once on stderr and is not called again for the rest of the run: when the failed call
// asked for transmit, one release is tried at once (the rig may have heard the request
// and lost only the answer). The station program goes on as it was; only the rig is no
// longer keyed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/rig/line_follower.h"

struct s_rig;

namespace torvak {

class RigPtt final : public LineSink {
 public:
  // Opens the rig (`port`: a serial device or host:port, "" for Hamlib's default) and
  // releases its PTT; nothing, with a message in `error`, when it cannot be reached.
  static std::unique_ptr<RigPtt> open(int model, const std::string& port, std::string& error);
  // PTT released (unless the rig stopped answering), then the rig closed.
  ~RigPtt() override;
  RigPtt(const RigPtt&) = delete;
  RigPtt& operator=(const RigPtt&) = delete;

  void follow(LatchLines lines) override;
  // From any thread: the rig stopped answering and is left alone.
  bool lost() const { return lost_.load(); }
  // The settings it was opened with, for the keying guard's own connection.
  int model() const { return model_; }
  const std::string& port() const { return port_; }
  // From any thread: the dial frequency (Hz) through the same connection; nothing while
  // transmitting (the PTT's calls come first), when the rig cannot say, or is lost.
  std::optional<double> dial_hz();

 private:
  RigPtt(s_rig* rig, int model, std::string port, std::string name)
      : rig_(rig), model_(model), port_(std::move(port)), name_(std::move(name)) {}

  s_rig* rig_;
  int model_;
  std::string port_;
  std::string name_;  // "Hamlib model 2 at 127.0.0.1:4532", for messages
  std::mutex calls_;  // one Hamlib call at a time
  std::atomic<bool> keyed_{false};
  std::atomic<bool> lost_{false};
};

}  // namespace torvak
