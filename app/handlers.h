// The program's event handlers: the created handler, the import and generate buttons, and the
// drop target's got-file event; the picture named on the command line; paste and copy. They address controls by number
// only, through `ControlHost`, which the main window implements on the real controls and tests implement with fakes.
// Every value a host call returns belongs to the handler and is released on every path (the owning types do that by
// construction).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "generated/definition_numbers.h"
#include "services/file_dialog.h"
#include "values/bytes.h"
#include "values/text.h"

namespace korvane {

// Control ids, the picture property and the handler references come from the window definition's
// generator; the file dialogs' property numbers are in services/file_dialog.h.

// The save dialog's filter; the open dialog's puts an entry of every picture it reads first.
constexpr const char kPictureFilter[] = "JPG文件(*.jpg)|*.jpg|GIF文件(*.GIF)|*.gif|BMP文件(*.BMP)|*.bmp";
// "所有图片|" and every pattern of the table of formats (picture/formats/format_table.h), then
// kPictureFilter's entries.
std::string open_picture_filter();

// What the clipboard holds as a picture: a file (a file list's first path), or the bytes of a
// picture file the table of formats opens (format_table.h), or neither.
struct ClipboardPicture {
  Text path;
  Bytes bytes;
};

class ControlHost {
 public:
  virtual ~ControlHost() = default;
  virtual Text read_text_property(uint32_t control_id, int property) = 0;
  virtual void write_text_property(uint32_t control_id, int property, const char* value) = 0;
  virtual void write_integer_property(uint32_t control_id, int property, int32_t value) = 0;
  virtual void write_bytes_property(uint32_t control_id, int property, ByteSpan value) = 0;
  // The same with the value handed over: the control keeps it without a copy. Hosts that have
  // nothing to gain lend it instead.
  virtual void give_bytes_property(uint32_t control_id, int property, Bytes value) {
    write_bytes_property(control_id, property, value.span());
  }
  virtual bool show_dialog(uint32_t control_id) = 0;
  virtual bool register_drop_window(uint32_t drop_target_id, uint32_t window_control_id) = 0;
  // The avatar file of the picture box's current picture, drawn as the window shows it: the
  // box's frame under the badge, then the badge's rectangle alone (empty on failure).
  virtual Bytes make_avatar(uint32_t picture_box_id) = 0;
  virtual Bytes read_file(const char* name) = 0;
  virtual int write_file(const char* name, std::initializer_list<ByteSpan> contents) = 0;
  virtual double current_time() = 0;
  virtual int32_t message_box(const char* text, int32_t flags, const char* title) = 0;
  virtual ClipboardPicture read_clipboard_picture() = 0;
  // The picture box shows `bytes` when they open as a picture and otherwise goes on showing what
  // it showed: true when it shows them.
  virtual bool offer_picture(uint32_t picture_box_id, Bytes bytes) = 0;
  // Replaces what the clipboard holds with one picture in two forms; false when it could not.
  virtual bool write_clipboard_picture(ByteSpan dib, ByteSpan png) = 0;
  // A pasted picture has no source picture path; that one came in is remembered here.
  virtual void note_picture_pasted() = 0;
  virtual bool picture_pasted() = 0;
};

void on_created(ControlHost& host);
void on_import_clicked(ControlHost& host);
void on_generate_clicked(ControlHost& host);
void on_got_file(ControlHost& host, const char* path);
// The picture the program was started with: brought in as the open dialog brings one in, its
// path becoming the source picture path whatever its name (a file that cannot be read shows
// white).
void on_picture_named(ControlHost& host, const char* path);
// Paste: the clipboard's file comes in as the command line's picture does; picture bytes come in
// only when they open, and then count as brought in without a source picture path. A clipboard
// without a picture, or with one that does not open, changes nothing and says nothing.
void on_paste(ControlHost& host);
// Copy: the avatar's first image onto the clipboard (clipboard_blocks.h), once a picture has been
// brought in by any road; nothing otherwise.
void on_copy(ControlHost& host);
// Whether a picture has been brought in by any road: a source picture path, or a paste.
bool picture_brought_in(ControlHost& host);

// Runs the handler a reference names; unknown references do nothing.
void run_handler(int32_t reference, ControlHost& host, const char* argument);

// The got-file rule: the text after the last "." of the path, lower-cased, is an extension of the
// table of formats.
bool has_picture_extension(const char* path);

}  // namespace korvane
