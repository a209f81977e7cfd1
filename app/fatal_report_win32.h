// The fatal error report: a message box with no owner, then the exit steps and exit status -1.
#pragma once

namespace korvane {

// Runs after the message loop and after a fatal report: releases what start-up acquired. Only the
// thread that set them runs them.
using ExitSteps = void (*)();
void set_exit_steps(ExitSteps steps);
void run_exit_steps();

[[noreturn]] void fatal_error_report(const char* message);

}  // namespace korvane
