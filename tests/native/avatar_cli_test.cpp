// korvane-avatar, run as a user runs it: its files against the renderer's avatar of the same
// pixels (decoded here by ImageMagick where it reads the format as we do), its error lines and
// exit statuses.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/imaging/avatar_renderer.h"
#include "picture/scene/scene.h"
#include "picture_test_support.h"

namespace korvane::test {
namespace {

std::string tool() {
  const char* build = std::getenv("KORVANE_BUILD_DIR");
  return std::string(build ? build : ".") + "/korvane-avatar";
}

struct ToolRun {
  int status = -1;
  std::string errors;
  ByteVector output;
};

// Runs korvane-avatar with the arguments (each quoted) and, when given, the file as its standard
// input; its error output and standard output into files.
ToolRun run_tool(const std::vector<std::string>& arguments, const std::string& input = "") {
  std::string command = "'" + tool() + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  const std::string errors = scratch_path("errors.txt"), output = scratch_path("output.bin");
  command += " 2>'" + errors + "' >'" + output + "' <'" + (input.empty() ? "/dev/null" : input) + "'";
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const ByteVector text = read_bytes(errors);
  run.errors.assign(text.begin(), text.end());
  run.output = read_bytes(output);
  return run;
}

// The renderer's avatar of top-down blue, green, red pixels.
ByteVector rendered(const ByteVector& bgr, int32_t width, int32_t height) {
  const Bytes file = avatar_file(Scene{ImageView{bgr.data(), width, height, width * 3, 3}}, kStandardWindowBackground);
  return ByteVector(file.data(), file.data() + file.size());
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A 24-bit BMP source for the other formats, made by ImageMagick.
std::string source_picture() {
  static const std::string path = [] {
    const std::string p = scratch_path("source.bmp");
    convert("-size 61x47 gradient:red-blue -fill lime -draw 'circle 20,20 30,30' -type truecolor 'BMP3:" + p + "'");
    return p;
  }();
  return path;
}

struct FormatCase {
  const char* name;
  const char* extension;
  const char* options;  // for ImageMagick's writer
  // The expected pixels are our decoder's as the box shows them: JPEG (rounding is the library's)
  // and see-through icons (composed over the box's white).
  bool ours_decodes;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.name; }

class AvatarCliFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AvatarCliFormats, WritesTheRenderersAvatarOfThePicture) {
  const FormatCase& c = GetParam();
  const std::string picture = scratch_path(std::string("p.") + c.extension);
  ASSERT_TRUE(convert("'" + source_picture() + "' " + c.options + " '" + picture + "'"));
  const std::string avatar = scratch_path(std::string(c.name) + ".avatar.bmp");
  const ToolRun run = run_tool({picture, avatar});
  ASSERT_EQ(run.status, 0) << run.errors;
  int32_t width = 0, height = 0;
  const ByteVector pixels = c.ours_decodes ? our_bgr(read_bytes(picture), &width, &height) : imagemagick_bgr(picture);
  if (!c.ours_decodes) width = 61, height = 47;
  ASSERT_EQ(pixels.size(), size_t(width) * height * 3);
  EXPECT_EQ(read_bytes(avatar), rendered(pixels, width, height));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AvatarCliFormats,
    ::testing::Values(FormatCase{"bmp", "bmp", "", false}, FormatCase{"pcx", "pcx", "-colors 50 -type palette", false},
                      FormatCase{"ico", "ico", "-type truecolor", false},
                      FormatCase{"see_through_ico", "ico", "-alpha set -channel A -fx 'i/w' +channel", true},
                      FormatCase{"gif", "gif", "", false}, FormatCase{"jpeg", "jpg", "-quality 90", true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The JPEG with an Exif block (a big-endian TIFF with one orientation entry) after its SOI.
ByteVector with_orientation(const ByteVector& jpeg, int orientation) {
  ByteVector out(jpeg.begin(), jpeg.begin() + 2);
  append(out, {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,           'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,  //
               0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, orientation, 0,   0,   0, 0,  0, 0});
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// --cover and --square choose a square of the picture as shown; one that does not fit fails that
// picture. The turned photo is 47 wide and 61 high as shown (61 x 47 as stored).
TEST(AvatarCli, ChosenSquareIsThatPartOfThePictureAsShown) {
  const std::string wide = scratch_path("wide.jpg"), turned = scratch_path("turned.jpg");
  ASSERT_TRUE(convert("'" + source_picture() + "' -quality 90 '" + wide + "'"));
  write_bytes(turned, with_orientation(read_bytes(wide), 6));
  constexpr int64_t S = kSubpixels;
  const struct {
    const char* name;
    std::string picture;
    std::vector<std::string> options;
    SourceRect part;  // of the picture as shown; empty: the square does not fit
    Turn turn = {};   // asked for with --turn and --mirror, counted before the square
  } cases[] = {
      {"cover of a wide picture", wide, {"--cover"}, {7 * S, 0, 54 * S, 47 * S}},
      {"square inside", wide, {"--square", "10,5,30"}, {10 * S, 5 * S, 40 * S, 35 * S}},
      {"square at the right edge", wide, {"--square", "14,0,47"}, {14 * S, 0, 61 * S, 47 * S}},
      {"square past the right edge", wide, {"--square", "15,0,47"}, {}},
      {"square past the bottom", wide, {"--square", "0,1,47"}, {}},
      {"cover of a turned photo", turned, {"--cover"}, {0, 7 * S, 47 * S, 54 * S}},
      {"square inside only as shown", turned, {"--square", "0,14,47"}, {0, 14 * S, 47 * S, 61 * S}},
      {"square inside only as stored", turned, {"--square", "14,0,47"}, {}},
      {"square counted in the picture turned",
       wide,
       {"--turn", "90", "--square", "0,14,47"},
       {0, 14 * S, 47 * S, 61 * S},
       Turn{1, false}},
      {"square counted in the picture mirrored",
       wide,
       {"--mirror", "--square", "14,0,47"},
       {14 * S, 0, 61 * S, 47 * S},
       Turn{0, true}},
      {"turned photo turned and mirrored",
       turned,
       {"--turn", "270", "--mirror", "--cover"},
       {7 * S, 0, 54 * S, 47 * S},
       turn_of_options(270, true)},
      {"half turned and mirrored, a square at the right edge",
       wide,
       {"--turn", "180", "--mirror", "--square", "14,0,47"},
       {14 * S, 0, 61 * S, 47 * S},
       turn_of_options(180, true)},
      {"turned, a square outside", wide, {"--turn", "90", "--square", "14,0,47"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string avatar = scratch_path("chosen.avatar.bmp");
    std::remove(avatar.c_str());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {c.picture, avatar});
    const ToolRun run = run_tool(arguments);
    if (c.part.right == 0) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.errors.find(c.picture + ": the square does not lie inside the picture\n"), std::string::npos)
          << run.errors;
      EXPECT_FALSE(exists(avatar));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    int32_t width = 0, height = 0;
    const ByteVector shown = our_bgr(read_bytes(c.picture), &width, &height);
    ASSERT_EQ(shown.size(), size_t(width) * height * 3);
    Scene scene{ImageView{shown.data(), width, height, width * 3, 3}};
    scene.turn = c.turn;
    scene.part = c.part;
    const Bytes want = avatar_file(scene, kStandardWindowBackground);
    EXPECT_EQ(read_bytes(avatar), ByteVector(want.data(), want.data() + want.size()));
  }
  for (const char* square : {"1,2", "0,0,0", "-1,0,5", "0,0,5,"})
    EXPECT_EQ(run_tool({"--square", square, wide, scratch_path("x.bmp")}).status, 2) << square;
  for (const char* degrees : {"0", "45", "360", "-90", "90x"})
    EXPECT_EQ(run_tool({"--turn", degrees, wide, scratch_path("x.bmp")}).status, 2) << degrees;
  EXPECT_EQ(run_tool({"--cover", "--square", "0,0,5", wide, scratch_path("x.bmp")}).status, 2);
}

TEST(AvatarCli, BatchNamesThePicturesItCannotReadOrDecodeAndWritesTheOthers) {
  const std::string folder = scratch_path("batch");
  mkdir(folder.c_str(), 0755);
  const std::string good = scratch_path("good.bmp"), also = scratch_path("also.gif");
  const std::string missing = scratch_path("missing.bmp"), fake = scratch_path("fake.jpg");
  ASSERT_TRUE(convert("'" + source_picture() + "' '" + good + "'"));
  ASSERT_TRUE(convert("'" + source_picture() + "' '" + also + "'"));
  write_bytes(fake, ByteVector{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  const ToolRun run = run_tool({"--out-dir", folder, good, missing, fake, also});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(missing + ": cannot be read: No such file or directory\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find(fake + ": cannot be decoded\n"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\r'), std::string::npos) << "no progress line off a terminal";
  EXPECT_FALSE(exists(folder + "/fake.avatar.bmp"));
  EXPECT_FALSE(exists(folder + "/missing.avatar.bmp"));
  for (const std::string& name : {std::string("good"), std::string("also")}) {
    const std::string single = scratch_path(name + ".single.bmp");
    ASSERT_EQ(run_tool({name == "good" ? good : also, single}).status, 0);
    const ByteVector written = read_bytes(folder + "/" + name + ".avatar.bmp");
    EXPECT_EQ(written.size(), 82848u) << name;
    EXPECT_EQ(written, read_bytes(single)) << name;
  }
  // Every picture good: 0.
  EXPECT_EQ(run_tool({"--jobs", "2", "--out-dir", folder, good, also}).status, 0);
}

// On a terminal (script(1) gives the tool one) the batch shows its progress on one line.
TEST(AvatarCli, BatchShowsAProgressLineOnATerminal) {
  const std::string folder = scratch_path("progress");
  mkdir(folder.c_str(), 0755);
  const std::string shown = scratch_path("terminal.txt");
  const std::string command = "script -qec \"'" + tool() + "' --out-dir '" + folder + "' '" + source_picture() + "' '" +
                              source_picture() + "'\" /dev/null >'" + shown + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const ByteVector text = read_bytes(shown);
  const std::string seen(text.begin(), text.end());
  EXPECT_NE(seen.find("\r2 of 2 pictures, 0 failed"), std::string::npos) << seen;
}

// One line on what was wrong and one on where to look, not the whole help.
TEST(AvatarCli, UsageErrorsExitWithTwoAndWriteNothing) {
  const std::string picture = source_picture(), out = scratch_path("usage.avatar.bmp");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {picture},
      {picture, out, out},
      {"--out-dir"},
      {"--out-dir", scratch_dir()},
      {"--bogus", picture, out},
      {"--jobs", "0", "--out-dir", scratch_dir(), picture},
      {"--jobs", "2", picture, out},
      {"--out-dir", scratch_dir(), picture, "-"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.size() << " arguments";
    const size_t first_line = run.errors.find('\n');
    EXPECT_EQ(run.errors.rfind("korvane-avatar: ", 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.substr(first_line + 1), "try 'korvane-avatar --help'\n") << run.errors;
  }
  EXPECT_FALSE(exists(out));
  const ToolRun help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(std::string(help.output.begin(), help.output.end()).rfind("usage: korvane-avatar", 0), 0u);
  EXPECT_TRUE(help.errors.empty()) << help.errors;
}

// The version printed is the one the build gives the project.
TEST(AvatarCli, VersionIsTheProjects) {
  const ByteVector lists = read_bytes(std::string(KORVANE_SOURCE_DIR) + "/CMakeLists.txt");
  const std::string text(lists.begin(), lists.end());
  const size_t at = text.find(" VERSION ", text.find("project("));
  ASSERT_NE(at, std::string::npos);
  const std::string version = text.substr(at + 9, text.find_first_of(" )", at + 9) - at - 9);
  const ToolRun run = run_tool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "korvane-avatar " + version + "\n");
}

// A batch never gives two pictures one file: clashing names are told apart by a number in the
// order given, and every file holds its own picture's avatar, also when threads make them.
TEST(AvatarCli, ClashingAvatarNamesAreToldApart) {
  const std::string in = scratch_path("clash_in");
  mkdir(in.c_str(), 0755);
  mkdir((in + "/one").c_str(), 0755);
  mkdir((in + "/two").c_str(), 0755);
  // Each picture a colour of its own, so that a file tells whose avatar it holds.
  const struct {
    const char* name;
    const char* colour;
  } pictures[] = {{"one/a.bmp", "red"},
                  {"two/a.bmp", "blue"},
                  {"one/a.gif", "lime"},
                  {"one/a-2.bmp", "yellow"},
                  {"one/b.bmp", "black"}};
  for (const auto& p : pictures)
    ASSERT_TRUE(convert("-size 9x7 xc:" + std::string(p.colour) + " '" + in + "/" + p.name + "'"));
  const struct {
    const char* name;
    std::vector<std::string> pictures;
    std::vector<std::string> avatars;  // in the pictures' order
  } cases[] = {
      {"one name in two folders", {"one/a.bmp", "two/a.bmp"}, {"a", "a-2"}},
      {"one name with two extensions", {"one/a.bmp", "one/a.gif"}, {"a", "a-2"}},
      {"one picture twice", {"one/a.bmp", "one/a.bmp", "one/b.bmp"}, {"a", "a-2", "b"}},
      {"a number another picture has by name",
       {"one/a.bmp", "one/a.gif", "one/a-2.bmp", "two/a.bmp"},
       {"a", "a-3", "a-2", "a-4"}},
  };
  int run_number = 0;
  for (const auto& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.name) + ", --jobs " + jobs);
      const std::string out = scratch_path("clash_out" + std::to_string(run_number++));
      std::vector<std::string> arguments = {"--jobs", jobs, "--out-dir", out};
      for (const std::string& p : c.pictures) arguments.push_back(in + "/" + p);
      const ToolRun run = run_tool(arguments);
      ASSERT_EQ(run.status, 0) << run.errors;
      for (size_t i = 0; i < c.pictures.size(); ++i) {
        const std::string single = scratch_path("clash_single.bmp");
        ASSERT_EQ(run_tool({in + "/" + c.pictures[i], single}).status, 0);
        EXPECT_EQ(read_bytes(out + "/" + c.avatars[i] + ".avatar.bmp"), read_bytes(single)) << c.pictures[i];
      }
      EXPECT_EQ(entries_in(out), static_cast<int>(c.pictures.size()));
    }
  }
}

// --out-dir makes the folder it names, with the folders above it; where it cannot, one line
// names the folder and the reason before any picture is made.
TEST(AvatarCli, MissingOutputFolderIsMade) {
  const std::string out = scratch_path("made/deeper/still");
  ASSERT_EQ(run_tool({"--out-dir", out, source_picture()}).status, 0);
  EXPECT_EQ(entries_in(out), 1);
  const std::string file = scratch_path("a_file");
  write_bytes(file, {1});
  const ToolRun run = run_tool({"--out-dir", file + "/sub", source_picture()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "korvane-avatar: " + file + "/sub: the folder cannot be made: Not a directory\n");
}

// - as PICTURE is standard input, - as AVATAR standard output, each byte for byte.
TEST(AvatarCli, DashIsTheStandardStreams) {
  const std::string picture = source_picture(), file = scratch_path("dash.avatar.bmp");
  ASSERT_EQ(run_tool({picture, file}).status, 0);
  const ByteVector want = read_bytes(file);
  const struct {
    std::vector<std::string> arguments;
    bool to_output;
  } cases[] = {{{"-", "-"}, true}, {{picture, "-"}, true}, {{"-", scratch_path("from_input.bmp")}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const ToolRun run = run_tool(c.arguments, picture);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(c.to_output ? run.output : read_bytes(c.arguments[1]), want);
  }
  const ToolRun empty = run_tool({"-", "-"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.errors, "korvane-avatar: standard input: cannot be read: it is empty\n");
  EXPECT_TRUE(empty.output.empty());
}

// Every failure line says why, in the system's words where the system refused.
TEST(AvatarCli, AFailureLineCarriesItsReason) {
  const std::string target = scratch_path("held.avatar.bmp");
  write_bytes(target, ByteVector{'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  chmod(target.c_str(), 0444);
  const std::string nowhere = scratch_path("no-such-folder/x.bmp");
  const struct {
    std::string avatar;
    std::string line;
  } cases[] = {
      {target, "its avatar " + target + " cannot be written: it is read-only\n"},
      {nowhere, "its avatar " + nowhere + " cannot be written: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_tool({source_picture(), c.avatar});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "korvane-avatar: " + source_picture() + ": " + c.line);
  }
  EXPECT_EQ(read_bytes(target), (ByteVector{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

}  // namespace
}  // namespace korvane::test
