// The main window as the user gets it: class, caption, frame, place, controls, keyboard,
// closing, and the fatal report of a program whose definition cannot be used.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include <gtest/gtest.h>

#include "generated/definition_numbers.h"

#include "support/app_driver.h"
#include "support/test_paths.h"

namespace korvane::test {
namespace {

// The label's expected text: six lines joined by CR LF.
constexpr char kLabelText[] =
    "iPhone QQKorvane\r\n支持JPG/PNG/GIF/WebP\r\n动图及系统能打开的图片\r\n可点击导入头像或者直接拖入图片\r\n"
    "然后生成头像即可!\r\nQ:80012345";

// Whether the process has loaded a module of this file name (compared without case).
bool has_module(DWORD process_id, const char* name) {
  // A module snapshot of another process; if it cannot be taken, the module counts as not loaded.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_id);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 module = {};
  module.dwSize = sizeof module;
  bool found = false;
  // The loop stops at the first match or when the module list runs out.
  for (BOOL more = Module32First(snapshot, &module); more && !found; more = Module32Next(snapshot, &module))
    found = lstrcmpiA(module.szModule, name) == 0;
  CloseHandle(snapshot);
  return found;
}

using MainWindowTest = ProgramWindowTest;

// The outer frame must be 163 by 306 and centred on the screen, its corner computed with the same
// integer halving.
TEST_F(MainWindowTest, FixedFrameCentredOnTheScreen) {
  EXPECT_EQ(class_of(window_), "WTWindow");
  EXPECT_EQ(window_text(window_), "Korvane");
  LONG style = GetWindowLongA(window_, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN),
            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN);
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_EQ(GetWindowLongA(window_, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), 0);
  EXPECT_EQ(GetWindow(window_, GW_OWNER), nullptr);
  RECT r;
  GetWindowRect(window_, &r);
  EXPECT_EQ(r.right - r.left, 163);
  EXPECT_EQ(r.bottom - r.top, 306);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 163) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 306) / 2);
}

