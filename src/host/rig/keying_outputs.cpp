// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/keying_outputs.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

namespace torvak {

namespace {

// One name for one device, so that PTT and key on the same port open it once.
std::string device_identity(const std::string& device) {
  std::error_code ignored;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(device, ignored);
  return resolved.empty() ? device : resolved.string();
}

}  // namespace

std::unique_ptr<KeyingOutputs> KeyingOutputs::open(const KeyingSetup& setup, FollowPace pace,
                                                   std::string& error, ModemControl& control) {
  std::unique_ptr<KeyingOutputs> outputs(new KeyingOutputs());
  // The rig first: when Hamlib shares a serial port with our lines, its opening raises
  // them, and ours, just after, lowers them again.
  if (setup.ptt_rig) {
    outputs->rig_ = RigPtt::open(setup.rig_model, setup.rig_port, error);
    if (!outputs->rig_) return nullptr;
  }

  std::vector<std::string> identities;
  const auto line_output = [&](const std::optional<SerialLineSpec>& wanted,
                               const char* option) -> std::optional<SerialLineOutput> {
    if (!wanted) return std::nullopt;
    const std::string what = std::string(option) + " " + to_string(*wanted);
    const std::string identity = device_identity(wanted->device);
    size_t index = 0;
    while (index < identities.size() && identities[index] != identity) ++index;
    if (index == identities.size()) {
      std::unique_ptr<SerialPort> port = SerialPort::open(control, wanted->device, what, error);
      if (!port) return std::nullopt;
      outputs->ports_.push_back(std::move(port));
      identities.push_back(identity);
    }
    return SerialLineOutput{outputs->ports_[index].get(),
                            wanted->line == SerialLine::kRts ? kRtsBit : kDtrBit, what};
  };
  std::optional<SerialLineOutput> ptt = line_output(setup.ptt_line, "--ptt");
  if (setup.ptt_line && !ptt) return nullptr;
  std::optional<SerialLineOutput> key = line_output(setup.key_line, "--key");
  if (setup.key_line && !key) return nullptr;
  if (ptt && key && ptt->port == key->port && ptt->bit == key->bit) {
    error = "--ptt and --key name the same line of one device (" + to_string(*setup.key_line) + ")";
    return nullptr;
  }

  if (outputs->rig_) outputs->rig_follower_ = std::make_unique<LineFollower>(*outputs->rig_, pace);
  if (ptt || key) {
    outputs->serial_ = std::make_unique<SerialKeying>(std::move(ptt), std::move(key));
    outputs->serial_follower_ = std::make_unique<LineFollower>(*outputs->serial_, pace);
  }
  return outputs;
}

KeyingOutputs::~KeyingOutputs() {
  serial_follower_.reset();
  rig_follower_.reset();
  if (serial_) serial_->drop();
}

void KeyingOutputs::plug_into(LptHub& hub) {
  if (serial_follower_) hub.add_output(serial_follower_.get());
  if (rig_follower_) hub.add_output(rig_follower_.get());
}

void KeyingOutputs::force_receive(std::chrono::milliseconds limit) {
  lower_lines_from_signal();
  for (LineFollower* follower : {serial_follower_.get(), rig_follower_.get()}) {
    if (follower != nullptr) follower->hold_receive();
  }
  wait_until_applied(limit);
}

void KeyingOutputs::stop_pacing() {
  for (LineFollower* follower : {serial_follower_.get(), rig_follower_.get()}) {
    if (follower != nullptr) follower->stop_pacing();
  }
}

bool KeyingOutputs::wait_until_applied(std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (LineFollower* follower : {serial_follower_.get(), rig_follower_.get()}) {
    if (follower == nullptr) continue;
    std::chrono::milliseconds left = limit;
    if (limit != std::chrono::milliseconds::max()) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      left = std::max(limit - spent, std::chrono::milliseconds(0));
    }
    if (!follower->wait_until_applied(left)) return false;
  }
  return true;
}

std::vector<int> KeyingOutputs::serial_descriptors() const {
  std::vector<int> descriptors;
  for (const std::unique_ptr<SerialPort>& port : ports_) descriptors.push_back(port->descriptor());
  return descriptors;
}

void KeyingOutputs::lower_lines_from_signal() const noexcept {
  const int saved_errno = errno;
  for (const std::unique_ptr<SerialPort>& port : ports_) port->lower_from_signal();
  errno = saved_errno;
}

}  // namespace torvak
