// Counts of the platform handles our owners hold, for leak checks in the tests: Wine counts
// neither GDI objects nor kernel handles (GetGuiResources and GetProcessHandleCount give 0 there),
// so the owners count their own. Every owner in handles.h adds to one of these while it holds.
#pragma once
#include <atomic>

namespace korvane {

enum class HandleFamily { none, gdi, user, kernel };

namespace live_detail {
std::atomic<long>& count(HandleFamily family);
}  // namespace live_detail

// GDI objects (bitmaps, regions, palettes, brushes) held by owners.
inline long live_gdi_objects() { return live_detail::count(HandleFamily::gdi).load(); }
// Icons, threads, events and files held by owners.
inline long live_system_handles() {
  return live_detail::count(HandleFamily::user).load() + live_detail::count(HandleFamily::kernel).load();
}

}  // namespace korvane
