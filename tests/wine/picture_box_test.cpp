#include "picture/widgets/picture_box_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "picture/formats/decoders.h"
#include "picture/formats/format_table.h"
#include "tests/instruments/shown_picture.h"
#include "picture/imaging/picture_view.h"
#include "tests/instruments/capture_win32.h"
#include "picture/picture.h"
#include "picture/widgets/animation_player_win32.h"
#include "picture/widgets/picture_box.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "tests/native/gif_writer.h"
#include "win/device_contexts.h"
#include "win/handles.h"

namespace korvane {
namespace {

using test::ClientPixels;

constexpr int32_t kSide = 150;
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

std::vector<uint8_t> settings_record() {
  std::vector<uint8_t> r;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(2);           // version
  u32(0);           // no border
  u32(0x00FFFFFF);  // white
  u32(1);           // stretched
  u32(1);           // animation on
  u32(0);           // no picture
  u32(0);           // data source
  u32(0);           // data column
  return r;
}

ByteSpan span_of(const std::vector<uint8_t>& v) { return ByteSpan{v.data(), v.size()}; }

uint32_t colour_at(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

int count_of(const ClientPixels& p, uint32_t colour) {
  return static_cast<int>(std::count(p.rgb.begin(), p.rgb.end(), colour));
}

class PictureBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControlPlace place;
    place.left = 2;
    place.top = 1;
    place.width = kSide;
    place.height = kSide;
    place.child_id = 120;
    const std::vector<uint8_t> record = settings_record();
    box_ = PictureBox::create(span_of(record), place, test::shared_test_parent());
    ASSERT_TRUE(box_);
    ShowWindow(box_->hwnd(), SW_SHOWNA);
    test::pump_messages(50);
  }

  void show(const std::vector<uint8_t>& file, DWORD settle_ms = 60) {
    box_->set_picture(span_of(file));
    test::pump_messages(settle_ms);
  }

  ClientPixels shown() { return test::captured(box_->hwnd()); }

  // Waits up to `ms` for the pixel at (x, y) to take `colour`.
  bool wait_for(int x, int y, uint32_t colour, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
      if (colour_at(box_->hwnd(), x, y) == colour) return true;
      test::pump_messages(2);
    }
    return false;
  }

  std::unique_ptr<PictureBox> box_;
};

TEST_F(PictureBoxTest, IsWhiteBeforeAnyPicture) {
  EXPECT_EQ(capture_window(box_->hwnd()).size(), 54 + 452 * 150);
  const ClientPixels p = shown();
  ASSERT_EQ(p.width, kSide);
  ASSERT_EQ(p.height, kSide);
  EXPECT_EQ(count_of(p, kWhite), kSide * kSide);
}

TEST_F(PictureBoxTest, ShowsWhatTheScalerComputes) {
  const struct { int32_t width, height; } sizes[] = {{300, 200}, {150, 150}, {100, 50}};
  for (const auto& size : sizes) {
    const test::TestImage image = test::patterned_image(size.width, size.height);
    show(test::bmp_file_of(image));
    const ImageView view{image.bgr.data(), image.width, image.height, static_cast<ptrdiff_t>(image.width) * 3, 3};
    EXPECT_EQ(test::differing_pixels(shown(), test::expected_scaled(view, kSide, kSide)), 0)
        << size.width << " x " << size.height;
  }
}

TEST_F(PictureBoxTest, JpegShowsItsDecodedPixelsScaled) {
  const std::vector<uint8_t> jpeg = test::jpeg_file_of(test::patterned_image(64, 48));
  std::optional<StillPicture> decoded = decode_picture(span_of(jpeg));
  ASSERT_TRUE(decoded);
  show(jpeg);
  EXPECT_EQ(test::differing_pixels(shown(), test::expected_scaled(decoded->view(), kSide, kSide)), 0);
}

