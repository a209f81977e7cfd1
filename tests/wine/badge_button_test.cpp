/*
 * Tests the Win32 picture button used as a badge. Each test builds a settings record, creates the
 * button as a child of the picture box in a shared scene, forces a synchronous paint, then
 * captures windows as BMPs and compares their pixels with the badge asset. The record's colour
 * field works as a transparency key, so outside the badge body a capture must show whatever lies
 * beneath the button. Every test goes through make_badge, so all of them share the one scene.
 * Later tests cover refused records, mouse state and capture, and GDI object counts.
 */
#include "picture/widgets/badge_button_win32.h"

#include <gtest/gtest.h>

#include "generated/definition_numbers.h"

#include "assets/badge_picture.h"
#include "picture/imaging/bmp_file.h"
#include "tests/instruments/capture_win32.h"
#include "support/test_windows.h"
#include "win/device_contexts.h"
#include "win/handles.h"

namespace korvane {
namespace {

// The scene the badge lives in: a main window of the real outer size with the button-face
// background, a white 150 x 150 child at (2, 1) standing in for the picture box, and the
// generate button below it. Made once: destroying a top-level window is slow under Wine.
class Scene {
 public:
  static Scene& get() {
    // A function-local static, so the windows are built on the first call and reused by every
    // later test.
    static Scene scene;
    return scene;
  }
  HWND main() const { return main_; }
  HWND box() const { return box_->hwnd(); }

 private:
  Scene() : white_(test::plain_picture(150, 150, 255, 255, 255)) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one in place of a real brush. This is what gives the
    // main window the button-face background that the first test checks.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "KorvaneBadgeTestMain";
    // The return value is not checked. The constructor runs only once, so the class is registered
    // only once.
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, wc.lpszClassName, "Korvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            300, 200, 163, 306, nullptr, nullptr, wc.hInstance, nullptr);
    // The box's client area is 150 x 150, which is what makes the box capture 67854 bytes.
    box_ = std::make_unique<test::PictureWindow>(main_, RECT{2, 1, 152, 151}, &white_);
    CreateWindowExA(0, "BUTTON", "\xC9\xFA\xB3\xC9\xCD\xB7\xCF\xF1", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 78, 153,
                    72, 24, main_, nullptr, wc.hInstance, nullptr);
    ShowWindow(main_, SW_SHOWNORMAL);
    UpdateWindow(main_);
    // Flushes the show and paint messages so the scene is drawn before any badge is placed on it.
    test::dispatch_messages(200);
  }
  test::TestPicture white_;
  HWND main_ = nullptr;
  std::unique_ptr<test::PictureWindow> box_;
};

// Lays out a settings record as little-endian 32-bit words: version, two zero words, key colour,
// picture length, the picture bytes, then three zero words. The overhead is 32 bytes, so the
// 14994-byte badge gives 15026.
std::vector<uint8_t> record(uint32_t colour, ByteSpan normal, uint32_t version = 1) {
  std::vector<uint8_t> r;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) r.push_back(uint8_t(v >> (8 * i)));
  };
  u32(version);
  u32(0);
  u32(0);
  u32(colour);
  u32(uint32_t(normal.size));
  r.insert(r.end(), normal.data, normal.data + normal.size);
  u32(0);
  u32(0);
  u32(0);
  return r;
}

ByteSpan badge_bytes() { return ByteSpan{kBadgePicture, sizeof kBadgePicture}; }
BmpView badge_asset() { return *view_bmp(badge_bytes()); }

bool in_body(int32_t x, int32_t y) {
  // The body is a 52 x 67 core plus four-row bands above and below it that are inset by four
  // columns. Everything outside this within the 56 x 79 corner should be keyed out.
  if (y >= 8 && y <= 74) return x >= 4 && x <= 55;
  if ((y >= 4 && y <= 7) || (y >= 75 && y <= 78)) return x >= 8 && x <= 52;
  return false;
}

bool same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool is(const uint8_t* p, uint8_t blue, uint8_t green, uint8_t red) {
  return p[0] == blue && p[1] == green && p[2] == red;
}

