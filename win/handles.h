// One move-only owner for every platform handle that a single function closes. A kind is one
// line: its handle type, the value that means "none", how it is closed and which live count it
// belongs to. Owners are move-only: a copy would close the same handle twice.
#pragma once
#include <windows.h>

#include <utility>

#include "win/live_counts.h"

namespace korvane {

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  // Adopts `handle`; an invalid one leaves the owner empty.
  explicit UniqueHandle(Handle handle) : handle_(handle) {
    if (*this) count(+1);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Traits::invalid());
    }
    return *this;
  }
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::invalid() && handle_ != Handle{}; }

  // Closes now; true when there was nothing to close or the platform reported the close as done.
  bool reset() {
    if (!*this) return true;
    count(-1);
    const bool closed = Traits::close(std::exchange(handle_, Traits::invalid()));
    return closed;
  }
  // Gives up ownership, for calls such as SetWindowRgn that take the handle over.
  Handle release() {
    if (*this) count(-1);
    return std::exchange(handle_, Traits::invalid());
  }

 private:
  static void count(long delta) {
    if (Traits::family != HandleFamily::none) live_detail::count(Traits::family) += delta;
  }
  Handle handle_ = Traits::invalid();
};

namespace handle_traits {

template <typename H, HandleFamily F>
struct GdiObject {
  using Handle = H;
  static constexpr HandleFamily family = F;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return DeleteObject(h) != FALSE; }
};

// A window may already be gone with its parent; destroying it then would name a stranger.
struct Window {
  using Handle = HWND;
  static constexpr HandleFamily family = HandleFamily::none;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return !IsWindow(h) || DestroyWindow(h) != FALSE; }
};

struct Icon {
  using Handle = HICON;
  static constexpr HandleFamily family = HandleFamily::user;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return DestroyIcon(h) != FALSE; }
};

// Threads and events: null means none.
struct Kernel {
  using Handle = HANDLE;
  static constexpr HandleFamily family = HandleFamily::kernel;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return CloseHandle(h) != FALSE; }
};

// CreateFile's failure value is INVALID_HANDLE_VALUE, not null.
struct File {
  using Handle = HANDLE;
  static constexpr HandleFamily family = HandleFamily::kernel;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static bool close(Handle h) { return CloseHandle(h) != FALSE; }
};

struct Menu {
  using Handle = HMENU;
  static constexpr HandleFamily family = HandleFamily::user;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return DestroyMenu(h) != FALSE; }
};

struct GlobalMemory {
  using Handle = HGLOBAL;
  static constexpr HandleFamily family = HandleFamily::none;
  static Handle invalid() { return nullptr; }
  static bool close(Handle h) { return GlobalFree(h) == nullptr; }
};

}  // namespace handle_traits

using WindowHandle = UniqueHandle<handle_traits::Window>;
using IconHandle = UniqueHandle<handle_traits::Icon>;
using BrushHandle = UniqueHandle<handle_traits::GdiObject<HBRUSH, HandleFamily::gdi>>;
using BitmapHandle = UniqueHandle<handle_traits::GdiObject<HBITMAP, HandleFamily::gdi>>;
using RegionHandle = UniqueHandle<handle_traits::GdiObject<HRGN, HandleFamily::gdi>>;
using PaletteHandle = UniqueHandle<handle_traits::GdiObject<HPALETTE, HandleFamily::gdi>>;
using MenuHandle = UniqueHandle<handle_traits::Menu>;
using KernelHandle = UniqueHandle<handle_traits::Kernel>;
using FileHandle = UniqueHandle<handle_traits::File>;
using GlobalMemoryHandle = UniqueHandle<handle_traits::GlobalMemory>;

// A locked global memory block, unlocked when done.
class GlobalMemoryLock {
 public:
  explicit GlobalMemoryLock(HGLOBAL memory) : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
  GlobalMemoryLock(const GlobalMemoryLock&) = delete;
  GlobalMemoryLock& operator=(const GlobalMemoryLock&) = delete;
  ~GlobalMemoryLock() {
    if (data_) GlobalUnlock(memory_);
  }
  const void* data() const { return data_; }
  SIZE_T size() const { return data_ ? GlobalSize(memory_) : 0; }

 private:
  HGLOBAL memory_;
  void* data_;
};

}  // namespace korvane
