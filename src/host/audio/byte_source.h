// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a sound file is read from, at any place: a file's, or bytes in memory.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

namespace torvak {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t size() const = 0;
  // Up to `count` bytes from `offset` into `out`: how many (0 past the end), -1 on an error.
  virtual int64_t read_at(int64_t offset, void* out, int64_t count) const = 0;
};

// A descriptor's file, of the size it had when opened; the descriptor is closed with it.
class FileBytes final : public ByteSource {
 public:
  FileBytes(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~FileBytes() override { ::close(fd_); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  int64_t size() const override { return size_; }
  int64_t read_at(int64_t offset, void* out, int64_t count) const override {
    for (;;) {
      const ssize_t got = ::pread(fd_, out, static_cast<size_t>(count), offset);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  int fd_;
  int64_t size_;
};

// Bytes that outlive it.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  int64_t read_at(int64_t offset, void* out, int64_t count) const override {
    if (offset < 0 || count < 0) return -1;
    const int64_t n = std::clamp<int64_t>(size() - offset, 0, count);
    if (n > 0) std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(n));
    return n;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace torvak