// A JPEG stored on its side with EXIF orientation 6 shows upright: scaled beside the decoder
// when it is set, and scaled again on paint (to the size the turn swaps) once the box changes
// shape. The expectation turns the decoded pixels here, pixel by pixel, before scaling.
TEST_F(PictureBoxTest, JpegTaggedWithOrientation6ShowsUpright) {
  std::vector<uint8_t> jpeg = test::jpeg_file_of(test::patterned_image(64, 48));
  const uint8_t exif[] = {0xFF, 0xE1, 0,    34,   'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                          0,    1,    0x01, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,  0, 0, 0, 0};
  jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
  std::optional<StillPicture> decoded = decode_picture(span_of(jpeg));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->orientation, 6);
  const ImageView stored = decoded->view();  // 64 x 48, top row first
  std::vector<uint8_t> upright(64 * 48 * 3);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 48; ++x)  // upright (x, y) is stored (y, 47 - x)
      std::memcpy(&upright[(static_cast<size_t>(y) * 48 + x) * 3], stored.rows + (47 - x) * stored.stride + y * 3, 3);
  const ImageView turned{upright.data(), 48, 64, 48 * 3, 3};
  show(jpeg);
  EXPECT_EQ(test::differing_pixels(shown(), test::expected_scaled(turned, kSide, kSide)), 0);
  SetWindowPos(box_->hwnd(), nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(box_->hwnd(), nullptr, FALSE);
  test::pump_messages(60);
  const ClientPixels reshaped = shown();
  ASSERT_EQ(reshaped.width, 120);
  EXPECT_EQ(test::differing_pixels(reshaped, test::expected_scaled(turned, 120, 90)), 0);
}

TEST_F(PictureBoxTest, RefusedOrEmptyBytesLeaveItWhite) {
  const std::vector<uint8_t> jpeg = test::jpeg_file_of(test::solid_image(40, 40, 0x204080));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"png", test::png_file_start()},
      {"empty", {}},
      {"gif header only", {'G', 'I', 'F', '8', '9', 'a', 1, 0}},
      {"bmp cut short", {'B', 'M', 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    show(jpeg);
    ASSERT_LT(count_of(shown(), kWhite), kSide * kSide / 2) << c.name;
    show(c.bytes);
    EXPECT_EQ(count_of(shown(), kWhite), kSide * kSide) << c.name;
  }
}

