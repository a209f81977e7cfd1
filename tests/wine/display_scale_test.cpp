// The window laid out for the display's DPI. This program runs once per DPI of the table (the
// prefix of KORVANE_DPI, see tools/wine-env.sh): at 96, and as "<case>.dpi120", ".dpi144" and
// ".dpi192". Sizes are the definition's 96-DPI sizes times the scale, to a pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/main_window_win32.h"
#include "app/window_definition.h"
#include "generated/definition_numbers.h"
#include "win/com.h"

#include "support/app_driver.h"
#include "support/box_window.h"

namespace korvane::test {
namespace {

// This test program sees the screen's real pixels and the windows' real sizes, as the program
// under test does: it is aware of the DPI too.
const bool kDpiAware = SetProcessDPIAware() != FALSE;

int test_dpi() {
  const char* dpi = std::getenv("KORVANE_DPI");
  return dpi && std::atoi(dpi) > 0 ? std::atoi(dpi) : 96;
}
double scale() { return test_dpi() / 96.0; }

TEST(DisplayScale, PrefixShowsAtTheTestDpi) {
  ASSERT_TRUE(kDpiAware);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), test_dpi());
  ReleaseDC(nullptr, screen);
}

// The caption bar's buttons are glyphs of Marlett: the prefix has the font itself, not a stand-in.
TEST(DisplayScale, CaptionBarGlyphFontIsThere) {
  LOGFONTW wanted{};
  wanted.lfHeight = -13;
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Marlett");
  HFONT font = CreateFontIndirectW(&wanted);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  EXPECT_STREQ(face, L"Marlett");
}

// The pixels of a window's rectangle as the screen shows them: 0x00RRGGBB, top row first.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // Dark enough to be the ink of black text, not a 3D edge or a face.
  bool ink(int x, int y) const {
    const uint32_t p = at(x, y);
    return (p >> 16 & 0xFF) < 0x50 && (p >> 8 & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
  }
};

ScreenPixels screen_pixels(HWND window) {
  ClientPixels shown = shown_on_screen(window);
  return ScreenPixels{shown.width, shown.height, std::move(shown.rgb)};
}

// Runs of rows holding ink within columns [left, right) and rows [top, bottom): first and last
// row of each.
std::vector<std::pair<int, int>> ink_bands(const ScreenPixels& s, int left, int right, int top, int bottom) {
  std::vector<std::pair<int, int>> bands;
  for (int y = top; y < bottom; ++y) {
    bool any = false;
    for (int x = left; x < right && !any; ++x) any = s.ink(x, y);
    if (!any) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.emplace_back(y, y);
    }
  }
  return bands;
}

using ScaledWindow = ProgramWindowTest;

void expect_scaled(double design, LONG shown, const char* what, double by = scale()) {
  EXPECT_LE(std::fabs(design * by - shown), 1.0) << what << ": " << design << " x " << by;
}

