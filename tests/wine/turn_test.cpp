// The user's turn and mirror, as a user asks for them: korvane.exe is started and a 4:3 picture
// imported, then the real keys and the box's right-click menu go through the X server, and what the
// screen shows in the box is checked against the picture turned pixel by pixel here and scaled as
// the box scales. The avatar afterwards is korvane-avatar's with the same options, byte for byte
// (the strip beside the box aside, which shows the system's own colour).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated/definition_numbers.h"
#include "picture/imaging/image_view.h"
#include "support/app_driver.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "support/test_paths.h"

namespace korvane::test {
namespace {

const bool kDpiAware = SetProcessDPIAware() != FALSE;

enum class Step { clockwise, anticlockwise, mirror };

TestImage clockwise(const TestImage& in) {
  TestImage out{in.height, in.width, std::vector<uint8_t>(in.bgr.size())};
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)  // the left column, bottom up, becomes the top row
      std::memcpy(&out.bgr[(static_cast<size_t>(y) * out.width + x) * 3],
                  &in.bgr[(static_cast<size_t>(in.height - 1 - x) * in.width + y) * 3], 3);
  return out;
}
TestImage mirrored(const TestImage& in) {
  TestImage out{in.width, in.height, std::vector<uint8_t>(in.bgr.size())};
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)
      std::memcpy(&out.bgr[(static_cast<size_t>(y) * out.width + x) * 3],
                  &in.bgr[(static_cast<size_t>(y) * in.width + (in.width - 1 - x)) * 3], 3);
  return out;
}
TestImage stepped(const TestImage& in, Step step) {
  switch (step) {
    case Step::clockwise: return clockwise(in);
    case Step::anticlockwise: return clockwise(clockwise(clockwise(in)));
    case Step::mirror: return mirrored(in);
  }
  return in;
}

// One thing the user does: keys, or an entry of the right click's menu (1 the first), or both
// a zoom and its undoing, which must keep the turn.
struct Input {
  std::vector<std::string> keys;  // xdotool key names, one after another
  int menu_entry = 0;
  std::vector<Step> steps;  // what it does to the picture
};
Input keys(std::vector<std::string> names, std::vector<Step> steps) {
  return Input{std::move(names), 0, std::move(steps)};
}
Input menu(int entry, std::vector<Step> steps) { return Input{{}, entry, std::move(steps)}; }
constexpr int kRestoreEntry = 4;

struct TurnCase {
  const char* name;
  std::vector<Input> inputs;
};

const TurnCase kCases[] = {
    {"CtrlRTurnsAQuarterClockwise", {keys({"ctrl+r"}, {Step::clockwise})}},
    {"CtrlShiftRTurnsAQuarterAnticlockwise", {keys({"ctrl+shift+r"}, {Step::anticlockwise})}},
    {"CtrlMMirrorsLeftToRight", {keys({"ctrl+m"}, {Step::mirror})}},
    {"TurnsAndMirrorsAddUp",
     {keys({"ctrl+r", "ctrl+r", "ctrl+m", "ctrl+r"},
           {Step::clockwise, Step::clockwise, Step::mirror, Step::clockwise})}},
    {"StretchingAgainKeepsTheTurn", {keys({"ctrl+r", "ctrl+equal", "ctrl+equal", "ctrl+0"}, {Step::clockwise})}},
    {"MenuTurnsRight", {menu(1, {Step::clockwise})}},
    {"MenuTurnsLeft", {menu(2, {Step::anticlockwise})}},
    {"MenuMirrors", {menu(3, {Step::mirror})}},
    {"MenuRestoresThePictureAsOpened", {keys({"ctrl+r", "ctrl+m"}, {}), menu(kRestoreEntry, {})}},
};

class Turns : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDpiAware);
    ProgramWindowTest::SetUp();
    box_ = child(kPictureBoxChildId);
    ASSERT_NE(box_, nullptr);
    picture_ = scratch_folder() + "photo.bmp";
    write_all(picture_, bmp_file_of(fixture_));
    PostMessageA(child(kImportButtonChildId), BM_CLICK, 0, 0);
    answer_file_dialog(program_, window_, picture_.c_str());
    ASSERT_TRUE(give_keyboard(program_, window_));
  }

  // Does it; the picture as it must show afterwards.
  TestImage apply(const Input& in, TestImage shown) {
    if (in.menu_entry > 0) {
      // The menu opens at the pointer; its entries are chosen with the keyboard, as a user may.
      std::vector<std::vector<std::string>> commands = {pointer_to(box_, 40, 40), {"click", "3"}, {"sleep", "0.5"}};
      for (int i = 0; i < in.menu_entry; ++i) commands.push_back({"key", "Down"});
      commands.push_back({"key", "Return"});
      EXPECT_TRUE(use_real_input(program_, commands));
    } else {
      for (const std::string& key : in.keys) EXPECT_TRUE(use_real_input(program_, {{"key", key}}));
    }
    program_.settle();
    if (in.menu_entry == kRestoreEntry) return fixture_;
    for (Step step : in.steps) shown = stepped(shown, step);
    return shown;
  }

  ClientPixels box_on_screen() { return shown_with_pointer_away(program_, window_, box_); }

  // Pixels that differ outside the badge's place.
  int differing_beside_badge(const ClientPixels& a, const ClientPixels& b) {
    return differing_outside(a, b, rect_in_parent(child_of_box()));
  }
  HWND child_of_box() const { return find_child_by_id(box_, kBadgeButtonChildId); }

  const TestImage fixture_ = patterned_image(320, 240);
  HWND box_ = nullptr;
  std::string picture_;
};

// The cases one after another in one program; the menu's 还原 puts the picture back as opened
// for the next (a case of its own shows that it does).
TEST_F(Turns, KeysAndMenuTurnWhatTheBoxShows) {
  RECT client;
  GetClientRect(box_, &client);
  for (const TurnCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TestImage shown = fixture_;
    for (const Input& in : c.inputs) shown = apply(in, shown);
    const ImageView view{shown.bgr.data(), shown.width, shown.height, static_cast<ptrdiff_t>(shown.width) * 3, 3};
    EXPECT_EQ(differing_beside_badge(box_on_screen(), expected_scaled(view, client.right, client.bottom)), 0);
    apply(menu(kRestoreEntry, {}), fixture_);
  }
}

TEST_F(Turns, AvatarIsTheToolsWithTheSameTurn) {
  apply(keys({"ctrl+r", "ctrl+m"}, {}), fixture_);
  const std::string avatar = scratch_folder() + "turned.bmp";
  generate_avatar(avatar);

  const std::string tool_avatar = scratch_folder() + "tool.bmp";
  ASSERT_EQ(run_avatar_tool({"--turn", "90", "--mirror", picture_, tool_avatar}), 0u);
  const std::vector<uint8_t> window = read_all(avatar), tool = read_all(tool_avatar);
  ASSERT_EQ(window.size(), 82848u);
  ASSERT_EQ(tool.size(), window.size());
  EXPECT_EQ(std::memcmp(window.data(), tool.data(), 67854), 0) << "the frames differ";
  // The badge image: the same but for the strip beside the box (its last 4 columns and the 4
  // rows below it; rows bottom-up, 180 bytes and no padding a row).
  int differing = 0;
  for (int y = 0; y < 83; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool beside = x >= 56 || (82 - y) >= 79;
      const size_t at = 67854 + 54 + static_cast<size_t>(y) * 180 + x * 3;
      differing += !beside && std::memcmp(&window[at], &tool[at], 3) != 0;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace korvane::test