// A JPEG whose decode fails only after every row has been reported, so that the scale beside
// the decoder has started and run: a second frame header deep in the scan data, which the
// library passes over (it warns and fills the rest of the scan) and then refuses when it reads
// on to the end of the image. The box shows its background, not the half-made scale, and takes
// the next picture.
TEST_F(PictureBoxTest, JpegFailingAfterItsRowsLeavesOnlyTheBackground) {
  std::vector<uint8_t> jpeg = test::jpeg_file_of(test::solid_image(600, 400, 0x204080));
  size_t scan = 0;
  for (size_t i = 2; i + 1 < jpeg.size() && !scan; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  const size_t deep = scan + (jpeg.size() - scan) * 3 / 4;
  jpeg[deep] = 0xFF;
  jpeg[deep + 1] = 0xC0;

  struct Seen : DecodeObserver {
    int32_t height = 0, rows = 0;
    int ends = 0;
    bool succeeded = true;
    void pixels_ready(const uint8_t*, int32_t, int32_t h) override { height = h; }
    void rows_complete(int32_t r) override { rows = r; }
    void decoding_ended(bool ok) override {
      ++ends;
      succeeded = ok;
    }
  } seen;
  EXPECT_FALSE(decode_jpeg_observed(span_of(jpeg), &seen));
  EXPECT_EQ(seen.height, 400);
  EXPECT_EQ(seen.rows, 400);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_FALSE(seen.succeeded);

  const std::vector<uint8_t> good = test::jpeg_file_of(test::solid_image(60, 40, 0x204080));
  show(good);
  ASSERT_EQ(count_of(shown(), kWhite), 0);
  show(jpeg);
  EXPECT_EQ(count_of(shown(), kWhite), kSide * kSide);
  show(good);
  EXPECT_EQ(count_of(shown(), kWhite), 0);
}

// Icons go through the icon decoder and the box's own scaler like every other picture: the
// chosen image, its see-through pixels over the white background, area-averaged to the box.
TEST_F(PictureBoxTest, IconIsDrawnAtFullSizeWithWhiteWhereItIsTransparent) {
  const std::vector<uint8_t> icon = test::icon_file_with_transparent_border();
  show(icon);
  const ClientPixels p = shown();
  const std::optional<StillPicture> over_white = picture_as_shown(span_of(icon));
  ASSERT_TRUE(over_white);
  EXPECT_EQ(test::differing_pixels(p, test::expected_scaled(over_white->view(), kSide, kSide)), 0);
  // The red square covers icon pixels 8..23 of 32: 37.5..112.5 of 150.
  const struct { int x, y; } points[] = {{0, 0}, {30, 30}, {120, 75}, {149, 149}, {75, 5}};
  for (const auto& pt : points) EXPECT_EQ(p.at(pt.x, pt.y), kWhite) << pt.x << "," << pt.y;
  for (int xy : {42, 75, 108}) EXPECT_EQ(p.at(xy, xy), kRed) << xy;
  EXPECT_EQ(count_of(p, 0x000000), 0);
}

TEST_F(PictureBoxTest, TwoFrameGifAlternatesAtItsDelays) {
  std::vector<test::GifTestImage> frames = {test::gif_solid(0, 0, 10, 10, 0), test::gif_solid(0, 0, 10, 10, 1)};
  frames[0].delay = 0;   // stands for 50 ms
  frames[1].delay = 20;  // 200 ms
  show(test::make_gif(10, 10, {kRed, kBlue}, frames), 0);

  struct Run {
    uint32_t colour;
    ULONGLONG start;
  };
  std::vector<Run> runs;
  const ULONGLONG end = GetTickCount64() + 2000;
  while (GetTickCount64() < end) {
    const uint32_t c = colour_at(box_->hwnd(), 75, 75);
    if (runs.empty() || runs.back().colour != c) runs.push_back({c, GetTickCount64()});
    test::pump_messages(2);
  }
  std::vector<ULONGLONG> red, blue;
  for (size_t i = 1; i + 1 < runs.size(); ++i) {  // the first and last runs are cut by the window
    const ULONGLONG length = runs[i + 1].start - runs[i].start;
    if (runs[i].colour == kRed)
      red.push_back(length);
    else if (runs[i].colour == kBlue)
      blue.push_back(length);
    else
      ADD_FAILURE() << "unexpected colour " << std::hex << runs[i].colour;
    if (i + 1 < runs.size() && runs[i].colour == runs[i + 1].colour) ADD_FAILURE() << "no alternation";
  }
  ASSERT_GE(red.size(), 3u);
  ASSERT_GE(blue.size(), 3u);
  std::sort(red.begin(), red.end());
  std::sort(blue.begin(), blue.end());
  // Medians, with room for a loaded 2-core machine.
  EXPECT_GE(red[red.size() / 2], 25u);
  EXPECT_LE(red[red.size() / 2], 130u);
  EXPECT_GE(blue[blue.size() / 2], 150u);
  EXPECT_LE(blue[blue.size() / 2], 330u);
}

TEST_F(PictureBoxTest, RestoredFrameAreaShowsThePreviousFrameAgain) {
  // A covers the screen; B (disposal 8) a small area; C elsewhere. The background index names
  // yellow, which must not appear: restoring puts A's pixels back.
  std::vector<test::GifTestImage> frames = {test::gif_solid(0, 0, 20, 20, 0), test::gif_solid(2, 2, 6, 6, 1),
                                            test::gif_solid(12, 12, 6, 6, 2)};
  frames[0].disposal_code = 4;
  frames[0].delay = 10;
  frames[1].disposal_code = 8;
  frames[1].delay = 30;
  frames[2].delay = 500;
  std::vector<uint8_t> gif = test::make_gif(20, 20, {kRed, kBlue, kGreen, kYellow}, frames);
  gif[11] = 3;  // background index
  show(gif, 0);
  ASSERT_TRUE(wait_for(37, 37, kBlue, 3000)) << "B never shown";
  ASSERT_TRUE(wait_for(112, 112, kGreen, 3000)) << "C never shown";
  const ClientPixels p = shown();
  EXPECT_EQ(p.at(37, 37), kRed);
  EXPECT_EQ(p.at(112, 112), kGreen);
  for (uint32_t absent : {kBlue, kWhite, kYellow}) EXPECT_EQ(count_of(p, absent), 0) << std::hex << absent;
}

// A single image is composed as the first frame of an animation is: its transparent index
// shows the white canvas in both.
// An animation plays in the view the user chose: each frame shows only the chosen part of it,
// averaged from that part's sub-pixel edges.
TEST_F(PictureBoxTest, AnimationPlaysInTheChosenView) {
  const std::vector<uint32_t> colours = {kRed, kBlue, kGreen, kYellow, 0x808080, 0x203040, 0xC0A080, 0x10E0F0};
  std::vector<test::GifTestImage> frames;
  std::vector<ClientPixels> expected;
  // Cover, then zoomed in once, around the centre of a 3:2 picture.
  const PictureView view = commanded_view(commanded_view(PictureView{}, ViewCommand::zoom_in, {60, 40}, {kSide, kSide}),
                                          ViewCommand::zoom_in, {60, 40}, {kSide, kSide});
  for (int f = 0; f < 2; ++f) {
    test::GifTestImage image = test::gif_solid(0, 0, 60, 40, 0);
    std::vector<uint8_t> bgr;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const uint8_t index = uint8_t((x / 3 + y / 2 + f * 3) % 8);
        image.indices[size_t(y) * 60 + x] = index;
        bgr.insert(bgr.end(), {uint8_t(colours[index]), uint8_t(colours[index] >> 8), uint8_t(colours[index] >> 16)});
      }
    image.delay = 30;
    frames.push_back(image);
    std::vector<uint8_t> scaled(size_t{kSide} * kSide * 4);
    ASSERT_TRUE(scale_area_average_from(ImageView{bgr.data(), 60, 40, 180, 3},
                                        source_rect(view, {60, 40}, {kSide, kSide}),
                                        MutableImageView{scaled.data(), kSide, kSide, kSide * 4, 4}));
    ClientPixels want;
    want.width = want.height = kSide;
    for (size_t i = 0; i < scaled.size(); i += 4)
      want.rgb.push_back(uint32_t{scaled[i + 2]} << 16 | uint32_t{scaled[i + 1]} << 8 | scaled[i]);
    expected.push_back(want);
  }
  show(test::make_gif(60, 40, colours, frames), 100);
  box_->change_view(ViewCommand::zoom_in);
  box_->change_view(ViewCommand::zoom_in);
  bool seen[2] = {false, false};
  const ULONGLONG end = GetTickCount64() + 3000;
  while (GetTickCount64() < end && !(seen[0] && seen[1])) {
    test::pump_messages(20);
    const ClientPixels now = shown();
    for (int f = 0; f < 2; ++f) seen[f] = seen[f] || now == expected[f];
  }
  EXPECT_TRUE(seen[0]) << "the first frame's part never showed";
  EXPECT_TRUE(seen[1]) << "the second frame's part never showed";
}

