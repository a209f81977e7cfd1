// The whole job, driven from outside as a user would: korvane.exe is started, its buttons are
// clicked, its dialogs filled in and confirmed, its message boxes read and closed, and the
// avatar files it writes are read back and checked pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include "generated/definition_numbers.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "assets/badge_picture.h"
#include "picture/formats/format_table.h"
#include "tests/instruments/shown_picture.h"
#include "picture/formats/wic_win32.h"
#include "services/date_time.h"
#include "support/app_driver.h"
#include "support/box_window.h"
#include "support/picture_files.h"
#include "support/test_paths.h"
#include "support/unix_programs.h"
#include "support/wide_text.h"
#include "tests/native/gif_writer.h"

namespace korvane::test {
namespace {

constexpr int kImportButton = kImportButtonChildId;
constexpr int kGenerateButton = kGenerateButtonChildId;
constexpr int kPictureBox = kPictureBoxChildId;

const uint8_t kBoxHeader[54] = {0x42, 0x4D, 0x0E, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
                                0x00, 0x28, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x08, 0x01, 0x00};
const uint8_t kBadgeHeader[54] = {0x42, 0x4D, 0x92, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
                                  0x00, 0x28, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x53, 0x00, 0x00, 0x00,
                                  0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5C, 0x3A, 0x00, 0x00};

bool make_folder(const std::string& path) { return CreateDirectoryW(file_path(path).c_str(), nullptr) != FALSE; }

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The pixels of a 24-bit bottom-up BMP file image, top row first.
ClientPixels pixels_of_bmp(const uint8_t* bmp) {
  ClientPixels out;
  out.width = static_cast<int32_t>(read32(bmp + 18));
  out.height = static_cast<int32_t>(read32(bmp + 22));
  const int stride = (out.width * 3 + 3) & ~3;
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = bmp + 54 + static_cast<size_t>(out.height - 1 - y) * stride;
    for (int x = 0; x < out.width; ++x)
      out.rgb.push_back(uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x]);
  }
  return out;
}

const ClientPixels& badge_picture() {
  static const ClientPixels badge = pixels_of_bmp(kBadgePicture);
  return badge;
}
constexpr uint32_t kMagenta = 0xFF00FF;

// What the box shows for a picture: our scaler's 150 x 150 result with the phone body over it.
ClientPixels expected_frame(const std::vector<uint8_t>& picture_file) {
  std::optional<StillPicture> decoded = picture_as_shown(ByteSpan{picture_file.data(), picture_file.size()});
  ClientPixels frame;
  if (decoded) {
    frame = expected_scaled(decoded->view(), 150, 150);
  } else {
    frame.width = frame.height = 150;
    frame.rgb.assign(150 * 150, 0xFFFFFF);
  }
  for (int y = 0; y < 79; ++y)
    for (int x = 0; x < 56; ++x)
      if (badge_picture().at(x, y) != kMagenta) frame.rgb[(71 + y) * 150 + 94 + x] = badge_picture().at(x, y);
  return frame;
}

// The badge over a frame the box shows.
ClientPixels with_badge(ClientPixels frame) {
  for (int y = 0; y < 79; ++y)
    for (int x = 0; x < 56; ++x)
      if (badge_picture().at(x, y) != kMagenta) frame.rgb[(71 + y) * 150 + 94 + x] = badge_picture().at(x, y);
  return frame;
}

