// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a sound file into an audio detector in real time: a thread of its own lays
// the strengths out a little ahead of the live clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/audio/audio_detector.h"
#include "host/live/live_clock.h"

namespace torvak {

class FilePlayer {
 public:
  FilePlayer(AudioDetector& detector, const LiveClock& clock);
  ~FilePlayer();
  FilePlayer(const FilePlayer&) = delete;
  FilePlayer& operator=(const FilePlayer&) = delete;

 private:
  void run();

  AudioDetector& detector_;
  const LiveClock& clock_;
  std::mutex mutex_;
  std::condition_variable stop_asked_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace torvak
