// The avatar drawn by the picture box against what the display shows: the real picture box and
// badge in a main window of the real layout, captured from the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generated/definition_numbers.h"

#include "assets/badge_picture.h"
#include "picture/widgets/badge_button_win32.h"
#include "picture/imaging/avatar_renderer.h"
#include "picture/imaging/bmp_file.h"
#include "tests/instruments/capture_win32.h"
#include "picture/widgets/picture_box_win32.h"
#include "support/app_driver.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "support/test_paths.h"
#include "support/test_windows.h"
#include "support/unix_programs.h"
#include "tests/native/gif_writer.h"

namespace korvane {
namespace {

using test::gif_solid;
using test::GifTestImage;
using test::make_gif;

constexpr int32_t kFrameFile = 67854, kBadgeFile = 14994;

std::vector<uint8_t> u32s(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> r;
  for (uint32_t v : words)
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return r;
}

ByteSpan span_of(const std::vector<uint8_t>& v) { return ByteSpan{v.data(), v.size()}; }

uint32_t face_rgb() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  return uint32_t{GetRValue(face)} << 16 | uint32_t{GetGValue(face)} << 8 | GetBValue(face);
}

// The main window's layout around the avatar: the box at (2, 1) with the badge as its child, the
// generate button below. Made once: destroying a top-level window is slow under Wine.
class Scene {
 public:
  static Scene& get() {
    static Scene scene;
    return scene;
  }
  HWND main() const { return main_; }
  PictureBox& box() const { return *box_; }
  HWND badge() const { return badge_->hwnd(); }

  void show(const std::vector<uint8_t>& file, DWORD settle_ms = 150) {
    box_->set_picture(span_of(file));
    RedrawWindow(box_->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::dispatch_messages(settle_ms);
  }

 private:
  Scene() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "KorvaneAvatarTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, wc.lpszClassName, "Korvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 300, 200, 163, 306,
                            nullptr, nullptr, wc.hInstance, nullptr);
    ControlPlace place;
    place.left = 2;
    place.top = 1;
    place.width = kPictureBoxWidth;
    place.height = kPictureBoxHeight;
    place.child_id = kPictureBoxChildId;
    const std::vector<uint8_t> box_record = u32s({2, 0, 0x00FFFFFF, 1, 1, 0, 0, 0});
    box_ = PictureBox::create(span_of(box_record), place, main_);
    place.left = kBadgeButtonLeft;
    place.top = kBadgeButtonTop;
    place.width = kBadgeButtonWidth;
    place.height = kBadgeButtonHeight;
    place.child_id = kBadgeButtonChildId;
    std::vector<uint8_t> badge_record = u32s({1, 0, 0, kBadgeTransparentColour, kBadgePictureSize});
    badge_record.insert(badge_record.end(), kBadgePicture, kBadgePicture + kBadgePictureSize);
    const std::vector<uint8_t> rest = u32s({0, 0, 0});
    badge_record.insert(badge_record.end(), rest.begin(), rest.end());
    badge_ = PictureButton::create(span_of(badge_record), place, box_->hwnd());
    CreateWindowExA(0, "BUTTON", "generate", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 78, 153, 72, 24, main_, nullptr,
                    wc.hInstance, nullptr);
    ShowWindow(box_->hwnd(), SW_SHOWNA);
    ShowWindow(badge_->hwnd(), SW_SHOWNA);
    ShowWindow(main_, SW_SHOWNORMAL);
    UpdateWindow(main_);
    test::dispatch_messages(200);
  }
  HWND main_ = nullptr;
  std::unique_ptr<PictureBox> box_;
  std::unique_ptr<PictureButton> badge_;
};