// Top-down blue, green, red rows of a GIF frame's indices through its colours (0x00RRGGBB).
std::vector<uint8_t> bgr_of_indices(const std::vector<uint8_t>& indices, const std::vector<uint32_t>& colours) {
  std::vector<uint8_t> bgr;
  for (uint8_t i : indices) {
    const uint32_t c = colours[i];
    bgr.insert(bgr.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
  }
  return bgr;
}

// Where a TIFF orientation tag sits in our APP1 "Exif" block: little-endian, IFD0 of one entry.
std::vector<uint8_t> with_exif_orientation(const std::vector<uint8_t>& jpeg, uint16_t orientation) {
  const uint8_t block[] = {0xFF,
                           0xE1,
                           0,
                           2 + 6 + 8 + 2 + 12 + 4,
                           'E',
                           'x',
                           'i',
                           'f',
                           0,
                           0,
                           'I',
                           'I',
                           42,
                           0,
                           8,
                           0,
                           0,
                           0,
                           1,
                           0,
                           0x12,
                           0x01,
                           3,
                           0,
                           1,
                           0,
                           0,
                           0,
                           uint8_t(orientation),
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0};
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), std::begin(block), std::end(block));
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

class AvatarEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_folder();
    start();
  }
  // Starts korvane.exe with `arguments` on its command line, from `current_folder` (the test's
  // own when empty), and waits for its window.
  void start(const std::wstring& arguments = L"", const std::string& current_folder = "") {
    program_.emplace("korvane.exe", current_folder, arguments);
    ASSERT_TRUE(program_->started());
    main_ = program_->wait_for_main_window();
    ASSERT_NE(main_, nullptr);
    program_->settle();
  }
  void TearDown() override {
    if (IsWindow(main_)) PostMessageA(main_, WM_CLOSE, 0, 0);
  }

  void click(int id) { PostMessageA(find_child_by_id(main_, id), BM_CLICK, 0, 0); }

  HWND wait_for_dialog() { return program_->wait_for_other_window("#32770", main_); }

  // Waits for the file dialog, returns what its name box proposed, then types `name` and
  // confirms (or cancels when `name` is null).
  std::string answer_file_dialog(const char* name) {
    HWND dialog = wait_for_dialog();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return "";
    HWND box = nullptr;
    for (int i = 0; i < 200 && !(box = file_name_box(dialog)); ++i) Sleep(20);
    // The dialog fills its name box while it comes up.
    std::string proposed;
    for (int i = 0; i < 100 && (proposed = window_text(box)).empty(); ++i) Sleep(20);
    if (name) {
      type_name(box, name);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    } else {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    }
    for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
    program_->settle();
    return proposed;
  }

  // Types the name into the dialog's name box as a user would, and makes sure it is still there
  // a moment later: while the dialog fills its file list it may put a listed file's name into the
  // box on its own.
  void type_name(HWND box, const std::string& name) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(to_wide(name).c_str()));
      Sleep(300);
      if (window_text(box) == name) return;
    }
    ADD_FAILURE() << "the name box does not keep " << name;
  }

  struct Box {
    std::string title;
    std::string text;
  };
  // Waits for the program's message box, reads it and closes it with OK.
  Box answer_message_box() {
    HWND box = wait_for_dialog();
    EXPECT_NE(box, nullptr);
    if (!box) return {};
    program_->settle();
    Box seen{window_text(box), message_box_text(box)};
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
    program_->settle();
    return seen;
  }

  // No dialog or box comes up within a moment.
  bool nothing_shown() { return program_->wait_for_other_window("#32770", main_, 700) == nullptr; }

  void import_through_dialog(const std::string& path) {
    click(kImportButton);
    answer_file_dialog(path.c_str());
  }

  // Clicks generate, confirms `name` in the save dialog and returns the message box.
  Box generate(const std::string& name, std::string* proposed = nullptr) {
    click(kGenerateButton);
    std::string shown = answer_file_dialog(name.c_str());
    if (proposed) *proposed = shown;
    return answer_message_box();
  }

  std::string picture_file(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = folder_ + name;
    write_all(path, bytes);
    return path;
  }

  // A picture a Unix tool makes in the test's folder: `command` ends with the output's name
  // (after ImageMagick's "format:", if any), which becomes its Unix path there; words "in:NAME"
  // name earlier files there. Its bytes, empty when the tool failed.
  std::vector<uint8_t> made_by_tool(std::vector<std::string> command) {
    const size_t colon = command.back().find(':');
    const std::string format = colon == std::string::npos ? "" : command.back().substr(0, colon + 1);
    const std::string name = command.back().substr(format.size());
    command.back() = format + unix_path(folder_ + name);
    for (std::string& word : command)
      if (word.rfind("in:", 0) == 0) word = unix_path(folder_ + word.substr(3));
    if (run_unix(command) != 0) return {};
    return read_all(folder_ + name);
  }

  // Drops the files on the main window from outside, over XDND, as a Linux file manager does;
  // Wine hands the drop to the window's OLE drop target.
  void drop(const std::vector<std::string>& windows_paths) {
#ifdef KORVANE_XDND_DROP_TOOL
    std::vector<std::string> command = {
        KORVANE_XDND_DROP_TOOL, "--title", "Korvane", "--x", "70", "--y", "70", "--timeout", "20"};
    for (const std::string& p : windows_paths) command.push_back(unix_path(p));
    EXPECT_EQ(run_unix(command), 0);
    program_->settle();
    Sleep(300);
#else
    (void)windows_paths;
    GTEST_SKIP() << "xdnd-drop not built";
#endif
  }

  std::optional<RunningProgram> program_;
  HWND main_ = nullptr;
  std::string folder_;
};

