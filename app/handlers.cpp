#include "app/handlers.h"

#include "app/clipboard_blocks.h"
#include "picture/formats/format_table.h"
#include "services/date_time.h"

namespace korvane {

void on_created(ControlHost& host) {
  // A refused registration only means no file drops; nothing is said.
  host.register_drop_window(kDropTargetId, kMainWindowControlId);
}

namespace {
// Reads the file whole and hands it over to the picture box, which keeps it (an unreadable file
// gives the empty value, which leaves the box white). Handed over, not copied: a large picture's
// bytes then exist once.
void show_picture_file(ControlHost& host, const char* path) {
  host.give_bytes_property(kPictureBoxId, kPictureProperty, host.read_file(path));
}
}  // namespace

std::string open_picture_filter() { return "所有图片|" + picture_patterns() + "|" + kPictureFilter; }

void on_import_clicked(ControlHost& host) {
  host.write_text_property(kOpenDialogId, kFilterProperty, open_picture_filter().c_str());
  if (!host.show_dialog(kOpenDialogId)) return;
  Text path = host.read_text_property(kOpenDialogId, kFileNameProperty);
  show_picture_file(host, path.c_str());
}

bool has_picture_extension(const char* path) {
  const char* p = path ? path : kEmptyText;
  int32_t position = reverse_find(p, ".");
  int32_t length = text_length(p);
  // The difference is formed in floating point, as the count has always been; for every real
  // length it is exactly length - position (with no dot: length + 1, the whole text).
  auto count = static_cast<int32_t>(truncate_to_integer(static_cast<double>(length) - position));
  Text extension = right_part(p, count);
  Text lower = to_lower_case(extension.c_str());
  return is_picture_extension(lower.get() ? lower.get() : kEmptyText);
}

void on_picture_named(ControlHost& host, const char* path) {
  host.write_text_property(kOpenDialogId, kFileNameProperty, path);
  show_picture_file(host, path ? path : kEmptyText);
}

void on_got_file(ControlHost& host, const char* path) {
  if (!has_picture_extension(path)) return;
  on_picture_named(host, path);
}

void on_paste(ControlHost& host) {
  ClipboardPicture picture = host.read_clipboard_picture();
  if (!picture.path.missing()) {
    on_picture_named(host, picture.path.c_str());
  } else if (!picture.bytes.missing() && host.offer_picture(kPictureBoxId, std::move(picture.bytes))) {
    host.note_picture_pasted();
  }
}

bool picture_brought_in(ControlHost& host) {
  Text source = host.read_text_property(kOpenDialogId, kFileNameProperty);
  return compare_texts(source.get(), kEmptyText) != 0 || host.picture_pasted();
}

void on_copy(ControlHost& host) {
  if (!picture_brought_in(host)) return;
  Bytes avatar = host.make_avatar(kPictureBoxId);
  const std::optional<AvatarForClipboard> forms = clipboard_forms_of_avatar(avatar.span());
  if (forms) host.write_clipboard_picture(forms->dib.span(), forms->png.span());
}

void on_generate_clicked(ControlHost& host) {
  if (!picture_brought_in(host)) {
    host.message_box("图片为空!", 64, "错误:");
    return;
  }
  host.write_text_property(kSaveDialogId, kFilterProperty, kPictureFilter);
  host.write_integer_property(kSaveDialogId, kDialogTypeProperty, 1);
  {
    Text proposed = date_time_text(host.current_time());
    host.write_text_property(kSaveDialogId, kFileNameProperty, proposed.c_str());
  }
  if (!host.show_dialog(kSaveDialogId)) return;

  Bytes avatar = host.make_avatar(kPictureBoxId);
  Text target = host.read_text_property(kSaveDialogId, kFileNameProperty);
  // An avatar that could not be drawn is a file that could not be written.
  int written = avatar.missing() ? 0 : host.write_file(target.c_str(), {avatar.span()});

  Text confirmed = host.read_text_property(kSaveDialogId, kFileNameProperty);
  if (written) {
    Text message = concatenate_texts({"生成成功!文件已保存到\r\n", confirmed.get()});
    host.message_box(message.c_str(), 64, "成功:");
  } else {
    // A file that could not be written is never reported as saved.
    Text message = concatenate_texts({"保存失败!文件未能写入\r\n", confirmed.get()});
    host.message_box(message.c_str(), 0x10, "错误:");
  }
}

void run_handler(int32_t reference, ControlHost& host, const char* argument) {
  switch (reference) {
    case kCreatedHandler: on_created(host); break;
    case kImportHandler: on_import_clicked(host); break;
    case kGenerateHandler: on_generate_clicked(host); break;
    case kGotFileHandler: on_got_file(host, argument); break;
    default: break;
  }
}

}  // namespace korvane
