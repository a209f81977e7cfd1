/*
 * One atomic counter per handle family, indexed by the family's value.
 */
#include "win/live_counts.h"

namespace korvane::live_detail {

std::atomic<long>& count(HandleFamily family) {
  static std::atomic<long> counts[4];
  return counts[static_cast<int>(family)];
}

}  // namespace korvane::live_detail