// The avatar against the screen: the frame byte for byte, the badge image byte for byte except
// the strip beside the box (there the screen shows the generate button's edge too; the avatar
// shows the window's background).
void expect_avatar_is_the_screen(const Bytes& avatar, const Bytes& box_shot, const Bytes& badge_shot) {
  ASSERT_EQ(avatar.size(), kFrameFile + kBadgeFile);
  ASSERT_EQ(box_shot.size(), kFrameFile);
  ASSERT_EQ(badge_shot.size(), kBadgeFile);
  EXPECT_EQ(std::memcmp(avatar.data(), box_shot.data(), kFrameFile), 0);
  const BmpView drawn = *view_bmp(ByteSpan{avatar.data() + kFrameFile, kBadgeFile});
  const BmpView shot = *view_bmp(badge_shot.span());
  EXPECT_EQ(std::memcmp(avatar.data() + kFrameFile, badge_shot.data(), kBmpHeaderSize), 0);
  const uint32_t face = face_rgb();
  const uint8_t face_bgr[3] = {uint8_t(face), uint8_t(face >> 8), uint8_t(face >> 16)};
  int wrong = 0;
  for (int32_t y = 0; y < kBadgeButtonHeight; ++y)
    for (int32_t x = 0; x < kBadgeButtonWidth; ++x) {
      const bool strip = kBadgeButtonLeft + x >= kPictureBoxWidth || kBadgeButtonTop + y >= kPictureBoxHeight;
      wrong += std::memcmp(drawn.pixel(x, y), strip ? face_bgr : shot.pixel(x, y), 3) != 0;
    }
  EXPECT_EQ(wrong, 0);
}

// A still picture stays; an animation of long frames shows its first frame for seconds.
std::vector<uint8_t> slow_animation() {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 16; ++i) colours.push_back(0x102030 * i ^ 0x00FF00 * (i & 1));
  std::vector<GifTestImage> frames;
  for (int f = 0; f < 2; ++f) {
    GifTestImage image = gif_solid(0, 0, 60, 40, 0);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) image.indices[size_t(y) * 60 + x] = uint8_t((x / 6 + y / 5 + f * 5) % 16);
    image.delay = 1000;
    frames.push_back(image);
  }
  return make_gif(60, 40, colours, frames);
}

struct ScreenCase {
  const char* name;
  std::vector<uint8_t> (*file)();
};

std::vector<uint8_t> single_image_gif() {
  // A frame smaller than its screen, at an offset: the box shows the frame alone.
  GifTestImage image = gif_solid(3, 2, 40, 30, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) image.indices[size_t(y) * 40 + x] = uint8_t((x / 4 + y / 3) % 4);
  return make_gif(50, 40, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}, {image});
}

// Formats without a writer of our own: ImageMagick converts a BMP of ours, with `options`.
std::vector<uint8_t> converted_picture(std::vector<std::string> options, const std::string& out) {
  const std::string folder = test::scratch_folder();
  test::write_all(folder + "in.bmp", test::bmp_file_of(test::patterned_image(70, 45)));
  std::vector<std::string> command = {"convert", test::unix_path(folder + "in.bmp")};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(out.substr(0, out.find(':') + 1) + test::unix_path(folder + "out"));
  if (test::run_unix(command) != 0) return {};
  return test::read_all(folder + "out");
}
std::vector<uint8_t> pcx_picture() { return converted_picture({"-colors", "40", "-type", "palette"}, "pcx:"); }
// None of our formats: the system's imaging component opens it, for the box and the tool alike.
std::vector<uint8_t> tiff_picture() { return converted_picture({"-type", "TrueColor"}, "tiff:"); }
// Every pixel half see-through: the box composes it over its white.
std::vector<uint8_t> half_see_through_png() {
  return converted_picture({"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"}, "png32:");
}

std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.name; }

const ScreenCase kScreenCases[] = {
    {"jpeg", [] { return test::jpeg_file_of(test::patterned_image(300, 200)); }},
    {"bmp", [] { return test::bmp_file_of(test::patterned_image(100, 50)); }},
    {"playing_gif", slow_animation},
    {"single_image_gif", single_image_gif},
    {"ico", test::icon_file_with_transparent_border},
    {"half_see_through_png", half_see_through_png},
    {"tiff", tiff_picture},
    {"nothing", [] { return std::vector<uint8_t>(); }},
};

class AvatarMatchesTheScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(AvatarMatchesTheScreen, ByteForByte) {
  Scene& scene = Scene::get();
  scene.show(GetParam().file(), 400);
  const Bytes box_shot = capture_window(scene.box().hwnd());
  const Bytes badge_shot = capture_window(scene.badge());
  expect_avatar_is_the_screen(scene.box().make_avatar(face_rgb()), box_shot, badge_shot);
}

INSTANTIATE_TEST_SUITE_P(Pictures, AvatarMatchesTheScreen, ::testing::ValuesIn(kScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

bool same_bytes(const Bytes& a, const Bytes& b) {
  return a.size() == b.size() && a.size() > 0 && std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

TEST(AvatarDrawn, CoveredOrPartlyOffTheScreenGivesTheSameBytes) {
  Scene& scene = Scene::get();
  scene.show(test::jpeg_file_of(test::patterned_image(320, 240)));
  const Bytes unobscured = scene.box().make_avatar(face_rgb());

  RECT box_on_screen;
  GetWindowRect(scene.box().hwnd(), &box_on_screen);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, box_on_screen.left,
                               box_on_screen.top, 150, 150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(cover, nullptr);
  test::dispatch_messages(200);
  EXPECT_TRUE(same_bytes(scene.box().make_avatar(face_rgb()), unobscured)) << "covered";
  DestroyWindow(cover);

  RECT main_rect;
  GetWindowRect(scene.main(), &main_rect);
  SetWindowPos(scene.main(), nullptr, -120, -60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  test::dispatch_messages(200);
  EXPECT_TRUE(same_bytes(scene.box().make_avatar(face_rgb()), unobscured)) << "partly off the screen";
  SetWindowPos(scene.main(), nullptr, main_rect.left, main_rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  test::dispatch_messages(200);
}

// Every capture of the badge's area over a second while an animation plays holds the badge's
// body, and the frames do change under it.
TEST(AvatarDrawn, BadgeStaysOverEveryFrameOfAPlayingAnimation) {
  Scene& scene = Scene::get();
  std::vector<GifTestImage> frames;
  for (uint8_t f = 0; f < 2; ++f) {
    GifTestImage image = gif_solid(0, 0, 150, 150, f);
    image.delay = 10;
    frames.push_back(image);
  }
  scene.show(make_gif(150, 150, {0xFF0000, 0x0000FF}, frames), 100);
  const BmpView badge = *view_bmp(ByteSpan{kBadgePicture, kBadgePictureSize});
  int without_badge = 0;
  std::vector<uint32_t> seen_beside;
  // 70 ms apart against frames of 100 ms: the shots fall at every phase of the two frames.
  for (int shot = 0; shot < 15; ++shot) {
    test::dispatch_messages(70);
    const Bytes capture = capture_window(scene.box().hwnd());
    const std::optional<BmpView> box = view_bmp(capture.span());
    ASSERT_TRUE(box);
    int missing = 0;
    for (int32_t y = 0; y < kPictureBoxHeight - kBadgeButtonTop; ++y)
      for (int32_t x = 0; x < kPictureBoxWidth - kBadgeButtonLeft; ++x) {
        const uint8_t* b = badge.pixel(x, y);
        if (b[0] == 0xFF && b[1] == 0 && b[2] == 0xFF) continue;  // see-through
        missing += std::memcmp(box->pixel(kBadgeButtonLeft + x, kBadgeButtonTop + y), b, 3) != 0;
      }
    without_badge += missing > 0;
    const uint8_t* beside = box->pixel(10, 10);
    seen_beside.push_back(uint32_t{beside[2]} << 16 | uint32_t{beside[1]} << 8 | beside[0]);
  }
  EXPECT_EQ(without_badge, 0);
  EXPECT_NE(std::count(seen_beside.begin(), seen_beside.end(), 0xFF0000), 0);
  EXPECT_NE(std::count(seen_beside.begin(), seen_beside.end(), 0x0000FF), 0);
}

const ScreenCase kToolCases[] = {
    {"bmp", [] { return test::bmp_file_of(test::patterned_image(100, 50)); }},
    {"jpeg", [] { return test::jpeg_file_of(test::patterned_image(300, 200)); }},
    {"animated_gif", slow_animation},
    {"single_image_gif", single_image_gif},
    {"pcx", pcx_picture},
    {"ico", test::icon_file_with_transparent_border},
    {"half_see_through_png", half_see_through_png},
    {"tiff", tiff_picture},
};

class AvatarToolMatchesTheWindow : public ::testing::TestWithParam<ScreenCase> {};

// The window's avatar with the standard background beside the box, the tool's the same bytes.
TEST_P(AvatarToolMatchesTheWindow, ByteForByte) {
  const std::vector<uint8_t> file = GetParam().file();
  ASSERT_FALSE(file.empty());
  const std::string folder = test::scratch_folder();
  test::write_all(folder + "picture", file);
  ASSERT_EQ(test::run_avatar_tool({folder + "picture", folder + "avatar.bmp"}), 0u);
  Scene& scene = Scene::get();
  scene.show(file, 300);
  const Bytes window = scene.box().make_avatar(kStandardWindowBackground);
  const std::vector<uint8_t> tool = test::read_all(folder + "avatar.bmp");
  ASSERT_EQ(tool.size(), size_t(kFrameFile + kBadgeFile));
  ASSERT_EQ(window.size(), kFrameFile + kBadgeFile);
  EXPECT_EQ(std::memcmp(tool.data(), window.data(), tool.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, AvatarToolMatchesTheWindow, ::testing::ValuesIn(kToolCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// On Windows names differing only in letter case are one file: a batch numbers them as it numbers
// any clash, into an output folder it makes; a failure line ends in the system's own reason.
TEST(AvatarToolBatch, NamesInAnyLetterCaseNeverShareAFile) {
  const std::string folder = test::scratch_folder();
  ASSERT_TRUE(CreateDirectoryW(test::file_path(folder + "one").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(test::file_path(folder + "two").c_str(), nullptr));
  const std::string first = folder + "one\\Photo.bmp", second = folder + "two\\PHOTO.bmp";
  test::write_all(first, test::bmp_file_of(test::solid_image(30, 20, 0xCC3311)));
  test::write_all(second, test::bmp_file_of(test::solid_image(20, 30, 0x1133CC)));
  // No separator at its end: before the closing quote it would escape the quote.
  const std::string out = folder + "made\\deeper", missing = folder + "missing.bmp";
  std::string errors;
  EXPECT_EQ(test::run_avatar_tool({"--jobs", "2", "--out-dir", out, first, second, missing}, &errors), 1u) << errors;
  for (const auto& [picture, avatar] :
       {std::pair{first, "Photo.avatar.bmp"}, std::pair{second, "PHOTO-2.avatar.bmp"}}) {
    ASSERT_EQ(test::run_avatar_tool({picture, folder + "single.bmp"}), 0u);
    EXPECT_EQ(test::read_all(out + "\\" + avatar), test::read_all(folder + "single.bmp")) << avatar;
  }
  const std::string start = "korvane-avatar: " + missing + ": cannot be read: ";
  ASSERT_EQ(errors.compare(0, start.size(), start), 0) << errors;
  // The reason on the rest of the one line (the C library ends it with CR LF on Windows).
  const std::string reason = errors.substr(start.size(), errors.size() - start.size() - 2);
  EXPECT_EQ(errors.substr(errors.size() - 2), "\r\n");
  EXPECT_FALSE(reason.empty()) << errors;
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << errors;
  EXPECT_NE(reason.back(), '.') << errors;
  EXPECT_EQ(reason.find("system error"), std::string::npos) << errors;
}

}  // namespace
}  // namespace korvane
