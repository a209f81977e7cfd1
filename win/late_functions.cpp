#include "win/late_functions.h"

#include <string>

namespace korvane {
namespace {

// Loads a library from the system folder only (never one planted beside the program or in the
// current directory) and keeps it for the rest of the process, as an import would stay.
HMODULE system_library(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, n) + L'\\' + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function>
Function* function_of(HMODULE library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

HMODULE common_dialogs() {
  static const HMODULE library = system_library(L"comdlg32.dll");
  return library;
}

HMODULE shell() {
  static const HMODULE library = system_library(L"shell32.dll");
  return library;
}

}  // namespace

BOOL get_open_file_name(OPENFILENAMEW* request) {
  static auto* const function = function_of<decltype(GetOpenFileNameW)>(common_dialogs(), "GetOpenFileNameW");
  return function ? function(request) : FALSE;
}

BOOL get_save_file_name(OPENFILENAMEW* request) {
  static auto* const function = function_of<decltype(GetSaveFileNameW)>(common_dialogs(), "GetSaveFileNameW");
  return function ? function(request) : FALSE;
}

UINT drag_query_file(HDROP drop, UINT index, wchar_t* path, UINT capacity) {
  static auto* const function = function_of<decltype(DragQueryFileW)>(shell(), "DragQueryFileW");
  return function ? function(drop, index, path, capacity) : 0;
}

}  // namespace korvane
