/*
 * Runs show_file_dialog on the test thread while a DriverThread waits for the dialog owned by a
 * TestMainWindow. The driver records into a SeenDialog what the dialog shows and whether the main
 * window is its disabled owner, then presses a button or types a name. The checks come after the
 * block that holds the driver. They compare what was seen, and what show_file_dialog returned,
 * with the file name property the FileDialog holds afterwards. Open and save dialogs are covered,
 * along with cancelling, an overwrite question and a dialog type that shows nothing.
 */
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/file_dialog_win32.h"
#include "support/app_driver.h"
#include "support/services_ui_driver.h"
#include "support/test_paths.h"
#include "support/wide_text.h"

using namespace korvane;
using namespace korvane::services_test;
using korvane::test::file_name_box;

namespace {

// Pairs of label and pattern joined by '|': the three labels are what the type list must show, in
// this order, as kPictureTypes spells out.
const char kPictureFilter[] = "JPG文件(*.jpg)|*.jpg|GIF文件(*.GIF)|*.gif|BMP文件(*.BMP)|*.bmp";

// What the driver saw of the dialog while it was up.
struct SeenDialog {
  // Stays false when no owned dialog appears; each test asserts it before anything else, since
  // every other field is then left at its default.
  bool found = false;
  bool owned_by_main = false;
  bool main_enabled = true;
  std::vector<std::string> types;
  // CB_GETCURSEL gives -1 (CB_ERR) when nothing is selected, so -1 also stands for a list not yet
  // read.
  int selected_type = -1;
  std::string name_box;
};

// Waits for the dialog over `main`, records what it shows, then lets `act` close it.
void drive(HWND main, SeenDialog& seen, const std::function<void(HWND)>& act) {
  HWND dialog = wait_for_owned_dialog(main);
  // With no dialog the driver records nothing and never calls `act`.
  if (!dialog) return;
  seen.found = true;
  HWND types = GetDlgItem(dialog, cmb1);
  // The dialog fills the type list and creates the name box after it shows; reading before that
  // would record an empty list.
  wait_until([&] { return SendMessageA(types, CB_GETCOUNT, 0, 0) > 0 && file_name_box(dialog); });
  seen.owned_by_main = GetWindow(dialog, GW_OWNER) == main;
  seen.main_enabled = IsWindowEnabled(main) != FALSE;
  const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    // Read wide so the non-ASCII labels arrive unchanged; 256 characters is more than any label
    // here.
    SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    seen.types.push_back(test::from_wide(text));
  }
  seen.selected_type = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
  seen.name_box = window_text(file_name_box(dialog));
  act(dialog);
}

void type_name(HWND dialog, const std::string& name) {
  // Sent wide so a non-ASCII name reaches the box unchanged.
  SendMessageW(file_name_box(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(test::to_wide(name).c_str()));
}

class FileDialogShow : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test, named after it, so files made by one test never appear in another's
    // dialog; an existing folder only makes CreateDirectoryW fail, which is ignored.
    folder_ = test::scratch_folder() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryW(test::to_wide(folder_).c_str(), nullptr);
    folder_ += "\\";
  }

  std::string make_file(const char* name) const {
    std::string path = folder_ + name;
    // CREATE_ALWAYS leaves an empty file, which is all the dialogs need to list it.
    HANDLE f = CreateFileW(test::to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    CloseHandle(f);
    return path;
  }

  // The save dialog as the program holds it, about to propose a name.
  FileDialog save_dialog(const char* proposed) const {
    FileDialogSettings s;
    // Type 1 is the save dialog here; the last test shows that type 2 gives no dialog at all.
    s.dialog_type = 1;
    s.filter = "*.bmp ";
    s.default_extension = "bmp";
    FileDialog d(s);
    // The save tests see kPictureTypes, so this property, not the settings' filter, decides what
    // the dialog lists.
    d.set_text_property(kFilterProperty, kPictureFilter);
    d.set_text_property(kFileNameProperty, proposed);
    // The program leaves the folder to the platform; here it is the test's own.
    d.set_text_property(kInitialDirectoryProperty, folder_.c_str());
    return d;
  }

  std::string folder_;
};

const std::vector<std::string> kPictureTypes = {"JPG文件(*.jpg)", "GIF文件(*.GIF)", "BMP文件(*.BMP)"};

}  // namespace

TEST_F(FileDialogShow, OpenDialogIsOwnedByMainAndConfirmsTheProposedFile) {
  const std::string picture = make_file("a.jpg");
  TestMainWindow main;
  FileDialog open;
  open.set_text_property(kFilterProperty, kPictureFilter);
  open.set_text_property(kFileNameProperty, picture.c_str());
  SeenDialog seen;
  bool confirmed;
  {
    DriverThread driver([&] { drive(main.hwnd(), seen, [](HWND d) { click_button(d, IDOK); }); });
    // Returns only after the dialog closes, so the driver must be the one to close it.
    confirmed = show_file_dialog(open);
  }
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.owned_by_main);
  // Read while the dialog was up: the dialog is modal to the main window.
  EXPECT_FALSE(seen.main_enabled);
  EXPECT_EQ(seen.types, kPictureTypes);
  EXPECT_EQ(seen.selected_type, 0);
  // The platform may show the folder apart and only the name in the box.
  EXPECT_TRUE(seen.name_box == picture || seen.name_box == "a.jpg") << seen.name_box;
  EXPECT_TRUE(confirmed);
  // After OK the property holds the full path of the chosen file, whatever form the box showed.
  EXPECT_STREQ(open.text_property(kFileNameProperty).c_str(), picture.c_str());
  EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
  // Focus goes back to the main window's edit control once the dialog is gone.
  EXPECT_EQ(GetFocus(), main.edit());
}