// Checks an avatar file against the frame it must hold.
void expect_avatar(const std::vector<uint8_t>& file, const ClientPixels& frame) {
  ASSERT_EQ(file.size(), 82848u);
  ASSERT_EQ(std::memcmp(file.data(), kBoxHeader, 54), 0);
  const uint32_t second = read32(file.data() + 2);
  ASSERT_EQ(second, 67854u);
  ASSERT_EQ(std::memcmp(file.data() + second, kBadgeHeader, 54), 0);
  ClientPixels first_image = pixels_of_bmp(file.data());
  EXPECT_EQ(differing_pixels(first_image, frame), 0);
  // The badge alone: the phone body, the box's own drawing in its left and top margins and
  // notches, and the main window's button face all along the strip beside the box.
  ClientPixels badge = pixels_of_bmp(file.data() + second);
  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  const uint32_t face_rgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
  int wrong = 0;
  for (int y = 0; y < 83; ++y) {
    for (int x = 0; x < 60; ++x) {
      const uint32_t p = badge.at(x, y);
      if (p == kMagenta) ++wrong;
      if (x < 56 && y < 79 && p != frame.at(94 + x, 71 + y)) ++wrong;
      if ((x >= 56 || y >= 79) && p != face_rgb) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Checks an avatar made while an animation plays: one of its frames with the whole badge over it.
void expect_avatar_of_animation(const std::vector<uint8_t>& file, const std::vector<ClientPixels>& frames) {
  ASSERT_EQ(file.size(), 82848u);
  const ClientPixels first_image = pixels_of_bmp(file.data());
  for (const ClientPixels& frame : frames) {
    if (differing_pixels(first_image, with_badge(frame)) == 0) {
      expect_avatar(file, with_badge(frame));
      return;
    }
  }
  ADD_FAILURE() << "the first image holds none of the frames under the badge";
}

TEST_F(AvatarEndToEnd, GenerateBeforeImportIsRefused) {
  click(kGenerateButton);
  Box box = answer_message_box();
  EXPECT_EQ(box.title, "错误:");
  EXPECT_EQ(box.text, "图片为空!");
  EXPECT_TRUE(nothing_shown());
}

TEST_F(AvatarEndToEnd, ImportThenGenerateWritesBothImages) {
  const std::vector<uint8_t> jpeg = jpeg_file_of(patterned_image(300, 200));
  const std::string picture = picture_file("photo.jpg", jpeg);
  import_through_dialog(picture);

  std::string proposed;
  const double before = current_time();
  Box box = generate(folder_ + "avatar", &proposed);
  const double after = current_time();
  EXPECT_TRUE(proposed == date_time_text(before).c_str() || proposed == date_time_text(after).c_str())
      << proposed << " / " << date_time_text(before).c_str();
  EXPECT_EQ(proposed.find('.'), std::string::npos);
  EXPECT_EQ(box.title, "成功:") << box.text;
  // The dialog completes a name confirmed without an extension.
  const std::string prefix = "生成成功!文件已保存到\r\n" + folder_ + "avatar.";
  ASSERT_EQ(box.text.compare(0, prefix.size(), prefix), 0) << box.text;
  const std::string saved = box.text.substr(box.text.find("\r\n") + 2);
  expect_avatar(read_all(saved), expected_frame(jpeg));

  // A name ending in .jpg still holds the two BMP images.
  box = generate(folder_ + "second.jpg");
  EXPECT_EQ(box.text, "生成成功!文件已保存到\r\n" + folder_ + "second.jpg");
  expect_avatar(read_all(folder_ + "second.jpg"), expected_frame(jpeg));
}

// A phone photo: stored lying on its side (turned a quarter anticlockwise) with orientation 6.
// The avatar shows it upright: the stored pixels turned a quarter clockwise, then scaled.
TEST_F(AvatarEndToEnd, PhotoTaggedWithOrientation6ComesOutUpright) {
  const TestImage upright = patterned_image(120, 200);
  TestImage stored;
  stored.width = upright.height;
  stored.height = upright.width;
  stored.bgr.resize(upright.bgr.size());
  // Stored (x, y) is upright (width - 1 - y, x): the upright top row is the stored left column.
  for (int32_t y = 0; y < stored.height; ++y)
    for (int32_t x = 0; x < stored.width; ++x)
      std::memcpy(&stored.bgr[(size_t(y) * stored.width + x) * 3],
                  &upright.bgr[(size_t(x) * upright.width + (upright.width - 1 - y)) * 3], 3);
  const std::vector<uint8_t> jpeg = with_exif_orientation(jpeg_file_of(stored), 6);
  import_through_dialog(picture_file("phone.jpg", jpeg));
  Box box = generate(folder_ + "upright.bmp");
  EXPECT_EQ(box.title, "成功:") << box.text;

  // What the decoder stored, turned upright here pixel by pixel, then scaled.
  std::optional<StillPicture> decoded = decode_picture(ByteSpan{jpeg.data(), jpeg.size()});
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->orientation, 6);
  ASSERT_EQ(decoded->width, 200);
  const int32_t w = decoded->height, h = decoded->width;
  std::vector<uint8_t> turned(size_t(w) * h * 3);
  const uint8_t* rows = decoded->pixels.bytes.get();  // top row first
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = y, sy = decoded->height - 1 - x;  // upright (x, y) is stored (y, height - 1 - x)
      std::memcpy(&turned[(size_t(y) * w + x) * 3], rows + (size_t(sy) * decoded->width + sx) * 3, 3);
    }
  const ClientPixels frame = with_badge(expected_scaled(ImageView{turned.data(), w, h, w * 3, 3}, 150, 150));
  expect_avatar(read_all(folder_ + "upright.bmp"), frame);
}

// An avatar made while an animated GIF plays holds one of its frames under the whole badge.
TEST_F(AvatarEndToEnd, AnimatedGifGivesOneOfItsFramesWithTheBadge) {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 16; ++i) colours.push_back(0x102030 * i ^ 0x00FF00 * (i & 1));
  std::vector<GifTestImage> frames;
  std::vector<ClientPixels> expected;  // each frame as the box shows it, without the badge
  for (int f = 0; f < 3; ++f) {
    GifTestImage image = gif_solid(0, 0, 60, 40, 0);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) image.indices[size_t(y) * 60 + x] = uint8_t((x / 6 + y / 5 + f * 5) % 16);
    image.delay = 15;
    std::vector<uint8_t> bgr = bgr_of_indices(image.indices, colours);
    expected.push_back(expected_scaled(ImageView{bgr.data(), 60, 40, 60 * 3, 3}, 150, 150));
    frames.push_back(image);
  }
  import_through_dialog(picture_file("playing.gif", make_gif(60, 40, colours, frames)));
  Sleep(700);  // the first paint starts the player; let it show a few frames
  Box box = generate(folder_ + "animated.bmp");
  EXPECT_EQ(box.title, "成功:") << box.text;
  expect_avatar_of_animation(read_all(folder_ + "animated.bmp"), expected);
}

