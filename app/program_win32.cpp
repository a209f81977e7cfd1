#include "app/program_win32.h"

#include <memory>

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
  make_executable_folder_current();

  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  if (!definition || !handler_references_bound(*definition)) fatal_error_report("载入窗口模板数据段出错!");
  state.definition = std::make_unique<WindowDefinition>(std::move(*definition));

  state.window = MainWindow::build(*state.definition);
  if (!state.window) fatal_error_report("载入启动窗口失败");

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
