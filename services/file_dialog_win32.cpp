#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/file_dialog_win32.h"
#include "win/late_functions.h"
#include "win/wide_text.h"

namespace korvane {

namespace {

// The hook only makes the platform treat the dialog as one a toolkit may attach to; it leaves
// every message to the dialog's default handling.
UINT_PTR CALLBACK file_dialog_hook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Gives the focus back, after the dialog, to the window that had it, if it still exists.
// The owner is left alone: GetOpenFileName and GetSaveFileName disable it for the dialog's life
// and enable it again themselves. The owner must be enabled again before the modal window goes
// away, else activation goes to another program's window; a dialog that finds its owner already
// disabled leaves it disabled at that moment, so disabling it here as well would send the main
// window behind other programs after every dialog.
class FocusRestored {
 public:
  FocusRestored() : focus_(GetFocus()) {}
  FocusRestored(const FocusRestored&) = delete;
  FocusRestored& operator=(const FocusRestored&) = delete;
  ~FocusRestored() {
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }

 private:
  HWND focus_;
};

}  // namespace

HWND file_dialog_owner() {
  HWND active = GetActiveWindow();
  if (!active) {
    HWND foreground = GetForegroundWindow();
    if (foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId()) active = foreground;
  }
  if (!active) return nullptr;
  HWND root = GetAncestor(active, GA_ROOTOWNER);
  if (!root) root = active;
  HWND popup = GetLastActivePopup(root);
  return popup && IsWindowVisible(popup) && IsWindowEnabled(popup) ? popup : root;
}

// The filter list in wide form: each NUL-separated piece converted, the list ended by an empty
// string.
std::wstring wide_filter(const std::string& converted) {
  std::wstring list;
  for (size_t start = 0; start < converted.size();) {
    const size_t end = converted.find('\0', start);
    const std::string piece = converted.substr(start, end == std::string::npos ? std::string::npos : end - start);
    list += shown_wide(piece.c_str());
    list += L'\0';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  list += L'\0';
  return list;
}

bool show_file_dialog(FileDialog& dialog) {
  const int32_t type = dialog.integer_property(kDialogTypeProperty);
  if (type != 0 && type != 1) return false;

  const std::string converted = convert_filter(dialog.text_view(kFilterProperty));
  const std::wstring filter = wide_filter(converted);

  // The name buffer holds the longest path Windows allows; the proposal is cut to fit, never
  // between the two halves of a surrogate pair.
  std::wstring name(kLongestPath, L'\0');
  std::wstring proposed = shown_wide(proposed_file_name(dialog).c_str());
  if (proposed.size() > kLongestPath - 1) {
    size_t keep = kLongestPath - 1;
    if (IS_HIGH_SURROGATE(proposed[keep - 1])) --keep;
    proposed.resize(keep);
  }
  proposed.copy(&name[0], proposed.size());
  wchar_t file_title[MAX_PATH] = {};

  const std::wstring title = shown_wide(dialog.text_view(kTitleProperty));
  const std::wstring initial_directory = shown_wide(dialog.text_view(kInitialDirectoryProperty));
  const std::wstring default_extension = shown_wide(dialog.text_view(kDefaultExtensionProperty));

  OPENFILENAMEW request = {};
  // The structure without its three trailing members: 76 bytes only in a 32-bit build, 136 in
  // ours; Wine refuses 76 from a 64-bit program with CDERR_STRUCTSIZE.
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  request.hwndOwner = file_dialog_owner();
  request.hInstance = GetModuleHandleW(nullptr);
  request.lpstrFilter = converted.empty() ? nullptr : filter.c_str();
  request.nFilterIndex =
      converted.empty() ? 0 : static_cast<DWORD>(dialog.integer_property(kInitialFilterIndexProperty)) + 1;
  request.lpstrFile = &name[0];
  request.nMaxFile = static_cast<DWORD>(name.size());
  request.lpstrFileTitle = file_title;
  request.nMaxFileTitle = MAX_PATH;
  request.lpstrInitialDir = initial_directory.empty() ? nullptr : initial_directory.c_str();
  request.lpstrTitle = title.empty() ? nullptr : title.c_str();
  request.Flags = dialog_flags(dialog);
  request.lpstrDefExt = default_extension.empty() ? nullptr : default_extension.c_str();
  request.lpfnHook = file_dialog_hook;

  BOOL confirmed;
  {
    FocusRestored focus;
    confirmed = type == 0 ? get_open_file_name(&request) : get_save_file_name(&request);
  }
  if (!confirmed) return false;
  name.back() = L'\0';
  // A chosen name no text can spell counts as no choice: never another file's name.
  std::optional<Text> chosen = text_of(name.c_str());
  if (!chosen) return false;
  dialog.set_text_property(kFileNameProperty, chosen->c_str());
  return true;
}

}  // namespace korvane
