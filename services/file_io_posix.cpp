// The whole-file read and write of file_io.h on POSIX systems, for the native build: the same
// promises as the Windows implementation, with rename() putting the new content in place.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "services/file_io.h"
#include "services/stream_reading.h"

namespace korvane {
namespace {

int64_t g_write_budget = -1;  // bytes the write requests may still write; negative = no limit

// The failure a call has just left in errno.
FileFailure system_failure() { return FileFailure{static_cast<uint32_t>(errno), nullptr}; }
FileFailure found(const char* what) { return FileFailure{0, what}; }

// strerror_r comes in two shapes, by the C library's choice: the XSI one fills the buffer, the
// GNU one may return a text of its own.
[[maybe_unused]] const char* message_of(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* message_of(const char* result, const char*) { return result; }

// One write request (repeated while the system takes part of it), under the test budget. A
// request the budget cuts short fails as a full disk does.
bool write_all(int file, ByteSpan content, FileFailure& why) {
  size_t allowed = content.size;
  if (g_write_budget >= 0 && static_cast<uint64_t>(g_write_budget) < allowed)
    allowed = static_cast<size_t>(g_write_budget);
  size_t done = 0;
  why = FileFailure{ENOSPC, nullptr};
  while (done < allowed) {
    const ssize_t n = ::write(file, content.data + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = system_failure();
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

// The bytes read into buffer, 0 at the end, -1 with why filled in.
int64_t read_some(int file, uint8_t* buffer, size_t room, FileFailure* why) {
  for (;;) {
    const ssize_t n = ::read(file, buffer, room);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    *why = system_failure();
    return -1;
  }
}

}  // namespace

void set_write_budget_for_testing(int64_t bytes) { g_write_budget = bytes; }

std::string reason_of(const FileFailure& failure) {
  if (failure.found) return failure.found;
  char buffer[256] = "";
  const char* message = message_of(strerror_r(static_cast<int>(failure.system_error), buffer, sizeof buffer), buffer);
  return message && *message ? message : "error " + std::to_string(failure.system_error);
}

Bytes read_file(const char* name, FileFailure* failure) {
  FileFailure why = found("the name is empty");
  Bytes content;
  if (name && *name) {
    // Non-blocking open: a FIFO named by a hostile argument must not hang the open.
    const int file = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (file < 0 || ::fstat(file, &info) != 0) {
      why = system_failure();
    } else if (S_ISDIR(info.st_mode)) {
      why = found("it is a folder");
    } else if (!S_ISREG(info.st_mode)) {
      why = found("it is no regular file");
    } else if (info.st_size == 0) {
      why = found("it is empty");
    } else if (info.st_size > INT32_MAX) {
      // Only lengths that fit a positive 32-bit count.
      why = found("it holds 2 GiB or more");
    } else {
      content = Bytes::try_allocate(static_cast<int32_t>(info.st_size));
      size_t got = 0;
      if (content.missing()) why = found("there is no memory for its bytes");
      while (!content.missing() && got < static_cast<size_t>(content.size())) {
        const int64_t n = read_some(file, content.data() + got, static_cast<size_t>(content.size()) - got, &why);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got == 0) {
        if (!content.missing() && !why.system_error) why = found("it is empty");
        content = Bytes();
      } else if (!content.missing()) {
        content.shorten(static_cast<int32_t>(got));
      }
    }
    if (file >= 0) ::close(file);
  }
  if (content.missing() && failure) *failure = why;
  return content;
}

int write_file(const char* name, std::initializer_list<ByteSpan> contents, FileFailure* failure) {
  FileFailure why;
  const auto failed = [&](FileFailure reason) {
    if (failure) *failure = reason;
    return 0;
  };
  if (!name || !*name) return failed(found("the name is empty"));
  const std::string target = name;
  // An existing target must be a regular file someone may write: the permission bits are read
  // rather than left to the system, which lets the superuser write anything.
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return failed(found("it is a folder"));
  if (exists && !S_ISREG(info.st_mode)) return failed(found("it is no regular file"));
  if (exists && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return failed(found("it is read-only"));
  std::string temporary = folder_of(target) + ".~kvXXXXXX";
  const int file = ::mkstemp(&temporary[0]);
  if (file < 0) return failed(system_failure());
  bool ok = true;
  for (const ByteSpan& content : contents) {
    if (!ok) break;
    if (content.size > 0) ok = write_all(file, content, why);
  }
  if (ok) {
    mode_t mode = exists ? (info.st_mode & 07777) : 0;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ok = ::fchmod(file, mode) == 0 && ::fsync(file) == 0;
    if (!ok) why = system_failure();
  }
  if (::close(file) != 0 && ok) {
    why = system_failure();
    ok = false;
  }
  if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
    why = system_failure();
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return failed(why);
  }
  return 1;
}

Bytes read_standard_input(FileFailure* failure) {
  return read_stream(
      [](uint8_t* buffer, size_t room, FileFailure* why) { return read_some(STDIN_FILENO, buffer, room, why); },
      failure);
}

int write_standard_output(std::initializer_list<ByteSpan> contents, FileFailure* failure) {
  for (const ByteSpan& content : contents) {
    size_t done = 0;
    while (done < content.size) {
      const ssize_t n = ::write(STDOUT_FILENO, content.data + done, content.size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (failure) *failure = n < 0 ? system_failure() : FileFailure{EIO, nullptr};
        return 0;
      }
      done += static_cast<size_t>(n);
    }
  }
  return 1;
}

int make_folders(const char* name, FileFailure* failure) {
  const auto failed = [&](FileFailure reason) {
    if (failure) *failure = reason;
    return 0;
  };
  if (!name || !*name) return failed(found("the name is empty"));
  const std::string path = name;
  // Each folder from the top down; one that is already there is passed over, as mkdir -p does.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    // A folder that is already there may still refuse mkdir with another reason than EEXIST
    // (on a read-only file system), so what stands there decides.
    // A file on the way is reported as the system reports a path through a file.
    if (::mkdir(folder.c_str(), 0777) != 0) {
      FileFailure why = system_failure();
      struct stat info;
      const bool there = ::stat(folder.c_str(), &info) == 0;
      if (there && !S_ISDIR(info.st_mode) && end != std::string::npos) why = FileFailure{ENOTDIR, nullptr};
      if (!there || !S_ISDIR(info.st_mode)) return failed(why);
    }
    if (end == std::string::npos) return 1;
  }
}

}  // namespace korvane
#endif  // _WIN32