// A PNG whose corners are see-through: they show the box's white, the rest its own colour.
TEST_F(AvatarEndToEnd, PngWithSeeThroughCornersShowsItsColourOverWhite) {
  const std::vector<uint8_t> png = made_by_tool(
      {"convert", "-size", "150x150", "xc:none", "-fill", "#3366CC", "-draw", "circle 75,75 75,2", "png32:round.png"});
  ASSERT_FALSE(png.empty());
  drop({folder_ + "round.png"});
  ASSERT_EQ(generate(folder_ + "round.bmp").title, "成功:");
  const std::vector<uint8_t> avatar = read_all(folder_ + "round.bmp");
  expect_avatar(avatar, expected_frame(png));
  const ClientPixels frame = pixels_of_bmp(avatar.data());
  EXPECT_EQ(frame.at(1, 1), 0xFFFFFFu);
  EXPECT_EQ(frame.at(75, 40), 0x3366CCu);
}

// An animated WebP plays; its avatar is one of its frames, with the badge over it.
TEST_F(AvatarEndToEnd, AnimatedWebpGivesOneOfItsFramesWithTheBadge) {
  std::vector<ClientPixels> expected;
  for (const char* colours : {"red-blue", "yellow-green", "white-black"}) {
    const std::string name = std::string(colours) + ".png";
    const std::vector<uint8_t> frame =
        made_by_tool({"convert", "-size", "60x40", std::string("gradient:") + colours, "png24:" + name});
    ASSERT_FALSE(frame.empty()) << colours;
    expected.push_back(expected_scaled(picture_as_shown(ByteSpan{frame.data(), frame.size()})->view(), 150, 150));
  }
  const std::vector<uint8_t> webp = made_by_tool({"img2webp", "-loop", "0", "-lossless", "-d", "150", "in:red-blue.png",
                                                  "in:yellow-green.png", "in:white-black.png", "-o", "playing.webp"});
  ASSERT_FALSE(webp.empty());
  import_through_dialog(folder_ + "playing.webp");
  Sleep(700);  // the first paint starts the player; let it show a few frames
  ASSERT_EQ(generate(folder_ + "webp.bmp").title, "成功:");
  expect_avatar_of_animation(read_all(folder_ + "webp.bmp"), expected);
}

