// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the start menu and the way out.
#pragma once

namespace torvak {

struct Program;

// The program from start-up to its return to DOS. Leaves the clean way also when
// the host asks it to stop (HostQuit): timer removed, line in receive, files
// closed, settings saved, final text screen.
void run_program(Program& p);

void main_menu(Program& p);
void wait_seconds(Program& p, float seconds);

}  // namespace torvak
