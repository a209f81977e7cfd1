/*
 * Tests the app's event handlers against FakeHost, a ControlHost that serves files, dialog
 * answers, the clipboard and the avatar from its public fields and appends a short string to calls
 * for each request that matters. Each test sets those fields, runs one or more handlers, then
 * checks the properties written, the picture box bytes and the exact order of calls. Properties
 * live in maps keyed by control id and property, so a value one handler writes (the open dialog's
 * file name) is what a later handler reads. Calls that only set properties are not logged, so
 * calls shows just the visible steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "app/handlers.h"
#include "picture/imaging/bmp_file.h"
#include "picture/formats/format_table.h"
#include "services/date_time.h"

namespace korvane {
namespace {

// A host that records what the handlers ask of it.
class FakeHost : public ControlHost {
 public:
  // Keyed by (control id, property id); reading an unset key through operator[] inserts and
  // returns the empty string, which is what a fresh control reads as.
  std::map<std::pair<uint32_t, int>, std::string> texts;
  std::map<std::pair<uint32_t, int>, int32_t> integers;
  std::vector<std::string> calls;
  std::map<std::string, std::string> files;  // name -> content
  bool dialog_result = true;
  // Left empty, a confirmed dialog keeps whatever file name the property already held.
  std::string dialog_confirms;  // what the dialog puts in its file name on OK
  // Zero makes write_file fail: the call is still logged but nothing is stored in files.
  int write_result = 1;
  std::string picture;  // the picture box's bytes
  // A fixed clock, so the proposed save name is always 2024年5月6日7时8分9秒.
  double now = date_time_value(2024, 5, 6, 7, 8, 9);

  // Both helpers use operator[], so an unset property reads as "" or 0 rather than failing.
  std::string text(uint32_t id, int p) { return texts[{id, p}]; }
  int32_t integer(uint32_t id, int p) { return integers[{id, p}]; }

  Text read_text_property(uint32_t id, int p) override { return Text::copy_of(texts[{id, p}].c_str()); }
  void write_text_property(uint32_t id, int p, const char* v) override { texts[{id, p}] = v ? v : ""; }
  void write_integer_property(uint32_t id, int p, int32_t v) override { integers[{id, p}] = v; }
  // Every byte write is logged as "set picture", but only the picture box's picture property is
  // kept in picture.
  void write_bytes_property(uint32_t id, int p, ByteSpan v) override {
    calls.push_back("set picture");
    if (id == kPictureBoxId && p == kPictureProperty) picture.assign(reinterpret_cast<const char*>(v.data), v.size);
  }
  bool show_dialog(uint32_t id) override {
    calls.push_back(id == kOpenDialogId ? "show open" : "show save");
    // The file name is written only on OK with dialog_confirms set, so a cancel leaves the earlier
    // name in place, as the import cancel test relies on.
    if (dialog_result && !dialog_confirms.empty()) texts[{id, kFileNameProperty}] = dialog_confirms;
    return dialog_result;
  }
  bool register_drop_window(uint32_t drop, uint32_t window) override {
    // Logs "register 1" only when both ids are the expected ones, so one string checks both
    // arguments.
    calls.push_back("register " + std::to_string(drop == kDropTargetId && window == kMainWindowControlId));
    return true;
  }
  bool avatar_fails = false;
  std::string avatar = "AVATAR";
  Bytes make_avatar(uint32_t id) override {
    calls.push_back(id == kPictureBoxId ? "avatar of the box" : "avatar of another control");
    // avatar_fails yields empty Bytes, the case in which generation must write nothing.
    return avatar_fails ? Bytes() : Bytes::copy_of(avatar.data(), avatar.size());
  }
  Bytes read_file(const char* name) override {
    auto it = files.find(name);
    // An unknown name gives empty Bytes; the import and named-picture tests expect that empty
    // value to reach the box.
    if (it == files.end()) return Bytes();
    return Bytes::copy_of(it->second.data(), it->second.size());
  }
  int write_file(const char* name, std::initializer_list<ByteSpan> contents) override {
    std::string all;
    for (ByteSpan c : contents) all.append(reinterpret_cast<const char*>(c.data), c.size);
    calls.push_back(std::string("write ") + name);
    // A failed write is logged above but leaves files unchanged, so a test can tell the attempt
    // from the result.
    if (write_result) files[name] = all;
    return write_result;
  }
  double current_time() override { return now; }
  int32_t message_box(const char* text, int32_t flags, const char* title) override {
    calls.push_back(std::string("message ") + text + " | " + std::to_string(flags) + " | " + title);
    return 0;
  }
  // The clipboard: what a paste finds, and what a copy left.
  std::string clipboard_path, clipboard_bytes;
  std::string copied_dib, copied_png;
  bool picture_opens = true;
  bool pasted = false;
  ClipboardPicture read_clipboard_picture() override {
    calls.push_back("read clipboard");
    ClipboardPicture found;
    found.path = Text::copy_of(clipboard_path.c_str());
    found.bytes = Bytes::copy_of(clipboard_bytes.data(), clipboard_bytes.size());
    return found;
  }
  bool offer_picture(uint32_t id, Bytes bytes) override {
    calls.push_back(id == kPictureBoxId ? "offer picture" : "offer to another control");
    // The bytes reach the box only when picture_opens is set, mimicking a control that rejects
    // data it cannot open.
    if (picture_opens) picture.assign(reinterpret_cast<const char*>(bytes.data()), bytes.span().size);
    return picture_opens;
  }
  bool write_clipboard_picture(ByteSpan dib, ByteSpan png) override {
    calls.push_back("write clipboard");
    copied_dib.assign(reinterpret_cast<const char*>(dib.data), dib.size);
    copied_png.assign(reinterpret_cast<const char*>(png.data), png.size);
    return true;
  }
  // These two share the pasted flag, letting a test see whether a handler recorded a successful
  // paste.
  void note_picture_pasted() override { pasted = true; }
  bool picture_pasted() override { return pasted; }
};

TEST(CreatedHandler, RegistersTheMainWindowWithTheDropTarget) {
  FakeHost host;
  on_created(host);
  // Creation does nothing but register the main window as the drop target.
  EXPECT_EQ(host.calls, std::vector<std::string>{"register 1"});
}

TEST(ImportHandler, ReadsTheChosenFileIntoThePictureBox) {
  FakeHost host;
  host.files["C:\\p\\a.jpg"] = "JPEGDATA";
  host.dialog_confirms = "C:\\p\\a.jpg";
  on_import_clicked(host);
  // The open dialog's filter is written before it is shown, built from the table of formats.
  EXPECT_EQ(host.text(kOpenDialogId, kFilterProperty), open_picture_filter());
  EXPECT_EQ(host.picture, "JPEGDATA");
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "C:\\p\\a.jpg");
}

TEST(ImportHandler, CancelChangesNothingAndAnyExtensionIsAccepted) {
  FakeHost host;
  host.texts[{kOpenDialogId, kFileNameProperty}] = "C:\\first.gif";
  host.dialog_result = false;
  on_import_clicked(host);
  // A cancelled open dialog logs only its own showing: no picture write follows.
  EXPECT_EQ(host.calls, std::vector<std::string>{"show open"});
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "C:\\first.gif");

  host.dialog_result = true;
  host.dialog_confirms = "C:\\typed.png";  // unreadable: the box gets the empty value
  on_import_clicked(host);
  // An unreadable file still reaches the box, as the empty value.
  EXPECT_EQ(host.calls.back(), "set picture");
  EXPECT_EQ(host.picture, "");
}

TEST(GotFileRule, OnlyTheTextAfterTheLastDotCounts) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // Case does not matter, a dot in a folder name does not count, text after the last dot must be a
  // picture extension, and multi-line, empty and null paths are refused.
  const Case cases[] = {
      {"Z:\\pics\\photo.JPG", true},
      {"Z:\\pics\\anim.Gif", true},
      {"Z:\\a.bmp", true},
      {"Z:\\a.jpeg", true},
      {"Z:\\a.txt", false},
      {"Z:\\a.jpg.txt", false},
      {"Z:\\noext", false},
      {"Z:\\my.pics\\photo", false},
      {"Z:\\a.jpg\r\nZ:\\b.jpg\r\n", false},
      {"", false},
      {nullptr, false},
      {"Z:\\folder.jpg", true},
      {"Z:\\图片.jpg", true},
      {".gif", true},
      {"a.", false},
      // GB18030 four-byte characters (an emoji and a Korean syllable) in the folder and the name.
      {"Z:\\\x94\x39\xFC\x36\\\x83\x36\x84\x33.JPG", true},
      {"Z:\\\x94\x39\xFC\x36.jpg\\\x83\x36\x84\x33", false},
  };
  // A null path is printed as "null" so the failure message never streams a null pointer.
  for (const Case& c : cases) EXPECT_EQ(has_picture_extension(c.path), c.accepted) << (c.path ? c.path : "null");
}

// The open dialog's first entry and the drop's extensions are the table of formats' (its last row
// the platform codecs'): a format added to the table is offered and accepted with nothing else
// changed. The dialog's other entries are the save dialog's three.
TEST(GotFileRule, FilterAndDropExtensionsComeFromTheTableOfFormats) {
  std::vector<std::string> extensions;
  // Each format's extension list ends at kMaxFormatExtensions entries or at the first null,
  // whichever comes first.
  for (const PictureFormat& format : picture_formats())
    for (const char* const* e = format.extensions; e != format.extensions + kMaxFormatExtensions && *e; ++e)
      extensions.push_back(*e);
  ASSERT_GE(extensions.size(), 12u);
  std::string patterns;
  // Builds "*.a;*.b;..." in table order, the form the first filter entry must have.
  for (const std::string& extension : extensions) patterns += (patterns.empty() ? "*." : ";*.") + extension;
  EXPECT_EQ(open_picture_filter(), "所有图片|" + patterns + "|" + kPictureFilter);
  for (const std::string& extension : extensions) {
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-case versions of every table extension must pass, since the extension check ignores
    // case.
    EXPECT_TRUE(has_picture_extension(("Z:\\a." + upper).c_str())) << extension;
  }
  for (const char* platform : {"heic", "avif", "tif", "tiff", "jxl"})
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), platform), extensions.end()) << platform;
}

TEST(GotFileHandler, AcceptedDropRecordsThePathAndShowsThePicture) {
  FakeHost host;
  host.files["Z:\\a.GIF"] = "GIF89a...";
  on_got_file(host, "Z:\\a.GIF");
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "Z:\\a.GIF");
  EXPECT_EQ(host.picture, "GIF89a...");

  // A refused drop changes nothing: the name stays and calls still holds only the first drop's
  // "set picture".
  on_got_file(host, "Z:\\b.psd");
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "Z:\\a.GIF");
  EXPECT_EQ(host.calls.size(), 1u);
}

// The command line's picture comes in whatever its name, as the open dialog's does; one that
// cannot be read shows white and is still the source picture.
TEST(PictureNamedHandler, BringsInAnyNameAndRecordsItsPath) {
  FakeHost host;
  host.files["C:\\相册\\shot.psd"] = "PSDDATA";
  on_picture_named(host, "C:\\相册\\shot.psd");
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "C:\\相册\\shot.psd");
  EXPECT_EQ(host.picture, "PSDDATA");

  // Unlike a drop, a named picture records its path even when the file cannot be read; the box
  // gets empty bytes.
  on_picture_named(host, "C:\\gone.jpg");
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "C:\\gone.jpg");
  EXPECT_EQ(host.picture, "");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"set picture", "set picture"}));
}

TEST(GenerateHandler, RefusesWithoutAPicture) {
  FakeHost host;
  on_generate_clicked(host);
  // With no picture brought in, the message is the text, flag 64 and the error title, joined by "
  // | ".
  EXPECT_EQ(host.calls, std::vector<std::string>{"message 图片为空! | 64 | 错误:"});
}

TEST(GenerateHandler, ProposesTheTimeThenWritesTheBoxsAvatar) {
  FakeHost host;
  host.texts[{kOpenDialogId, kFileNameProperty}] = "C:\\a.jpg";
  host.dialog_result = false;
  on_generate_clicked(host);
  // The proposed save name is the fixed clock written as year, month, day, hour, minute and
  // second.
  EXPECT_EQ(host.text(kSaveDialogId, kFileNameProperty), "2024年5月6日7时8分9秒");
  EXPECT_EQ(host.text(kSaveDialogId, kFilterProperty), kPictureFilter);
  // Type 1 on the save dialog, checked alongside the filter before the dialog is shown.
  EXPECT_EQ(host.integer(kSaveDialogId, kDialogTypeProperty), 1);
  EXPECT_EQ(host.calls, std::vector<std::string>{"show save"});  // cancelled: nothing else

  host.calls.clear();
  host.dialog_result = true;
  host.dialog_confirms = "C:\\out\\avatar.bmp";
  on_generate_clicked(host);
  const std::vector<std::string> expected = {"show save", "avatar of the box", "write C:\\out\\avatar.bmp",
                                             "message 生成成功!文件已保存到\r\nC:\\out\\avatar.bmp | 64 | 成功:"};
  // Order matters: the dialog comes first, then the avatar, the write and the success message
  // naming the path.
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.files["C:\\out\\avatar.bmp"], "AVATAR");
}

TEST(GenerateHandler, AFailedWriteIsReportedAsAnError) {
  FakeHost host;
  host.texts[{kOpenDialogId, kFileNameProperty}] = "C:\\a.jpg";
  host.dialog_confirms = "C:\\locked.bmp";
  host.write_result = 0;
  on_generate_clicked(host);
  // A failed write is reported with flag 16 instead of the 64 used for the other messages.
  EXPECT_EQ(host.calls.back(), "message 保存失败!文件未能写入\r\nC:\\locked.bmp | 16 | 错误:");
}

TEST(GenerateHandler, AnAvatarThatCannotBeDrawnWritesNothingAndIsReported) {
  FakeHost host;
  host.texts[{kOpenDialogId, kFileNameProperty}] = "C:\\a.jpg";
  host.dialog_confirms = "C:\\out.bmp";
  host.avatar_fails = true;
  on_generate_clicked(host);
  const std::vector<std::string> expected = {"show save", "avatar of the box",
                                             "message 保存失败!文件未能写入\r\nC:\\out.bmp | 16 | 错误:"};
  EXPECT_EQ(host.calls, expected);
  // An empty avatar stops before write_file, so no file appears.
  EXPECT_TRUE(host.files.empty());
}

// A file copied in a file manager comes in as the command line's picture does: read whole, its
// path recorded (white when it cannot be read).
TEST(PasteHandler, AFileListsFileComesInAsTheCommandLinesPicture) {
  FakeHost host;
  host.files["C:\\相册\\a.webp"] = "WEBPDATA";
  host.clipboard_path = "C:\\相册\\a.webp";
  host.clipboard_bytes = "IGNORED";
  on_paste(host);
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "C:\\相册\\a.webp");
  EXPECT_EQ(host.picture, "WEBPDATA");
  // A clipboard path wins over clipboard bytes: the file is read from disk and "IGNORED" never
  // reaches the box.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"read clipboard", "set picture"}));
}

// Picture bytes come in on trial: shown only when they open, and then they count as brought in
// (generation goes ahead, proposing the time) while the source picture path stays as it was.
TEST(PasteHandler, PictureBytesThatOpenCountAsBroughtIn) {
  FakeHost host;
  host.clipboard_bytes = "PNGDATA";
  host.dialog_result = false;
  on_paste(host);
  EXPECT_EQ(host.picture, "PNGDATA");
  // Pasted bytes leave the source picture path empty.
  EXPECT_EQ(host.text(kOpenDialogId, kFileNameProperty), "");
  EXPECT_TRUE(picture_brought_in(host));
  on_generate_clicked(host);
  EXPECT_EQ(host.text(kSaveDialogId, kFileNameProperty), "2024年5月6日7时8分9秒");
  // Pasted bytes go through offer_picture rather than a property write, so no "set picture"
  // appears.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"read clipboard", "offer picture", "show save"}));
}

TEST(PasteHandler, NoPictureOrOneThatDoesNotOpenChangesNothing) {
  FakeHost host;
  on_paste(host);
  // An empty clipboard stops after reading it.
  EXPECT_EQ(host.calls, std::vector<std::string>{"read clipboard"});

  host.calls.clear();
  host.clipboard_bytes = "BROKEN";
  host.picture_opens = false;
  on_paste(host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"read clipboard", "offer picture"}));
  EXPECT_FALSE(picture_brought_in(host));
  on_generate_clicked(host);
  EXPECT_EQ(host.calls.back(), "message 图片为空! | 64 | 错误:");
}

TEST(CopyHandler, NothingIsCopiedBeforeAPictureComesIn) {
  FakeHost host;
  on_copy(host);
  // Before any picture comes in, copying asks the host for nothing at all.
  EXPECT_TRUE(host.calls.empty());
}

TEST(CopyHandler, TheAvatarsFirstImageGoesOnTheClipboard) {
  FakeHost host;
  host.texts[{kOpenDialogId, kFileNameProperty}] = "C:\\a.jpg";
  // A 150x150 and a 60x83 three-channel image; strides are width * 3 (450 and 180).
  std::vector<uint8_t> frame(150 * 150 * 3, 0x40), badge(60 * 83 * 3, 0x90);
  const Bytes first = encode_bmp(ImageView{frame.data(), 150, 150, 450, 3});
  const Bytes second = encode_bmp(ImageView{badge.data(), 60, 83, 180, 3});
  host.avatar.assign(reinterpret_cast<const char*>(first.data()), first.span().size);
  // The fake avatar is two BMP files back to back, so only the first must be taken.
  host.avatar.append(reinterpret_cast<const char*>(second.data()), second.span().size);
  on_copy(host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"avatar of the box", "write clipboard"}));
  // The clipboard DIB is the first BMP without its 14-byte file header, ending where that BMP
  // ends.
  EXPECT_EQ(host.copied_dib, host.avatar.substr(14, first.span().size - 14));
  // Bytes 1 to 3 of a PNG signature spell "PNG", enough to show a PNG was produced.
  EXPECT_EQ(host.copied_png.substr(1, 3), "PNG");

  host.calls.clear();
  host.avatar = "AVATAR";  // not an avatar file: nothing goes out
  on_copy(host);
  // With an avatar that does not parse, the clipboard is never written.
  EXPECT_EQ(host.calls, std::vector<std::string>{"avatar of the box"});
}

}  // namespace
}  // namespace korvane