// A TIFF is none of our formats: the system's imaging component opens it for the box.
TEST_F(AvatarEndToEnd, TiffImportedThroughTheDialogShowsThroughTheSystemsCodecs) {
  const std::vector<uint8_t> tiff =
      made_by_tool({"convert", "-size", "90x60", "gradient:orange-purple", "-type", "TrueColor", "tiff:photo.tif"});
  ASSERT_FALSE(tiff.empty());
  std::optional<StillPicture> decoded = decode_with_platform(ByteSpan{tiff.data(), tiff.size()});
  ASSERT_TRUE(decoded);
  import_through_dialog(folder_ + "photo.tif");
  ASSERT_EQ(generate(folder_ + "tiff.bmp").title, "成功:");
  const ClientPixels frame = with_badge(expected_scaled(decoded->view(), 150, 150));
  const ClientPixels white = expected_frame({});
  expect_avatar(read_all(folder_ + "tiff.bmp"), frame);
  EXPECT_NE(differing_pixels(frame, white), 0);
}

TEST_F(AvatarEndToEnd, CancelledDialogsChangeNothing) {
  const std::vector<uint8_t> bmp = bmp_file_of(patterned_image(100, 50));
  import_through_dialog(picture_file("first.bmp", bmp));

  // A cancelled save writes nothing and shows nothing.
  click(kGenerateButton);
  answer_file_dialog(nullptr);
  EXPECT_TRUE(nothing_shown());

  // A cancelled second import keeps the first picture and its path.
  click(kImportButton);
  const std::string proposed_again = answer_file_dialog(nullptr);
  EXPECT_TRUE(proposed_again == folder_ + "first.bmp" || proposed_again == "first.bmp") << proposed_again;
  Box box = generate(folder_ + "kept.bmp");
  EXPECT_EQ(box.title, "成功:");
  expect_avatar(read_all(folder_ + "kept.bmp"), expected_frame(bmp));
}

