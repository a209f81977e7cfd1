#include "app/clipboard_win32.h"

#include <cstring>
#include <string>

#include "app/clipboard_blocks.h"
#include "picture/formats/dib.h"
#include "picture/imaging/pixel_block.h"
#include "win/clipboard.h"
#include "win/device_contexts.h"
#include "win/handles.h"
#include "win/wide_text.h"

namespace korvane {
namespace {

// The name browsers and screen tools register their PNG data under.
UINT png_format() { return RegisterClipboardFormatW(L"PNG"); }

// The block a format's data is in, as far as the platform says it reaches. Borrowed: the
// clipboard owns it.
ByteSpan span_of(const GlobalMemoryLock& lock) {
  return ByteSpan{static_cast<const uint8_t*>(lock.data()), lock.size()};
}

Text path_of_file_list(HANDLE data) {
  GlobalMemoryLock lock(static_cast<HGLOBAL>(data));
  const std::optional<DroppedName> name = first_dropped_name(span_of(lock));
  if (!name) return Text();
  std::wstring wide;
  if (name->wide) {
    wide.resize(name->bytes.size / 2);
    std::memcpy(wide.data(), name->bytes.data, wide.size() * 2);
  } else {
    const std::string ansi(reinterpret_cast<const char*>(name->bytes.data), name->bytes.size);
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return Text();
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  }
  std::optional<Text> path = text_of(wide.c_str(), wide.size());
  return path ? std::move(*path) : Text();
}

Bytes bytes_of(HANDLE data) {
  GlobalMemoryLock lock(static_cast<HGLOBAL>(data));
  return Bytes::copy_of(span_of(lock));
}

Bytes picture_file_of_dib_block(HANDLE data) {
  GlobalMemoryLock lock(static_cast<HGLOBAL>(data));
  return picture_file_of_dib(span_of(lock));
}

// A bitmap handle's pixels as a packed DIB of 32 bits a pixel (the fourth byte unused), read
// with GetDIBits, then as a picture file. Its size is held to the pixel limit before anything
// is allocated.
Bytes picture_file_of_bitmap(HANDLE data) {
  HBITMAP bitmap = static_cast<HBITMAP>(data);
  BITMAP shape{};
  if (GetObjectW(bitmap, sizeof shape, &shape) != sizeof shape || shape.bmWidth <= 0 || shape.bmHeight <= 0)
    return Bytes();
  const uint64_t pixels = uint64_t(shape.bmWidth) * uint64_t(shape.bmHeight);
  if (pixels > kMaxPicturePixels || sizeof(BITMAPINFOHEADER) + pixels * 4 > 0x7FFFFFFF) return Bytes();
  Bytes dib = Bytes::try_allocate(static_cast<int32_t>(sizeof(BITMAPINFOHEADER) + pixels * 4));
  if (dib.missing()) return Bytes();
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = shape.bmWidth;
  header.biHeight = shape.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::memcpy(dib.data(), &header, sizeof header);
  WindowDc screen = WindowDc::client(nullptr);
  if (!screen || GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(shape.bmHeight), dib.data() + sizeof header,
                           reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS) != shape.bmHeight)
    return Bytes();
  // GetDIBits may have written the header back; the reader checks it against the block again.
  return picture_file_of_dib(dib.span());
}

}  // namespace

ClipboardPicture read_clipboard_picture(HWND window) {
  ClipboardPicture picture;
  OpenedClipboard clipboard(window);
  if (!clipboard) return picture;
  // In order of preference; a format whose data cannot be had or read gives way to the next (the
  // platform makes CF_DIBV5 and CF_BITMAP up from a CF_DIB, and may fail at it).
  const UINT png = png_format();
  const UINT formats[] = {CF_HDROP, png, CF_DIBV5, CF_DIB, CF_BITMAP};
  for (const UINT format : formats) {
    if (!format || !IsClipboardFormatAvailable(format)) continue;
    HANDLE data = GetClipboardData(format);
    if (!data) continue;
    if (format == CF_HDROP) {
      picture.path = path_of_file_list(data);
    } else if (format == png) {
      picture.bytes = bytes_of(data);
    } else if (format == CF_BITMAP) {
      picture.bytes = picture_file_of_bitmap(data);
    } else {
      picture.bytes = picture_file_of_dib_block(data);
    }
    if (!picture.path.missing() || !picture.bytes.missing()) break;
  }
  return picture;
}

namespace {
GlobalMemoryHandle global_copy(ByteSpan bytes) {
  GlobalMemoryHandle block(GlobalAlloc(GMEM_MOVEABLE, bytes.size));
  if (!block) return block;
  void* at = GlobalLock(block.get());
  if (!at) return GlobalMemoryHandle();
  std::memcpy(at, bytes.data, bytes.size);
  GlobalUnlock(block.get());
  return block;
}
}  // namespace

bool write_clipboard_picture(HWND window, ByteSpan dib, ByteSpan png) {
  GlobalMemoryHandle dib_block = global_copy(dib), png_block = global_copy(png);
  const UINT png_id = png_format();
  if (!dib_block || !png_block || !png_id) return false;
  OpenedClipboard clipboard(window);
  if (!clipboard || !EmptyClipboard()) return false;
  // Once set, a block belongs to the clipboard.
  if (!SetClipboardData(CF_DIB, dib_block.get())) return false;
  dib_block.release();
  if (!SetClipboardData(png_id, png_block.get())) return false;
  png_block.release();
  return true;
}

}  // namespace korvane
