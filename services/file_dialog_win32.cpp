#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/file_dialog_win32.h"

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

bool show_file_dialog(FileDialog& dialog) {
  const int32_t type = dialog.integer_property(kDialogTypeProperty);
  if (type != 0 && type != 1) return false;

  // The list and two extra NULs: the platform reads up to an empty string.
  const std::string converted = convert_filter(dialog.text_view(kFilterProperty));
  std::vector<char> filter(converted.begin(), converted.end());
  filter.insert(filter.end(), 2, '\0');

  char name[kFileNameBufferSize] = {};
  const std::string proposed = proposed_file_name(dialog);
  std::memcpy(name, proposed.data(), proposed.size());
  char file_title[64] = {};

  const char* title = dialog.text_view(kTitleProperty);
  const char* initial_directory = dialog.text_view(kInitialDirectoryProperty);
  const char* default_extension = dialog.text_view(kDefaultExtensionProperty);

  OPENFILENAMEA request = {};
  // The structure without its three trailing members: 76 bytes only in a 32-bit build, 136 in
  // ours; Wine refuses 76 from a 64-bit program with CDERR_STRUCTSIZE.
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  request.hwndOwner = file_dialog_owner();
  request.hInstance = GetModuleHandleA(nullptr);
  request.lpstrFilter = converted.empty() ? nullptr : filter.data();
  request.nFilterIndex = converted.empty() ? 0 : static_cast<DWORD>(dialog.integer_property(kInitialFilterIndexProperty)) + 1;
  request.lpstrFile = name;
  request.nMaxFile = sizeof name;
  request.lpstrFileTitle = file_title;
  request.nMaxFileTitle = sizeof file_title;
  request.lpstrInitialDir = *initial_directory ? initial_directory : nullptr;
  request.lpstrTitle = *title ? title : nullptr;
  request.Flags = dialog_flags(dialog);
  request.lpstrDefExt = *default_extension ? default_extension : nullptr;
  request.lpfnHook = file_dialog_hook;

  BOOL confirmed;
  {
    FocusRestored focus;
    confirmed = type == 0 ? GetOpenFileNameA(&request) : GetSaveFileNameA(&request);
  }
  if (!confirmed) return false;
  name[sizeof name - 1] = '\0';
  dialog.set_text_property(kFileNameProperty, name);
  return true;
}

}  // namespace korvane
