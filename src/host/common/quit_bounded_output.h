// SPDX-License-Identifier: GPL-3.0-or-later
// An output file for a headless run (the port log) whose writes wait for a reader that
// does not keep up (a pipe, a FIFO, a socket) only until a quit signal has been caught,
// and then for at most kQuitWriteGraceMs more: a stalled reader cannot hold up a run
// that was asked to end. Writes to a regular file never wait.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace torvak {

inline constexpr int64_t kQuitWriteGraceMs = 300;

// Creates (or empties) `path` for writing; nullptr, with errno set, when it cannot. An
// opening of a FIFO waits for its reader, as fopen does. Closed with fclose.
std::FILE* open_quit_bounded_output(const std::string& path);

}  // namespace torvak
