// A test build of the program whose memory runs out on request: KORVANE_FAIL_ALLOCATION names a
// thread and a size, "ui:N" or "player:N", and the first request of exactly N bytes made on that
// thread (the user-interface thread, or any other: the animation player's) gets no block. Everything
// else is the real program.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/program_win32.h"
#include "values/allocation.h"

namespace {

DWORD g_ui_thread = 0;
bool g_on_ui_thread = true;
size_t g_failing_size = 0;
LONG g_failed = 0;

void* failing_source(size_t size) {
  const bool on_ui_thread = GetCurrentThreadId() == g_ui_thread;
  if (size == g_failing_size && on_ui_thread == g_on_ui_thread && InterlockedExchange(&g_failed, 1) == 0)
    return nullptr;
  return std::malloc(size ? size : 1);
}

void read_request() {
  char request[64];
  DWORD n = GetEnvironmentVariableA("KORVANE_FAIL_ALLOCATION", request, sizeof request);
  if (n == 0 || n >= sizeof request) return;
  const char* colon = std::strchr(request, ':');
  if (!colon) return;
  g_on_ui_thread = std::strncmp(request, "ui", colon - request) == 0;
  g_failing_size = std::strtoull(colon + 1, nullptr, 10);
  g_ui_thread = GetCurrentThreadId();
  korvane::set_block_source(failing_source);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  read_request();
  return korvane::run_program(instance);
}
