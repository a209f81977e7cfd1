#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "services/file_io.h"
#include "win/handles.h"
#include "win/wide_text.h"

namespace korvane {

namespace {

int64_t g_write_budget = -1;  // bytes the write requests may still write; negative = no limit

// One write request, under the test budget when one is set.
bool write_all(HANDLE file, ByteSpan content) {
  if (content.size > MAXDWORD) return false;
  DWORD asked = static_cast<DWORD>(content.size);
  DWORD allowed = asked;
  if (g_write_budget >= 0 && static_cast<int64_t>(asked) > g_write_budget) allowed = static_cast<DWORD>(g_write_budget);
  DWORD written = 0;
  BOOL ok = WriteFile(file, content.data, allowed, &written, nullptr);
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
FileHandle create_temporary_beside(const std::wstring& target, std::wstring& temporary) {
  static unsigned counter = 0;
  std::wstring folder = folder_of(target);
  if (folder.size() + 11 >= MAX_PATH && folder.rfind(L"\\\\?\\", 0) != 0) {
    wchar_t full[32768];
    const DWORD n = GetFullPathNameW(folder.empty() ? L"." : folder.c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768) return FileHandle();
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
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporary.clear();
  return FileHandle();
}

}  // namespace

void set_write_budget_for_testing(int64_t bytes) { g_write_budget = bytes; }

Bytes read_file(const char* name) {
  if (!name || !*name) return Bytes();
  const std::optional<std::wstring> path = file_path_of(name);
  if (!path) return Bytes();  // a name no file can have
  FileHandle file(CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Bytes();
  // Only disk files: a pipe or a device named by a hostile drop could block the read forever.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return Bytes();
  LARGE_INTEGER zero = {}, end = {};
  if (!SetFilePointerEx(file.get(), zero, &end, FILE_END) || !SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN)) {
    return Bytes();
  }
  // Lengths that do not fit a positive 32-bit count (empty, 2 GiB or more) read as missing.
  if (end.QuadPart <= 0 || end.QuadPart > INT32_MAX) return Bytes();
  const DWORD length = static_cast<DWORD>(end.QuadPart);
  // Straight into the value returned: a picture file can be hundreds of megabytes, and a working
  // buffer beside it would double the read's peak.
  Bytes content = Bytes::try_allocate(static_cast<int32_t>(length));
  if (content.missing()) return Bytes();
  DWORD got = 0;
  if (!ReadFile(file.get(), content.data(), length, &got, nullptr) || got == 0 || got > length) return Bytes();
  file.reset();
  content.shorten(static_cast<int32_t>(got));
  return content;
}

int write_file(const char* name, std::initializer_list<ByteSpan> contents) {
  if (!name || !*name) return 0;
  const std::optional<std::wstring> wide_target = file_path_of(name);
  if (!wide_target) return 0;  // a name no file can have
  const std::wstring& target = *wide_target;

  // A file the user marked read-only is not replaced. Checked here rather than left to the
  // platform: a replace by rename does not look at the attribute, and Wine running as root
  // ignores it when opening for writing.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return 0;

  // Prove the target can be written and that no one holds it open (share mode 0 fails against
  // any other open handle), without emptying it. The target is created only when absent, and
  // removed again if the write does not go through.
  bool target_created = false;
  {
    FileHandle probe(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) return 0;
    target_created = GetLastError() != ERROR_ALREADY_EXISTS;
    const bool disk_file = GetFileType(probe.get()) == FILE_TYPE_DISK;
    probe.reset();
    if (!disk_file) {
      if (target_created) DeleteFileW(target.c_str());
      return 0;
    }
  }

  std::wstring temporary;
  FileHandle file = create_temporary_beside(target, temporary);
  bool ok = static_cast<bool>(file);
  for (const ByteSpan& content : contents) {
    if (!ok) break;
    if (content.size > 0) ok = write_all(file.get(), content);
  }
  if (ok) ok = FlushFileBuffers(file.get()) != FALSE;
  if (!file.reset()) ok = false;
  if (ok && target_created) {
    // Only our own empty placeholder stands there.
    ok = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  } else if (ok) {
    // The earlier file's attributes go onto the new content first, so that a hidden file stays
    // hidden also where the replace itself does not carry them over; ReplaceFileW keeps its
    // security settings and streams. When it fails without a backup name, the earlier file is
    // still in place under its name.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(temporary.c_str(), attributes);
    ok = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) !=
         FALSE;
  }
  if (!ok) {
    if (!temporary.empty()) {
      SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(temporary.c_str());
    }
    if (target_created) DeleteFileW(target.c_str());
    return 0;
  }
  return 1;
}

}  // namespace korvane
