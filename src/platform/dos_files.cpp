// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/pc.h"

namespace torvak {

namespace {

constexpr int kCtrlZ = 26;

bool plain_name(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

void report_unsaved(const std::filesystem::path& path, const std::string& why) {
  std::fprintf(stderr, "torvak: %s could not be written (%s): the file is as it was\n",
               path.c_str(), why.c_str());
}

}  // namespace

DosFiles::~DosFiles() {
  for (File& f : files_) release(f);
  release(parked_);
}

void DosFiles::release(File& f) {
  // A text file not closed never takes its name.
  if (f.replacing.stream() != nullptr) {
    f.replacing.discard();
  } else if (f.stream != nullptr) {
    std::fclose(f.stream);
  }
  f = File{};
}

DosFiles::Entry DosFiles::resolve(const char* name) const {
  const auto entry_at = [](std::filesystem::path path) {
    Entry e{std::move(path), false, {}, {}};
    struct stat info {};
    if (::stat(e.path.c_str(), &info) == 0) {
      e.exists = true;
      e.refusal = refusal_for(info.st_mode);
      e.identity = Identity{info.st_dev, info.st_ino};
    }
    return e;
  };
  // The name as spelled wins over every other spelling, and needs no listing of the
  // directory.
  Entry exact = entry_at(workdir_ / name);
  if (exact.exists) return exact;
  std::error_code error;
  std::filesystem::path found;
  for (const auto& entry : std::filesystem::directory_iterator(workdir_, error)) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name == name) return exact;  // a link to nothing
    // Several spellings of one name can exist on a Linux disk: take the first in order.
    if (same_name(entry_name, name) && (found.empty() || entry.path() < found)) {
      found = entry.path();
    }
  }
  return found.empty() ? exact : entry_at(found);
}

bool DosFiles::open_stream(File& f, const Entry& entry, const char* mode) {
  if (std::strcmp(mode, "wt") == 0) {
    std::string error;
    if (!f.replacing.open(entry.path, error)) return false;
    f.stream = f.replacing.stream();
    return true;
  }
  const bool appending = std::strcmp(mode, "ab") == 0;
  OpenedFile opened =
      appending ? open_regular(entry.path, O_WRONLY | O_APPEND | O_CREAT)
                : open_regular(entry.path, O_RDONLY, mode[1] == 't' ? kMaxTextFileBytes : -1);
  if (opened.fd < 0) {
    if (!opened.refusal.empty()) report_refused(entry.path, opened.refusal);
    return false;
  }
  f.stream = ::fdopen(opened.fd, appending ? "ab" : "rb");
  if (f.stream == nullptr) {
    ::close(opened.fd);
    return false;
  }
  f.identity = entry.identity;
  if (appending) std::setvbuf(f.stream, nullptr, _IONBF, 0);
  return true;
}

int16_t DosFiles::open(const char* name, const char* mode) {
  if (!plain_name(name) || mode == nullptr) return -1;
  const bool text = std::strcmp(mode, "rt") == 0 || std::strcmp(mode, "wt") == 0;
  const bool writing = std::strcmp(mode, "wt") == 0 || std::strcmp(mode, "ab") == 0;
  if (!text && !writing && std::strcmp(mode, "rb") != 0) return -1;
  for (size_t i = 0; i < files_.size(); ++i) {
    File& f = files_[i];
    if (f.stream != nullptr) continue;
    f.viewed = view_ != nullptr && text && same_name(view_->name(), name);
    if (f.viewed) {
      f.stream = open_viewed(name, writing);
      if (f.stream == nullptr) {
        f = File{};
        return -1;
      }
    } else if (const Entry entry = resolve(name); !entry.refusal.empty()) {
      report_refused(entry.path, entry.refusal);
      f = File{};
      return -1;
    } else if (!writing && entry.exists && parked_.stream != nullptr &&
               parked_.identity == entry.identity &&
               (!parked_.moved || std::fseek(parked_.stream, 0, SEEK_SET) == 0)) {
      f = std::move(parked_);  // the same file as it would open: from its first byte
      f.moved = false;
      parked_ = File{};
    } else if (!open_stream(f, entry, mode)) {
      f = File{};
      return -1;
    }
    std::clearerr(f.stream);
    f.text = text;
    f.writing = writing;
    f.at_end = false;
    f.failed = false;
    return static_cast<int16_t>(kFirstHandle + static_cast<int>(i));
  }
  return -1;  // no free handle
}