TEST_F(AvatarEndToEnd, UndecodablePictureStillGeneratesAWhiteFrame) {
  import_through_dialog(picture_file("fake.bmp", png_file_start()));
  generate(folder_ + "white.bmp");
  expect_avatar(read_all(folder_ + "white.bmp"), expected_frame({}));
}

TEST_F(AvatarEndToEnd, AFailedWriteIsReportedAndKeepsTheEarlierFile) {
  import_through_dialog(picture_file("p.bmp", bmp_file_of(patterned_image(150, 150))));
  const std::string target = folder_ + "held.bmp";
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  write_all(target, earlier);
  HANDLE held =
      CreateFileW(to_wide(target).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  click(kGenerateButton);
  HWND dialog = wait_for_dialog();
  ASSERT_NE(dialog, nullptr);
  program_->settle();
  for (int i = 0; i < 100 && window_text(file_name_box(dialog)).empty(); ++i) Sleep(20);
  type_name(file_name_box(dialog), target);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  // The dialog asks before replacing an existing file: answer yes.
  HWND question = nullptr;
  for (int i = 0; i < 250; ++i) {
    HWND w = program_->wait_for_other_window("#32770", main_, 100);
    if (w && w != dialog) {
      question = w;
      break;
    }
    Sleep(20);
  }
  if (question) {
    program_->settle();
    PostMessageA(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(question, IDYES)));
  }
  for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
  Box box = answer_message_box();
  CloseHandle(held);
  EXPECT_EQ(box.title, "错误:");
  EXPECT_EQ(box.text, "保存失败!文件未能写入\r\n" + target);
  EXPECT_EQ(read_all(target), earlier);
}

TEST_F(AvatarEndToEnd, DroppedPicturesWithTheRightExtensionLoadInAnyLetterCase) {
  const std::vector<uint8_t> jpeg = jpeg_file_of(patterned_image(150, 150));
  drop({picture_file("dropped.JPG", jpeg)});
  Box box = generate(folder_ + "from-jpg.bmp");
  EXPECT_EQ(box.title, "成功:");
  expect_avatar(read_all(folder_ + "from-jpg.bmp"), expected_frame(jpeg));

  // Recognised by content: BMP bytes under a .Gif name load as the BMP they are.
  const std::vector<uint8_t> bmp = bmp_file_of(patterned_image(100, 50));
  drop({picture_file("second.Gif", bmp)});
  generate(folder_ + "from-gif.bmp");
  expect_avatar(read_all(folder_ + "from-gif.bmp"), expected_frame(bmp));

  // Every extension of the table of formats is accepted, not only the three of the save filter.
  const std::vector<uint8_t> other = bmp_file_of(patterned_image(60, 90));
  drop({picture_file("third.Jpeg", other)});
  generate(folder_ + "from-jpeg.bmp");
  expect_avatar(read_all(folder_ + "from-jpeg.bmp"), expected_frame(other));
}

TEST_F(AvatarEndToEnd, DropsWithOtherNamesOrSeveralFilesAreIgnored) {
  const std::vector<uint8_t> jpeg = jpeg_file_of(patterned_image(64, 64));
  make_folder(folder_ + "my.pics");
  drop({picture_file("a.jpg.txt", jpeg)});
  drop({picture_file("b.psd", jpeg)});
  drop({picture_file("nodot", jpeg)});
  drop({picture_file("my.pics\\photo", jpeg)});
  drop({picture_file("c.jpg", jpeg), picture_file("d.jpg", jpeg), picture_file("e.jpg", jpeg)});
  // No path was recorded: generation still refuses.
  click(kGenerateButton);
  Box box = answer_message_box();
  EXPECT_EQ(box.text, "图片为空!");
}

