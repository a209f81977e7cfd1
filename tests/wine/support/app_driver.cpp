#include "support/app_driver.h"

#include "support/box_window.h"

#include "generated/definition_numbers.h"

#include <dlgs.h>

#include <cstdio>
#include <cstring>

#include "support/test_paths.h"
#include "support/unix_programs.h"
#include "support/wide_text.h"

namespace korvane::test {
namespace {

struct FindData {
  DWORD pid;
  const char* class_name;
  const char* title;
  HWND except;
  HWND found;
};

BOOL CALLBACK find_top_level(HWND hwnd, LPARAM lparam) {
  auto* d = reinterpret_cast<FindData*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != d->pid || hwnd == d->except) return TRUE;
  if (d->class_name && class_of(hwnd) != d->class_name) return TRUE;
  if (d->title && window_text(hwnd) != d->title) return TRUE;
  if (!IsWindowVisible(hwnd)) return TRUE;
  d->found = hwnd;
  return FALSE;
}

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK find_child(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<ChildSearch*>(lparam);
  if (GetDlgCtrlID(hwnd) == s->id) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& exe_name, const std::string& current_folder,
                               const std::wstring& arguments)
    : path_(to_wide(exe_name.find('\\') == std::string::npos ? program_folder() + exe_name : exe_name)),
      folder_(to_wide(current_folder)),
      arguments_(arguments) {
  start();
}

// Once in some hundreds of starts under Wine, a process fails to start for no reason it gives:
// the start is tried once more, and said on stderr.
void RunningProgram::start() {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring command = L"\"" + path_ + L"\"" + (arguments_.empty() ? L"" : L" " + arguments_);
    if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder_.empty() ? nullptr : folder_.c_str(), &si, &pi)) {
      process_ = pi.hProcess;
      process_id_ = pi.dwProcessId;
      thread_id_ = pi.dwThreadId;
      CloseHandle(pi.hThread);
      WaitForInputIdle(process_, 15000);
      return;
    }
    std::fprintf(stderr, "the program did not start (error %lu, start %d of 2)\n",
                 static_cast<unsigned long>(GetLastError()), attempt);
  }
}

RunningProgram::~RunningProgram() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

HWND RunningProgram::wait_for_window(const char* class_name, const char* title, DWORD timeout_ms) const {
  DWORD start = GetTickCount();
  for (;;) {
    FindData d = {process_id_, class_name, title, nullptr, nullptr};
    EnumWindows(find_top_level, reinterpret_cast<LPARAM>(&d));
    if (d.found) return d.found;
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      std::fprintf(stderr, "the program ended with status 0x%08lX before its \"%s\" window showed\n",
                   static_cast<unsigned long>(code), title ? title : "");
      return nullptr;
    }
    if (GetTickCount() - start > timeout_ms) return nullptr;
    Sleep(20);
  }
}

HWND RunningProgram::wait_for_main_window() {
  if (HWND window = wait_for_window("WTWindow", "Korvane")) return window;
  if (!process_ || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return nullptr;
  std::fprintf(stderr, "starting the program once more\n");
  CloseHandle(process_);
  process_ = nullptr;
  start();
  return process_ ? wait_for_window("WTWindow", "Korvane") : nullptr;
}

HWND RunningProgram::wait_for_other_window(const char* class_name, HWND except, DWORD timeout_ms) const {
  DWORD start = GetTickCount();
  for (;;) {
    FindData d = {process_id_, class_name, nullptr, except, nullptr};
    EnumWindows(find_top_level, reinterpret_cast<LPARAM>(&d));
    if (d.found) return d.found;
    if (GetTickCount() - start > timeout_ms || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) return nullptr;
    Sleep(20);
  }
}

DWORD RunningProgram::wait_for_exit(DWORD timeout_ms) const {
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_, &code);
  return code;
}

void RunningProgram::settle() const {
  WaitForInputIdle(process_, 5000);
  Sleep(50);
}

HWND RunningProgram::focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread_id_, &info)) return nullptr;
  return info.hwndFocus;
}

