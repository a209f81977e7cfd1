// Benchmark figures that hold still on a shared machine: each figure is the median of several
// measurements taken in alternating pairs (ours, theirs, ours, theirs ...), so that a slow moment
// weighs on both sides of one pair instead of deciding the figure, and is printed with the
// spread of the pairs:
//   name: 1.02 (0.97-1.08, 9 pairs)
// Portable (native and Windows benchmarks both use it); header only.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace korvane::bench {

constexpr int kPairs = 9;

struct Figure {
  double median = 0;
  double low = 0;
  double high = 0;
  int count = 0;
};

inline Figure figure_of(std::vector<double> values) {
  Figure f;
  if (values.empty()) return f;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  f.low = values.front();
  f.high = values.back();
  f.count = static_cast<int>(n);
  return f;
}

// `unit` names what was counted ("pairs" for ratios against a peer, "runs" otherwise).
inline void print_figure(const char* name, const Figure& f, const char* unit = "pairs", int decimals = 2) {
  std::printf("%s: %.*f (%.*f-%.*f, %d %s)\n", name, decimals, f.median, decimals, f.low, decimals, f.high, f.count,
              unit);
  std::fflush(stdout);
}

inline double seconds_of(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `ours` and `theirs` alternately `pairs` times, each returning its own measurement (a time,
// or anything else), and gives per pair theirs / ours when `ours_in_denominator`, else
// ours / theirs. A pair where either side failed (a measurement not above 0) is left out.
inline std::vector<double> paired_ratios(int pairs, const std::function<double()>& ours,
                                         const std::function<double()>& theirs, bool ours_in_denominator) {
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    const double a = ours();
    const double b = theirs();
    if (a <= 0 || b <= 0) continue;
    ratios.push_back(ours_in_denominator ? b / a : a / b);
  }
  return ratios;
}

// The common case: two pieces of work timed in alternation; prints and returns the figure.
inline Figure timed_pairs(const char* name, int pairs, const std::function<void()>& ours,
                          const std::function<void()>& theirs, bool ours_in_denominator) {
  const Figure f = figure_of(paired_ratios(
      pairs, [&] { return seconds_of(ours); }, [&] { return seconds_of(theirs); }, ours_in_denominator));
  print_figure(name, f);
  return f;
}

}  // namespace korvane::bench
