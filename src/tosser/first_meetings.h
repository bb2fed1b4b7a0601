// The order in which each window first met the records of a set: this period's, and the
// compared window's. A set appends a record where a window first meets it, so while only
// this period has met any, its order is the set's own and no list is kept; the first
// record the compared window meets starts the lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/period.h"

namespace kestrum {

class FirstMeetings {
 public:
  // How many records each window has met so far.
  using Mark = std::array<std::uint32_t, 2>;

  // The windows meet the record at position `at` of a set's records, whose
  // compared.windows_met tell which windows met each before (`met`, the record's own, is
  // set here): the record is listed for each window that meets it for the first time.
  template <typename Records>
  void Meet(const Records& records, std::uint32_t at, std::uint8_t& met, unsigned windows) {
    const unsigned fresh = windows & ~unsigned{met};
    if (in_set_order_ && (fresh & kInCompared) != 0) {
      // The set's order is this period's no more: its records so far are listed.
      in_set_order_ = false;
      for (std::uint32_t i = 0; i < records.size(); ++i) {
        if ((records[i].compared.windows_met & kInPeriod) != 0) period_.push_back(i);
      }
    }
    if (!in_set_order_) {
      if ((fresh & kInPeriod) != 0) period_.push_back(at);
      if ((fresh & kInCompared) != 0) compared_.push_back(at);
    }
    met = static_cast<std::uint8_t>(met | windows);
  }

  Mark mark(std::size_t count) const {
    return {static_cast<std::uint32_t>(in_set_order_ ? count : period_.size()),
            static_cast<std::uint32_t>(compared_.size())};
  }

  // The position of the k-th record the window met.
  std::uint32_t At(WindowBit window, std::size_t k) const {
    if (window == kInCompared) return compared_[k];
    return in_set_order_ ? static_cast<std::uint32_t>(k) : period_[k];
  }

 private:
  bool in_set_order_ = true;
  std::vector<std::uint32_t> period_;
  std::vector<std::uint32_t> compared_;
};

}  // namespace kestrum
