// The program's entry point. The command line (the picture to bring in) is read wide by start-up;
// no environment and no configuration is read.
#include <windows.h>

#include "app/program_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return korvane::run_program(instance); }