// Wine answers WM_GETICON from another process with no icon, so the icon is checked where the
// window takes it from: the program's own resource, in every size it carries, 32-bit colour.
TEST(ApplicationIcon, CarriesEveryStandardSizeInThirtyTwoBitColour) {
  // Loading as a data file allows the icon resources to be read without running the program.
  HMODULE exe = LoadLibraryExA((program_folder() + "korvane.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  HRSRC group = FindResourceA(exe, MAKEINTRESOURCEA(1), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(exe, group)));
  ASSERT_NE(dir, nullptr);
  // The group directory's image count is a little-endian 16-bit value at offset 4, after reserved
  // and type.
  const int count = dir[4] | dir[5] << 8;
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    // Each group entry is 14 bytes; byte 0 is the width and bytes 6 and 7 the bit count.
    const BYTE* entry = dir + 6 + 14 * i;  // GRPICONDIRENTRY
    sizes.push_back(entry[0]);
    EXPECT_EQ(entry[6] | entry[7] << 8, 32);  // bits per pixel
  }
  EXPECT_EQ(sizes, (std::vector<int>{0, 128, 96, 64, 48, 40, 32, 24, 20, 16}));  // 0 stands for 256
  // Each standard size must load from the resource; a size with no exact image would fail this.
  for (int size : {256, 48, 32, 24, 20, 16}) {
    HANDLE icon = LoadImageA(exe, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size;
    if (icon) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(exe);
}

TEST_F(MainWindowTest, ControlsStandAtTheirPlacesInCreationOrder) {
  struct Expected {
    int id;
    int left, top, width, height;
    bool visible;
    HWND parent;
  };
  // The picture box is looked up first because it is the expected parent of the badge button.
  HWND box = child(kPictureBoxChildId);
  ASSERT_NE(box, nullptr);
  // The dialog and drop-target children exist but stay hidden.
  const Expected controls[] = {
      {kOpenDialogChildId, 249, 300, 32, 24, false, window_}, {kImportButtonChildId, 3, 152, 72, 24, true, window_},
      {kPictureBoxChildId, 2, 1, 150, 150, true, window_},    {kGenerateButtonChildId, 78, 153, 72, 24, true, window_},
      {kSaveDialogChildId, 312, 280, 24, 48, false, window_}, {kBadgeButtonChildId, 94, 71, 60, 83, true, box},
      {kBrowserBoxChildId, 1, 1, 1, 1, true, window_},        {kLabelChildId, 2, 183, 153, 82, true, window_},
      {kDropTargetChildId, 114, 234, 48, 30, false, window_},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.id);
    HWND h = child(e.id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetParent(h), e.parent);
    RECT r = rect_in_parent(h);
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right - r.left, e.width);
    EXPECT_EQ(r.bottom - r.top, e.height);
    EXPECT_EQ(IsWindowVisible(h) != 0, e.visible);
  }
  EXPECT_EQ(class_of(child(kImportButtonChildId)), "Button");
  EXPECT_EQ(window_text(child(kImportButtonChildId)), "导入头像");
  EXPECT_EQ(window_text(child(kGenerateButtonChildId)), "生成头像");
  EXPECT_EQ(window_text(child(kLabelChildId)), kLabelText);
  for (int id : {kImportButtonChildId, kGenerateButtonChildId}) {
    LONG style = GetWindowLongA(child(id), GWL_STYLE);
    // The low four style bits hold the button type.
    EXPECT_EQ(style & 0x0F, BS_PUSHBUTTON);
    EXPECT_TRUE(style & WS_TABSTOP);
  }

  // Z order among the main window's children, top first.
  std::vector<int> order;
  // Walks the main window's children from the top of the Z order down.
  for (HWND h = GetWindow(window_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(GetDlgCtrlID(h));
  // The list is the table above reversed, leaving out the badge button, which is the picture box's
  // child and not the main window's.
  EXPECT_EQ(order,
            (std::vector<int>{kDropTargetChildId, kLabelChildId, kBrowserBoxChildId, kSaveDialogChildId,
                              kGenerateButtonChildId, kPictureBoxChildId, kImportButtonChildId, kOpenDialogChildId}));
}

TEST_F(MainWindowTest, TabCyclesButtonsAndBrowserBoxBothWays) {
  EXPECT_EQ(program_.focus(), child(kImportButtonChildId));
  // Tab from the import button goes to generate, then to the browser box, then back to import;
  // Shift+Tab walks the same cycle the other way.
  const int forward[] = {kGenerateButtonChildId, kBrowserBoxChildId, kImportButtonChildId};
  for (int id : forward) {
    press_key(program_, program_.focus(), VK_TAB);
    EXPECT_EQ(program_.focus(), child(id));
  }
  const int backward[] = {kBrowserBoxChildId, kGenerateButtonChildId, kImportButtonChildId};
  for (int id : backward) {
    press_key(program_, program_.focus(), VK_TAB, true);
    EXPECT_EQ(program_.focus(), child(id));
  }
  // Enter does nothing.
  press_key(program_, program_.focus(), VK_RETURN);
  // After Enter the focus has not moved and the window has not closed.
  EXPECT_EQ(program_.focus(), child(kImportButtonChildId));
  EXPECT_TRUE(IsWindow(window_));
}

// The file dialogs' library is not loaded for the window to show (its imports are most of what a
// start would otherwise spend loading); the import dialog brings it when the user asks for it.
TEST_F(MainWindowTest, DialogLibrariesLoadOnlyWhenAskedFor) {
  // ole32 is already loaded at start, while comdlg32 must not be until the import button is
  // clicked.
  EXPECT_TRUE(has_module(program_.process_id(), "ole32.dll"));
  EXPECT_FALSE(has_module(program_.process_id(), "comdlg32.dll"));
  PostMessageA(child(kImportButtonChildId), BM_CLICK, 0, 0);
  // #32770 is the class of the open dialog that comes up.
  ASSERT_NE(program_.wait_for_other_window("#32770", window_), nullptr);
  EXPECT_TRUE(has_module(program_.process_id(), "comdlg32.dll"));
  // A null name cancels the dialog, so the window is left as it was.
  answer_file_dialog(program_, window_, nullptr);
}

TEST_F(MainWindowTest, EscapeClosesWithExitStatusZero) {
  // Escape is sent to a button, not to the window, so the close must work from a focused control.
  press_key(program_, child(kGenerateButtonChildId), VK_ESCAPE);
  EXPECT_EQ(program_.wait_for_exit(), 0u);
}

TEST_F(MainWindowTest, CloseBoxEndsTheProgramWithStatusZero) {
  PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program_.wait_for_exit(), 0u);
}

// An executable built with a bad definition, paired with the error text its report must carry.
struct FatalCase {
  const char* exe;
  const char* message;
};

class FatalReportTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalReportTest, ShowsTheReportAndExitsWithMinusOne) {
  RunningProgram program(GetParam().exe);
  ASSERT_TRUE(program.started());
  HWND box = program.wait_for_window("#32770", "错误");
  ASSERT_NE(box, nullptr);
  // The report has no owner, so it shows even when no main window exists.
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  // The message is a fixed heading, a blank line, the case's text, then CR LF.
  EXPECT_EQ(message_box_text(box), std::string("运行时出错!\r\n\r\n错误信息：") + GetParam().message + "\r\n");
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  // Only an OK button: no cancel is offered.
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // The exit status -1 reads as 0xFFFFFFFF through the DWORD exit code.
  EXPECT_EQ(program.wait_for_exit(), static_cast<DWORD>(-1));
}

// One definition is cut short and one carries a raised version, and each gives a different
// message.
INSTANTIATE_TEST_SUITE_P(Definitions, FatalReportTest,
                         ::testing::Values(FatalCase{"korvane-truncated-definition.exe", "载入窗口模板数据段出错!"},
                                           FatalCase{"korvane-raised-version.exe", "载入启动窗口失败"}));

}  // namespace
}  // namespace korvane::test