TEST_F(FileDialogShow, CancelledOpenDialogLeavesTheEarlierPath) {
  const std::string earlier = make_file("earlier.gif");
  TestMainWindow main;
  FileDialog open;
  open.set_text_property(kFilterProperty, kPictureFilter);
  open.set_text_property(kFileNameProperty, earlier.c_str());
  SeenDialog seen;
  bool confirmed;
  {
    DriverThread driver([&] { drive(main.hwnd(), seen, [](HWND d) { click_button(d, IDCANCEL); }); });
    confirmed = show_file_dialog(open);
  }
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(confirmed);
  // A cancel leaves the property as it was set before the dialog.
  EXPECT_STREQ(open.text_property(kFileNameProperty).c_str(), earlier.c_str());
  EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
  EXPECT_EQ(GetFocus(), main.edit());
}

TEST_F(FileDialogShow, SaveDialogCompletesAnUnchangedNameWithAnExtension) {
  const char* proposed = "2024年5月6日7时8分9秒";
  TestMainWindow main;
  FileDialog save = save_dialog(proposed);
  SeenDialog seen;
  bool confirmed;
  {
    DriverThread driver([&] { drive(main.hwnd(), seen, [](HWND d) { click_button(d, IDOK); }); });
    confirmed = show_file_dialog(save);
  }
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.owned_by_main);
  EXPECT_FALSE(seen.main_enabled);
  EXPECT_EQ(seen.types, kPictureTypes);
  EXPECT_EQ(seen.selected_type, 0);
  // The proposed name shows in the box as given, with no extension yet.
  EXPECT_EQ(seen.name_box, proposed);
  ASSERT_TRUE(confirmed);
  // Windows' dialog takes the default extension; Wine's takes the selected filter's.
  const std::string extension = running_on_wine() ? ".jpg" : ".bmp";
  // On Windows the result is folder_ + proposed + ".bmp".
  EXPECT_STREQ(save.text_property(kFileNameProperty).c_str(), (folder_ + proposed + extension).c_str());
}

TEST_F(FileDialogShow, SaveDialogKeepsATypedJpgName) {
  TestMainWindow main;
  FileDialog save = save_dialog("2024年5月6日7时");
  SeenDialog seen;
  bool confirmed;
  {
    DriverThread driver([&] {
      drive(main.hwnd(), seen, [](HWND d) {
        type_name(d, "头像.jpg");
        click_button(d, IDOK);
      });
    });
    confirmed = show_file_dialog(save);
  }
  ASSERT_TRUE(confirmed);
  // A name typed with its own ".jpg" gets no further extension and lands in the initial folder.
  EXPECT_STREQ(save.text_property(kFileNameProperty).c_str(), (folder_ + "头像.jpg").c_str());
}

TEST_F(FileDialogShow, CancelledSaveDialogLeavesTheProposedName) {
  TestMainWindow main;
  FileDialog save = save_dialog("2024年5月6日");
  SeenDialog seen;
  bool confirmed;
  {
    DriverThread driver([&] { drive(main.hwnd(), seen, [](HWND d) { click_button(d, IDCANCEL); }); });
    confirmed = show_file_dialog(save);
  }
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(confirmed);
  // Still the bare name: cancelling adds neither the folder nor an extension.
  EXPECT_STREQ(save.text_property(kFileNameProperty).c_str(), "2024年5月6日");
  EXPECT_EQ(GetFocus(), main.edit());
}

TEST_F(FileDialogShow, SaveOverAnExistingFileAsksFirst) {
  make_file("old.jpg");
  TestMainWindow main;
  FileDialog save = save_dialog("x");
  SeenDialog seen;
  bool asked = false, still_up = false;
  bool confirmed;
  {
    DriverThread driver([&] {
      drive(main.hwnd(), seen, [&](HWND d) {
        type_name(d, "old.jpg");
        click_button(d, IDOK);
        // The question is a box owned by the dialog; answering no returns to the dialog.
        HWND question = wait_for_owned_dialog(d, 10000);
        asked = question != nullptr;
        if (question) click_button(question, IDNO);
        wait_until([&] { return !IsWindow(question); }, 5000);
        // Checked before the cancel below, which only reaches the dialog if it is still there.
        still_up = IsWindow(d) && IsWindowVisible(d);
        click_button(d, IDCANCEL);
      });
    });
    confirmed = show_file_dialog(save);
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(still_up);
  EXPECT_FALSE(confirmed);
}

TEST_F(FileDialogShow, OtherDialogTypesAreNoFileDialogs) {
  FileDialog d;
  d.set_integer_property(kDialogTypeProperty, 2);
  // No driver runs, so a dialog shown here would never be closed; the false must come without one.
  EXPECT_FALSE(show_file_dialog(d));
}
