#include "app/program_win32.h"

#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>

#include "app/allocation_report_win32.h"
#include "app/fatal_report_win32.h"
#include "app/main_window_win32.h"
#include "app/window_definition.h"
#include "win/com.h"
#include "win/wide_text.h"

namespace korvane {
namespace {

// What start-up acquired, released by the exit steps on both ways out (normal close and fatal
// report).
struct ProgramState {
  std::unique_ptr<OleSession> ole;
  std::unique_ptr<WindowDefinition> definition;
  std::unique_ptr<MainWindow> window;
};
ProgramState* g_state = nullptr;

void exit_steps() {
  if (!g_state) return;
  g_state->window.reset();  // releases the icons the window loaded
  g_state->ole.reset();
}

void make_executable_folder_current() {
  // Wide, so that a folder with any name (and a long one) works on any locale.
  std::wstring path(kLongestPath, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return;
  path.resize(n);
  const size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return;
  path.resize(last == 2 && path[1] == L':' ? 3 : last);  // a drive's root keeps its separator
  SetCurrentDirectoryW(path.c_str());
}

// The picture named by the command line's first argument, as a whole path in the program's
// texts; nothing when there is no argument. Read wide, so that any name in any script and of any
// length comes through, and made whole against the folder the program was started from, which
// start-up is about to leave. A name no program text can spell (an unpaired surrogate) names no
// file the program can read: it comes in empty, and the box shows white.
std::optional<Text> picture_on_command_line() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return std::nullopt;
  std::optional<Text> picture;
  if (count >= 2) {
    const wchar_t* named = arguments[1];
    std::wstring whole(kLongestPath, L'\0');
    const DWORD n = *named ? GetFullPathNameW(named, static_cast<DWORD>(whole.size()), &whole[0], nullptr) : 0;
    if (n > 0 && n < whole.size()) {
      whole.resize(n);
      named = whole.c_str();
    }
    picture = text_of(named).value_or(Text());
  }
  LocalFree(arguments);
  return picture;
}

bool handler_references_bound(const WindowDefinition& definition) {
  for (const ControlRecord& r : definition.records)
    for (const EventBinding& e : r.events)
      if (e.handler < -1 || e.handler >= kHandlerCount) return false;
  return true;
}

}  // namespace

int run_program(HINSTANCE) {
  static ProgramState state;
  g_state = &state;
  set_exit_steps(exit_steps);
  install_allocation_failure_report();

  state.ole = std::make_unique<OleSession>();
  std::optional<Text> picture = picture_on_command_line();
  make_executable_folder_current();

  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  if (!definition || !handler_references_bound(*definition)) fatal_error_report("载入窗口模板数据段出错!");
  state.definition = std::make_unique<WindowDefinition>(std::move(*definition));

  state.window = MainWindow::build(*state.definition);
  if (!state.window) fatal_error_report("载入启动窗口失败");
  if (picture) state.window->bring_in_after_show(std::move(*picture));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (state.window && state.window->pre_translate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  run_exit_steps();
  return 0;
}

}  // namespace korvane
