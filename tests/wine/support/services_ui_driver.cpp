/*
 * Support for in-process UI tests that open dialogs and must be driven while the test thread is
 * busy in a modal loop. DriverThread runs a driver function on its own thread, and its destructor
 * pumps the test thread's messages until that thread ends, so calls the driver makes into the
 * test's windows get served. The driver polls with wait_until, finds visible "#32770" dialogs of
 * this process by title or owner, reads their text and posts button clicks. TestMainWindow
 * supplies a visible owner with a focused edit control.
 */
#include "support/services_ui_driver.h"

#include "support/wide_text.h"

namespace korvane::services_test {

DriverThread::DriverThread(std::function<void()> work) : work_(std::move(work)) {
  // The thread starts right away and may call work_ before the constructor's caller continues.
  thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
}

DriverThread::~DriverThread() {
  if (!thread_) return;
  // The test thread may have to keep serving messages the driver sends to its windows.
  while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) pump_messages();
  CloseHandle(thread_);
}

DWORD WINAPI DriverThread::run(void* self) {
  static_cast<DriverThread*>(self)->work_();
  return 0;
}

namespace {

struct DialogSearch {
  const char* title;
  HWND owner;
  HWND found;
};

BOOL CALLBACK match_dialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Only windows of this process count, and hidden dialogs are skipped.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::string(cls) != "#32770") return TRUE;
  if (search->title && window_text(window) != search->title) return TRUE;
  if (search->owner && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  search->found = window;
  // Returning FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

bool wait_until(const std::function<bool()>& condition, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound; the
    // condition is always checked once, so a true condition succeeds even with a zero timeout.
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(20);
  }
  return true;
}

HWND wait_for_owned_dialog(HWND owner, DWORD timeout_ms) {
  // A null owner filter accepts any owner; the result is null when nothing matches within the
  // timeout.
  DialogSearch search{nullptr, owner, nullptr};
  wait_until(
      [&] {
        EnumWindows(match_dialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout_ms);
  return search.found;
}

HWND wait_for_dialog(const char* title, DWORD timeout_ms) {
  DialogSearch search{title, nullptr, nullptr};
  wait_until(
      [&] {
        EnumWindows(match_dialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout_ms);
  return search.found;
}

std::string window_text(HWND window) {
  wchar_t wide[1024] = {};
  // A hung window aborts the request instead of blocking the driver; up to 1023 characters plus
  // the terminator are read.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 5000, nullptr);
  const std::string text = test::from_wide(wide);
  return text;
}

void click_button(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button) {
    // Posted, so the click happens later on the dialog's thread and this call never waits for it;
    // without a child of that id a WM_COMMAND is posted to the dialog itself.
    PostMessageA(button, BM_CLICK, 0, 0);
  } else {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
}

namespace {

const char kMainClass[] = "KorvaneServicesTestMain";

LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

}  // namespace

TestMainWindow::TestMainWindow(const char* title) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = main_procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kMainClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A second registration fails and the already registered class is used for the window.
  RegisterClassA(&wc);
  window_ = CreateWindowExA(0, kMainClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                            nullptr, wc.hInstance, nullptr);
  edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, window_,
                          reinterpret_cast<HMENU>(1), wc.hInstance, nullptr);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
  // Focus goes to the edit (id 1) so keyboard tests start with a known target.
  SetFocus(edit_);
  pump_messages();
}

TestMainWindow::~TestMainWindow() {
  if (IsWindow(window_)) DestroyWindow(window_);
  pump_messages();
}

void pump_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool running_on_wine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // The presence of the exported wine_get_version in ntdll marks the process as running under
  // Wine.
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace korvane::services_test
