// COM on this thread: a move-only owner of one interface reference (Release on every path), OLE
// initialisation and a COM apartment that are undone only when they succeeded, and property
// values and storage media cleared on the way out.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <propidl.h>

#include <cstdint>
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

// COM for the owner's life on a thread that may have entered no apartment (a decoding thread):
// a thread that has one keeps it, and CoUninitialize balances only a CoInitializeEx that succeeded.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
};

// A PROPVARIANT that is cleared on every path.
class PropertyVariant {
 public:
  PropertyVariant() { PropVariantInit(&value_); }
  PropertyVariant(const PropertyVariant&) = delete;
  PropertyVariant& operator=(const PropertyVariant&) = delete;
  ~PropertyVariant() { PropVariantClear(&value_); }
  PROPVARIANT* out() {
    PropVariantClear(&value_);
    return &value_;
  }
  // The value as an integer when it is one of the integer types, else -1.
  int64_t integer() const {
    switch (value_.vt) {
      case VT_UI1: return value_.bVal;
      case VT_UI2: return value_.uiVal;
      case VT_UI4: return value_.ulVal;
      case VT_I2: return value_.iVal;
      case VT_I4: return value_.lVal;
      default: return -1;
    }
  }

 private:
  PROPVARIANT value_;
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
