// The tosser's stamps: "DD Mon YY  HH:MM:SS" at the start of each line, as the tosser
// writes it at fixed places (or as formatted input reads it, for a line written
// otherwise). StampFilter reads them against the period's windows, StampOrder as a number
// that places a log's files in the order of their lines (a rotated log's oldest first).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/period.h"

namespace kestrum {

// The local date and time the line's stamp writes, as a number that grows with it; none
// for a line that does not begin with a stamp at the fixed places.
std::optional<std::int64_t> StampOrder(std::string_view line);

// The window test of the tosser's lines. A filter tests against a copy of the period
// of its own, which remembers its last conversion: each reading thread makes one.
class StampFilter {
 public:
  // With every_stamp, a line with a stamp outside the windows is answered kAnyStamp (and
  // one inside them has that bit too), so that a reading of every day can tell it.
  explicit StampFilter(const ReportPeriod& period, bool every_stamp = false)
      : period_(period), any_stamp_(every_stamp ? unsigned{kAnyStamp} : 0U) {}

  // True when the line's stamp lies inside this period's window: at its start or after,
  // and before its end.
  bool Contains(std::string_view line) { return (Windows(line) & kInPeriod) != 0; }

  // The WindowBits of the windows that hold the line's stamp (ReportPeriod::WindowsOf).
  unsigned Windows(std::string_view line) {
    // The tosser writes "DD Mon YY  HH:MM:SS" at fixed places, and consecutive lines
    // mostly share their minute: a stamp whose first 16 characters equal those of the
    // last stamp read at its fixed places has that one's answer.
    if (last_plain_valid_ && line.size() >= 18 &&
        std::memcmp(line.data(), last_plain_.data(), last_plain_.size()) == 0 && line[16] == ':' && line[17] >= '0' &&
        line[17] <= '9') {
      return last_plain_windows_;
    }
    return WindowsSlowly(line);
  }

  // The local date and time of the stamp that Windows last read (CivilSeconds of its
  // fields, from the start of its minute): after Windows answered a window, the line's own.
  std::int64_t last_stamp_local() const { return last_local_; }

  // A stretch of lines (a reader's job): StartStretch begins one, and then the local
  // times of its first and last lines with a stamp, inside a window or not, are known
  // (none while no line of the stretch had one).
  void StartStretch() {
    stretch_any_ = false;
    last_plain_valid_ = false;  // the stretch's first stamp is read, not remembered
  }
  std::optional<std::int64_t> stretch_first() const {
    return stretch_any_ ? std::optional(stretch_first_) : std::nullopt;
  }
  std::optional<std::int64_t> stretch_last() const { return stretch_any_ ? std::optional(last_local_) : std::nullopt; }

 private:
  // Windows for a stamp not in the minute last read.
  unsigned WindowsSlowly(std::string_view line);
  // The windows of a stamp read, as local time.
  unsigned WindowsOfStamp(std::int64_t local);

  ReportPeriod period_;
  unsigned any_stamp_ = 0;  // kAnyStamp with every_stamp
  // The first 16 characters ("DD Mon YY  HH:MM") of the last stamp read at its fixed
  // places, and its answer.
  bool last_plain_valid_ = false;
  std::array<char, 16> last_plain_{};
  unsigned last_plain_windows_ = 0;
  // The local time of the last stamp read; a stamp answered from last_plain_ is of that
  // stamp's minute, which is the one last read.
  std::int64_t last_local_ = 0;
  bool stretch_any_ = false;
  std::int64_t stretch_first_ = 0;
};

}  // namespace kestrum
