// The whole-file write of the native build: all or nothing, the earlier file kept on failure.
#include "services/file_io.h"

#include <sys/stat.h>

#include <string>

#include "picture_test_support.h"

namespace korvane::test {
namespace {

// The target is written with this content first, so each test can tell whether a failed write left
// it in place.
const ByteVector kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// mkdir's result is ignored, so a folder that already exists is simply used.
std::string fresh_folder(const std::string& name) {
  const std::string folder = scratch_path(name);
  mkdir(folder.c_str(), 0755);
  return folder;
}

TEST(FileIoPosix, WritesAllPartsAndReadsThemBack) {
  const std::string folder = fresh_folder("io_ok");
  const std::string target = folder + "/out.bin";
  write_bytes(target, kEarlier);
  const uint8_t a[] = {1, 2, 3}, b[] = {4, 5};
  // A return of 1 means success, and the parts are written one after another in the order given.
  ASSERT_EQ(write_file(target.c_str(), {ByteSpan{a, 3}, ByteSpan{b, 2}}), 1);
  const Bytes back = read_file(target.c_str());
  EXPECT_EQ(ByteVector(back.data(), back.data() + back.size()), (ByteVector{1, 2, 3, 4, 5}));
  // Only the target remains in the folder, so nothing else is left beside it.
  EXPECT_EQ(entries_in(folder), 1);
}

TEST(FileIoPosix, AFullDiskOrAReadOnlyTargetKeepsTheEarlierFile) {
  const std::string folder = fresh_folder("io_fail");
  const std::string target = folder + "/held.bin";
  const ByteVector content(100, 7);
  write_bytes(target, kEarlier);
  // The budget is set back to -1 before any further write in this test.
  set_write_budget_for_testing(60);  // the disk fills after 60 bytes
  EXPECT_EQ(write_file(target.c_str(), {span_of(content)}), 0);
  set_write_budget_for_testing(-1);
  EXPECT_EQ(read_bytes(target), kEarlier);
  // A read-only target is the second failure, and the earlier bytes must survive it as well.
  chmod(target.c_str(), 0444);
  EXPECT_EQ(write_file(target.c_str(), {span_of(content)}), 0);
  EXPECT_EQ(read_bytes(target), kEarlier);
  EXPECT_EQ(write_file(folder.c_str(), {span_of(content)}), 0) << "a folder is no file";
  EXPECT_EQ(entries_in(folder), 1) << "no temporary file is left";
}

TEST(FileIoPosix, ReadsOnlyRegularFilesWithContent) {
  const std::string folder = fresh_folder("io_read");
  write_bytes(folder + "/empty", {});
  // An empty file reads as missing, the same as an absent file, a folder or an empty path, so
  // callers need only check missing().
  EXPECT_TRUE(read_file((folder + "/empty").c_str()).missing());
  EXPECT_TRUE(read_file((folder + "/absent").c_str()).missing());
  EXPECT_TRUE(read_file(folder.c_str()).missing());
  EXPECT_TRUE(read_file("").missing());
}

}  // namespace
}  // namespace korvane::test
