/*
 * Finds the folder of the running program, makes a new scratch folder under the temporary folder,
 * and reads or writes whole files. Each path goes through file_path, which turns the GB18030 text
 * into UTF-16 with to_wide and adds the "\\?\" prefix to long ones.
 */
#include "support/test_paths.h"

#include <windows.h>

#include "support/wide_text.h"

namespace korvane::test {

std::string program_folder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string s = from_wide(path, n);
  // Keeps the last backslash, so "C:\t\run.exe" gives "C:\t\"; with no backslash, npos + 1 is 0
  // and the result is empty.
  return s.substr(0, s.rfind('\\') + 1);
}

std::string scratch_folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[MAX_PATH];
  GetModuleFileNameW(nullptr, name, MAX_PATH);
  std::string stem = from_wide(name);
  // Only the file name is kept, e.g. "run.exe" from "C:\t\run.exe".
  stem = stem.substr(stem.rfind('\\') + 1);
  // Wine hands out the same process ids run after run, so the id alone would bring back an
  // earlier run's files: the counter's reading makes the name new every time.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::string folder = from_wide(temp) + "korvane-" + stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(now.QuadPart);
  CreateDirectoryW(to_wide(folder).c_str(), nullptr);
  // The trailing backslash lets callers append a name directly, as in scratch_folder() +
  // "photo.bmp".
  return folder + "\\";
}

std::wstring file_path(const std::string& path) {
  const std::wstring wide = to_wide(path);
  // The limit is 260 - 12 = 248 units: a 247-unit path stays as it is, and one of 248 units gets
  // the prefix.
  return wide.size() < MAX_PATH - 12 ? wide : L"\\\\?\\" + wide;
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(file_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  uint8_t buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  CloseHandle(f);
  return bytes;
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileW(file_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace korvane::test
