// The main window: built from the window definition, it owns the nine controls, raises their
// events to the bound handlers, and implements the handlers' view of the controls.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "app/control_settings.h"
#include "app/control_win32.h"
#include "app/handlers.h"
#include "app/window_definition.h"
#include "values/display_scale.h"
#include "win/handles.h"
#include "win/window_base.h"

namespace korvane {

class MainWindow : public WindowBase<MainWindow>, public ControlHost {
 public:
  // Nothing when the window or any control cannot be made.
  static std::unique_ptr<MainWindow> build(const WindowDefinition& definition);
  ~MainWindow() override;

  // Brings in the picture at `path` by the handlers' own road once the window has shown and
  // painted, as if the user had just chosen it.
  void bring_in_after_show(Text path);

  // Keyboard and wheel handling before translation: true when the message was consumed.
  bool pre_translate(const MSG& message);

  // ControlHost
  Text read_text_property(uint32_t control_id, int property) override;
  void write_text_property(uint32_t control_id, int property, const char* value) override;
  void write_integer_property(uint32_t control_id, int property, int32_t value) override;
  void write_bytes_property(uint32_t control_id, int property, ByteSpan value) override;
  void give_bytes_property(uint32_t control_id, int property, Bytes value) override;
  bool show_dialog(uint32_t control_id) override;
  bool register_drop_window(uint32_t drop_target_id, uint32_t window_control_id) override;
  Bytes make_avatar(uint32_t picture_box_id) override;
  Bytes read_file(const char* name) override;
  int write_file(const char* name, std::initializer_list<ByteSpan> contents) override;
  double current_time() override;
  int32_t message_box(const char* text, int32_t flags, const char* title) override;
  ClipboardPicture read_clipboard_picture() override;
  bool offer_picture(uint32_t picture_box_id, Bytes bytes) override;
  bool write_clipboard_picture(ByteSpan dib, ByteSpan png) override;
  void note_picture_pasted() override { picture_pasted_ = true; }
  bool picture_pasted() override { return picture_pasted_; }

  // The platform handle of a control's window, or null.
  HWND window_handle(uint32_t control_id) const;

 private:
  struct Entry {
    const ControlRecord* record = nullptr;
    size_t row = 0;  // 1-based row of the control table
    std::unique_ptr<Control> control;
  };

  MainWindow(const WindowDefinition& definition, WindowSettings settings);
  bool create_main_window();
  bool create_controls();
  void arrange_controls();
  ControlPlace place_of(const ControlRecord& record, int dpi) const;
  SIZE outer_size(int dpi) const;
  void load_icons();
  POINT centred(SIZE outer) const;
  // Every control to its place, font and pictures at `dpi`.
  void lay_out(int dpi);
  void raise_event(uint32_t control_id, int event, const char* argument = nullptr);
  Entry* find(uint32_t control_id);
  const Entry* find(uint32_t control_id) const;
  std::vector<HWND> tab_cycle() const;
  void move_focus(bool backwards);
  Entry* picture_box();
  bool offer_wheel_to_picture_box(const MSG& message);

  friend class WindowBase<MainWindow>;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_window_gone();
  void on_paint();
  void on_command(WPARAM wparam, LPARAM lparam);
  void on_activate(WPARAM wparam);
  void on_dpi_changed(int dpi, const RECT& suggested);
  void on_destroy();

  const WindowDefinition& definition_;
  WindowSettings settings_;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  SIZE design_client_{};  // the client area at 96 DPI, from the definition's outer size
  int dpi_ = kDesignDpi;
  IconHandle big_icon_;
  IconHandle small_icon_;
  HWND focus_before_deactivation_ = nullptr;
  Text picture_to_bring_in_;  // until the message that brings it in
  bool picture_pasted_ = false;
  std::vector<Entry> controls_;
};

}  // namespace korvane
