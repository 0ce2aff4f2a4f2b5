// SPDX-License-Identifier: GPL-3.0-or-later
// A mutex with priority inheritance, for the locks the program's thread shares with the
// window's: the program's thread may run at real-time priority and the window's does not,
// so a window thread holding the lock while busy threads have the CPU would otherwise hold
// the tick handler up for as long as the scheduler keeps it off (133 ms was seen). With
// inheritance the holder runs at the waiter's priority until it lets go.
// BasicLockable, for std::lock_guard, std::unique_lock and std::condition_variable_any.
#pragma once

#include <pthread.h>

namespace torvak {

class PiMutex {
 public:
  PiMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~PiMutex() { pthread_mutex_destroy(&mutex_); }
  PiMutex(const PiMutex&) = delete;
  PiMutex& operator=(const PiMutex&) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

}  // namespace torvak
