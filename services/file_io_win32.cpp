#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "services/file_io.h"
#include "services/stream_reading.h"
#include "win/handles.h"
#include "win/wide_text.h"

namespace korvane {

namespace {

int64_t g_write_budget = -1;  // bytes the write requests may still write; negative = no limit

FileFailure system_failure(DWORD code) { return FileFailure{code, nullptr}; }
FileFailure found(const char* what) { return FileFailure{0, what}; }

// One write request, under the test budget when one is set. A request the budget cuts short
// fails as a full disk does.
bool write_all(HANDLE file, ByteSpan content, FileFailure& why) {
  if (content.size > MAXDWORD) {
    why = found("it would hold 4 GiB or more");
    return false;
  }
  DWORD asked = static_cast<DWORD>(content.size);
  DWORD allowed = asked;
  if (g_write_budget >= 0 && static_cast<int64_t>(asked) > g_write_budget) allowed = static_cast<DWORD>(g_write_budget);
  DWORD written = 0;
  BOOL ok = WriteFile(file, content.data, allowed, &written, nullptr);
  why = system_failure(ok ? ERROR_DISK_FULL : GetLastError());
  if (g_write_budget >= 0) g_write_budget -= written;
  return ok && written == asked;
}

// The folder part of a path, separator included (empty for a bare name).
std::wstring folder_of(const std::wstring& path) {
  const size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// A new, empty file beside the target that no one else can open while it is being written. Its
// name ("~kv" and four hex digits, ".tmp") is short, and where even that would take the path past
// MAX_PATH while the target stays under it, the temporary file is named by its long form.
// On failure, error holds the system's reason.
FileHandle create_temporary_beside(const std::wstring& target, std::wstring& temporary, DWORD& error) {
  static unsigned counter = 0;
  std::wstring folder = folder_of(target);
  if (folder.size() + 11 >= MAX_PATH && folder.rfind(L"\\\\?\\", 0) != 0) {
    wchar_t full[32768];
    const DWORD n = GetFullPathNameW(folder.empty() ? L"." : folder.c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768) {
      error = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
      return FileHandle();
    }
    folder = std::wstring(L"\\\\?\\") + full;
    if (folder.back() != L'\\') folder += L'\\';
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t stem[16];
    const unsigned tag = (GetTickCount() ^ (GetCurrentProcessId() << 8) ^ ++counter) & 0xFFFF;
    std::swprintf(stem, 16, L"~kv%04x.tmp", tag);
    temporary = folder + stem;
    FileHandle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporary.clear();
  return FileHandle();
}

// The bytes read into buffer, 0 at the end, -1 with why filled in. A pipe whose writer has
// gone reports a broken pipe, which for a reader is the end of the stream.
int64_t read_some(HANDLE file, uint8_t* buffer, size_t room, FileFailure* why) {
  DWORD got = 0;
  if (ReadFile(file, buffer, static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30)), &got, nullptr)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return 0;
  *why = system_failure(error);
  return -1;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void set_write_budget_for_testing(int64_t bytes) { g_write_budget = bytes; }

std::string reason_of(const FileFailure& failure) {
  if (failure.found) return failure.found;
  wchar_t message[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, failure.system_error, 0,
                           message, 512, nullptr);
  // The system's texts end in a full stop (Chinese or Latin) and a line break, which a line's
  // tail does without.
  while (n > 0 && (message[n - 1] == L'\r' || message[n - 1] == L'\n' || message[n - 1] == L' ' ||
                   message[n - 1] == L'.' || message[n - 1] == L'\x3002')) {
    --n;
  }
  const std::optional<Text> text = n > 0 ? text_of(message, n) : std::nullopt;
  if (text && text->c_str()[0]) return text->c_str();
  return "system error " + std::to_string(failure.system_error);
}

Bytes read_file(const char* name, FileFailure* failure) {
  const auto failed = [&](FileFailure reason) {
    if (failure) *failure = reason;
    return Bytes();
  };
  if (!name || !*name) return failed(found("the name is empty"));
  const std::optional<std::wstring> path = file_path_of(name);
  if (!path) return failed(found("no file can have that name"));
  FileHandle file(CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return failed(system_failure(GetLastError()));
  // Only disk files: a pipe or a device named by a hostile drop could block the read forever.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return failed(found("it is no file on a disk"));
  LARGE_INTEGER zero = {}, end = {};
  if (!SetFilePointerEx(file.get(), zero, &end, FILE_END) || !SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN)) {
    return failed(system_failure(GetLastError()));
  }
  // Lengths that do not fit a positive 32-bit count (empty, 2 GiB or more) read as missing.
  if (end.QuadPart <= 0) return failed(found("it is empty"));
  if (end.QuadPart > INT32_MAX) return failed(found("it holds 2 GiB or more"));
  const DWORD length = static_cast<DWORD>(end.QuadPart);
  // Straight into the value returned: a picture file can be hundreds of megabytes, and a working
  // buffer beside it would double the read's peak.
  Bytes content = Bytes::try_allocate(static_cast<int32_t>(length));
  if (content.missing()) return failed(found("there is no memory for its bytes"));
  DWORD got = 0;
  if (!ReadFile(file.get(), content.data(), length, &got, nullptr)) return failed(system_failure(GetLastError()));
  if (got == 0 || got > length) return failed(found("it is empty"));
  file.reset();
  content.shorten(static_cast<int32_t>(got));
  return content;
}

int write_file(const char* name, std::initializer_list<ByteSpan> contents, FileFailure* failure) {
  const auto failed = [&](FileFailure reason) {
    if (failure) *failure = reason;
    return 0;
  };
  if (!name || !*name) return failed(found("the name is empty"));
  const std::optional<std::wstring> wide_target = file_path_of(name);
  if (!wide_target) return failed(found("no file can have that name"));
  const std::wstring& target = *wide_target;

  // A file the user marked read-only is not replaced. Checked here rather than left to the
  // platform: a replace by rename does not look at the attribute, and Wine running as root
  // ignores it when opening for writing.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return failed(found("it is a folder"));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return failed(found("it is read-only"));

  // Prove the target can be written and that no one holds it open (share mode 0 fails against
  // any other open handle), without emptying it. The target is created only when absent, and
  // removed again if the write does not go through.
  bool target_created = false;
  {
    FileHandle probe(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) return failed(system_failure(GetLastError()));
    target_created = GetLastError() != ERROR_ALREADY_EXISTS;
    const bool disk_file = GetFileType(probe.get()) == FILE_TYPE_DISK;
    probe.reset();
    if (!disk_file) {
      if (target_created) DeleteFileW(target.c_str());
      return failed(found("it is no file on a disk"));
    }
  }

  std::wstring temporary;
  DWORD error = 0;
  FileHandle file = create_temporary_beside(target, temporary, error);
  FileFailure why = system_failure(error);
  bool ok = static_cast<bool>(file);
  for (const ByteSpan& content : contents) {
    if (!ok) break;
    if (content.size > 0) ok = write_all(file.get(), content, why);
  }
  if (ok && !FlushFileBuffers(file.get())) {
    why = system_failure(GetLastError());
    ok = false;
  }
  if (!file.reset() && ok) {
    why = system_failure(GetLastError());
    ok = false;
  }
  if (ok && target_created) {
    // Only our own empty placeholder stands there.
    ok = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) why = system_failure(GetLastError());
  } else if (ok) {
    // The earlier file's attributes go onto the new content first, so that a hidden file stays
    // hidden also where the replace itself does not carry them over; ReplaceFileW keeps its
    // security settings and streams. When it fails without a backup name, the earlier file is
    // still in place under its name.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(temporary.c_str(), attributes);
    ok = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) !=
         FALSE;
    if (!ok) why = system_failure(GetLastError());
  }
  if (!ok) {
    if (!temporary.empty()) {
      SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(temporary.c_str());
    }
    if (target_created) DeleteFileW(target.c_str());
    return failed(why);
  }
  return 1;
}

// Through the standard handles themselves rather than the C library's streams: their bytes pass
// untranslated, with no text mode to switch off.
Bytes read_standard_input(FileFailure* failure) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    if (failure) *failure = found("there is no standard input");
    return Bytes();
  }
  return read_stream(
      [input](uint8_t* buffer, size_t room, FileFailure* why) { return read_some(input, buffer, room, why); }, failure);
}

