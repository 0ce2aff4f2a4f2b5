// SPDX-License-Identifier: GPL-3.0-or-later
// Counting replacements of the global operator new and delete, so that a test can see
// how much memory a structure holds. The allocator's usable size is counted, which is
// what a block really costs.
#include "support/heap_bytes.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace torvak::test {
namespace {
std::atomic<int64_t> g_in_use{0};

void* counted_new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  g_in_use += static_cast<int64_t>(malloc_usable_size(block));
  return block;
}

void counted_delete(void* block) noexcept {
  if (block == nullptr) return;
  g_in_use -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

int64_t heap_bytes_in_use() { return g_in_use.load(); }

}  // namespace torvak::test

void* operator new(std::size_t size) { return torvak::test::counted_new(size); }
void* operator new[](std::size_t size) { return torvak::test::counted_new(size); }
void operator delete(void* block) noexcept { torvak::test::counted_delete(block); }
void operator delete[](void* block) noexcept { torvak::test::counted_delete(block); }
void operator delete(void* block, std::size_t) noexcept { torvak::test::counted_delete(block); }
void operator delete[](void* block, std::size_t) noexcept { torvak::test::counted_delete(block); }