TEST_F(PictureBoxTest, TransparentIndexShowsWhiteInASingleImageAndInAnAnimation) {
  test::GifTestImage image = test::gif_solid(0, 0, 10, 10, 1);
  image.transparent = true;
  image.transparent_index = 1;
  show(test::make_gif(10, 10, {kRed, kBlue}, {image}));
  EXPECT_EQ(count_of(shown(), kWhite), kSide * kSide);

  test::GifTestImage second = test::gif_solid(0, 0, 10, 10, 0);
  second.delay = 100;
  image.delay = 100;
  show(test::make_gif(10, 10, {kRed, kBlue}, {image, second}), 0);
  ASSERT_TRUE(wait_for(75, 75, kWhite, 2000));
  EXPECT_EQ(count_of(shown(), kWhite), kSide * kSide);
}

TEST_F(PictureBoxTest, JpegSetWhileGifPlaysStopsThePlayerFirst) {
  std::vector<test::GifTestImage> frames = {test::gif_solid(0, 0, 10, 10, 0), test::gif_solid(0, 0, 10, 10, 1)};
  frames[0].delay = 2;
  frames[1].delay = 2;
  show(test::make_gif(10, 10, {kRed, kBlue}, frames), 0);
  ASSERT_TRUE(wait_for(75, 75, kBlue, 2000));
  ASSERT_NE(box_->player_thread(), nullptr);
  HANDLE player = nullptr;
  ASSERT_TRUE(
      DuplicateHandle(GetCurrentProcess(), box_->player_thread(), GetCurrentProcess(), &player, SYNCHRONIZE, FALSE, 0));

  const std::vector<uint8_t> jpeg = test::jpeg_file_of(test::solid_image(30, 30, 0x208040));
  box_->set_picture(span_of(jpeg));
  EXPECT_EQ(WaitForSingleObject(player, 0), WAIT_OBJECT_0) << "player still running after set picture";
  EXPECT_EQ(box_->player_thread(), nullptr);
  CloseHandle(player);

  test::pump_messages(50);
  const ClientPixels jpeg_shown = shown();
  EXPECT_EQ(count_of(jpeg_shown, kRed) + count_of(jpeg_shown, kBlue), 0);
  for (int i = 0; i < 10; ++i) {
    test::pump_messages(30);
    EXPECT_TRUE(shown() == jpeg_shown) << "a GIF frame came over the JPEG";
  }
}

