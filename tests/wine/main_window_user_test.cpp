// The main window driven as its user drives it: real keys through the X server, the label as it
// shows on the screen, the program started from another folder, the window and the focus after
// each file dialog, and the report when memory runs out.
#include <windows.h>

#include <gtest/gtest.h>

#include "generated/definition_numbers.h"

#include <fstream>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/picture_files.h"
#include "support/test_paths.h"
#include "support/wide_text.h"
#include "tests/native/gif_writer.h"

namespace korvane::test {
namespace {

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class MainWindowUser : public ProgramWindowTest {
 protected:
  bool still_running() { return program_.wait_for_exit(300) == STILL_ACTIVE && IsWindow(window_); }
};

// Esc with Ctrl, Shift or Alt leaves the window; Esc alone closes it, whatever came before: a
// Shift+Esc, or a Shift pressed here and let go while another program had the keyboard (the
// release never reaches this program's queue; the platform brings its key state up to date when
// the window is active again).
TEST_F(MainWindowUser, EscapeWithAModifierKeepsTheWindowAndEscapeAloneThenCloses) {
  for (const char* keys : {"shift+Escape", "ctrl+Escape", "alt+Escape"}) {
    ASSERT_TRUE(press_real_keys(program_, window_, {keys})) << "xdotool";
    EXPECT_TRUE(still_running()) << keys;
  }
  RunningProgram other;
  HWND other_window = other.wait_for_main_window();
  ASSERT_NE(other_window, nullptr);
  other.settle();
  ASSERT_TRUE(press_real_keys(program_, window_, {"shift+Escape", "a"}));
  EXPECT_TRUE(still_running());
  ASSERT_TRUE(press_real_keys(program_, window_, {"keydown shift"}));
  ASSERT_TRUE(press_real_keys(other, other_window, {"keyup shift"}));
  ASSERT_TRUE(press_real_keys(program_, window_, {"Escape"}));
  EXPECT_EQ(program_.wait_for_exit(), 0u);
  PostMessageA(other_window, WM_CLOSE, 0, 0);
}

TEST_F(MainWindowUser, SpaceOnTheFocusedButtonRunsItsHandler) {
  ASSERT_EQ(program_.focus(), child(kImportButtonChildId));
  ASSERT_TRUE(press_real_keys(program_, window_, {"space"}));
  // The import button's handler: the open dialog.
  HWND dialog = program_.wait_for_other_window("#32770", window_);
  ASSERT_NE(dialog, nullptr);
  answer_file_dialog(program_, window_, nullptr);
  ASSERT_TRUE(press_real_keys(program_, window_, {"Tab", "space"}));
  // The generate button's handler, with no picture yet: its refusal.
  HWND box = program_.wait_for_other_window("#32770", window_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(window_text(box), "错误:");
  EXPECT_EQ(message_box_text(box), "图片为空!");
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

TEST_F(MainWindowUser, TabWithTheFocusOutsideTheCycleIsSwallowed) {
  // The focus on the main window itself, as after a click on a control that takes none.
  const DWORD self = GetCurrentThreadId();
  AttachThreadInput(self, program_.thread_id(), TRUE);
  SetFocus(window_);
  AttachThreadInput(self, program_.thread_id(), FALSE);
  program_.settle();
  ASSERT_EQ(program_.focus(), window_);
  for (const char* keys : {"Tab", "shift+Tab"}) {
    ASSERT_TRUE(press_real_keys(program_, window_, {keys}));
    EXPECT_EQ(program_.focus(), window_) << keys;
  }
}

// The label's pixels on the screen against the label drawn here by the rule it follows: the
// default GUI font's face in black on the button face, from the top-left corner, lines broken
// where they are too wide, at the largest size, from the default one down, at which the whole
// text shows inside the label: six lines, none wrapped, the last above its bottom edge.
TEST_F(MainWindowUser, LabelShowsItsWholeTextFromTheTopLeft) {
  HWND label = child(kLabelChildId);
  ASSERT_NE(label, nullptr);
  RECT on_screen;
  GetWindowRect(label, &on_screen);
  ASSERT_EQ(on_screen.right - on_screen.left, 153);
  ASSERT_EQ(on_screen.bottom - on_screen.top, 82);
  constexpr int kWidth = 153, kHeight = 82 + 6;  // and a strip of the window below it

  auto pixels_of = [](HDC dc, HBITMAP bitmap) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> out(size_t{kWidth} * kHeight);
    GetDIBits(dc, bitmap, 0, kHeight, out.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  };

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, kWidth, kHeight, screen, on_screen.left, on_screen.top, SRCCOPY);
  SelectObject(dc, old_bitmap);
  const std::vector<uint32_t> shown = pixels_of(dc, bitmap);
  int ink = 0;
  for (uint32_t p : shown) ink += p == 0;
  EXPECT_GT(ink, 500);

  const std::wstring text = to_wide(window_text(label));
  LOGFONTW face{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
  int matched_height = 0;
  bool larger_fitted = false;
  RECT needed{};
  for (int height = face.lfHeight < 0 ? -face.lfHeight : face.lfHeight; height > 1 && !matched_height; --height) {
    LOGFONTW sized = face;
    sized.lfHeight = -height;
    sized.lfWidth = 0;
    HFONT font = CreateFontIndirectW(&sized);
    old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font = SelectObject(dc, font);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT area{0, 0, kWidth, 82};
    DrawTextW(dc, text.c_str(), -1, &area, DT_WORDBREAK);
    needed = RECT{0, 0, kWidth, 0};
    DrawTextW(dc, text.c_str(), -1, &needed, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    const bool fits = needed.bottom == 6 * metrics.tmHeight && needed.bottom <= 82;
    if (pixels_of(dc, bitmap) == shown) {
      matched_height = height;
      EXPECT_TRUE(fits) << "a line wrapped or fell below the label";
      EXPECT_FALSE(larger_fitted) << "drawn smaller than it needed to be";
    }
    larger_fitted = larger_fitted || fits;
  }
  EXPECT_GT(matched_height, 0) << "the label is not drawn in the default GUI font's face at any size";
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

// Started from another folder, the program works in its own: its open dialog, which starts in
// the current folder, comes up in the executable's. The copy has a name of its own and the
// dialog is cancelled, so that no folder remembered from an earlier run for the program's name
// stands in for the current one.
TEST(StartedElsewhere, WorkingFolderIsTheExecutablesFolder) {
  const std::string home = scratch_folder(), elsewhere = scratch_folder();
  const std::string exe = home + "korvane-started-elsewhere.exe";
  ASSERT_TRUE(CopyFileW(to_wide(program_folder() + "korvane.exe").c_str(), to_wide(exe).c_str(), FALSE));
  RunningProgram program(exe, elsewhere);
  ASSERT_TRUE(program.started());
  HWND window = program.wait_for_main_window();
  ASSERT_NE(window, nullptr);
  program.settle();
  PostMessageA(find_child_by_id(window, kImportButtonChildId), BM_CLICK, 0, 0);
  HWND dialog = program.wait_for_other_window("#32770", window);
  ASSERT_NE(dialog, nullptr);
  constexpr int kLookInCombo = 0x471;  // cmb2: the folder the dialog shows
  std::string shown;
  for (int i = 0; i < 100 && (shown = window_text(GetDlgItem(dialog, kLookInCombo))).empty(); ++i) Sleep(20);
  auto leaf = [](std::string folder) {
    folder.pop_back();  // the trailing backslash
    return folder.substr(folder.rfind('\\') + 1);
  };
  EXPECT_EQ(shown, leaf(home));
  answer_file_dialog(program, window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait_for_exit(), 0u);
}

// After each file dialog closes, by OK or by cancel, and after the message box that follows a
// save, the main window is in front, ahead of another program's window, and the focus is on the
// button that opened the dialog.
TEST(FileDialogOwner, MainWindowInFrontAndFocusBackAfterEachDialog) {
  RunningProgram other;  // another program's top-level window on the screen
  ASSERT_TRUE(other.started());
  HWND other_window = other.wait_for_main_window();
  ASSERT_NE(other_window, nullptr);
  RunningProgram program;
  ASSERT_TRUE(program.started());
  HWND window = program.wait_for_main_window();
  ASSERT_NE(window, nullptr);
  program.settle();
  other.settle();

  const std::string folder = scratch_folder();
  const std::string picture = folder + "picture.bmp";
  write_all(picture, bmp_file_of(patterned_image(60, 40)));
  HWND import = find_child_by_id(window, kImportButtonChildId);
  HWND generate = find_child_by_id(window, kGenerateButtonChildId);
  ASSERT_EQ(program.focus(), import);

  struct Step {
    const char* what;
    HWND button;
    std::string name;  // empty: cancel
    bool reports;      // a message box follows
  };
  const Step steps[] = {
      {"open, cancel", import, "", false},
      {"open, OK", import, picture, false},
      {"save, cancel", generate, "", false},
      {"save, OK", generate, folder + "avatar.bmp", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The button gets the focus as the user would give it, then is pressed.
    const DWORD self = GetCurrentThreadId();
    AttachThreadInput(self, program.thread_id(), TRUE);
    SetFocus(step.button);
    AttachThreadInput(self, program.thread_id(), FALSE);
    program.settle();
    PostMessageA(step.button, BM_CLICK, 0, 0);
    answer_file_dialog(program, window, step.name.empty() ? nullptr : step.name.c_str());
    if (step.reports) {
      HWND box = program.wait_for_other_window("#32770", window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(window_text(box), "成功:");
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
      program.settle();
    }
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(program.focus(), step.button);
  }
  PostMessageA(window, WM_CLOSE, 0, 0);
  PostMessageA(other_window, WM_CLOSE, 0, 0);
}

// Memory that runs out, on the user-interface thread (scaling a BMP for the first paint) or on
// the animation player's (scaling a frame): the report names the size, and the exit status is -1.
struct ExhaustionCase {
  const char* where;  // KORVANE_FAIL_ALLOCATION
  bool animated;
};

// Names the case in ctest's list instead of its bytes.
void PrintTo(const ExhaustionCase& c, std::ostream* out) { *out << c.where; }

class AllocationFailure : public ::testing::TestWithParam<ExhaustionCase> {};

TEST_P(AllocationFailure, ReportsTheSizeAndExitsWithMinusOne) {
  // The box scales what it shows to its 150 x 150 client area, 4 bytes a pixel.
  const std::string size = std::to_string(150 * 150 * 4);
  SetEnvironmentVariableA("KORVANE_FAIL_ALLOCATION", (std::string(GetParam().where) + ":" + size).c_str());
  RunningProgram program("korvane-failing-allocation.exe");
  SetEnvironmentVariableA("KORVANE_FAIL_ALLOCATION", nullptr);
  ASSERT_TRUE(program.started());
  HWND window = program.wait_for_main_window();
  ASSERT_NE(window, nullptr);
  program.settle();

  const std::string picture = scratch_folder() + (GetParam().animated ? "moving.gif" : "still.bmp");
  const std::vector<GifTestImage> frames = {gif_solid(0, 0, 30, 20, 0), gif_solid(0, 0, 30, 20, 1)};
  write_all(picture, GetParam().animated ? make_gif(30, 20, {0xFF0000, 0x0000FF}, frames)
                                         : bmp_file_of(patterned_image(30, 20)));
  PostMessageA(find_child_by_id(window, kImportButtonChildId), BM_CLICK, 0, 0);
  answer_file_dialog(program, window, picture.c_str());

  HWND box = program.wait_for_window("#32770", "错误");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  EXPECT_EQ(message_box_text(box), "运行时出错!\r\n\r\n错误信息：分配 " + size + " 字节内存失败!\r\n");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.wait_for_exit(), static_cast<DWORD>(-1));
}

INSTANTIATE_TEST_SUITE_P(Threads, AllocationFailure,
                         ::testing::Values(ExhaustionCase{"ui", false}, ExhaustionCase{"player", true}),
                         [](const ::testing::TestParamInfo<ExhaustionCase>& info) {
                           return std::string(info.param.animated ? "GifPlayerThread" : "UserInterfaceThread");
                         });

}  // namespace
}  // namespace korvane::test
