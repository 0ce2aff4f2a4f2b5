// SPDX-License-Identifier: GPL-3.0-or-later
// The torvak executable that the suite built (TORVAK_BIN) run as a user runs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace torvak::test {

struct ProcessOutcome {
  int status = -1;  // the exit status; 128 + N when ended by signal N; -1: not run
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs torvak with `args` in `dir` and waits for it to end.
ProcessOutcome run_torvak(const std::vector<std::string>& args, const std::filesystem::path& dir);

}  // namespace torvak::test
