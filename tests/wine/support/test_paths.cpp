#include "support/test_paths.h"

#include <windows.h>

#include "support/wide_text.h"

namespace korvane::test {

std::string program_folder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string s = from_wide(path, n);
  return s.substr(0, s.rfind('\\') + 1);
}

std::string scratch_folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[MAX_PATH];
  GetModuleFileNameW(nullptr, name, MAX_PATH);
  std::string stem = from_wide(name);
  stem = stem.substr(stem.rfind('\\') + 1);
  // Wine hands out the same process ids run after run, so the id alone would bring back an
  // earlier run's files: the counter's reading makes the name new every time.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::string folder = from_wide(temp) + "korvane-" + stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(now.QuadPart);
  CreateDirectoryW(to_wide(folder).c_str(), nullptr);
  return folder + "\\";
}

}  // namespace korvane::test
