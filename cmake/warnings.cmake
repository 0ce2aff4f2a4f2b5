# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for the project's own targets.
function(torvak_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endfunction()