TEST_F(AvatarEndToEnd, DroppedBmpHoldingPngDataRecordsThePathAndShowsWhite) {
  drop({picture_file("really-png.bmp", png_file_start())});
  Box box = generate(folder_ + "from-png.bmp");
  EXPECT_EQ(box.title, "成功:");
  expect_avatar(read_all(folder_ + "from-png.bmp"), expected_frame({}));
}

// A name code page 936 cannot spell: an emoji, a Korean syllable and a wave dash (their GB18030
// four-byte spellings).
const std::string kBeyondCodePage936 = "\x94\x39\xFC\x36\x83\x36\x84\x33\x81\x39\xA4\x31";

TEST_F(AvatarEndToEnd, NamesBeyondCodePage936ImportAndSaveAsAnyOther) {
  const std::vector<uint8_t> jpeg = jpeg_file_of(patterned_image(300, 200));
  import_through_dialog(picture_file("plain.jpg", jpeg));
  ASSERT_EQ(generate(folder_ + "plain.bmp").title, "成功:");
  const std::vector<uint8_t> plain = read_all(folder_ + "plain.bmp");
  expect_avatar(plain, expected_frame(jpeg));

  const std::string folder = folder_ + kBeyondCodePage936 + "\\";
  ASSERT_TRUE(make_folder(folder));
  const std::string picture = folder + kBeyondCodePage936 + ".jpg";
  write_all(picture, jpeg);
  const std::vector<uint8_t> other = bmp_file_of(solid_image(40, 40, 0x336699));

  // Through the open dialog, after another picture, and saved into the folder so named.
  import_through_dialog(picture_file("other.bmp", other));
  import_through_dialog(picture);
  Box box = generate(folder + "avatar.bmp");
  EXPECT_EQ(box.text, "生成成功!文件已保存到\r\n" + folder + "avatar.bmp");
  EXPECT_EQ(read_all(folder + "avatar.bmp"), plain);

  // Dropped from outside.
  import_through_dialog(folder_ + "other.bmp");
  drop({picture});
  box = generate(folder + kBeyondCodePage936 + ".bmp");
  EXPECT_EQ(box.text, "生成成功!文件已保存到\r\n" + folder + kBeyondCodePage936 + ".bmp");
  EXPECT_EQ(read_all(folder + kBeyondCodePage936 + ".bmp"), plain);
}

// Wine's own file dialog cannot take a path past the classic limit (its canonical-path step
// overruns a MAX_PATH buffer and the dialog crashes), so here the long path comes by a drop; the
// file services' own tests read and write such paths directly.
TEST_F(AvatarEndToEnd, DroppedPictureWithAPathLongerThanTheClassicLimitLoads) {
  const std::vector<uint8_t> jpeg = jpeg_file_of(patterned_image(300, 200));
  std::string folder = folder_;
  while (folder.size() < 300) {
    folder += std::string(60, 'f') + "\\";
    ASSERT_TRUE(make_folder(folder)) << folder.size();
  }
  const std::string picture = folder + kBeyondCodePage936 + ".jpg";
  write_all(picture, jpeg);
  drop({picture});
  Box box = generate(folder_ + "from-long-path.bmp");
  EXPECT_EQ(box.title, "成功:");
  expect_avatar(read_all(folder_ + "from-long-path.bmp"), expected_frame(jpeg));
}

TEST_F(AvatarEndToEnd, EscapeEndsTheProgramWithStatusZero) {
  press_key(*program_, find_child_by_id(main_, kImportButton), VK_ESCAPE);
  EXPECT_EQ(program_->wait_for_exit(), 0u);
}

