// korvane-avatar: the window's avatar file for pictures, without the window.
//
//   korvane-avatar [--turn DEGREES] [--mirror] [--cover | --square X,Y,SIZE] PICTURE AVATAR
//   korvane-avatar [...] [--jobs N] --out-dir DIR PICTURE...
//
// Exit status 0 when every avatar was written, 1 when some picture could not be read, decoded or
// its avatar written (each named on its own line, with the reason, while the others go on), 2 for
// a usage error.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/imaging/avatar_renderer.h"
#include "picture/scene/avatar_choice.h"
#include "services/file_io.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include "picture/formats/wic_win32.h"
#include "win/sync.h"
#include "win/wide_text.h"
#else
#include <sched.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#endif

namespace korvane {
namespace {

constexpr char kUsage[] =
    "usage: korvane-avatar [--turn 90|180|270] [--mirror] [--cover | --square X,Y,SIZE] PICTURE AVATAR\n"
    "       korvane-avatar [--turn 90|180|270] [--mirror] [--cover | --square X,Y,SIZE] [--jobs N]\n"
    "                      --out-dir DIR PICTURE...\n"
    "\n"
    "Writes the avatar file Korvane's window writes for the picture (BMP, JPEG, PNG, WebP, GIF,\n"
    "PCX, ICO, CUR; on Windows also whatever the system's imaging codecs open, as the window does):\n"
    "two 24-bit BMP images back to back, the 150 x 150 frame with the phone badge over it, then\n"
    "the 60 x 83 badge by itself. An animation gives its first frame. Beside the frame, where\n"
    "the window shows the system's button-face colour, the badge image shows the standard\n"
    "Windows one, (240, 240, 240).\n"
    "\n"
    "The whole picture is stretched into the frame, as the window shows it until the user chooses\n"
    "a square. --cover takes the largest square in the middle of the picture; --square X,Y,SIZE\n"
    "the square of SIZE pixels whose top left pixel is (X, Y), counted from the picture's top left\n"
    "corner as it is shown (a photo turned upright). A picture the square does not fit in fails.\n"
    "\n"
    "--turn turns the picture clockwise by 90, 180 or 270 degrees and --mirror mirrors it left to\n"
    "right, in that order, after the picture's own orientation (a phone photo's upright) and\n"
    "before the square is counted: --square counts in the picture as turned, as the window's\n"
    "Ctrl+R and Ctrl+M show it.\n"
    "\n"
    "With --out-dir, each PICTURE's avatar is DIR/NAME.avatar.bmp, NAME being the picture's file\n"
    "name without its extension; DIR is made, with the folders above it, when it is missing.\n"
    "Pictures that would get one avatar name (one name in two folders or with two extensions, one\n"
    "picture given twice; on Windows in any letter case) are told apart in the order given: the\n"
    "first keeps NAME.avatar.bmp, each later one gets NAME-2.avatar.bmp, NAME-3.avatar.bmp, ...:\n"
    "the first number whose name no other picture of the batch has. No two pictures ever go to\n"
    "one file. Pictures are made on every core (--jobs N: on N threads), with a progress line\n"
    "when the error output is a terminal. A picture that cannot be read, decoded or written is\n"
    "named on a line of its own with the reason, and the others go on.\n"
    "\n"
    "A PICTURE of - is read from standard input, an AVATAR of - is written to standard output\n"
    "(both as bytes; a file named - is ./-). Standard input has no name, so it takes no --out-dir.\n"
    "\n"
    "Files are replaced whole: a failed write leaves an earlier file as it was.\n"
    "Exit status: 0 all written, 1 some failed, 2 usage error.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

constexpr int kAllWritten = 0, kSomeFailed = 1, kUsageError = 2;

constexpr char kStandardStream[] = "-";

// One line on what was wrong, and where to look: the whole help would bury the line.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "korvane-avatar: %s\ntry 'korvane-avatar --help'\n", why.c_str());
  return kUsageError;
}

// What went wrong with one picture, for its error line; empty when its avatar was written.
std::string make_one(const std::string& picture, const std::string& avatar, const AvatarChoice& choice) {
  FileFailure failure;
  Bytes bytes = picture == kStandardStream ? read_standard_input(&failure) : read_file(picture.c_str(), &failure);
  if (bytes.missing()) return "cannot be read: " + reason_of(failure);
  DecodeFailure why = DecodeFailure::none;
  bool outside = false;
  const Bytes file = avatar_of_picture_file(std::move(bytes), kStandardWindowBackground, &why, choice, &outside);
  if (outside) return "the square does not lie inside the picture";
  if (file.missing()) return why == DecodeFailure::out_of_memory ? "no memory to draw its avatar" : "cannot be decoded";
  const int written = avatar == kStandardStream ? write_standard_output({file.span()}, &failure)
                                                : write_file(avatar.c_str(), {file.span()}, &failure);
  if (!written) return "its avatar " + avatar + " cannot be written: " + reason_of(failure);
  return std::string();
}

// X,Y,SIZE: three whole numbers below 2^31, the size at least 1.
bool parse_square(const std::string& text, AvatarChoice& choice) {
  int64_t numbers[3];
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    const long long n = std::strtoll(at, &end, 10);
    if (end == at || n > INT32_MAX || *end != (i < 2 ? ',' : '\0')) return false;
    numbers[i] = n;
    at = end + (i < 2);
  }
  if (numbers[2] < 1) return false;
  choice.kind = AvatarChoice::Kind::square;
  choice.left = numbers[0];
  choice.top = numbers[1];
  choice.size = numbers[2];
  return true;
}

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

