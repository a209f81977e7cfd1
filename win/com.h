// COM on this thread: a move-only owner of one interface reference (Release on every path), and
// OLE initialisation that is undone only when it succeeded.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <utility>

namespace korvane {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}  // adopts one reference
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset(T* p = nullptr) {
    if (p_) p_->Release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters of creation calls; releases what was held.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* p_ = nullptr;
};

// OleInitialize for the owner's life; OleUninitialize only when the initialisation succeeded.
class OleSession {
 public:
  OleSession() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession() { end(); }
  bool initialised() const { return initialised_; }
  void end() {
    if (initialised_) OleUninitialize();
    initialised_ = false;
  }

 private:
  bool initialised_;
};

// A storage medium filled by IDataObject::GetData; ReleaseStgMedium on the way out.
class StorageMedium {
 public:
  StorageMedium() = default;
  StorageMedium(const StorageMedium&) = delete;
  StorageMedium& operator=(const StorageMedium&) = delete;
  ~StorageMedium() {
    if (filled_) ReleaseStgMedium(&medium_);
  }
  // For GetData to fill; call mark_filled() when it succeeded.
  STGMEDIUM* out() { return &medium_; }
  void mark_filled() { filled_ = true; }
  const STGMEDIUM& get() const { return medium_; }

 private:
  STGMEDIUM medium_ = {};
  bool filled_ = false;
};

}  // namespace korvane
