// The clipboard, opened for the calling thread and closed when the owner goes. Another program
// may hold it open for a moment (one that is writing to it): opening tries a few times, a few
// milliseconds apart, before it gives up. Move-only, as every owner: a copy would close it twice.
#pragma once
#include <windows.h>

#include <utility>

namespace korvane {

class OpenedClipboard {
 public:
  // `window` becomes the clipboard's owner if it is emptied while open.
  explicit OpenedClipboard(HWND window) {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      if (attempt > 0) Sleep(10);
      open_ = OpenClipboard(window) != FALSE;
    }
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  OpenedClipboard(OpenedClipboard&& other) noexcept : open_(std::exchange(other.open_, false)) {}
  OpenedClipboard& operator=(OpenedClipboard&&) = delete;
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace korvane
