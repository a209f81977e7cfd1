// The kinds the main window brings itself: label, button, and the hidden windows of controls
// that show nothing.
#include <string>
#include <vector>

#include "app/control_settings.h"
#include "app/control_win32.h"
#include "win/colours.h"
#include "win/device_contexts.h"
#include "win/dpi.h"
#include "win/hidden_window.h"
#include "win/wide_text.h"
#include "win/window_base.h"

namespace korvane {
namespace {

const char kHiddenClass[] = "KorvaneHiddenControl";
const char kLabelClass[] = "KorvaneLabel";

// A push button in the default GUI font made for its DPI.
class Button : public Control {
 public:
  explicit Button(HWND hwnd) : window_(hwnd) {}
  HWND hwnd() const override { return window_.get(); }
  void set_dpi(int dpi) override {
    FontHandle font = gui_font_for_dpi(dpi);
    SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font ? font.get() : GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    font_ = std::move(font);  // the one it replaces is no longer the button's
  }

 private:
  FontHandle font_;  // outlives the window that uses it
  WindowHandle window_;
};

// The label paints itself: button face, then its text from the top-left corner, wrapped at
// every "\r\n" and wherever a line is wider than the label. Its font is the default GUI font
// made for its DPI, made smaller where the text would not fit otherwise: every line shows whole,
// none wraps, the last one included.
class Label : public Control, public WindowBase<Label> {
 public:
  explicit Label(LabelSettings settings) : settings_(std::move(settings)) {}
  HWND hwnd() const override { return WindowBase::hwnd(); }

  bool create(const ControlPlace& place, HWND parent) {
    WindowCreation c = child_window(kLabelClass, place, parent);
    c.caption = settings_.text.c_str();
    if (!create_window(c)) return false;
    set_dpi(place.dpi);
    return true;
  }

  void set_dpi(int dpi) override {
    font_ = fitted_font(dpi);
    InvalidateRect(hwnd(), nullptr, FALSE);
  }

 private:
  friend class WindowBase<Label>;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: on_paint(); return 0;
    }
    return default_procedure(message, wparam, lparam);
  }

  UINT draw_flags() const {
    UINT flags = DT_NOCLIP;
    if (settings_.horizontal_alignment == 1) flags |= DT_CENTER;
    if (settings_.horizontal_alignment == 2) flags |= DT_RIGHT;
    if (settings_.word_wrap) {
      flags |= DT_WORDBREAK | DT_VCENTER;
    } else {
      flags |= DT_SINGLELINE;
      if (settings_.vertical_alignment == 1) flags |= DT_VCENTER;
      if (settings_.vertical_alignment == 2) flags |= DT_BOTTOM;
    }
    return flags;
  }

  void on_paint() {
    PaintDc paint(hwnd());
    HDC dc = paint.get();
    RECT client;
    GetClientRect(hwnd(), &client);
    BrushHandle brush(CreateSolidBrush(background_colour(settings_.background_colour)));
    FillRect(dc, &client, brush.get());
    SelectedObject font(dc, font_ ? static_cast<HGDIOBJ>(font_.get()) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, settings_.text_colour);
    const std::wstring text = shown_wide(settings_.text.c_str());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, draw_flags());
  }

  // The largest font, from the default GUI font's size down, in which every line of the text is
  // no wider than the label and all the lines together are no taller.
  FontHandle fitted_font(int dpi) const {
    RECT client;
    GetClientRect(hwnd(), &client);
    const std::vector<std::wstring> lines = text_lines(shown_wide(settings_.text.c_str()));
    WindowDc dc = WindowDc::client(hwnd());
    if (!dc) return gui_font_for_dpi(dpi);
    for (int height = gui_font_height(dpi); height > 1; --height) {
      FontHandle font = gui_font_for_dpi(dpi, height);
      if (!font) return font;
      SelectedObject selected(dc.get(), font.get());
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc.get(), &metrics);
      bool fits = static_cast<LONG>(lines.size()) * metrics.tmHeight <= client.bottom;
      for (const std::wstring& line : lines) {
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), line.c_str(), static_cast<int>(line.size()), &extent);
        fits = fits && extent.cx <= client.right;
      }
      if (fits) return font;
    }
    return gui_font_for_dpi(dpi, 1);
  }

  static std::vector<std::wstring> text_lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
  }

  LabelSettings settings_;
  FontHandle font_;
};

}  // namespace

std::unique_ptr<HiddenWindow> create_hidden_control_window(HWND parent, const ControlPlace& place) {
  return HiddenWindow::create(kHiddenClass, place, parent);
}

std::unique_ptr<Control> create_button(ByteSpan record, const ControlPlace& place, HWND parent) {
  std::optional<ButtonSettings> settings = read_button_settings(record);
  if (!settings) return nullptr;
  DWORD style = child_style(place) | WS_TABSTOP | BS_CENTER | BS_VCENTER | BS_MULTILINE |
                (settings->button_type == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  HWND hwnd =
      CreateWindowExW(0, L"BUTTON", shown_wide(settings->caption.c_str()).c_str(), style, place.left, place.top,
                      place.width, place.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.child_id)),
                      GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  auto button = std::make_unique<Button>(hwnd);
  button->set_dpi(place.dpi);
  return button;
}

std::unique_ptr<Control> create_label(ByteSpan record, const ControlPlace& place, HWND parent) {
  std::optional<LabelSettings> settings = read_label_settings(record);
  if (!settings) return nullptr;
  auto label = std::make_unique<Label>(std::move(*settings));
  if (!label->create(place, parent)) return nullptr;
  return label;
}

}  // namespace korvane