// The frame (caption bar and borders) around the main window's client area at `dpi`.
SIZE frame_at(HWND window, int dpi) {
  using AdjustForDpi = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
  auto* adjust = reinterpret_cast<AdjustForDpi*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
  RECT frame{0, 0, 0, 0};
  if (adjust) adjust(&frame, GetWindowLongA(window, GWL_STYLE), FALSE, GetWindowLongA(window, GWL_EXSTYLE), dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// The client area the definition's 163 x 306 outer size leaves at 96 DPI.
SIZE design_client(HWND window) {
  const SIZE frame = frame_at(window, 96);
  return SIZE{163 - frame.cx, 306 - frame.cy};
}

// The main window's visible controls at `by` times their 96-DPI places and sizes.
void expect_controls(HWND window, double by) {
  struct Design {
    int id;
    int left, top, width, height;
  } controls[] = {{kImportButtonChildId, 3, 152, 72, 24},    {kPictureBoxChildId, 2, 1, 150, 150},
                  {kGenerateButtonChildId, 78, 153, 72, 24}, {kBadgeButtonChildId, 94, 71, 60, 83},
                  {kBrowserBoxChildId, 1, 1, 1, 1},          {kLabelChildId, 2, 183, 153, 82}};
  for (const Design& d : controls) {
    SCOPED_TRACE(d.id);
    HWND h = find_child_by_id(window, d.id);
    ASSERT_NE(h, nullptr);
    const RECT r = rect_in_parent(h);
    expect_scaled(d.left, r.left, "left", by);
    expect_scaled(d.top, r.top, "top", by);
    expect_scaled(d.width, r.right - r.left, "width", by);
    expect_scaled(d.height, r.bottom - r.top, "height", by);
  }
}

// The badge's shape is the phone body, (4, 4) to (56, 79) of its 96-DPI picture, scaled.
void expect_badge_shape(HWND badge, double by) {
  ASSERT_NE(badge, nullptr);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(badge, shape), COMPLEXREGION);
  RECT box;
  GetRgnBox(shape, &box);
  DeleteObject(shape);
  expect_scaled(4, box.left, "left", by);
  expect_scaled(4, box.top, "top", by);
  expect_scaled(56, box.right, "right", by);
  expect_scaled(79, box.bottom, "bottom", by);
}

TEST_F(ScaledWindow, ClientAreaAndControlsAreTheirDesignSizesTimesTheScale) {
  RECT client;
  GetClientRect(window_, &client);
  expect_scaled(design_client(window_).cx, client.right, "client width");
  expect_scaled(design_client(window_).cy, client.bottom, "client height");
  expect_controls(window_, scale());
}

TEST_F(ScaledWindow, BadgeShapeScales) { expect_badge_shape(child(kBadgeButtonChildId), scale()); }

// Moved to a display of another DPI, the window built here takes its size, its controls' places,
// fonts and badge for that DPI, stays centred, and comes back exactly when moved back.
TEST(DpiChange, WindowFollowsTheNewDpiAndStaysCentred) {
  OleSession ole;
  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  ASSERT_TRUE(definition);
  std::unique_ptr<MainWindow> main = MainWindow::build(*definition);
  ASSERT_TRUE(main);
  HWND window = main->window_handle(kMainWindowControlId);
  RECT before;
  GetWindowRect(window, &before);
  auto button_font_height = [&] {
    LOGFONTW font{};
    GetObjectW(
        reinterpret_cast<HFONT>(SendMessageW(find_child_by_id(window, kGenerateButtonChildId), WM_GETFONT, 0, 0)),
        sizeof font, &font);
    return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  };
  const LONG font_before = button_font_height();

  const int dpi = test_dpi() * 2;
  RECT suggested{10, 20, 400, 700};  // where the platform would put it: not centred
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  // The outer size that gives the scaled client area at the new DPI. (Wine keeps drawing the
  // frame at the system's DPI, so the client area itself is not checked here.)
  RECT after;
  GetWindowRect(window, &after);
  const SIZE frame = frame_at(window, dpi);
  expect_scaled(design_client(window).cx, after.right - after.left - frame.cx, "client width", dpi / 96.0);
  expect_scaled(design_client(window).cy, after.bottom - after.top - frame.cy, "client height", dpi / 96.0);
  expect_controls(window, dpi / 96.0);
  expect_badge_shape(find_child_by_id(window, kBadgeButtonChildId), dpi / 96.0);
  EXPECT_NEAR(button_font_height(), 2 * font_before, 1);
  EXPECT_EQ(after.left, (GetSystemMetrics(SM_CXSCREEN) - (after.right - after.left)) / 2);
  EXPECT_EQ(after.top, (GetSystemMetrics(SM_CYSCREEN) - (after.bottom - after.top)) / 2);

  RECT back = before;
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(test_dpi(), test_dpi()), reinterpret_cast<LPARAM>(&back));
  RECT again;
  GetWindowRect(window, &again);
  EXPECT_TRUE(EqualRect(&again, &before));
  EXPECT_EQ(button_font_height(), font_before);
}

// Every line of the label shows whole: six bands of ink, none wrapped onto a seventh, the last
// above the label's bottom edge, nothing reaching its right edge.
TEST_F(ScaledWindow, EveryLabelLineShowsWhole) {
  HWND label = child(kLabelChildId);
  ASSERT_NE(label, nullptr);
  const ScreenPixels s = screen_pixels(label);
  const auto bands = ink_bands(s, 0, s.width, 0, s.height);
  ASSERT_EQ(bands.size(), 6u);
  EXPECT_LT(bands.back().second, s.height - 1);
  EXPECT_TRUE(ink_bands(s, s.width - 1, s.width, 0, s.height).empty());
}

// The caption is one line inside the button's face, clear of its edges, and as tall as its
// font: not cut, not wrapped. (按钮2: without the focus, so no focus rectangle crosses it.)
TEST_F(ScaledWindow, ButtonCaptionShowsWhole) {
  HWND button = child(kGenerateButtonChildId);
  ASSERT_NE(button, nullptr);
  const ScreenPixels s = screen_pixels(button);
  const int edge = static_cast<int>(std::lround(3 * scale()));
  const auto bands = ink_bands(s, edge, s.width - edge, edge, s.height - edge);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_GT(bands[0].first, edge);
  EXPECT_LT(bands[0].second, s.height - edge - 1);
  EXPECT_GE(bands[0].second - bands[0].first + 1, 7 * scale());
}

}  // namespace
}  // namespace korvane::test