// A badge in the scene, shown as the window builder shows it.
std::unique_ptr<PictureButton> make_badge(const std::vector<uint8_t>& settings) {
  Scene& scene = Scene::get();
  ControlPlace place;
  // At (94, 71) the 60 x 83 button overhangs the 150 x 150 box by 4 columns (94 + 56 = 150) and 4
  // rows (71 + 79 = 150).
  place.left = 94;
  place.top = 71;
  place.width = 60;
  place.height = 83;
  place.child_id = kBadgeButtonChildId;
  std::unique_ptr<PictureButton> button =
      PictureButton::create(ByteSpan{settings.data(), settings.size()}, place, scene.box());
  // Creation returns null for a refused record; such a result is returned without being shown or
  // painted.
  if (button) {
    // SW_SHOWNA shows the badge without activating it, so the main window keeps focus.
    ShowWindow(button->hwnd(), SW_SHOWNA);
    // The box repaints first, then the badge over it.
    RedrawWindow(scene.box(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::dispatch_messages(100);
  }
  return button;
}

TEST(BadgeButton, BadgeAloneShowsItsBodyAndWhatLiesBeneathElsewhere) {
  const std::vector<uint8_t> settings = record(0x00FF00FF, badge_bytes());
  ASSERT_EQ(settings.size(), 15026u);
  std::unique_ptr<PictureButton> badge = make_badge(settings);
  ASSERT_TRUE(badge);
  const Bytes capture = capture_window(badge->hwnd());
  // A 60-pixel row is 180 bytes, already a multiple of 4, so the size is 54 + 180 x 83 = 14994.
  ASSERT_EQ(capture.size(), 14994);
  ASSERT_EQ(0, memcmp(capture.data(), kBadgePicture, 54)) << "headers as the 60 x 83 dump";
  const BmpView shot = *view_bmp(capture.span());
  const BmpView asset = badge_asset();

  // Beyond the box's client area the main window shows: compare with its own capture.
  const Bytes main_capture = capture_window(Scene::get().main());
  const BmpView main_shot = *view_bmp(main_capture.span());
  RECT main_rect, badge_rect;
  GetWindowRect(Scene::get().main(), &main_rect);
  GetWindowRect(badge->hwnd(), &badge_rect);
  // The offset between the two window rectangles maps a badge pixel (x, y) to (x + dx, y + dy) in
  // the main window's capture.
  const int32_t dx = badge_rect.left - main_rect.left, dy = badge_rect.top - main_rect.top;

  for (int32_t y = 0; y < 83; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const uint8_t* p = shot.pixel(x, y);
      ASSERT_FALSE(is(p, 255, 0, 255)) << "magenta at (" << x << ", " << y << ")";
      // These are the columns and rows that overhang the box, so the main window shows through
      // them.
      if (x >= 56 || y >= 79) {
        ASSERT_TRUE(same(p, main_shot.pixel(x + dx, y + dy))) << "main window at (" << x << ", " << y << ")";
      } else if (in_body(x, y)) {
        ASSERT_TRUE(same(p, asset.pixel(x, y))) << "body at (" << x << ", " << y << ")";
      } else {
        ASSERT_TRUE(is(p, 255, 255, 255)) << "box white at (" << x << ", " << y << ")";
      }
    }
  // The bottom rows include the generate button's top edge, which is not button-face coloured.
  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  // Column 58 lies in the overhang and row 40 lies above the generate button, so this point shows
  // only the main window's background.
  EXPECT_TRUE(is(shot.pixel(58, 40), GetBValue(face), GetGValue(face), GetRValue(face)));
}

TEST(BadgeButton, BoxCaptureIsWhiteWithTheBadgeBodyAtTheLowerRight) {
  std::unique_ptr<PictureButton> badge = make_badge(record(0x00FF00FF, badge_bytes()));
  ASSERT_TRUE(badge);
  const Bytes capture = capture_window(Scene::get().box());
  // A 150-pixel row is 450 bytes, padded to 452, so the size is 54 + 452 x 150 = 67854.
  ASSERT_EQ(capture.size(), 67854);
  const BmpView shot = *view_bmp(capture.span());
  const BmpView asset = badge_asset();
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 150; ++x) {
      const uint8_t* p = shot.pixel(x, y);
      // Converts box coordinates to badge coordinates; pixels left of or above the badge fail the
      // sign check and must stay white.
      const int32_t bx = x - 94, by = y - 71;
      if (bx >= 0 && by >= 0 && in_body(bx, by)) {
        ASSERT_TRUE(same(p, asset.pixel(bx, by))) << "(" << x << ", " << y << ")";
      } else {
        ASSERT_TRUE(is(p, 255, 255, 255)) << "(" << x << ", " << y << ")";
      }
    }
}

TEST(BadgeButton, EmptyRecordPaintsBlack) {
  std::unique_ptr<PictureButton> button = make_badge({});
  ASSERT_TRUE(button);
  const Bytes capture = capture_window(button->hwnd());
  const BmpView shot = *view_bmp(capture.span());
  // Only the 56 x 79 part inside the box is checked; the overhang shows the main window.
  for (int32_t y = 0; y < 79; ++y)
    for (int32_t x = 0; x < 56; ++x) ASSERT_TRUE(is(shot.pixel(x, y), 0, 0, 0)) << "(" << x << ", " << y << ")";
}

TEST(BadgeButton, NoTransparentColourDrawsTheWholeRectangle) {
  // With the high byte set, the colour is not treated as a key, so the whole visible rectangle
  // must match the asset, margins included.
  std::unique_ptr<PictureButton> button = make_badge(record(0xFF000000, badge_bytes()));
  ASSERT_TRUE(button);
  const Bytes capture = capture_window(button->hwnd());
  const BmpView shot = *view_bmp(capture.span());
  const BmpView asset = badge_asset();
  for (int32_t y = 0; y < 79; ++y)
    for (int32_t x = 0; x < 56; ++x)
      ASSERT_TRUE(same(shot.pixel(x, y), asset.pixel(x, y))) << "(" << x << ", " << y << ")";
}

TEST(BadgeButton, PictureAllInTheKeyColourLeavesNothingVisible) {
  std::vector<uint8_t> rows(size_t(180) * 83);
  // Each pixel is written blue, green, red as 255, 0, 255, matching the key 0x00FF00FF.
  for (size_t i = 0; i < rows.size(); i += 3) rows[i] = 255, rows[i + 1] = 0, rows[i + 2] = 255;
  const Bytes all_key = encode_bmp(60, 83, rows.data());
  std::unique_ptr<PictureButton> button = make_badge(record(0x00FF00FF, all_key.span()));
  ASSERT_TRUE(button);
  const Bytes capture = capture_window(button->hwnd());
  const BmpView shot = *view_bmp(capture.span());
  for (int32_t y = 0; y < 79; ++y)
    for (int32_t x = 0; x < 56; ++x) ASSERT_TRUE(is(shot.pixel(x, y), 255, 255, 255)) << "(" << x << ", " << y << ")";
}

TEST(BadgeButton, RefusedRecordsCreateNothing) {
  const std::vector<uint8_t> good = record(0x00FF00FF, badge_bytes());
  std::vector<uint8_t> raised = record(0x00FF00FF, badge_bytes(), 2);
  // Dropping the last byte shortens the trailing zero words, and that alone must be enough to
  // refuse the record.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  EXPECT_FALSE(make_badge(raised));
  EXPECT_FALSE(make_badge(cut));
  // Version 0 is accepted while version 2 is refused.
  EXPECT_TRUE(make_badge(record(0x00FF00FF, badge_bytes(), 0)));
}

TEST(BadgeButton, PointerOverTheBodyHoversAndAClickLeavesTheLookUnchanged) {
  std::unique_ptr<PictureButton> badge = make_badge(record(0x00FF00FF, badge_bytes()));
  ASSERT_TRUE(badge);
  int clicks = 0;
  badge->set_click_handler([&] { ++clicks; });
  const HWND w = badge->hwnd();
  const Bytes before = capture_window(w);

  // (1, 1) is above the body, where the badge is keyed out, so the pointer counts as over the box
  // and the button neither hovers nor takes capture.
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));  // magenta margin: the box is under the pointer
  EXPECT_EQ(badge->state(), ButtonState::normal);
  EXPECT_NE(GetCapture(), w);
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(badge->state(), ButtonState::hover);
  // Capture is taken on hover so the button still receives the move that leaves it.
  EXPECT_EQ(GetCapture(), w);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  EXPECT_EQ(badge->state(), ButtonState::pressed);
  test::dispatch_messages(20);
  const Bytes pressed = capture_window(w);
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(badge->state(), ButtonState::normal);
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(GetCapture(), w);
  // A release outside changes nothing and raises no click.
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(-5, 200));
  EXPECT_EQ(clicks, 1);
  test::dispatch_messages(20);
  const Bytes after = capture_window(w);
  ASSERT_EQ(before.size(), 14994);
  // The pressed and hover looks are drawn the same as normal, so all three captures must be
  // byte-identical.
  EXPECT_EQ(0, memcmp(before.data(), pressed.data(), 14994));
  EXPECT_EQ(0, memcmp(before.data(), after.data(), 14994));
}

TEST(BadgeButton, CreatingAndDestroyingLeavesNoGdiObjects) {
  const std::vector<uint8_t> settings = record(0x00FF00FF, badge_bytes());
  // The returned button is destroyed at once. The call only warms up the scene and any shared
  // resources, so they are excluded from the baseline.
  make_badge(settings);  // first use makes the scene and anything cached
  const long owned = live_gdi_objects();
  const DWORD system = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int i = 0; i < 50; ++i) {
    std::unique_ptr<PictureButton> b = make_badge(settings);
    SendMessageA(b->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    SendMessageA(b->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  }
  EXPECT_EQ(live_gdi_objects(), owned);
  // The process-wide count may fall but must not rise across 50 create, hover and destroy cycles.
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), system);
}

}  // namespace
}  // namespace korvane