// Detached: Wine gives a console program started without a window a console of its own in place
// of the handles handed to it. Started wide, so that paths in any script reach it under any locale.
DWORD run_avatar_tool(const std::vector<std::string>& arguments, std::string* errors) {
  std::wstring command = L"\"" + to_wide(program_folder()) + L"korvane-avatar.exe\"";
  for (const std::string& a : arguments) command += L" \"" + to_wide(a) + L"\"";
  const std::string errors_file = scratch_folder() + "errors.txt";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE error_output = CreateFileW(file_path(errors_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = error_output;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                                      &startup, &process);
  CloseHandle(error_output);
  if (!started) return 0xFFFF;
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (errors) {
    const std::vector<uint8_t> text = read_all(errors_file);
    errors->assign(text.begin(), text.end());
  }
  return code;
}

HWND find_child_by_id(HWND parent, int id) {
  ChildSearch s = {id, nullptr};
  EnumChildWindows(parent, find_child, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

RECT rect_in_parent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string window_text(HWND window) {
  // GetWindowText of another process's control returns its caption, not what it holds now:
  // ask the control itself.
  // Asked wide and read back as GB18030, so that the text is the same under every locale.
  wchar_t text[1024] = {};
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &n))
    return std::string();
  return from_wide(text, n < 1024 ? n : 0);
}

std::string class_of(HWND window) {
  wchar_t name[256];
  int n = GetClassNameW(window, name, 256);
  return from_wide(name, n > 0 ? n : 0);
}

void press_key(const RunningProgram& program, HWND target, WORD key, bool shift) {
  // With the two input queues attached the program reads the same key state as this thread.
  DWORD self = GetCurrentThreadId();
  AttachThreadInput(self, program.thread_id(), TRUE);
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  state[VK_LSHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  UINT scan = MapVirtualKeyA(key, 0);
  PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
  program.settle();
  state[VK_SHIFT] = 0;
  state[VK_LSHIFT] = 0;
  SetKeyboardState(state);
  AttachThreadInput(self, program.thread_id(), FALSE);
}

bool give_keyboard(const RunningProgram& program, HWND top_level) {
  // Wine keeps the X window of each top-level window in this property.
  const auto x_window = reinterpret_cast<uintptr_t>(GetPropA(top_level, "__wine_x11_whole_window"));
  if (!x_window) return false;
  if (run_unix({"xdotool", "windowfocus", "--sync", std::to_string(x_window)}) != 0) return false;
  // With no window manager on the display Wine does not activate a window on the X focus alone
  // (it waits for the manager's take-focus message), and keys go to the active window: once
  // the focus has been elsewhere, the window is activated as a manager would. Again while it is
  // not in front: the window that lost the X focus may still be handing activation to the
  // desktop.
  for (int i = 0; i < 100 && GetForegroundWindow() != top_level; ++i) {
    SetForegroundWindow(top_level);
    Sleep(20);
  }
  program.settle();
  return GetForegroundWindow() == top_level;
}

bool press_real_keys(const RunningProgram& program, HWND top_level, const std::vector<std::string>& keys) {
  if (!give_keyboard(program, top_level)) return false;
  std::vector<std::vector<std::string>> commands;
  for (const std::string& key : keys) {
    // "keydown NAME" and "keyup NAME" press or release only.
    commands.push_back({"key", "--delay", "40", key});
    for (const char* half : {"keydown ", "keyup "})
      if (key.rfind(half, 0) == 0)
        commands.back() = {std::string(half, std::strlen(half) - 1), key.substr(std::strlen(half))};
  }
  return use_real_input(program, commands);
}

bool use_real_input(const RunningProgram& program, const std::vector<std::vector<std::string>>& commands) {
  for (const std::vector<std::string>& words : commands) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), words.begin(), words.end());
    if (run_unix(command) != 0) return false;
    program.settle();
  }
  return true;
}

// Not "--sync": that waits for the pointer to move, for ever when it is there already.
std::vector<std::string> pointer_to(HWND window, int x, int y) {
  POINT at{x, y};
  ClientToScreen(window, &at);
  return {"mousemove", std::to_string(at.x), std::to_string(at.y)};
}

ClientPixels shown_with_pointer_away(const RunningProgram& program, HWND main, HWND window) {
  RECT main_rect;
  GetWindowRect(main, &main_rect);
  EXPECT_TRUE(use_real_input(
      program, {{"mousemove", std::to_string(main_rect.right + 40), std::to_string(main_rect.bottom + 40)}}));
  Sleep(400);
  program.settle();
  return shown_on_screen(window);
}

std::string ProgramWindowTest::generate_avatar(const std::string& path) {
  PostMessageA(child(kGenerateButtonChildId), BM_CLICK, 0, 0);
  const std::string proposed = answer_file_dialog(program_, window_, path.c_str());
  HWND message = program_.wait_for_other_window("#32770", window_);
  EXPECT_NE(message, nullptr);
  if (message) PostMessageA(message, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  program_.settle();
  return proposed;
}

HWND file_name_box(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, cmb13)) {
    if (HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr)) return edit;
    return combo;
  }
  return GetDlgItem(dialog, edt1);
}

std::string answer_file_dialog(const RunningProgram& program, HWND main, const char* name) {
  HWND dialog = program.wait_for_other_window("#32770", main);
  if (!dialog) return "";
  HWND box = nullptr;
  for (int i = 0; i < 200 && !(box = file_name_box(dialog)); ++i) Sleep(20);
  std::string proposed;
  for (int i = 0; i < 100 && (proposed = window_text(box)).empty(); ++i) Sleep(20);
  if (name) {
    // While the dialog fills its file list it may put a listed file's name into the box itself.
    for (int attempt = 0; attempt < 10; ++attempt) {
      SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
      Sleep(300);
      if (window_text(box) == name) break;
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  } else {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  }
  for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
  program.settle();
  return proposed;
}

std::string message_box_text(HWND box) {
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? window_text(text) : std::string();
}

void ProgramWindowTest::SetUp() {
  ASSERT_TRUE(program_.started());
  window_ = program_.wait_for_main_window();
  ASSERT_NE(window_, nullptr);
  program_.settle();
}

void ProgramWindowTest::TearDown() {
  if (IsWindow(window_)) PostMessageA(window_, WM_CLOSE, 0, 0);
}

}  // namespace korvane::test
