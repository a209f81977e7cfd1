/*
 * Exercises read_file and write_file on real files, in a fresh folder per test. read_file gives a
 * Bytes whose missing() is true whenever no content is read: for empty files, folders, devices,
 * pipes and files another handle holds for writing. write_file takes a list of ByteSpans written
 * back to back and returns 1 or 0. The tests check that a refused or failed write leaves the
 * earlier file byte for byte, and through folder_listing that no other name is left in the folder.
 * set_write_budget_for_testing makes writes fail after a set number of bytes, and TearDown sets it
 * back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/file_io.h"
#include "support/test_paths.h"

using namespace korvane;

namespace {

class FileIo : public ::testing::Test {
 protected:
  // A fresh folder per test, so that a leftover file of one test cannot hide in another's.
  void SetUp() override {
    folder_ = test::scratch_folder() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(folder_.c_str(), nullptr);
    folder_ += "\\";
  }
  // Sets the budget back to -1 after every test, so a limit one test sets never reaches the next.
  void TearDown() override { set_write_budget_for_testing(-1); }

  std::string path(const char* name) const { return folder_ + name; }

  static void put(const std::string& name, const std::string& content) {
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion in a helper returns from put only; the test goes on and fails later on the
    // missing content.
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(f);
  }

  static std::string contents_of(const std::string& name) {
    Bytes b = read_file(name.c_str());
    // A missing file's Bytes read as an empty string.
    return std::string(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(b.size()));
  }

  // True for folders as well as files.
  static bool exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // Names in the folder other than the test's own files: a leftover temporary file shows here.
  std::vector<std::string> folder_listing() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string n = found.cFileName;
      // The "." and ".." entries are dropped so that a folder holding nothing else gives an empty
      // list.
      if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
  }

  static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // The i >> 8 term shifts each 256-byte block by one, so the bytes do not repeat every 256 and
    // a misplaced block shows: with seed 3, byte 0 is 3 and byte 256 is (3 + 1792 + 1) mod 256 =
    // 4.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
  }

  static ByteSpan span(const std::vector<uint8_t>& v) { return ByteSpan{v.data(), v.size()}; }

  std::string folder_;
};

}  // namespace

TEST_F(FileIo, ReadMissingAndEmptyNamesGiveMissing) {
  EXPECT_TRUE(read_file(path("absent.bin").c_str()).missing());
  EXPECT_TRUE(read_file("").missing());
  EXPECT_TRUE(read_file(nullptr).missing());
  // folder_ ends in a separator here; a folder reads as missing too.
  EXPECT_TRUE(read_file(folder_.c_str()).missing());  // a folder
}

TEST_F(FileIo, ReadEmptyFileGivesMissing) {
  put(path("empty.bin"), "");
  // read_file cannot tell an empty file from an absent one.
  EXPECT_TRUE(read_file(path("empty.bin").c_str()).missing());
}

TEST_F(FileIo, ReadGivesTheWholeContent) {
  std::vector<uint8_t> data = pattern(100000, 3);
  put(path("whole.bin"), std::string(data.begin(), data.end()));
  Bytes b = read_file(path("whole.bin").c_str());
  ASSERT_EQ(b.size(), 100000);
  EXPECT_EQ(std::vector<uint8_t>(b.data(), b.data() + b.size()), data);
}

TEST_F(FileIo, ReadWhileSharedForReadingWorksButHeldForWritingFails) {
  put(path("shared.bin"), "picture");
  HANDLE reader =
      CreateFileA(path("shared.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // A reader that allows other readers does not stop read_file.
  EXPECT_EQ(contents_of(path("shared.bin")), "picture");
  CloseHandle(reader);

  // This handle shares reading and writing, so read_file failing here means it opens without
  // allowing others to write, and refuses a file while someone writes it.
  HANDLE writer = CreateFileA(path("shared.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(read_file(path("shared.bin").c_str()).missing());
  CloseHandle(writer);
}

TEST_F(FileIo, ReadOfDevicesGivesMissingWithoutBlocking) {
  EXPECT_TRUE(read_file("NUL").missing());
  // Both names are devices; each must come back missing rather than leave read_file waiting for
  // input.
  EXPECT_TRUE(read_file("CONIN$").missing());
}

// A named pipe whose server has already written reads as missing. Under Wine this holds even
// without the disk-file check: a pipe refuses the seek that measures the file, and devices
// (NUL, CONIN$, Unix character devices) measure 0 bytes, so no handle that is not a disk file
// gets as far as the read there. The check is what keeps such a read from starting where a
// platform does measure a pipe.
TEST_F(FileIo, ReadOfAPipeThatHasDataGivesMissing) {
  char name[64];
  // The process id keeps apart the pipe names of test runs that overlap.
  wsprintfA(name, "\\\\.\\pipe\\korvane-read-test-%lu", GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  struct Server {
    HANDLE pipe;
    // ConnectNamedPipe blocks until a client opens the pipe, here read_file's own open, after
    // which the 17 bytes are written.
    static DWORD WINAPI run(void* self) {
      HANDLE pipe = static_cast<Server*>(self)->pipe;
      ConnectNamedPipe(pipe, nullptr);
      DWORD written = 0;
      WriteFile(pipe, "GIF89a pipe bytes", 17, &written, nullptr);
      return 0;
    }
  } state{server};
  HANDLE thread = CreateThread(nullptr, 0, &Server::run, &state, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  Sleep(100);
  EXPECT_TRUE(read_file(name).missing());
  // Unblocks a server still waiting for a client.
  HANDLE client = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  // The thread is awaited for up to 5 seconds before its handle and the pipe are closed.
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CloseHandle(server);
}

TEST_F(FileIo, TwoContentsAreWrittenBackToBack) {
  std::vector<uint8_t> first = pattern(67854, 1), second = pattern(14994, 99);
  ASSERT_EQ(write_file(path("avatar.bmp").c_str(), {span(first), span(second)}), 1);
  Bytes b = read_file(path("avatar.bmp").c_str());
  // 67854 + 14994 = 82848 bytes, the first content first.
  ASSERT_EQ(b.size(), 82848);
  EXPECT_EQ(std::vector<uint8_t>(b.data(), b.data() + 67854), first);
  EXPECT_EQ(std::vector<uint8_t>(b.data() + 67854, b.data() + 82848), second);
  // Only the target remains: nothing write_file wrote through is left after success.
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"avatar.bmp"});
}

TEST_F(FileIo, OverwritingALongerFileLeavesExactlyTheNewContent) {
  put(path("old.bmp"), std::string(5000, 'o'));
  std::vector<uint8_t> fresh = pattern(10, 5);
  ASSERT_EQ(write_file(path("old.bmp").c_str(), {span(fresh)}), 1);
  // The 5000-byte old file ends with the 10 new bytes, with no old tail after them.
  EXPECT_EQ(contents_of(path("old.bmp")), std::string(fresh.begin(), fresh.end()));
}

TEST_F(FileIo, EmptyContentsCreateOrEmptyTheFile) {
  // An empty list still creates the file.
  ASSERT_EQ(write_file(path("none.bin").c_str(), {}), 1);
  EXPECT_TRUE(exists(path("none.bin")));
  put(path("emptied.bin"), "old");
  // Two empty spans empty an existing file to 0 bytes.
  ASSERT_EQ(write_file(path("emptied.bin").c_str(), {ByteSpan{}, ByteSpan{}}), 1);
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExA(path("emptied.bin").c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ(info.nFileSizeLow, 0u);
}

TEST_F(FileIo, WriteWithEmptyNameOrIntoMissingFolderChangesNothing) {
  std::vector<uint8_t> data = pattern(10, 0);
  EXPECT_EQ(write_file("", {span(data)}), 0);
  EXPECT_EQ(write_file(nullptr, {span(data)}), 0);
  // A missing folder is not created: the write fails and the test's folder stays empty.
  EXPECT_EQ(write_file(path("no-such-folder\\a.bmp").c_str(), {span(data)}), 0);
  EXPECT_FALSE(exists(path("no-such-folder")));
  EXPECT_TRUE(folder_listing().empty());
}

TEST_F(FileIo, TargetHeldOpenElsewhereIsLeftAsItWas) {
  put(path("held.bmp"), "earlier avatar");
  std::vector<uint8_t> data = pattern(100, 0);
  struct Case {
    const char* how;
    DWORD access;
    DWORD share;
  };
  // Even a reader that allows writing and deleting makes write_file refuse, so an open handle of
  // any of these kinds keeps the old file.
  const Case cases[] = {
      {"read, sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ},
      {"write, sharing nothing", GENERIC_WRITE, 0},
  };
  for (const Case& c : cases) {
    HANDLE other = CreateFileA(path("held.bmp").c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.how;
    EXPECT_EQ(write_file(path("held.bmp").c_str(), {span(data)}), 0) << c.how;
    CloseHandle(other);
    EXPECT_EQ(contents_of(path("held.bmp")), "earlier avatar") << c.how;
    // Each refusal also leaves no other name behind.
    EXPECT_EQ(folder_listing(), std::vector<std::string>{"held.bmp"}) << c.how;
  }
}

TEST_F(FileIo, WriteThatFailsPartWayKeepsTheEarlierFile) {
  put(path("full.bmp"), "earlier avatar");
  std::vector<uint8_t> first = pattern(67854, 1), second = pattern(14994, 2);
  // The disk fills up during the second content.
  set_write_budget_for_testing(67854 + 5000);
  EXPECT_EQ(write_file(path("full.bmp").c_str(), {span(first), span(second)}), 0);
  EXPECT_EQ(contents_of(path("full.bmp")), "earlier avatar");
  // After the failed write the folder holds only the earlier file.
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"full.bmp"});

  // A first write that fails on a new name leaves no file at all.
  set_write_budget_for_testing(0);
  EXPECT_EQ(write_file(path("new.bmp").c_str(), {span(first)}), 0);
  EXPECT_FALSE(exists(path("new.bmp")));
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"full.bmp"});
}

TEST_F(FileIo, HiddenTargetIsReplacedAndStaysHidden) {
  put(path("hidden.bmp"), "earlier avatar");
  ASSERT_TRUE(SetFileAttributesA(path("hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::vector<uint8_t> fresh = pattern(300, 3);
  ASSERT_EQ(write_file(path("hidden.bmp").c_str(), {span(fresh)}), 1);
  EXPECT_EQ(contents_of(path("hidden.bmp")), std::string(fresh.begin(), fresh.end()));
  // The replacement keeps the hidden attribute of the file it replaces.
  EXPECT_TRUE(GetFileAttributesA(path("hidden.bmp").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"hidden.bmp"});
}

TEST_F(FileIo, ReadOnlyTargetIsRefusedAndKeptWhole) {
  put(path("kept.bmp"), "earlier avatar");
  ASSERT_TRUE(SetFileAttributesA(path("kept.bmp").c_str(), FILE_ATTRIBUTE_READONLY));
  std::vector<uint8_t> fresh = pattern(300, 4);
  // A read-only target means refusal: write_file returns 0 and both the content and the attribute
  // stay.
  EXPECT_EQ(write_file(path("kept.bmp").c_str(), {span(fresh)}), 0);
  EXPECT_EQ(contents_of(path("kept.bmp")), "earlier avatar");
  EXPECT_TRUE(GetFileAttributesA(path("kept.bmp").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"kept.bmp"});
  // Clears the attribute so the file is not left read-only in the scratch folder.
  SetFileAttributesA(path("kept.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A target whose full path is one character under MAX_PATH, with a name shorter than any
// temporary name: the temporary file must not make the write fail where the target fits.
TEST_F(FileIo, TargetJustUnderThePathLimitIsWritten) {
  // Folders of "d"s down to 254 characters, then a five-character name: 259 in all.
  const size_t folder_length = MAX_PATH - 1 - 5;
  std::string folder = folder_;
  while (folder.size() < folder_length) {
    size_t remaining = folder_length - folder.size();
    // Each folder takes at most 60 'd's plus one separator, and never more than the remaining
    // length less that separator.
    size_t take = remaining - 1 > 60 ? 60 : remaining - 1;
    // A lone character left over would need a folder with no name, so one 'd' fewer is taken: with
    // 62 to go, 60 would leave 1, so 59 are taken, leaving 2 for "d\".
    if (remaining - (take + 1) == 1) --take;  // never leave room for a separator alone
    folder += std::string(take, 'd') + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
  }
  const std::string target = folder + "a.bmp";
  // 259 characters, the longest path that fits MAX_PATH with its terminating null.
  ASSERT_EQ(target.size(), size_t{MAX_PATH - 1});
  std::vector<uint8_t> data = pattern(1000, 6);
  ASSERT_EQ(write_file(target.c_str(), {span(data)}), 1);
  EXPECT_EQ(contents_of(target), std::string(data.begin(), data.end()));
  // Replacing the existing target at this length must work too; two copies of the 1000 bytes give
  // 2000.
  ASSERT_EQ(write_file(target.c_str(), {span(data), span(data)}), 1);
  EXPECT_EQ(contents_of(target).size(), 2000u);
}

TEST_F(FileIo, ChineseNamesInCodePage936) {
  std::vector<uint8_t> data = pattern(64, 9);
  // The name goes to write_file and read_file as a narrow string; reading back the same bytes
  // shows both reached the one file.
  const std::string name = path("2024年5月6日7时8分9秒.bmp");
  ASSERT_EQ(write_file(name.c_str(), {span(data)}), 1);
  EXPECT_EQ(contents_of(name), std::string(data.begin(), data.end()));
}
