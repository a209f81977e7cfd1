// The window the Windows benchmarks measure the picture box in: a plain popup parent of the
// given client size at (100, 100) and a shown 150 x 150 picture box in it. Header only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "picture/widgets/picture_box_win32.h"

namespace korvane::bench {

inline LRESULT CALLBACK bench_parent_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

inline HWND make_parent(int width, int height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = bench_parent_procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"KorvaneBenchParent";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, width,
                         height, nullptr, nullptr, wc.hInstance, nullptr);
}

// A box with the window definition's settings: no border, white, stretched, animations playing.
inline std::unique_ptr<PictureBox> make_box(HWND parent, int left, int top) {
  std::vector<uint8_t> record;
  for (uint32_t v : {2u, 0u, 0x00FFFFFFu, 1u, 1u, 0u, 0u, 0u})
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(v >> (8 * i)));
  ControlPlace place;
  place.left = left;
  place.top = top;
  place.width = 150;
  place.height = 150;
  place.child_id = 120;
  auto box = PictureBox::create(ByteSpan{record.data(), record.size()}, place, parent);
  if (box) ShowWindow(box->hwnd(), SW_SHOWNA);
  return box;
}

}  // namespace korvane::bench
