// The kinds the main window brings itself: label, button, and the hidden windows of controls
// that show nothing.
#include <string>

#include "app/control_settings.h"
#include "app/control_win32.h"
#include "win/colours.h"
#include "win/device_contexts.h"
#include "win/hidden_window.h"
#include "win/wide_text.h"
#include "win/window_base.h"

namespace korvane {
namespace {

const char kHiddenClass[] = "KorvaneHiddenControl";
const char kLabelClass[] = "KorvaneLabel";

class Button : public Control {
 public:
  explicit Button(HWND hwnd) : window_(hwnd) {}
  HWND hwnd() const override { return window_.get(); }

 private:
  WindowHandle window_;
};

// The label paints itself: button face, then its text from the top-left corner, wrapped at
// every "\r\n" and wherever a line is wider than the label.
class Label : public Control, public WindowBase<Label> {
 public:
  explicit Label(LabelSettings settings) : settings_(std::move(settings)) {}
  HWND hwnd() const override { return WindowBase::hwnd(); }

  bool create(const ControlPlace& place, HWND parent) {
    WindowCreation c = child_window(kLabelClass, place, parent);
    c.caption = settings_.text.c_str();
    return create_window(c);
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
    SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, settings_.text_colour);
    const std::wstring text = shown_wide(settings_.text.c_str());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, draw_flags());
  }

  LabelSettings settings_;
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
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return std::make_unique<Button>(hwnd);
}

std::unique_ptr<Control> create_label(ByteSpan record, const ControlPlace& place, HWND parent) {
  std::optional<LabelSettings> settings = read_label_settings(record);
  if (!settings) return nullptr;
  auto label = std::make_unique<Label>(std::move(*settings));
  if (!label->create(place, parent)) return nullptr;
  return label;
}

}  // namespace korvane
