// The reporting period: the window built from the Period keyword relative to today, its
// one-line display text for the report header, and the test of a local date and time
// against the window. When the run compares, a second window (the compared one) is
// tested on the same conversion. Each log source reads its own stamps and asks WindowsOf.
#pragma once

#include <cstdint>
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
  kAnyStamp = 4,    // any stamp at all, for a reading that keeps every day (StampFilter's option)
};

// Where a line's stamp places it: the windows that hold it (WindowBits) and its local
// date and time (CivilSeconds of its fields, from the start of its minute).
struct LinePlace {
  unsigned windows = kInPeriod;
  std::int64_t local = 0;
};

// " H:MM DD/MM/YY": a stamp's local date and time as the period header writes them,
// without the seconds.
std::string StampText(std::int64_t local);

class ReportPeriod {
 public:
  explicit ReportPeriod(Clock clock = SystemNow) : clock_(std::move(clock)) {}

  // Takes the Period keyword's value text "D1,H1:M1 D2,H2:M2", or a calendar period:
  // ThisMonth, LastMonth, ThisYear or LastYear (in any case), from the first day of the
  // local month or year at 0:00 to the first of the next. Answers nullptr, or the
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

  // The windows that hold a stamp given as its local date and time (CivilSeconds of its
  // fields from the start of its minute), as WindowBits: kInCompared only once
  // StartComparing has been called. The stamp is converted once for both; the last
  // conversion is remembered, so a test of its own serves each reading thread.
  unsigned WindowsOf(std::int64_t local) const {
    unsigned windows = LocalInside(window_, local) ? kInPeriod : 0U;
    if (comparing_ && LocalInside(compared_, local)) windows |= kInCompared;
    return windows;
  }
  bool ContainsLocal(std::int64_t local) const { return LocalInside(window_, local); }

  // The run's clock: what "now" is.
  std::int64_t Now() const { return clock_(); }

  // From now on WindowsOf also tells the compared window: the one Compare.Period named, or
  // else the window just before this period's. That one ends where this one starts and
  // spans as much: a calendar month or year is the one before, a window of whole local
  // days moves back by as many local days (a day of 23 or 25 hours is one day), any other
  // by its own length. Without this period's
  // window (or where the window before cannot be represented) no stamp is in it.
  void StartComparing();
  bool comparing() const { return comparing_; }
  // The compared window's display text, as DisplayText's; empty without a window.
  std::string_view ComparedDisplayText() const { return compared_.display_text; }
  bool has_compared_window() const { return compared_.set; }
  std::int64_t compared_start() const { return compared_.start; }
  std::int64_t compared_end() const { return compared_.end; }

  std::int64_t start() const { return window_.start; }
  std::int64_t end() const { return window_.end; }
  bool has_window() const { return window_.set; }

 private:
  // A window of calendar time, its start included and its end not, and what it was
  // built from.
  struct Window {
    bool set = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    // Whether the zone's offset can be told at both ends (and so anywhere between them).
    bool offsets_known_at_ends = false;
    LocalFields start_fields;  // normalised
    LocalFields end_fields;
    std::string display_text;
    std::int32_t calendar_months = 0;  // a calendar month (1) or year (12); 0: another window
  };

  // A window from its ends and their normalised fields, with its display text.
  static Window MakeWindow(std::int64_t start, const LocalFields& start_fields, std::int64_t end,
                           const LocalFields& end_fields);
  // Builds a window from a value text in Period's syntax; answers as HandlePeriod.
  const char* ReadWindow(std::string_view value, Window* window);
  // The same, answering why a value was refused.
  PeriodProblem WindowFrom(std::string_view value, Window* window);
  // The calendar window `months` long (1 or 12) that starts `back` of them before the
  // current month or year.
  PeriodProblem CalendarWindow(std::int32_t months, std::int32_t back, Window* window);
  // The window just before this period's (see StartComparing); unset when it cannot be
  // represented.
  Window WindowBefore() const;
  // Whether a stamp's local time falls inside a window.
  bool LocalInside(const Window& window, std::int64_t local) const;

  // The calendar time of a stamp's local time (its fields as CivilSeconds), or none when
  // it cannot be converted. Log lines come in time order and many share a minute, so the
  // last conversion is remembered.
  std::optional<std::int64_t> StampTime(std::int64_t local) const;
  // The conversion remembered is void once the zone or a window changes.
  void ForgetStamps() const { cache_valid_ = false; }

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
};

}  // namespace kestrum
