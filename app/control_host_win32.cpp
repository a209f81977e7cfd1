// The handlers' view of the controls: property access by number, dialogs, the avatar, files and
// message boxes, all on the real controls and services.
#include "app/clipboard_win32.h"
#include "app/main_window_win32.h"
#include "win/colours.h"
#include "services/date_time.h"
#include "services/file_io.h"
#include "services/message_box_win32.h"

namespace korvane {

Text MainWindow::read_text_property(uint32_t control_id, int property) {
  // Every accessor looks its control up by id; an unknown id reads as missing, ignores writes, or
  // answers false.
  Entry* e = find(control_id);
  return e ? e->control->read_text(property) : Text();
}

void MainWindow::write_text_property(uint32_t control_id, int property, const char* value) {
  if (Entry* e = find(control_id)) e->control->write_text(property, value);
}

void MainWindow::write_integer_property(uint32_t control_id, int property, int32_t value) {
  if (Entry* e = find(control_id)) e->control->write_integer(property, value);
}

void MainWindow::write_bytes_property(uint32_t control_id, int property, ByteSpan value) {
  if (Entry* e = find(control_id)) e->control->write_bytes(property, value);
}

void MainWindow::give_bytes_property(uint32_t control_id, int property, Bytes value) {
  if (Entry* e = find(control_id)) e->control->take_bytes(property, std::move(value));
}

bool MainWindow::show_dialog(uint32_t control_id) {
  Entry* e = find(control_id);
  // False for an unknown id as well as for a control that does not show.
  return e && e->control->show();
}

bool MainWindow::register_drop_window(uint32_t drop_target_id, uint32_t window_control_id) {
  Entry* e = find(drop_target_id);
  // Both ids must resolve; the drop target is asked only when the other control has a window.
  HWND window = window_handle(window_control_id);
  return e && window && e->control->register_window(window);
}

Bytes MainWindow::make_avatar(uint32_t picture_box_id) {
  Entry* e = find(picture_box_id);
  // The stored colour comes back as a COLORREF (0x00BBGGRR) and is repacked as the 0x00RRGGBB the
  // picture box expects: red, 0x000000FF, becomes 0x00FF0000.
  const COLORREF background = background_colour(settings_.background_colour);
  return e ? e->control->make_avatar(uint32_t{GetRValue(background)} << 16 | uint32_t{GetGValue(background)} << 8 |
                                     GetBValue(background))
           : Bytes();
}

ClipboardPicture MainWindow::read_clipboard_picture() { return korvane::read_clipboard_picture(hwnd()); }

bool MainWindow::offer_picture(uint32_t picture_box_id, Bytes bytes) {
  Entry* e = find(picture_box_id);
  return e && e->control->offer_picture(std::move(bytes));
}

// The main window becomes the clipboard's owner for the blocks written.
bool MainWindow::write_clipboard_picture(ByteSpan dib, ByteSpan png) {
  return korvane::write_clipboard_picture(hwnd(), dib, png);
}

// Files, time and message boxes go straight to the services with their results unchanged, so
// handlers reach them through the same host as the controls.
Bytes MainWindow::read_file(const char* name) { return korvane::read_file(name); }

int MainWindow::write_file(const char* name, std::initializer_list<ByteSpan> contents) {
  return korvane::write_file(name, contents);
}

double MainWindow::current_time() { return korvane::current_time(); }

int32_t MainWindow::message_box(const char* text, int32_t flags, const char* title) {
  return korvane::message_box(text, flags, title);
}

}  // namespace korvane
