/*
 * Looks up Wine exports by name at run time to start Unix programs and to turn Windows paths into
 * Unix ones. Where an export is missing, run_unix returns -1 and unix_path returns an empty
 * string.
 */
#include "support/unix_programs.h"

#include <windows.h>

#include "support/wide_text.h"

namespace korvane::test {

int run_unix(std::vector<std::string> args) {
  using UnixSpawn = LONG(WINAPI*)(char* const argv[], int wait);
  auto spawn = reinterpret_cast<UnixSpawn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
  if (!spawn) return -1;
  std::vector<char*> argv;
  // Each pointer is into args' own strings, which stay alive until spawn returns; &a[0] gives the
  // writable char* argv needs.
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return static_cast<int>(spawn(argv.data(), 1));
}

std::string unix_path(const std::string& windows_path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  std::wstring wide = to_wide(windows_path);
  if (wide.size() >= MAX_PATH - 12) wide = L"\\\\?\\" + wide;  // long paths only in their "\\?\" form
  char* path = to_unix ? to_unix(wide.c_str()) : nullptr;
  std::string result = path ? path : "";
  // The path is copied into result before its buffer is freed on the process heap.
  if (path) HeapFree(GetProcessHeap(), 0, path);
  return result;
}

}  // namespace korvane::test