// The picture's file name without its extension.
std::string name_of(const std::string& picture) {
  size_t start = picture.size();
  while (start > 0 && !is_separator(picture[start - 1])) --start;
  std::string name = picture.substr(start);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// File names ordered as the file system tells them apart: on Windows ordinally in any letter
// case (the comparison the system documents for file names), elsewhere byte for byte.
#ifdef _WIN32
using FileNameKey = std::wstring;
FileNameKey key_of(const std::string& name) {
  return wide_of(name.c_str()).value_or(std::wstring(name.begin(), name.end()));
}
struct FileNameOrder {
  bool operator()(const FileNameKey& a, const FileNameKey& b) const {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
  }
};
#else
using FileNameKey = std::string;
FileNameKey key_of(const std::string& name) { return name; }
using FileNameOrder = std::less<std::string>;
#endif

// The batch's avatar file names, one per picture and no two alike, by the rule --help states:
// every picture's own name is held for it, so a number given to a clash never takes a name that
// a later picture would have had.
std::vector<std::string> avatar_names(const std::vector<std::string>& pictures) {
  constexpr char kSuffix[] = ".avatar.bmp";
  std::vector<std::string> names;
  std::set<FileNameKey, FileNameOrder> taken, given;
  std::map<FileNameKey, unsigned, FileNameOrder> next_number;
  for (const std::string& picture : pictures) taken.insert(key_of(name_of(picture) + kSuffix));
  for (const std::string& picture : pictures) {
    const std::string name = name_of(picture);
    if (given.insert(key_of(name + kSuffix)).second) {
      names.push_back(name + kSuffix);
      continue;
    }
    unsigned& number = next_number.emplace(key_of(name), 2).first->second;
    std::string numbered;
    do numbered = name + "-" + std::to_string(number++) + kSuffix;
    while (!taken.insert(key_of(numbered)).second);
    names.push_back(numbered);
  }
  return names;
}

std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty() || is_separator(folder.back())) return folder + name;
  return folder + '/' + name;
}

// The lock around the error output, and the workers, on each platform's own threads.
#ifdef _WIN32
using OutputLock = Lock;
struct OutputHeld : Lock::Held {
  explicit OutputHeld(OutputLock& lock) : Lock::Held(lock) {}
};
unsigned cores() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}
bool error_output_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
#else
using OutputLock = std::mutex;
using OutputHeld = std::lock_guard<std::mutex>;
unsigned cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}
bool error_output_is_terminal() { return isatty(STDERR_FILENO) != 0; }
#endif

class Batch {
 public:
  // Every avatar's name is decided here, before any worker starts: no two workers ever write
  // one file.
  Batch(std::vector<std::string> pictures, const std::string& folder, const AvatarChoice& choice)
      : pictures_(std::move(pictures)),
        avatars_(avatar_names(pictures_)),
        folder_(folder),
        choice_(choice),
        progress_(error_output_is_terminal()) {}

  int run(unsigned workers) {
    if (workers > pictures_.size()) workers = static_cast<unsigned>(pictures_.size());
    if (workers == 0) workers = 1;
    show_progress();
#ifdef _WIN32
    std::vector<KernelHandle> threads;
    for (unsigned i = 1; i < workers; ++i) threads.push_back(start_thread(&Batch::work_thread, this));
    work();
    for (KernelHandle& thread : threads) join_thread(thread);
#else
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back([this] { work(); });
    work();
    for (std::thread& thread : threads) thread.join();
#endif
    if (progress_) std::fputc('\n', stderr);
    return failed_ > 0 ? kSomeFailed : kAllWritten;
  }

 private:
#ifdef _WIN32
  static DWORD WINAPI work_thread(void* self) {
    static_cast<Batch*>(self)->work();
    return 0;
  }
#endif

