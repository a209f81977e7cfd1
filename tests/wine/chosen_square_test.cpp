// The square the user chooses in the picture box, chosen as a user chooses it: korvane.exe is
// started and a 4:3 picture imported, then the real wheel, drags, double clicks and keys go
// through the X server, and what the screen shows in the box is checked against the picture's
// own pixels scaled through the view that those inputs make.
#include <windows.h>

#include <gtest/gtest.h>

#include "generated/definition_numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/imaging/picture_view.h"
#include "picture/imaging/reduced_copies.h"
#include "support/app_driver.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "support/test_paths.h"

namespace korvane::test {
namespace {

// Window places and the screen in physical pixels at every display scale.
const bool kDpiAware = SetProcessDPIAware() != FALSE;

// 4:3 and large enough that the box's view is averaged from a halved copy.
const TestImage& fixture() {
  static const TestImage image = patterned_image(640, 480);
  return image;
}
ImageView fixture_view() {
  const TestImage& f = fixture();
  return ImageView{f.bgr.data(), f.width, f.height, static_cast<ptrdiff_t>(f.width) * 3, 3};
}
Extent fixture_extent() { return Extent{fixture().width, fixture().height}; }

// One thing the user does, at a point of the box given in its 96-DPI pixels.
struct Input {
  enum Kind { wheel, drag, double_click, key, import } kind;
  int x = 0, y = 0;
  int amount = 0;  // wheel notches, away from the user when positive; a drag's rightward move
  int down = 0;    // a drag's downward move
  const char* key_name = nullptr;
  ViewCommand command = ViewCommand::stretch;
};
Input wheel(int notches, int x, int y) { return Input{Input::wheel, x, y, notches}; }
Input drag(int x, int y, int right, int down) { return Input{Input::drag, x, y, right, down}; }
Input double_click(int x, int y) { return Input{Input::double_click, x, y}; }
Input key(const char* name, ViewCommand command) { return Input{Input::key, 0, 0, 0, 0, name, command}; }
Input import_again() { return Input{Input::import}; }

const Input kZoomIn = key("ctrl+equal", ViewCommand::zoom_in);

struct InputCase {
  const char* name;
  std::vector<Input> inputs;
};

const InputCase kCases[] = {
    {"WheelCoversTheBoxCentred", {wheel(1, 120, 30)}},
    {"WheelZoomsAroundThePointer", {wheel(1, 75, 75), wheel(4, 20, 25)}},
    {"WheelTowardsTheUserZoomsOutToTheCover", {wheel(3, 40, 40), wheel(-4, 40, 40)}},
    {"DragMovesTheZoomedPicture", {wheel(5, 75, 75), drag(40, 30, -25, 18)}},
    {"DragIsHeldWhereThePictureEnds", {wheel(1, 75, 75), drag(20, 40, 110, -30)}},
    {"DoubleClickStretchesAgain", {wheel(3, 30, 30), double_click(50, 50)}},
    {"NewImportStretchesAgain", {wheel(3, 30, 30), import_again()}},
    {"CtrlPlusCoversThenZoomsAroundTheCentre", {kZoomIn, kZoomIn, kZoomIn}},
    {"CtrlMinusZoomsOut", {kZoomIn, kZoomIn, kZoomIn, key("ctrl+minus", ViewCommand::zoom_out)}},
    {"KeypadPlusAndMinusZoomToo",
     {key("ctrl+KP_Add", ViewCommand::zoom_in), key("ctrl+KP_Add", ViewCommand::zoom_in),
      key("ctrl+KP_Add", ViewCommand::zoom_in), key("ctrl+KP_Subtract", ViewCommand::zoom_out)}},
    {"CtrlArrowsShowMoreOfTheirSide",
     {kZoomIn, kZoomIn, kZoomIn, key("ctrl+Left", ViewCommand::show_left), key("ctrl+Left", ViewCommand::show_left),
      key("ctrl+Down", ViewCommand::show_down), key("ctrl+Right", ViewCommand::show_right),
      key("ctrl+Up", ViewCommand::show_up), key("ctrl+Up", ViewCommand::show_up)}},
    {"CtrlZeroStretchesAgain", {kZoomIn, kZoomIn, key("ctrl+0", ViewCommand::stretch)}},
    {"KeypadZeroStretchesAgain", {kZoomIn, kZoomIn, key("ctrl+KP_0", ViewCommand::stretch)}},
};

class ChosenSquare : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDpiAware);
    ProgramWindowTest::SetUp();
    box_ = child(kPictureBoxChildId);
    badge_ = child(kBadgeButtonChildId);
    ASSERT_NE(box_, nullptr);
    RECT client;
    GetClientRect(box_, &client);
    box_extent_ = Extent{client.right, client.bottom};
    picture_ = scratch_folder() + "photo.bmp";
    write_all(picture_, bmp_file_of(fixture()));
    import();
  }

  // Through the open dialog; then the window is active again, as a click on it makes it, for the
  // keys and the wheel.
  void import() {
    PostMessageA(child(kImportButtonChildId), BM_CLICK, 0, 0);
    answer_file_dialog(program_, window_, picture_.c_str());
    ASSERT_TRUE(give_keyboard(program_, window_));
  }

  // A 96-DPI length of the box in its pixels at the display's scale.
  int scaled(int design) const { return static_cast<int>(std::lround(design * box_extent_.width / 150.0)); }

  // Does it, and returns the view the view functions make of it.
  PictureView apply(const Input& in, PictureView view) {
    const int x = scaled(in.x), y = scaled(in.y);
    const Extent picture = fixture_extent();
    switch (in.kind) {
      case Input::wheel: {
        // Notch by notch: the box gets one wheel message each.
        const char* button = in.amount > 0 ? "4" : "5";
        std::vector<std::vector<std::string>> commands = {pointer_to(box_, x, y)};
        for (int i = 0; i < std::abs(in.amount); ++i) {
          commands.push_back({"click", button});
          view = wheel_step(view, in.amount > 0 ? 1 : -1, x + 0.5, y + 0.5, picture, box_extent_);
        }
        EXPECT_TRUE(use_real_input(program_, commands));
        return view;
      }
      case Input::drag: {
        const int right = scaled(in.amount), down = scaled(in.down);
        EXPECT_TRUE(use_real_input(program_, {pointer_to(box_, x, y),
                                              {"mousedown", "1"},
                                              pointer_to(box_, x + right / 2, y + down / 2),
                                              pointer_to(box_, x + right, y + down),
                                              {"mouseup", "1"}}));
        return pan(view, right, down, picture, box_extent_);
      }
      case Input::double_click:
        EXPECT_TRUE(use_real_input(program_, {pointer_to(box_, x, y), {"click", "--repeat", "2", "1"}}));
        return PictureView{};
      case Input::key:
        EXPECT_TRUE(use_real_input(program_, {{"key", in.key_name}}));
        return commanded_view(view, in.command, picture, box_extent_);
      case Input::import: import(); return PictureView{};
    }
    return view;
  }

  ClientPixels box_on_screen() { return shown_with_pointer_away(program_, window_, box_); }

  // What the box must show for `view`: the stretch as the box always drew it, a chosen part
  // averaged through the picture's halved copies.
  ClientPixels expected(const PictureView& view, Extent size) const {
    if (view.mode == ViewMode::stretch) return expected_scaled(fixture_view(), size.width, size.height);
    ReducedCopies copies(fixture_view());
    std::vector<uint8_t> scaled(static_cast<size_t>(size.width) * size.height * 4);
    const MutableImageView target{scaled.data(), size.width, size.height, static_cast<ptrdiff_t>(size.width) * 4, 4};
    EXPECT_TRUE(scale_view(copies, source_rect(view, fixture_extent(), box_extent_), target));
    ClientPixels out;
    out.width = size.width;
    out.height = size.height;
    for (size_t i = 0; i < scaled.size(); i += 4)
      out.rgb.push_back(uint32_t{scaled[i + 2]} << 16 | uint32_t{scaled[i + 1]} << 8 | scaled[i]);
    return out;
  }

  HWND box_ = nullptr;
  HWND badge_ = nullptr;
  Extent box_extent_;
  std::string picture_;
};

