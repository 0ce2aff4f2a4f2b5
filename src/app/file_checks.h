// SPDX-License-Identifier: GPL-3.0-or-later
// The files the options name, judged before any of them is opened: an output that is an
// input, one of the station's files in the current directory (Torvak.ini, HELLMSG0.TXT to
// HELLMSG9.TXT, HELLRX1.HRX, HELLRX2.HRX) or another output would destroy it, and is
// refused. One file is one file whatever names lead to it: the same device and inode when
// it exists, the same name (the station's files in any case, as DOS finds them) when not.
#pragma once

#include <string>

#include "app/options.h"

namespace torvak {

// "" when the options' files hold together; else the reason, a bad option. Also refuses a
// --from at or past the end of the capture.
std::string check_files(const HostOptions& options);

// The same for a file that a headless script writes (screen, screenshot).
std::string check_script_output(const HostOptions& options, const std::string& path);

}  // namespace torvak