  void work() {
    for (size_t i = next_++; i < pictures_.size(); i = next_++) {
      const std::string problem = make_one(pictures_[i], path_in(folder_, avatars_[i]), choice_);
      OutputHeld held(output_);
      ++done_;
      if (!problem.empty()) {
        ++failed_;
        if (progress_) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "korvane-avatar: %s: %s\n", pictures_[i].c_str(), problem.c_str());
      }
      show_progress();
    }
  }

  // Under output_, or before the workers start.
  void show_progress() {
    if (!progress_) return;
    std::fprintf(stderr, "\r%zu of %zu pictures, %zu failed", done_, pictures_.size(), failed_);
    std::fflush(stderr);
  }

  const std::vector<std::string> pictures_;
  const std::vector<std::string> avatars_;  // file names in folder_, one per picture
  const std::string folder_;
  const AvatarChoice choice_;
  const bool progress_;
  std::atomic<size_t> next_{0};
  OutputLock output_;
  size_t done_ = 0;    // under output_
  size_t failed_ = 0;  // under output_
};

int run(const std::vector<std::string>& arguments) {
  std::string folder;
  bool batch = false;
  unsigned jobs = 0;
  AvatarChoice choice;
  bool chosen = false;
  int degrees = 0;
  bool mirror = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kAllWritten;
    } else if (a == "--version") {
      std::printf("korvane-avatar %s\n", KORVANE_VERSION);
      return kAllWritten;
    } else if (a == "--out-dir") {
      if (batch || ++i >= arguments.size()) return usage_error("--out-dir needs one folder");
      batch = true;
      folder = arguments[i];
    } else if (a == "--jobs") {
      char* end = nullptr;
      const long n = ++i < arguments.size() ? std::strtol(arguments[i].c_str(), &end, 10) : 0;
      if (n < 1 || n > 256 || !end || *end) return usage_error("--jobs needs a count from 1 to 256");
      jobs = static_cast<unsigned>(n);
    } else if (a == "--cover" || a == "--square") {
      if (chosen) return usage_error("give one of --cover and --square, once");
      chosen = true;
      if (a == "--cover") {
        choice.kind = AvatarChoice::Kind::cover;
      } else if (++i >= arguments.size() || !parse_square(arguments[i], choice)) {
        return usage_error("--square needs X,Y,SIZE: whole numbers, X and Y from 0, SIZE from 1");
      }
    } else if (a == "--turn") {
      const std::string d = ++i < arguments.size() ? arguments[i] : std::string();
      if (d != "90" && d != "180" && d != "270") return usage_error("--turn needs 90, 180 or 270");
      degrees = std::atoi(d.c_str());
    } else if (a == "--mirror") {
      mirror = true;
    } else if (a == "--") {
      names.insert(names.end(), arguments.begin() + static_cast<ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  choice.turn = turn_of_options(degrees, mirror);
  if (batch) {
    if (names.empty() || folder.empty()) return usage_error("--out-dir needs a folder and at least one picture");
    if (std::find(names.begin(), names.end(), kStandardStream) != names.end())
      return usage_error("standard input (-) has no name for --out-dir: give it as PICTURE AVATAR");
    FileFailure failure;
    if (!make_folders(folder.c_str(), &failure)) {
      std::fprintf(stderr, "korvane-avatar: %s: the folder cannot be made: %s\n", folder.c_str(),
                   reason_of(failure).c_str());
      return kSomeFailed;
    }
    return Batch(std::move(names), folder, choice).run(jobs > 0 ? jobs : cores());
  }
  if (names.size() != 2 || jobs > 0) return usage_error("give one PICTURE and one AVATAR, or --out-dir");
  const std::string problem = make_one(names[0], names[1], choice);
  if (!problem.empty()) {
    const char* shown = names[0] == kStandardStream ? "standard input" : names[0].c_str();
    std::fprintf(stderr, "korvane-avatar: %s: %s\n", shown, problem.c_str());
    return kSomeFailed;
  }
  return kAllWritten;
}

#ifdef _WIN32
// The Windows shell hands wildcards over unexpanded: a picture argument with * or ? names the
// files it matches in its folder, in name order (itself when none match, to be reported).
void add_expanded(const wchar_t* argument, std::vector<std::string>& out) {
  const std::wstring pattern = argument;
  std::vector<std::wstring> found;
  if (pattern.find_first_of(L"*?") != std::wstring::npos) {
    const size_t end = pattern.find_last_of(L"\\/:");
    const std::wstring folder = end == std::wstring::npos ? std::wstring() : pattern.substr(0, end + 1);
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(folder + entry.cFileName);
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
    std::sort(found.begin(), found.end());
  }
  if (found.empty()) found.push_back(pattern);
  for (const std::wstring& name : found) {
    const std::optional<Text> text = text_of(name.c_str());
    out.emplace_back(text ? text->c_str() : "?");
  }
}
#endif

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  // Pictures none of the table's formats reads go to the system's own codecs, as in the window.
  korvane::install_platform_decoder(korvane::decode_with_platform);
  // Paths in any script: the wide command line, as the program's own texts (GB18030).
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return 2;
  for (int i = 1; i < count; ++i) korvane::add_expanded(wide[i], arguments);
  LocalFree(wide);
  (void)argc;
#else
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
  return korvane::run(arguments);
}
