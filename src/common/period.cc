#include "common/period.h"

#include "common/scan.h"
#include "platform/cp866.h"
#include "platform/format.h"

namespace kestrum {

namespace {

constexpr std::string_view kPeriodError = "Ошибка задания периода"_cp866;

// The first "c" is the Latin letter; "по" is Cyrillic.
constexpr std::string_view kDisplayFormat = "c %2i:%02i:00 %2i/%02i/%02i по %2i:%02i:00 %2i/%02i/%02i\n"_cp866;

// More than any zone's offset from UT: a TZ rule's offsets stay under 25 hours, and
// every zone's lie within a day.
constexpr std::int64_t kStampOffsetBound = std::int64_t{2} * 24 * 3600;

// One end of the window as written: days back from today, hour, minute.
struct WindowEnd {
  std::uint32_t days_back = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
};

// A calendar period: the local month or year of today, or the one before it, from its
// first day at 0:00 to the first day of the next.
struct CalendarPeriod {
  std::string_view word;
  std::int32_t months;  // its length: 1 (a month) or 12 (a year)
  std::int32_t back;    // how many of them before the current one it starts
};
constexpr CalendarPeriod kCalendarPeriods[] = {
    {"ThisMonth", 1, 0},
    {"LastMonth", 1, 1},
    {"ThisYear", 12, 0},
    {"LastYear", 12, 1},
};

// The calendar period that a value names by its first word (after white space, in any
// case), and the text after that word; none when its first word is not one.
const CalendarPeriod* CalendarPeriodOf(std::string_view value, std::string_view* rest) {
  std::size_t at = 0;
  while (at < value.size() && IsScanSpace(value[at])) ++at;
  std::size_t end = at;
  while (end < value.size() && ((value[end] | 0x20) >= 'a' && (value[end] | 0x20) <= 'z')) ++end;
  const std::string_view word = value.substr(at, end - at);
  for (const CalendarPeriod& period : kCalendarPeriods) {
    if (word.size() != period.word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = (word[i] | 0x20) == (period.word[i] | 0x20);
    if (!same) continue;
    while (end < value.size() && IsScanSpace(value[end])) ++end;
    *rest = value.substr(end);
    return &period;
  }
  return nullptr;
}

// "D,H:M"; white space may precede each number.
bool ScanWindowEnd(Scanner& scan, WindowEnd* end) {
  return scan.Unsigned(&end->days_back) && scan.Char(',') && scan.Unsigned(&end->hour) && scan.Char(':') &&
         scan.Unsigned(&end->minute);
}

// The local fields of one end: today's month and year, the day of month moved back by the
// days given. The numbers are unchecked 32-bit values, so the subtraction wraps and
// out-of-range fields are left to the conversion to normalise.
LocalFields EndFields(const LocalFields& today, const WindowEnd& end) {
  LocalFields fields;
  fields.second = 0;
  fields.minute = static_cast<std::int32_t>(end.minute);
  fields.hour = static_cast<std::int32_t>(end.hour);
  fields.day = static_cast<std::int32_t>(static_cast<std::uint32_t>(today.day) - end.days_back);
  fields.month = today.month;
  fields.year = today.year;
  fields.weekday = 0;
  fields.yearday = 0;
  return fields;
}

}  // namespace

std::string StampText(std::int64_t local) {
  const std::int64_t minutes = FloorDiv(local, 60);
  constexpr std::int64_t kMinutesPerDay = std::int64_t{24} * 60;
  const std::int64_t day = FloorDiv(minutes, kMinutesPerDay);
  const std::int64_t minute_of_day = minutes - day * kMinutesPerDay;
  const CivilDate date = DateOfDay(day);
  return Format("%2i:%02i %2i/%02i/%02i", static_cast<int>(minute_of_day / 60), static_cast<int>(minute_of_day % 60),
                date.day, date.month, static_cast<int>(date.year - 2000));
}

ReportPeriod::Window ReportPeriod::MakeWindow(std::int64_t start, const LocalFields& start_fields, std::int64_t end,
                                              const LocalFields& end_fields) {
  Window window;
  window.set = true;
  window.start = start;
  window.end = end;
  window.offsets_known_at_ends = UtcOffset(start).has_value() && UtcOffset(end).has_value();
  window.start_fields = start_fields;
  window.end_fields = end_fields;
  window.display_text = Format(kDisplayFormat, start_fields.hour, start_fields.minute, start_fields.day,
                               start_fields.month + 1, start_fields.year - 100, end_fields.hour, end_fields.minute,
                               end_fields.day, end_fields.month + 1, end_fields.year - 100);
  return window;
}

const char* ReportPeriod::ReadWindow(std::string_view value, Window* window) {
  last_problem_ = WindowFrom(value, window);
  return last_problem_ == PeriodProblem::kNone ? nullptr : kPeriodError.data();
}

PeriodProblem ReportPeriod::WindowFrom(std::string_view value, Window* window) {
  last_rest_.clear();
  std::string_view rest;
  if (const CalendarPeriod* calendar = CalendarPeriodOf(value, &rest)) {
    last_rest_ = rest;
    return CalendarWindow(calendar->months, calendar->back, window);
  }
  Scanner scan(value);
  WindowEnd first;
  WindowEnd last;
  if (!ScanWindowEnd(scan, &first)) return PeriodProblem::kForm;
  scan.SkipSpace();
  if (!ScanWindowEnd(scan, &last)) return PeriodProblem::kForm;
  scan.SkipSpace();
  last_rest_ = scan.rest();

  const std::int64_t now = clock_();
  InitTimeZone();
  // The zone may have changed: conversions remembered under the old one are void.
  ForgetStamps();
  const std::optional<LocalFields> today = ToLocal(now);
  if (!today) return PeriodProblem::kNotRepresentable;

  // Both ends are built and checked aside, so a refused value leaves the window as it was.
  LocalFields start_fields = EndFields(*today, first);
  LocalFields end_fields = EndFields(*today, last);
  const std::optional<std::int64_t> start = FromLocal(&start_fields);
  if (!start) return PeriodProblem::kNotRepresentable;
  const std::optional<std::int64_t> end = FromLocal(&end_fields);
  if (!end) return PeriodProblem::kNotRepresentable;
  if (*start >= *end) return PeriodProblem::kStartNotBeforeEnd;
  *window = MakeWindow(*start, start_fields, *end, end_fields);
  return PeriodProblem::kNone;
}

PeriodProblem ReportPeriod::CalendarWindow(std::int32_t months, std::int32_t back, Window* window) {
  const std::int64_t now = clock_();
  InitTimeZone();
  ForgetStamps();
  const std::optional<LocalFields> today = ToLocal(now);
  if (!today) return PeriodProblem::kNotRepresentable;
  // The first day of the current month or year, moved back; the conversion normalises
  // the month, and the end is the start of the next.
  LocalFields start_fields{};
  start_fields.year = today->year;
  start_fields.month = months == 12 ? 0 : today->month;
  start_fields.month -= static_cast<std::int64_t>(months) * back;
  start_fields.day = 1;
  LocalFields end_fields = start_fields;
  end_fields.month += months;
  const std::optional<std::int64_t> start = FromLocal(&start_fields);
  if (!start) return PeriodProblem::kNotRepresentable;
  const std::optional<std::int64_t> end = FromLocal(&end_fields);
  if (!end) return PeriodProblem::kNotRepresentable;
  if (*start >= *end) return PeriodProblem::kStartNotBeforeEnd;
  *window = MakeWindow(*start, start_fields, *end, end_fields);
  window->calendar_months = months;
  return PeriodProblem::kNone;
}

const char* ReportPeriod::HandlePeriod(std::string_view value) { return ReadWindow(value, &window_); }

const char* ReportPeriod::HandleComparePeriod(std::string_view value) {
  const char* const message = ReadWindow(value, &compared_);
  if (message == nullptr) compared_given_ = true;
  return message;
}

void ReportPeriod::StartComparing() {
  if (!compared_given_) compared_ = WindowBefore();
  comparing_ = true;
  ForgetStamps();
}

ReportPeriod::Window ReportPeriod::WindowBefore() const {
  if (!window_.set) return Window{};
  const LocalFields& from = window_.start_fields;
  const LocalFields& to = window_.end_fields;
  LocalFields start_fields = from;
  std::optional<std::int64_t> start;
  if (window_.calendar_months != 0) {
    // A calendar month or year: the one before it.
    start_fields.month -= window_.calendar_months;
    start_fields.weekday = 0;
    start_fields.yearday = 0;
    start = FromLocal(&start_fields);
  } else if (from.hour == to.hour && from.minute == to.minute) {
    // Whole local days: as many days back, at the same local time, as Period would
    // build them with its days back that much greater.
    const std::int64_t days = (CivilSeconds(to.year + 1900, to.month, to.day, 0, 0, 0) -
                               CivilSeconds(from.year + 1900, from.month, from.day, 0, 0, 0)) /
                              kSecondsPerDay;
    start_fields.day -= days;
    start_fields.weekday = 0;
    start_fields.yearday = 0;
    start = FromLocal(&start_fields);
  } else {
    start = window_.start - (window_.end - window_.start);
    const std::optional<LocalFields> fields = ToLocal(*start);
    if (fields) {
      start_fields = *fields;
    } else {
      start.reset();
    }
  }
  if (!start || *start >= window_.start) return Window{};
  Window before = MakeWindow(*start, start_fields, window_.start, from);
  before.calendar_months = window_.calendar_months;
  return before;
}

bool ReportPeriod::LocalInside(const Window& window, std::int64_t local) const {
  if (!window.set) return false;
  // Most lines of a long log lie far from the window; a stamp's calendar time differs
  // from its fields read as UT by the zone's offset, which no zone brings near two days,
  // so a stamp that far outside needs no conversion.
  if (local < window.start - kStampOffsetBound || local > window.end + kStampOffsetBound) return false;
  // Likewise a stamp that far inside a long window is inside: its conversion is the
  // local time less one of the zone's offsets, and can fail only where the zone's
  // offsets cannot be told, which is nowhere between two instants where they can.
  if (window.offsets_known_at_ends && local >= window.start + kStampOffsetBound &&
      local <= window.end - kStampOffsetBound) {
    return true;
  }
  // The window is half-open: a stamp of its end's minute belongs to the window after it.
  const std::optional<std::int64_t> t = StampTime(local);
  return t && window.start <= *t && *t < window.end;
}

std::optional<std::int64_t> ReportPeriod::StampTime(std::int64_t local) const {
  if (cache_valid_ && local == cached_local_) return cached_time_;
  cached_time_ = LocalToCalendar(local);
  cached_local_ = local;
  cache_valid_ = true;
  return cached_time_;
}

}  // namespace kestrum
