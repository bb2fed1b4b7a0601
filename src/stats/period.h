// The reporting period: the window built from the Period keyword relative to today, its
// one-line display text for the report header, and the filter that tells whether a log
// line's time stamp falls inside the window.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace kestrum {

// Why a Period value was refused.
enum class PeriodProblem {
  kNone,
  kForm,               // not "D1,H1:M1 D2,H2:M2"
  kNotRepresentable,   // an end the platform's calendar time cannot hold
  kStartNotBeforeEnd,  // the start is not before the end
};

// The local date and time written by a log line's stamp, as CivilSeconds of its fields
// from the start of its minute, read as the line filter reads stamps; none for a line
// without one.
std::optional<std::int64_t> StampLocalTime(std::string_view line);

// A stamp's fields that decide its calendar time (the seconds do not).
struct StampFields {
  std::int32_t day = 0;
  std::int32_t month = 0;  // 0..11
  std::int32_t year = 0;   // since 1900
  std::int32_t hour = 0;
  std::int32_t minute = 0;
};

class ReportPeriod {
 public:
  explicit ReportPeriod(Clock clock = SystemNow) : clock_(std::move(clock)) {}

  // Takes the Period keyword's value text "D1,H1:M1 D2,H2:M2". Answers nullptr, or the
  // message "Ошибка задания периода" and leaves the window as it was.
  const char* HandlePeriod(std::string_view value);

  // Why the last value HandlePeriod took was refused (kNone when it was accepted), and
  // the text after its sixth number, which the window does not use.
  PeriodProblem last_problem() const { return last_problem_; }
  std::string_view last_rest() const { return last_rest_; }

  // "c HH:MM:00 DD/MM/YY по HH:MM:00 DD/MM/YY\n" (CP866), or empty before any Period.
  std::string_view DisplayText() const { return display_text_; }

  // The log line filter: true when the whole log line's stamp ("DD Mon YY  HH:MM:SS")
  // lies inside the window, both ends included.
  bool Contains(std::string_view line) const {
    // The tosser writes "DD Mon YY  HH:MM:SS" at fixed places, and consecutive lines
    // mostly share their minute: a stamp whose first 16 characters equal those of the
    // last stamp read at its fixed places has that one's answer.
    if (last_plain_valid_ && line.size() >= 18 &&
        std::memcmp(line.data(), last_plain_.data(), last_plain_.size()) == 0 && line[16] == ':' && line[17] >= '0' &&
        line[17] <= '9') {
      return last_plain_inside_;
    }
    return ContainsSlowly(line);
  }

  // The window test of a stamp given as its local time (CivilSeconds of its fields from
  // the start of its minute), by the same conversion as Contains: for stamps of other
  // forms than the tosser's.
  bool ContainsLocal(std::int64_t local) const { return has_window_ && LocalInside(local); }

  // The run's clock: what "now" is.
  std::int64_t Now() const { return clock_(); }

  std::int64_t start() const { return start_; }
  std::int64_t end() const { return end_; }
  bool has_window() const { return has_window_; }

  // The local date and time written by the stamp that Contains last compared with the
  // window, as CivilSeconds of its fields (from the start of its minute): after Contains
  // answered true, the line's own.
  std::int64_t last_stamp_local() const { return last_local_; }

 private:
  // Builds the window from a Period value.
  PeriodProblem SetWindow(std::string_view value);
  // The calendar time of a stamp's local time (its fields as CivilSeconds), or none when
  // it cannot be converted. Log lines come in time order and many share a minute, so the
  // last conversion is remembered.
  std::optional<std::int64_t> StampTime(std::int64_t local) const;
  // Whether a stamp's fields fall inside the window.
  bool StampInside(const StampFields& key) const;
  // Whether a stamp's local time falls inside the window.
  bool LocalInside(std::int64_t local) const;
  // Contains for a stamp not in the minute last read.
  bool ContainsSlowly(std::string_view line) const;

  Clock clock_;
  bool has_window_ = false;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  // Whether the zone's offset can be told at both ends of the window (and so anywhere
  // between them).
  bool offsets_known_at_ends_ = false;
  std::string display_text_;
  PeriodProblem last_problem_ = PeriodProblem::kNone;
  std::string last_rest_;

  mutable bool cache_valid_ = false;
  mutable std::int64_t cached_local_ = 0;
  mutable std::optional<std::int64_t> cached_time_;
  // The first 16 characters ("DD Mon YY  HH:MM") of the last stamp read at its fixed
  // places, and its answer; only ever valid for the window in force.
  mutable bool last_plain_valid_ = false;
  mutable std::array<char, 16> last_plain_{};
  mutable bool last_plain_inside_ = false;
  // The local time of the stamp last compared with the window; a stamp answered from
  // last_plain_ is of that stamp's minute, which is the one last compared.
  mutable std::int64_t last_local_ = 0;
};

}  // namespace kestrum