int write_standard_output(std::initializer_list<ByteSpan> contents, FileFailure* failure) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    if (failure) *failure = found("there is no standard output");
    return 0;
  }
  for (const ByteSpan& content : contents) {
    size_t done = 0;
    while (done < content.size) {
      const size_t left = content.size - done;
      DWORD written = 0;
      if (!WriteFile(output, content.data + done, static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30)), &written,
                     nullptr)) {
        if (failure) *failure = system_failure(GetLastError());
        return 0;
      }
      if (written == 0) {
        if (failure) *failure = system_failure(ERROR_WRITE_FAULT);
        return 0;
      }
      done += written;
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
  std::optional<std::wstring> path = file_path_of(name);
  if (!path) return failed(found("no folder can have that name"));
  // Upward while the folder above is missing too, then down again making each; iterative, since a
  // long path can have thousands of parts.
  std::vector<std::wstring> missing;
  std::wstring at = *path;
  while (at.size() > 1 && (at.back() == L'\\' || at.back() == L'/') && at[at.size() - 2] != L':') at.pop_back();
  for (;;) {
    if (CreateDirectoryW(at.c_str(), nullptr)) break;
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
      std::wstring above = folder_of(at);
      while (!above.empty() && (above.back() == L'\\' || above.back() == L'/')) above.pop_back();
      if (above.empty() || above.size() >= at.size()) return failed(system_failure(error));
      missing.push_back(std::move(at));
      at = std::move(above);
      continue;
    }
    // A folder that is already there may refuse with another reason (a drive's root, a share).
    if (is_folder(at)) break;
    return failed(system_failure(error));
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (CreateDirectoryW(folder->c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    if (!is_folder(*folder)) return failed(system_failure(error));
  }
  return 1;
}

}  // namespace korvane
