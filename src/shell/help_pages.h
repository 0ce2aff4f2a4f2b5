// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvak {

struct Program;

// The three explanation pages, each left by one key.
void show_help(Program& p);

}  // namespace torvak