std::FILE* DosFiles::open_viewed(const char* name, bool writing) const {
  const Entry entry = resolve(name);
  if (!entry.refusal.empty()) {
    report_refused(entry.path, entry.refusal);
    return nullptr;
  }
  if (writing) return std::tmpfile();
  std::optional<std::string> on_disk;
  if (entry.exists && view_->reads_disk()) {
    OpenedFile opened = open_regular(entry.path, O_RDONLY, kMaxTextFileBytes);
    if (opened.fd >= 0) on_disk = read_all(opened, kMaxTextFileBytes);
    if (!opened.refusal.empty()) {
      report_refused(entry.path, opened.refusal);
      return nullptr;
    }
  }
  const std::optional<std::string> shown = view_->shown(on_disk);
  if (!shown) return nullptr;
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  if (std::fwrite(shown->data(), 1, shown->size(), stream) != shown->size() ||
      std::fseek(stream, 0, SEEK_SET) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

bool DosFiles::store_viewed(std::FILE* written) const {
  std::string bytes;
  if (std::fseek(written, 0, SEEK_SET) != 0) return false;
  for (int c; (c = std::fgetc(written)) != EOF;) bytes.push_back(static_cast<char>(c));
  if (std::ferror(written) != 0) return false;
  const std::optional<std::string> stored = view_->stored(bytes);
  if (!stored) return true;  // nothing of it reaches the disk
  const Entry entry = resolve(view_->name());
  if (!entry.refusal.empty()) {
    report_refused(entry.path, entry.refusal);
    return false;
  }
  ReplacingFile out;
  std::string error;
  const bool kept =
      out.open(entry.path, error) &&
      std::fwrite(stored->data(), 1, stored->size(), out.stream()) == stored->size() &&
      out.commit(error);
  if (!kept) report_unsaved(entry.path, error.empty() ? std::strerror(errno) : error);
  return kept;
}

DosFiles::File* DosFiles::file(int16_t handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= static_cast<int>(files_.size())) return nullptr;
  File& f = files_[static_cast<size_t>(index)];
  return f.stream != nullptr ? &f : nullptr;
}

int DosFiles::get(File& f) {
  if (f.at_end || f.writing) {
    f.at_end = true;
    return -1;
  }
  int c = std::fgetc(f.stream);
  if (c != EOF) f.moved = true;
  if (c == EOF || (f.text && c == kCtrlZ)) {
    f.at_end = true;
    return -1;
  }
  if (f.text && c == '\r') {
    const int next = std::fgetc(f.stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, f.stream);
  }
  return c;
}

bool DosFiles::put(File& f, uint8_t value) {
  if (!f.writing) return false;
  if (disk_free_ == 0 || std::fputc(value, f.stream) == EOF) {
    f.failed = true;
    return false;
  }
  if (disk_free_ > 0) --disk_free_;
  return true;
}

bool DosFiles::read_line(int16_t handle, char* buffer, int size) {
  File* f = file(handle);
  if (f == nullptr || buffer == nullptr || size < 1) return false;
  int length = 0;
  while (length < size - 1) {
    const int c = get(*f);
    if (c < 0) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}

int DosFiles::read_byte(int16_t handle) {
  File* f = file(handle);
  return f != nullptr ? get(*f) : -1;
}

bool DosFiles::write_text(int16_t handle, const char* text) {
  File* f = file(handle);
  if (f == nullptr || text == nullptr) return false;
  for (; *text != '\0'; ++text) {
    if (!write_byte(handle, static_cast<uint8_t>(*text))) return false;
  }
  return true;
}

bool DosFiles::write_byte(int16_t handle, uint8_t value) {
  File* f = file(handle);
  if (f == nullptr) return false;
  if (f->text && value == '\n') {
    // Both bytes of the line end, or neither.
    if (disk_free_ >= 0 && disk_free_ < 2) {
      f->failed = true;
      return false;
    }
    return put(*f, '\r') && put(*f, '\n');
  }
  return put(*f, value);
}

bool DosFiles::eof(int16_t handle) {
  File* f = file(handle);
  return f == nullptr || f->at_end;
}

bool DosFiles::close(int16_t handle) {
  File* f = file(handle);
  if (f == nullptr) return false;
  bool kept = true;
  if (f->writing && f->viewed) {
    if (f->failed) report_unsaved(resolve(view_->name()).path, "a write was refused");
    kept = !f->failed && store_viewed(f->stream);
    std::fclose(f->stream);
  } else if (f->writing && f->text) {
    std::string error = "a write was refused";
    kept = !f->failed && f->replacing.commit(error);
    if (!kept) report_unsaved(f->replacing.target(), error);
    f->replacing.discard();
  } else if (f->writing) {
    kept = std::fclose(f->stream) == 0;
  } else {
    release(parked_);
    parked_ = std::move(*f);
  }
  *f = File{};
  return kept;
}

}  // namespace torvak
