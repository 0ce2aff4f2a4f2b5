// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs on threads, their results taken by index: each result belongs to its own index
// whatever the order of taking, and a job's failure reaches the consumer.
#include "tools/ordered_work.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace torvak {
namespace {

TEST(OrderedWork, HandsEachJobsResultToItsIndexAndPassesOnAFailure) {
  for (const int threads : {1, 3, 16}) {
    SCOPED_TRACE(threads);
    OrderedWork<std::string> work({4, 0, 1, 2, 3, 5}, threads, [](size_t index) {
      if (index == 5) throw std::runtime_error("job 5");
      return std::string(index + 1, 'x');
    });
    EXPECT_EQ(work.take(4), "xxxxx");
    for (size_t index = 0; index < 4; ++index)
      EXPECT_EQ(work.take(index), std::string(index + 1, 'x'));
    EXPECT_THROW(work.take(5), std::runtime_error);
  }
}

}  // namespace
}  // namespace torvak