// A picture named on the command line, as "Open with", "Send to" and a drop on the program's icon
// name it: where it lies, how it is named, and what it holds.
struct CommandLineCase {
  const char* name;
  int folders_deep;  // folders of 60 letters it lies in, below the test's folder
  std::string file;
  const char* kind;  // "jpeg", "webp", or "none" for a name no file has
  bool relative;     // named from the test's folder, where the program is started
};

std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) { return out << c.name; }

class CommandLinePicture : public AvatarEndToEnd, public ::testing::WithParamInterface<CommandLineCase> {
 protected:
  void SetUp() override { folder_ = scratch_folder(); }
};

// The picture comes in as the open dialog brings one in: the box shows it (white when no file can
// be read), and its avatar is korvane-avatar's for the same picture, the strip beside the badge
// aside (the window's own button face there, the tool's standard one).
TEST_P(CommandLinePicture, ComesInAndGeneratesAsImported) {
  const CommandLineCase& c = GetParam();
  std::string where;
  for (int i = 0; i < c.folders_deep; ++i) {
    where += std::string(60, 'f') + "\\";
    ASSERT_TRUE(make_folder(folder_ + where));
  }
  const std::string picture = folder_ + where + c.file;
  std::vector<uint8_t> bytes;
  if (std::strcmp(c.kind, "jpeg") == 0) bytes = jpeg_file_of(patterned_image(300, 200));
  if (std::strcmp(c.kind, "webp") == 0) {
    ASSERT_FALSE(made_by_tool({"convert", "-size", "90x60", "gradient:red-blue", "png24:source.png"}).empty());
    bytes = made_by_tool({"img2webp", "-lossless", "in:source.png", "-o", c.file});
    ASSERT_FALSE(bytes.empty());
  }
  if (!bytes.empty()) write_all(picture, bytes);

  start(L"\"" + to_wide(c.relative ? where + c.file : picture) + L"\"", c.relative ? folder_ : "");
  if (HasFatalFailure()) return;
  // Away from the box, whose tooltip would lie over it.
  use_real_input(*program_, {{"mousemove", "0", "0"}});
  EXPECT_EQ(differing_pixels(shown_on_screen(find_child_by_id(main_, kPictureBox)), expected_frame(bytes)), 0);

  ASSERT_EQ(generate(folder_ + "avatar.bmp").title, "成功:");
  const std::vector<uint8_t> avatar = read_all(folder_ + "avatar.bmp");
  if (bytes.empty()) return expect_avatar(avatar, expected_frame({}));
  ASSERT_EQ(run_avatar_tool({picture, folder_ + "tool.bmp"}), 0u);
  const std::vector<uint8_t> tool = read_all(folder_ + "tool.bmp");
  ASSERT_EQ(avatar.size(), 82848u);
  ASSERT_EQ(tool.size(), avatar.size());
  EXPECT_EQ(std::memcmp(avatar.data(), tool.data(), 67854), 0) << "the frame";
  const ClientPixels window_badge = pixels_of_bmp(avatar.data() + 67854),
                     tool_badge = pixels_of_bmp(tool.data() + 67854);
  int differing = 0;
  for (int y = 0; y < 79; ++y)
    for (int x = 0; x < 56; ++x) differing += window_badge.at(x, y) != tool_badge.at(x, y);
  EXPECT_EQ(differing, 0) << "the badge";
}

INSTANTIATE_TEST_SUITE_P(
    Start, CommandLinePicture,
    ::testing::Values(CommandLineCase{"name_with_spaces_and_chinese", 0, "我的 头像 照片.jpg", "jpeg", false},
                      CommandLineCase{"relative_to_the_folder_started_from", 1, "photo.jpg", "jpeg", true},
                      CommandLineCase{"webp", 0, "picture.webp", "webp", false},
                      CommandLineCase{"path_longer_than_the_classic_limit", 5, kBeyondCodePage936 + ".jpg", "jpeg",
                                      false},
                      CommandLineCase{"no_such_file", 0, "absent.jpg", "none", false}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::test
