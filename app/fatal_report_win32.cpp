#include "app/fatal_report_win32.h"

#include <windows.h>

#include "win/wide_text.h"

namespace korvane {
namespace {
ExitSteps g_exit_steps = nullptr;
DWORD g_exit_steps_thread = 0;
}  // namespace

void set_exit_steps(ExitSteps steps) {
  g_exit_steps = steps;
  g_exit_steps_thread = GetCurrentThreadId();
}

void run_exit_steps() {
  // The steps release what belongs to the user-interface thread (the window, OLE). A report from
  // the animation player's thread leaves them to the process's end: destroying the window there would
  // wait for the player thread, which is the one reporting.
  if (GetCurrentThreadId() != g_exit_steps_thread) return;
  ExitSteps steps = g_exit_steps;
  g_exit_steps = nullptr;  // once, even if a step itself ends in a fatal report
  if (steps) steps();
}

void fatal_error_report(const char* message) {
  // Built on the stack: the report must work when the heap is what ran out.
  char text[1024];
  size_t used = 0;
  auto append = [&](const char* part) {
    while (*part && used + 1 < sizeof text) text[used++] = *part++;
    text[used] = '\0';
  };
  append("运行时出错!\r\n\r\n");
  if (message && *message) {
    append("错误信息：");
    append(message);
    append("\r\n");
  }
  // A window torn down on the way here may have posted the quit message, which would end the
  // box's own message loop at once.
  MSG pending;
  while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  wchar_t wide_text[1024];
  wchar_t wide_caption[16];
  shown_wide_into(text, wide_text, 1024);
  shown_wide_into("错误", wide_caption, 16);
  MessageBoxW(nullptr, wide_text, wide_caption, MB_OK | MB_ICONERROR);
  run_exit_steps();
  ExitProcess(static_cast<UINT>(-1));
}

}  // namespace korvane