// The tooltip over the box says how, in the interface's language, whatever the system's.
TEST_F(ChosenSquare, TooltipOverTheBoxTellsHow) {
  ASSERT_TRUE(use_real_input(program_, {pointer_to(box_, scaled(30), scaled(30))}));
  HWND tip = nullptr;
  for (int i = 0; i < 100 && !tip; ++i) {
    Sleep(50);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); w && !tip;
         w = FindWindowExW(nullptr, w, L"tooltips_class32", nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == program_.process_id() && IsWindowVisible(w)) tip = w;
    }
  }
  ASSERT_NE(tip, nullptr) << "no tooltip shows over the box";
  // Asked of the tooltip itself: the system keeps no caption for it.
  wchar_t text[256] = {};
  SendMessageW(tip, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(
      std::wstring(text),
      L"滚轮缩放 · 拖动移动 · 双击还原 · Ctrl+加号/减号缩放 · Ctrl+方向键移动 · Ctrl+0 还原 · "
      L"Ctrl+R 向右旋转 · Ctrl+Shift+R 向左旋转 · Ctrl+M 水平翻转 · Ctrl+V 粘贴图片 · Ctrl+C 复制头像 · 右键菜单");
}

// The avatar holds the chosen square: at 100 % it is the box as the screen shows it, badge and
// all; at every scale it is that square averaged to the frame's 150 x 150.
TEST_F(ChosenSquare, AvatarHoldsTheSquareTheBoxShows) {
  PictureView view;
  for (const Input& in : {wheel(1, 75, 75), wheel(2, 30, 100), drag(60, 60, 14, -9)}) view = apply(in, view);
  const ClientPixels shown = box_on_screen();
  const std::string avatar = scratch_folder() + "avatar.bmp";
  generate_avatar(avatar);

  const std::vector<uint8_t> file = read_all(avatar);
  ASSERT_GT(file.size(), 54u + 150u * 150u * 3u);
  ClientPixels frame;
  frame.width = frame.height = kPictureBoxWidth;
  const size_t stride = (kPictureBoxWidth * 3 + 3) & ~size_t{3};
  for (int y = 0; y < kPictureBoxHeight; ++y)
    for (int x = 0; x < kPictureBoxWidth; ++x) {
      const uint8_t* p = file.data() + 54 + (kPictureBoxHeight - 1 - y) * stride + x * 3;
      frame.rgb.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
  const RECT badge{kBadgeButtonLeft, kBadgeButtonTop, kPictureBoxWidth, kPictureBoxHeight};
  EXPECT_EQ(differing_outside(frame, expected(view, Extent{kPictureBoxWidth, kPictureBoxHeight}), badge), 0);
  if (box_extent_.width == kPictureBoxWidth) {
    EXPECT_EQ(differing_pixels(frame, shown), 0);
  }
}

class ChosenSquareInputs : public ChosenSquare {};

// The cases one after another in one program (a start and an import cost more than most cases):
// after each, Ctrl+0 puts the stretch back for the next, which starts from it as a new window
// would. A case of its own shows that the key does so.
TEST_F(ChosenSquareInputs, EachShowsWhatTheViewSays) {
  for (const InputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PictureView view;
    for (const Input& in : c.inputs) view = apply(in, view);
    const ClientPixels shown = box_on_screen();
    EXPECT_EQ(differing_outside(shown, expected(view, box_extent_), rect_in_parent(badge_)), 0);
    apply(key("ctrl+0", ViewCommand::stretch), view);
  }
}

}  // namespace
}  // namespace korvane::test
