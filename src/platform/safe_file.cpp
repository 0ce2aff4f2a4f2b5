// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace torvak {

namespace {

std::string size_text(int64_t bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string larger_than(int64_t max_bytes) { return "is larger than " + size_text(max_bytes); }

// Temporary names differ within the process as well as between processes.
std::atomic<unsigned> temporary_count{0};

}  // namespace

std::string OpenedFile::reason() const { return !refusal.empty() ? refusal : std::strerror(error); }

std::string refusal_for(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

void report_refused(const std::filesystem::path& path, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!reported.insert(path.string() + " " + why).second) return;
  std::fprintf(stderr, "torvak: %s %s: not opened\n", path.c_str(), why.c_str());
}

OpenedFile open_regular(const std::filesystem::path& path, int flags, int64_t max_bytes) {
  OpenedFile opened;
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat info {};
  if (fd < 0) {
    opened.error = errno;
    // A FIFO without a reader does not open for writing without blocking, nor does a
    // directory open for writing: each is refused for what it is.
    if (::stat(path.c_str(), &info) == 0) opened.refusal = refusal_for(info.st_mode);
    return opened;
  }
  // What was opened, not what the name held a moment before.
  if (::fstat(fd, &info) != 0) {
    opened.error = errno;
  } else {
    opened.refusal = refusal_for(info.st_mode);
    if (opened.refusal.empty() && max_bytes >= 0 && info.st_size > max_bytes) {
      opened.refusal = larger_than(max_bytes);
    }
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (opened.error == 0 && opened.refusal.empty() &&
      (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)) {
    opened.error = errno;
  }
  if (opened.error != 0 || !opened.refusal.empty()) {
    ::close(fd);
    return opened;
  }
  opened.fd = fd;
  return opened;
}

std::optional<std::string> read_all(OpenedFile& file, int64_t max_bytes) {
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) file.error = errno;
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (max_bytes >= 0 && static_cast<int64_t>(bytes.size()) > max_bytes) {
      file.refusal = larger_than(max_bytes);
      break;
    }
  }
  ::close(file.fd);
  file.fd = -1;
  if (file.error != 0 || !file.refusal.empty()) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_regular(const std::filesystem::path& path, int64_t max_bytes,
                                        std::string& error) {
  OpenedFile opened = open_regular(path, O_RDONLY, max_bytes);
  std::optional<std::string> bytes;
  if (opened.fd >= 0) bytes = read_all(opened, max_bytes);
  if (!bytes) error = opened.reason();
  return bytes;
}

ReplacingFile::~ReplacingFile() { discard(); }

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::exchange(other.target_, {})) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    discard();
    stream_ = std::exchange(other.stream_, nullptr);
    temporary_ = std::exchange(other.temporary_, {});
    target_ = std::exchange(other.target_, {});
  }
  return *this;
}

bool ReplacingFile::open(const std::filesystem::path& target, std::string& error) {
  discard();
  std::error_code ec;
  // A link's own file is replaced, not the link.
  std::filesystem::path real = target;
  if (std::filesystem::is_symlink(target, ec)) {
    const std::filesystem::path linked = std::filesystem::canonical(target, ec);
    if (!ec) real = linked;
  }
  struct stat old {};
  const bool exists = ::stat(real.c_str(), &old) == 0;
  if (exists) {
    error = refusal_for(old.st_mode);
    if (!error.empty()) return false;
  }
  const std::string prefix =
      "." + real.filename().string() + "." + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary_ = real.parent_path() / (prefix + std::to_string(temporary_count++) + ".tmp");
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::string("cannot make a file beside it: ") + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  if (exists) {
    // The old file's owner (where allowed: as root) and permissions, as far as they go.
    [[maybe_unused]] const int owner = ::fchown(fd, old.st_uid, old.st_gid);
    [[maybe_unused]] const int mode = ::fchmod(fd, old.st_mode & 07777);
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = std::strerror(errno);
    ::close(fd);
    discard();
    return false;
  }
  target_ = real;
  return true;
}

bool ReplacingFile::flush(std::string& error) {
  if (stream_ == nullptr) {
    if (temporary_.empty()) error = "no file is being written";
    return !temporary_.empty();  // flushed by an earlier commit_new()
  }
  errno = 0;
  bool kept = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  // On the disk before it takes the name, so that a crash cannot leave the name on an
  // empty file.
  kept = kept && ::fsync(::fileno(stream_)) == 0;
  const int write_errno = errno;
  kept = std::fclose(stream_) == 0 && kept;
  stream_ = nullptr;
  if (!kept) {
    error = std::strerror(write_errno != 0 ? write_errno : errno != 0 ? errno : EIO);
    discard();
  }
  return kept;
}

bool ReplacingFile::commit(std::string& error) {
  if (!flush(error)) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(errno);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

bool ReplacingFile::commit_new(const std::filesystem::path& target, bool& taken,
                               std::string& error) {
  taken = false;
  if (!flush(error)) return false;
  // Where the file system cannot rename without replacing, a second name for the file
  // (which fails when the name is had), then the first one goes.
  int renamed =
      ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && errno == EINVAL) {
    renamed = ::link(temporary_.c_str(), target.c_str());
    if (renamed == 0) ::unlink(temporary_.c_str());
  }
  if (renamed != 0) {
    taken = errno == EEXIST;
    error = std::strerror(errno);
    if (!taken) discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacingFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace torvak
