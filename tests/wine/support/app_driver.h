// Drives korvane.exe from outside as a user would: starts it, finds its windows by class and
// title, presses keys and buttons, reads message boxes, waits for it to end.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/box_window.h"

namespace korvane::test {

class RunningProgram {
 public:
  // Starts the named program from the test's own folder (korvane.exe by default); a name with a
  // folder in it is used as it is. The program's current folder is `current_folder`, or the
  // test's own when empty; `arguments` follow the program's name on its command line as they are.
  explicit RunningProgram(const std::string& exe_name = "korvane.exe", const std::string& current_folder = "",
                          const std::wstring& arguments = L"");
  ~RunningProgram();  // ends the process if it is still running
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD process_id() const { return process_id_; }
  DWORD thread_id() const { return thread_id_; }

  // The program's top-level window with this class and caption, waited for up to timeout_ms.
  HWND wait_for_window(const char* class_name, const char* title, DWORD timeout_ms = 15000) const;
  // Korvane's main window, waited for. About one start in a few thousand has ended before its
  // window showed, leaving no trace (Wine's debug output is off): its status is printed and the
  // program is started once more.
  HWND wait_for_main_window();
  // A top-level window of the program that is not `except` and is visible (dialogs, boxes).
  HWND wait_for_other_window(const char* class_name, HWND except, DWORD timeout_ms = 15000) const;
  // Waits until the program ends; its exit code, or STILL_ACTIVE after the timeout.
  DWORD wait_for_exit(DWORD timeout_ms = 15000) const;
  // Waits until the program's UI thread is idle (waiting for input).
  void settle() const;

  HWND focus() const;  // the window with the keyboard focus on the program's UI thread

 private:
  void start();

  std::wstring path_;
  std::wstring folder_;
  std::wstring arguments_;
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  DWORD thread_id_ = 0;
};

// Runs korvane-avatar.exe from the test's folder with the arguments (each quoted) and waits for
// it: its exit code (0xFFFF when it did not start), and its error output when asked for.
DWORD run_avatar_tool(const std::vector<std::string>& arguments, std::string* errors = nullptr);

// The child of `parent` with this child identifier (searching all descendants).
HWND find_child_by_id(HWND parent, int id);
// A window's rectangle in its parent's client coordinates.
RECT rect_in_parent(HWND window);
std::string window_text(HWND window);
std::string class_of(HWND window);

// Sends a key press to `target` as the keyboard would, with Shift held when asked: the key state
// is set on the program's input queue, then the key-down/up messages are posted.
void press_key(const RunningProgram& program, HWND target, WORD key, bool shift = false);

// The text of a message box (its static text control) and its title.
std::string message_box_text(HWND box);

// Gives `top_level` the X input focus and makes it the active window, as a window manager does
// when the user clicks it; false when it could not.
bool give_keyboard(const RunningProgram& program, HWND top_level);

// Real key input through the X server, as a keyboard gives it: the top-level window is given the
// X input focus and made active, then each key (xdotool names: "Escape", "shift+Escape",
// "space", "Tab") is pressed and released; "keydown NAME" or "keyup NAME" only presses or only
// releases. False when the keys could not be sent.
bool press_real_keys(const RunningProgram& program, HWND top_level, const std::vector<std::string>& keys);

// Real input through the X server, to whichever window it reaches as it would from a mouse or
// a keyboard: each xdotool command runs ({"mousemove", "200", "150"} to a point of the screen,
// {"click", "4"} a wheel notch up, {"mousedown", "1"}, {"click", "--repeat", "2", "1"} a double
// click, {"key", "ctrl+equal"}) and the program settles. Keys and the wheel go to the active
// window (give_keyboard). False when a command could not be sent.
bool use_real_input(const RunningProgram& program, const std::vector<std::vector<std::string>>& commands);
// The command that moves the pointer to (x, y) of `window`'s client area.
std::vector<std::string> pointer_to(HWND window, int x, int y);
// The pointer put beside the main window (so that the picture box's tooltip goes), then the
// window `window` as the screen shows it.
ClientPixels shown_with_pointer_away(const RunningProgram& program, HWND main, HWND window);

// A file dialog's name box: an edit in Wine's dialog, an edit inside a combo box in Windows';
// null until the dialog has made it.
HWND file_name_box(HWND dialog);

// The program's file dialog (a "#32770" window other than `main`): waits for it, then types
// `name` into its name box and confirms, or cancels when `name` is null. What the name box
// proposed when the dialog came up; empty when no dialog came.
std::string answer_file_dialog(const RunningProgram& program, HWND main, const char* name);

// A test with korvane.exe started and its main window up and idle; the window is asked to close
// at the end if it is still there.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HWND child(int id) const { return find_child_by_id(window_, id); }
  // 生成头像 answered with `path` and its message box closed; the name the save dialog proposed.
  std::string generate_avatar(const std::string& path);

  RunningProgram program_;
  HWND window_ = nullptr;
};

}  // namespace korvane::test
