// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes the test program holds from operator new at this moment (the counting
// operator new and delete of heap_bytes.cpp replace the library's for test_host).
#pragma once

#include <cstdint>

namespace torvak::test {

int64_t heap_bytes_in_use();

}  // namespace torvak::test
