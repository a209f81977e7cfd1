// The whole-file read and write of file_io.h on POSIX systems, for the native build: the same
// promises as the Windows implementation, with rename() putting the new content in place.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "services/file_io.h"

namespace korvane {
namespace {

int64_t g_write_budget = -1;  // bytes the write requests may still write; negative = no limit

// One write request (repeated while the system takes part of it), under the test budget.
bool write_all(int file, ByteSpan content) {
  size_t allowed = content.size;
  if (g_write_budget >= 0 && static_cast<uint64_t>(g_write_budget) < allowed)
    allowed = static_cast<size_t>(g_write_budget);
  size_t done = 0;
  while (done < allowed) {
    const ssize_t n = ::write(file, content.data + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (g_write_budget >= 0) g_write_budget -= static_cast<int64_t>(done);
  return done == content.size;
}

std::string folder_of(const std::string& path) {
  const size_t end = path.rfind('/');
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

void set_write_budget_for_testing(int64_t bytes) { g_write_budget = bytes; }

Bytes read_file(const char* name) {
  if (!name || !*name) return Bytes();
  // Non-blocking open: a FIFO named by a hostile argument must not hang the open.
  const int file = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return Bytes();
  struct stat info;
  Bytes content;
  // Only regular files, whose lengths fit a positive 32-bit count.
  if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= INT32_MAX) {
    content = Bytes::try_allocate(static_cast<int32_t>(info.st_size));
    size_t got = 0;
    while (!content.missing() && got < static_cast<size_t>(content.size())) {
      const ssize_t n = ::read(file, content.data() + got, static_cast<size_t>(content.size()) - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == 0) {
      content = Bytes();
    } else if (!content.missing()) {
      content.shorten(static_cast<int32_t>(got));
    }
  }
  ::close(file);
  return content;
}

int write_file(const char* name, std::initializer_list<ByteSpan> contents) {
  if (!name || !*name) return 0;
  const std::string target = name;
  // An existing target must be a regular file someone may write: the permission bits are read
  // rather than left to the system, which lets the superuser write anything.
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && (!S_ISREG(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) return 0;
  std::string temporary = folder_of(target) + ".~kvXXXXXX";
  const int file = ::mkstemp(&temporary[0]);
  if (file < 0) return 0;
  bool ok = true;
  for (const ByteSpan& content : contents) {
    if (!ok) break;
    if (content.size > 0) ok = write_all(file, content);
  }
  if (ok) {
    mode_t mode = exists ? (info.st_mode & 07777) : 0;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ok = ::fchmod(file, mode) == 0 && ::fsync(file) == 0;
  }
  if (::close(file) != 0) ok = false;
  if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? 1 : 0;
}

}  // namespace korvane
#endif  // _WIN32
