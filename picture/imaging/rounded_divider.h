// Division of many sums by one total, rounded to the nearest integer (halves up), without a
// 64-bit division per sum: the quotient from the total's reciprocal in double precision is at
// most one off, and is put right exactly. For sums below 2^63 whose quotients stay below 257
// (the scaler's: a byte's weighted sum over the weights' total), the estimate's error is far
// below one, so one correction is enough.
#pragma once
#include <cstdint>

namespace korvane {

class RoundedDivider {
 public:
  explicit RoundedDivider(uint64_t total)
      : total_(total), half_(total / 2), inverse_(1.0 / static_cast<double>(total)) {}

  uint64_t operator()(uint64_t sum) const {
    const uint64_t n = sum + half_;
    uint64_t q = static_cast<uint64_t>(static_cast<double>(static_cast<int64_t>(n)) * inverse_);
    if (q * total_ > n)
      --q;
    else if ((q + 1) * total_ <= n)
      ++q;
    return q;
  }

 private:
  uint64_t total_;
  uint64_t half_;
  double inverse_;
};

}  // namespace korvane
