// Paste and copy as a user does them: korvane.exe is started, a picture is put on the X clipboard
// by xclip (as another Linux program would; Wine hands it to the program in the Windows formats),
// and the real keys go through the X server. What the box shows is read from the screen; what
// Ctrl+C leaves is read back from the X side and from the Windows clipboard. Hostile blocks are
// put on the clipboard by this program itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated/definition_numbers.h"
#include "picture/formats/png.h"
#include "picture/formats/png_writer.h"
#include "picture/imaging/image_view.h"
#include "support/app_driver.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "support/test_paths.h"
#include "support/unix_programs.h"

namespace korvane::test {
namespace {

const bool kDpiAware = SetProcessDPIAware() != FALSE;

// The avatar file's first image: its 54 header bytes and 150 rows of 452 bytes.
constexpr size_t kFirstImageSize = 67854;

std::vector<uint8_t> png_of(const TestImage& image) {
  const Bytes file = encode_png(ImageView{image.bgr.data(), image.width, image.height, image.width * 3, 3});
  return std::vector<uint8_t>(file.data(), file.data() + file.span().size);
}

// Puts one block on the Windows clipboard under `format`, as another Windows program would.
bool put_on_clipboard(UINT format, const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return false;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  bool put = false;
  for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i) Sleep(50);
  if (EmptyClipboard()) put = SetClipboardData(format, block) != nullptr;
  CloseClipboard();
  if (!put) GlobalFree(block);
  return put;
}

std::vector<uint8_t> read_clipboard(UINT format) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i) Sleep(50);
  if (HANDLE data = GetClipboardData(format)) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(data));
    if (p) bytes.assign(p, p + GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return bytes;
}

class Clipboard : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDpiAware);
    ProgramWindowTest::SetUp();
    box_ = child(kPictureBoxChildId);
    ASSERT_NE(box_, nullptr);
    ASSERT_TRUE(give_keyboard(program_, window_));
  }

  // A file on the X clipboard under one target, served by xclip until another owner comes (or
  // the display goes). The xclip that stays behind to serve it must not hold this program's
  // output open, or the run that reads it would wait for it.
  void put_on_x_clipboard(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string file = scratch_folder() + "offered";
    write_all(file, bytes);
    ASSERT_EQ(run_unix({"sh", "-c",
                        "xclip -selection clipboard -t " + target + " -i '" + unix_path(file) + "' >/dev/null 2>&1"}),
              0);
  }

  void press(const std::string& keys) { EXPECT_TRUE(use_real_input(program_, {{"key", keys}})); }

  ClientPixels box_on_screen() { return shown_with_pointer_away(program_, window_, box_); }
  int differing_from(const TestImage& image) {
    RECT client;
    GetClientRect(box_, &client);
    const ImageView view{image.bgr.data(), image.width, image.height, static_cast<ptrdiff_t>(image.width) * 3, 3};
    return differing_outside(box_on_screen(), expected_scaled(view, client.right, client.bottom),
                             rect_in_parent(find_child_by_id(box_, kBadgeButtonChildId)));
  }

  const TestImage fixture_ = patterned_image(320, 240);
  HWND box_ = nullptr;
};

// A PNG another program copied comes in by Ctrl+V, and 生成头像 then works on it as on a file:
// the date-time proposed, the frame korvane-avatar's of the same PNG.
TEST_F(Clipboard, CtrlVBringsInAPngAndItsAvatarIsTheTools) {
  const std::vector<uint8_t> png = png_of(fixture_);
  put_on_x_clipboard("image/png", png);
  press("ctrl+v");
  program_.settle();
  EXPECT_EQ(differing_from(fixture_), 0);

  const std::string avatar = scratch_folder() + "pasted.bmp";
  const std::string proposed = generate_avatar(avatar);
  EXPECT_NE(proposed.find("年"), std::string::npos) << proposed;
  const std::string picture = scratch_folder() + "same.png", tool_avatar = scratch_folder() + "tool.bmp";
  write_all(picture, png);
  ASSERT_EQ(run_avatar_tool({picture, tool_avatar}), 0u);
  const std::vector<uint8_t> window = read_all(avatar), tool = read_all(tool_avatar);
  ASSERT_GT(window.size(), kFirstImageSize);
  ASSERT_EQ(tool.size(), window.size());
  EXPECT_EQ(std::memcmp(window.data(), tool.data(), kFirstImageSize), 0) << "the frames differ";
}

TEST_F(Clipboard, ShiftInsertAndTheMenusEntryPasteToo) {
  put_on_x_clipboard("image/png", png_of(fixture_));
  press("shift+Insert");
  program_.settle();
  EXPECT_EQ(differing_from(fixture_), 0);

  const TestImage other = patterned_image(200, 300);
  put_on_x_clipboard("image/png", png_of(other));
  // 粘贴图片 is the menu's sixth entry, after the four of the view and a separator.
  std::vector<std::vector<std::string>> commands = {pointer_to(box_, 40, 40), {"click", "3"}, {"sleep", "0.5"}};
  for (int i = 0; i < 5; ++i) commands.push_back({"key", "Down"});
  commands.push_back({"key", "Return"});
  EXPECT_TRUE(use_real_input(program_, commands));
  program_.settle();
  EXPECT_EQ(differing_from(other), 0);
}

