// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs 0..n-1 done on up to a number of threads, taken in a given order, their results
// handed to one consumer by index as each is finished.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace torvak {

template <typename Result>
class OrderedWork {
 public:
  // `order`: every index once, in the order the threads take them. With fewer than two
  // threads the jobs run on the consumer's thread, each when it is taken.
  OrderedWork(std::vector<size_t> order, int threads, std::function<Result(size_t)> job)
      : order_(std::move(order)), job_(std::move(job)), slots_(order_.size()) {
    if (threads < 2) return;
    const size_t count = std::min(static_cast<size_t>(threads), order_.size());
    for (size_t t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
  }
  // Jobs not begun are given up.
  ~OrderedWork() {
    {
      const std::lock_guard lock(mutex_);
      next_ = order_.size();
    }
    for (std::thread& thread : threads_) thread.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Job `index`'s result, once; a job's exception is thrown here.
  Result take(size_t index) {
    if (threads_.empty()) return job_(index);
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[index];
    done_.wait(lock, [&] { return slot.done; });
    if (slot.failure) std::rethrow_exception(slot.failure);
    Result result = std::move(*slot.result);
    slot.result.reset();
    return result;
  }

 private:
  struct Slot {
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr failure;
  };

  void work() {
    for (;;) {
      size_t index = 0;
      {
        const std::lock_guard lock(mutex_);
        if (next_ >= order_.size()) return;
        index = order_[next_++];
      }
      std::optional<Result> result;
      std::exception_ptr failure;
      try {
        result.emplace(job_(index));
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex_);
      Slot& slot = slots_[index];
      slot.result = std::move(result);
      slot.failure = failure;
      slot.done = true;
      done_.notify_all();
    }
  }

  const std::vector<size_t> order_;
  const std::function<Result(size_t)> job_;
  std::mutex mutex_;
  std::condition_variable done_;
  size_t next_ = 0;  // in order_; past the end once the rest is given up
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
};

}  // namespace torvak
