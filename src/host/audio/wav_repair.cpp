// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/wav_repair.h"

#include <algorithm>
#include <cstring>

namespace torvak {

namespace {

// A read cut short by the end of the file counts as a failure, so no half-filled buffer is used.
bool read_exact(const ByteSource& bytes, int64_t offset, uint8_t* out, int64_t count) {
  return bytes.read_at(offset, out, count) == count;
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A chunk header: four printable characters and a size within the file.
bool chunk_at(const ByteSource& bytes, int64_t offset) {
  uint8_t head[8];
  if (!read_exact(bytes, offset, head, 8)) return false;
  const bool named = std::all_of(head, head + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
  return named && offset + 8 + static_cast<int64_t>(le32(head + 4)) <= bytes.size();
}

}  // namespace

std::optional<WavRepair> wav_size_repair(const ByteSource& bytes) {
  uint8_t head[12];
  if (!read_exact(bytes, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  uint32_t block_align = 1;
  for (int64_t offset = 12; offset + 8 <= bytes.size();) {
    uint8_t chunk[8];
    if (!read_exact(bytes, offset, chunk, 8)) return std::nullopt;
    const int64_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t align[2];
      if (size >= 16 && read_exact(bytes, offset + 20, align, 2)) {
        // A block align of 0 becomes 1, as the remainders below divide by it.
        block_align = std::max<uint32_t>(1, static_cast<uint32_t>(align[0] | align[1] << 8));
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      const int64_t start = offset + 8;
      const int64_t held = bytes.size() - start;
      const int64_t end = start + size + (size & 1);
      if (size >= held || chunk_at(bytes, end)) return std::nullopt;
      // Whole frames only. A data chunk at offset 36 that counts 0 bytes, with 1003 held and
      // 4-byte frames, is repaired to 1000; the RIFF size becomes 44 - 8 + 1000 = 1036.
      int64_t repaired = held - held % block_align;
      // Keeps both sizes within 32 bits; the cap can cut a frame, hence the second rounding.
      repaired = std::min<int64_t>(repaired, int64_t{0xFFFFFFFF} - start);
      repaired -= repaired % block_align;
      // The surplus may be just part of a frame: 1000 counted and 1003 held need no repair.
      if (repaired <= size) return std::nullopt;
      return WavRepair{{{4, static_cast<uint32_t>(start - 8 + repaired)},
                        {offset + 4, static_cast<uint32_t>(repaired)}},
                       size,
                       held};
    }
    // Chunks start at even offsets, so an odd size is followed by a padding byte.
    offset += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace torvak