// A BMP another program copied: Wine hands it over as CF_DIB (the file without its file header),
// and the DIB reader brings it in.
TEST_F(Clipboard, ABmpFromTheXSideComesInAsADib) {
  const TestImage other = patterned_image(200, 300);
  put_on_x_clipboard("image/bmp", bmp_file_of(other));
  press("ctrl+v");
  program_.settle();
  EXPECT_EQ(differing_from(other), 0);
}

// A file copied in a file manager: its picture comes in and its path is the source picture path.
TEST_F(Clipboard, AFileListsFirstFileComesIn) {
  const std::string folder = scratch_folder();
  write_all(folder + "第一 张.bmp", bmp_file_of(fixture_));
  write_all(folder + "second.bmp", bmp_file_of(solid_image(10, 10, 0xFF0000)));
  const std::string list =
      "file://" + unix_path(folder + "第一 张.bmp") + "\r\nfile://" + unix_path(folder + "second.bmp") + "\r\n";
  put_on_x_clipboard("text/uri-list", std::vector<uint8_t>(list.begin(), list.end()));
  press("ctrl+v");
  program_.settle();
  EXPECT_EQ(differing_from(fixture_), 0);
}

// Ctrl+C puts the avatar's first image on the clipboard: as PNG for the X side, as CF_DIB for
// Windows programs, both the avatar file's first image.
TEST_F(Clipboard, CtrlCCopiesTheAvatarsFirstImage) {
  put_on_x_clipboard("image/png", png_of(fixture_));
  press("ctrl+v");
  program_.settle();
  press("ctrl+c");
  program_.settle();
  const std::string avatar = scratch_folder() + "copied.bmp";
  generate_avatar(avatar);
  const std::vector<uint8_t> file = read_all(avatar);
  ASSERT_GT(file.size(), kFirstImageSize);

  const std::vector<uint8_t> dib = read_clipboard(CF_DIB);
  ASSERT_GE(dib.size(), kFirstImageSize - 14);
  EXPECT_EQ(std::memcmp(dib.data(), file.data() + 14, kFirstImageSize - 14), 0);

  const std::string out = scratch_folder() + "from_x.png";
  ASSERT_EQ(run_unix({"sh", "-c", "xclip -selection clipboard -t image/png -o > '" + unix_path(out) + "'"}), 0);
  const std::vector<uint8_t> png = read_all(out);
  const std::optional<StillPicture> copied = decode_png(ByteSpan{png.data(), png.size()});
  ASSERT_TRUE(copied);
  ASSERT_EQ(copied->width, 150);
  ASSERT_EQ(copied->height, 150);
  int differing = 0;
  for (int y = 0; y < 150; ++y)  // file rows bottom-up, 452 bytes each
    differing += std::memcmp(copied->pixels.bytes.get() + y * 150 * copied->channels,
                             file.data() + 54 + (149 - y) * 452, 450) != 0;
  EXPECT_EQ(differing, 0);

  // 复制头像, the menu's last entry, copies the same.
  ASSERT_TRUE(put_on_clipboard(CF_TEXT, {'x', 0}));
  std::vector<std::vector<std::string>> commands = {pointer_to(box_, 40, 40), {"click", "3"}, {"sleep", "0.5"}};
  for (int i = 0; i < 6; ++i) commands.push_back({"key", "Down"});
  commands.push_back({"key", "Return"});
  EXPECT_TRUE(use_real_input(program_, commands));
  program_.settle();
  EXPECT_EQ(read_clipboard(CF_DIB), dib);
}

TEST_F(Clipboard, NothingIsCopiedBeforeAPictureComesIn) {
  ASSERT_TRUE(put_on_clipboard(CF_TEXT, {'k', 'e', 'p', 't', 0}));
  press("ctrl+c");
  program_.settle();
  EXPECT_EQ(read_clipboard(CF_TEXT), (std::vector<uint8_t>{'k', 'e', 'p', 't', 0}));
}

// Blocks that no picture can come from are refused: the program goes on, the box unchanged,
// and nothing is said.
TEST_F(Clipboard, HostileBlocksAreRefusedAndTheBoxKeepsItsPicture) {
  put_on_x_clipboard("image/png", png_of(fixture_));
  press("ctrl+v");
  program_.settle();
  const ClientPixels before = box_on_screen();

  std::vector<uint8_t> truncated = png_of(fixture_);
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> claims_more(40 + 16, 0);  // a 1000 x 1000 24-bit header over 16 bytes of rows
  const uint32_t fields[] = {40, 1000, 1000};
  std::memcpy(claims_more.data(), fields, sizeof fields);
  claims_more[12] = 1;
  claims_more[14] = 24;
  struct Hostile {
    const char* name;
    UINT format;
    std::vector<uint8_t> block;
  };
  const Hostile cases[] = {{"TruncatedPng", RegisterClipboardFormatW(L"PNG"), truncated},
                           {"DibClaimingMoreThanItsSize", CF_DIB, claims_more}};
  for (const Hostile& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(put_on_clipboard(k.format, k.block));
    press("ctrl+v");
    program_.settle();
    ASSERT_TRUE(IsWindow(window_));
    EXPECT_EQ(box_on_screen(), before);
    EXPECT_EQ(program_.wait_for_other_window("#32770", window_, 300), nullptr);
  }
}

}  // namespace
}  // namespace korvane::test
