// The reporting period: the window built from the Period keyword relative to today, its
// one-line display text for the report header, and the filter that tells whether a log
// line's time stamp falls inside the window. When the run compares, a second window (the
// compared one) is tested on the same reading of each stamp.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace kestrum {

// Why a Period or Compare.Period value was refused.
enum class PeriodProblem {
  kNone,
  kForm,               // not "D1,H1:M1 D2,H2:M2"
  kNotRepresentable,   // an end the platform's calendar time cannot hold
  kStartNotBeforeEnd,  // the start is not before the end
};

// Which windows hold a stamp: bits of ReportPeriod::Windows.
enum WindowBit : unsigned {
  kInPeriod = 1,    // this period's window
  kInCompared = 2,  // the compared window
};

// Where a line's stamp places it: the windows that hold it (WindowBits) and its local
// date and time (CivilSeconds of its fields, from the start of its minute).
struct LinePlace {
  unsigned windows = kInPeriod;
  std::int64_t local = 0;
};

// A log stamp read: its local date and time (CivilSeconds of its fields, from the start of
// its minute) and the calendar time that stands for.
struct StampReading {
  std::int64_t local = 0;
  std::int64_t time = 0;
};

// " H:MM DD/MM/YY": a stamp's local date and time as the period header writes them,
// without the seconds.
std::string StampText(std::int64_t local);

class ReportPeriod {
 public:
  explicit ReportPeriod(Clock clock = SystemNow) : clock_(std::move(clock)) {}

  // Takes the Period keyword's value text "D1,H1:M1 D2,H2:M2". Answers nullptr, or the
  // message "Ошибка задания периода" and leaves the window as it was.
  const char* HandlePeriod(std::string_view value);

  // Takes the Compare.Period keyword's value text, read and refused as Period's: the
  // window to compare with instead of the one just before this period.
  const char* HandleComparePeriod(std::string_view value);

  // Why the last value HandlePeriod or HandleComparePeriod took was refused (kNone when
  // it was accepted), and the text after its sixth number, which the window does not use.
  PeriodProblem last_problem() const { return last_problem_; }
  std::string_view last_rest() const { return last_rest_; }

  // "c HH:MM:00 DD/MM/YY по HH:MM:00 DD/MM/YY\n" (CP866), or empty before any Period.
  std::string_view DisplayText() const { return window_.display_text; }

  // The log line filter: true when the whole log line's stamp ("DD Mon YY  HH:MM:SS")
  // lies inside the window, both ends included.
  bool Contains(std::string_view line) const { return (Windows(line) & kInPeriod) != 0; }

  // The filter for both windows: the WindowBits of those that hold the line's stamp
  // (kInCompared only once StartComparing has been called). The stamp is read and
  // converted once for both.
  unsigned Windows(std::string_view line) const {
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

  // The window test of a stamp given as its local time (CivilSeconds of its fields from
  // the start of its minute), by the same conversion as Contains: for stamps of other
  // forms than the tosser's.
  bool ContainsLocal(std::int64_t local) const { return LocalInside(window_, local); }

  // The run's clock: what "now" is.
  std::int64_t Now() const { return clock_(); }

  // From now on Windows also tells the compared window: the one Compare.Period named, or
  // else the window just before this period's. That one ends where this one starts and
  // spans as much: a window of whole local days moves back by as many local days (a day
  // of 23 or 25 hours is one day), any other by its own length. Without this period's
  // window (or where the window before cannot be represented) no stamp is in it.
  void StartComparing();
  bool comparing() const { return comparing_; }
  // The compared window's display text, as DisplayText's; empty without a window.
  std::string_view ComparedDisplayText() const { return compared_.display_text; }
  bool has_compared_window() const { return compared_.set; }
  std::int64_t compared_start() const { return compared_.start; }

  // The reading of a line's stamp, read as the filter reads it; none when the line has no
  // stamp or it cannot be converted.
  std::optional<StampReading> ReadStamp(std::string_view line) const;

  std::int64_t start() const { return window_.start; }
  std::int64_t end() const { return window_.end; }
  bool has_window() const { return window_.set; }

  // The local date and time written by the stamp that Contains last compared with the
  // window, as CivilSeconds of its fields (from the start of its minute): after Contains
  // answered true, the line's own.
  std::int64_t last_stamp_local() const { return last_local_; }

  // A stretch of lines read by Windows (a reader's job): StartStretch begins one, and
  // then the local times of its first and last lines with a stamp, inside a window or
  // not, are known (none while no line of the stretch had one).
  void StartStretch() const;
  std::optional<std::int64_t> stretch_first() const {
    return stretch_any_ ? std::optional(stretch_first_) : std::nullopt;
  }
  std::optional<std::int64_t> stretch_last() const { return stretch_any_ ? std::optional(last_local_) : std::nullopt; }

 private:
  // A log stamp's fields that decide its calendar time (the seconds do not).
  struct StampKey {
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
  };

  // A window of calendar time, both ends included, and what it was built from.
  struct Window {
    bool set = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    // Whether the zone's offset can be told at both ends (and so anywhere between them).
    bool offsets_known_at_ends = false;
    LocalFields start_fields;  // normalised
    LocalFields end_fields;
    std::string display_text;
  };

  // A window from its ends and their normalised fields, with its display text.
  static Window MakeWindow(std::int64_t start, const LocalFields& start_fields, std::int64_t end,
                           const LocalFields& end_fields);
  // Builds a window from a value text in Period's syntax; answers as HandlePeriod.
  const char* ReadWindow(std::string_view value, Window* window);
  // The same, answering why a value was refused.
  PeriodProblem WindowFrom(std::string_view value, Window* window);
  // The window just before this period's (see StartComparing); unset when it cannot be
  // represented.
  Window WindowBefore() const;
  // Whether a stamp's local time falls inside a window.
  bool LocalInside(const Window& window, std::int64_t local) const;

  // The calendar time of a stamp's local time (its fields as CivilSeconds), or none when
  // it cannot be converted. Log lines come in time order and many share a minute, so the
  // last conversion is remembered.
  std::optional<std::int64_t> StampTime(std::int64_t local) const;
  // The windows that hold a stamp's fields.
  unsigned StampWindows(const StampKey& key) const;
  // Windows for a stamp not in the minute last read.
  unsigned WindowsSlowly(std::string_view line) const;
  // The conversions and answers remembered are void once the zone or a window changes.
  void ForgetStamps() const;

  Clock clock_;
  Window window_;
  Window compared_;
  bool compared_given_ = false;  // by Compare.Period
  bool comparing_ = false;
  PeriodProblem last_problem_ = PeriodProblem::kNone;
  std::string last_rest_;

  mutable bool cache_valid_ = false;
  mutable std::int64_t cached_local_ = 0;
  mutable std::optional<std::int64_t> cached_time_;
  // The first 16 characters ("DD Mon YY  HH:MM") of the last stamp read at its fixed
  // places, and its answer; only ever valid for the windows in force.
  mutable bool last_plain_valid_ = false;
  mutable std::array<char, 16> last_plain_{};
  mutable unsigned last_plain_windows_ = 0;
  // The local time of the stamp last compared with the window; a stamp answered from
  // last_plain_ is of that stamp's minute, which is the one last compared.
  mutable std::int64_t last_local_ = 0;
  mutable bool stretch_any_ = false;
  mutable std::int64_t stretch_first_ = 0;
};

}  // namespace kestrum