TEST_F(PictureBoxTest, ThousandPicturesLeaveNoGdiObjectsBehind) {
  std::vector<test::GifTestImage> frames = {test::gif_solid(0, 0, 16, 16, 0), test::gif_solid(4, 4, 8, 8, 1)};
  frames[1].disposal_code = 8;
  const std::vector<std::vector<uint8_t>> files = {
      test::jpeg_file_of(test::patterned_image(40, 30)),
      test::make_gif(16, 16, {kRed, kBlue}, frames),
      test::icon_file_with_transparent_border(),
      test::png_file_start(),
  };
  // Wine's GetGuiResources and GetProcessHandleCount count nothing (0); there the owners' own
  // counts stand in: GDI objects, and the box's icons, player threads and events.
  struct Counts {
    DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    long owned_gdi = live_gdi_objects();
    long owned_handles = PictureBox::live_handles();
    DWORD handles = 0;
    Counts() { GetProcessHandleCount(GetCurrentProcess(), &handles); }
  };
  for (const auto& f : files) show(f, 20);  // warm up: first-use allocations of the system
  const Counts before;
  for (int i = 0; i < 1000; ++i) {
    box_->set_picture(span_of(files[i % files.size()]));
    test::pump_messages(0);  // paints: draws the icon, starts the animation player
  }
  show({}, 20);
  const Counts after;
  EXPECT_LE(after.gdi, before.gdi + 2);
  EXPECT_EQ(after.owned_gdi, before.owned_gdi);
  EXPECT_EQ(after.owned_handles, before.owned_handles);
  EXPECT_LE(after.handles, before.handles + 2);
}

// The right click's menu, read while it is open (a timer of this thread runs inside the menu's own
// loop): its entries and their keys in the interface's language, whatever the system's.
std::vector<std::wstring> g_menu_entries;
void CALLBACK read_open_menu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (!popup || !IsWindowVisible(popup)) return;
  KillTimer(nullptr, timer);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    g_menu_entries.push_back(text);
  }
  EndMenu();
}

TEST_F(PictureBoxTest, MenuNamesItsEntriesAndTheirKeys) {
  g_menu_entries.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, read_open_menu);
  ASSERT_NE(timer, 0u);
  POINT at{40, 40};
  ClientToScreen(box_->hwnd(), &at);
  SendMessageW(box_->hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box_->hwnd()), MAKELPARAM(at.x, at.y));
  KillTimer(nullptr, timer);
  const std::vector<std::wstring> want = {
      L"向右旋转\tCtrl+R", L"向左旋转\tCtrl+Shift+R", L"水平翻转\tCtrl+M", L"还原", L"",
      L"粘贴图片\tCtrl+V", L"复制头像\tCtrl+C"};
  EXPECT_EQ(g_menu_entries, want);
}

// An animation of any format, as the player sees it: a 2 x 2 canvas whose first frame is wholly
// see-through blue, its second opaque red, played once.
class SeeThroughThenRed : public Animation {
 public:
  ImageView canvas() const override { return ImageView{pixels_, 2, 2, 8, 4}; }
  bool step() override {
    ++steps_;
    const uint8_t pixel[4] = {0xFF, 0, 0, 0};  // blue, alpha 0
    const uint8_t red[4] = {0, 0, 0xFF, 0xFF};
    for (int i = 0; i < 4; ++i) std::memcpy(pixels_ + 4 * i, steps_ % 2 ? pixel : red, 4);
    change_.drawn = PixelRect{0, 0, 2, 2};
    return true;
  }
  const CanvasChange& last_change() const override { return change_; }
  uint32_t delay_ms() const override { return 300; }
  uint32_t loop_count() const override { return 1; }
  bool step_ended_loop() const override { return steps_ % 2 == 0; }

 private:
  uint8_t pixels_[16] = {};
  int steps_ = 0;
  CanvasChange change_;
};

TEST_F(PictureBoxTest, PlayerComposesSeeThroughFramesOverTheBackgroundAndStopsAfterItsLoops) {
  OpenedPicture opened;
  opened.animation = std::make_unique<SeeThroughThenRed>();
  AnimationPlayer player(box_->hwnd(), ScenePicture(std::move(opened), Bgr{0, 0xFF, 0}));
  player.start();
  EXPECT_TRUE(wait_for(75, 75, kGreen, 2000)) << "the see-through frame shows the background";
  ASSERT_TRUE(wait_for(75, 75, kRed, 2000));
  // Played once: the thread ends on the last frame, which stays.
  EXPECT_EQ(WaitForSingleObject(player.thread(), 2000), WAIT_OBJECT_0);
  EXPECT_EQ(count_of(shown(), kRed), kSide * kSide);
}

}  // namespace
}  // namespace korvane
