#include "tosser/log_stamp.h"

#include "common/scan.h"
#include "platform/local_time.h"

namespace kestrum {

namespace {

// A log stamp's fields that decide its calendar time (the seconds do not).
struct StampKey {
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
};

// The local time of a stamp's fields, from the start of its minute.
std::int64_t LocalOf(const StampKey& key) {
  return CivilSeconds(std::int64_t{key.year} + 1900, key.month, key.day, key.hour, key.minute, 0);
}

// True for a stamp laid out exactly as the tosser writes it, "DD Mon YY  HH:MM:SS" with
// two-digit numbers and a three-character month, whose fields sit at fixed places. The
// seconds need only begin with a digit: they are read but not used.
bool IsPlainStamp(std::string_view line) {
  if (line.size() < 18) return false;
  const auto digit = [&](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
  return digit(0) && digit(1) && line[2] == ' ' && !IsScanSpace(line[3]) && !IsScanSpace(line[4]) &&
         !IsScanSpace(line[5]) && line[6] == ' ' && digit(7) && digit(8) && line[9] == ' ' && line[10] == ' ' &&
         digit(11) && digit(12) && line[13] == ':' && digit(14) && digit(15) && line[16] == ':' && digit(17);
}

// The month number 0..11 of an abbreviation, compared case-sensitively; -1 if none.
int MonthIndex(std::string_view name) {
  for (std::size_t i = 0; i < kMonthAbbreviations.size(); ++i) {
    if (kMonthAbbreviations[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// The fields of a stamp at the fixed places; false for a stamp that is not one.
bool PlainStampKey(std::string_view line, std::int32_t* day, int* month, std::int32_t* year, std::int32_t* hour,
                   std::int32_t* minute) {
  if (!IsPlainStamp(line)) return false;
  const auto two_digits = [&](std::size_t at) {
    return static_cast<std::int32_t>((line[at] - '0') * 10 + (line[at + 1] - '0'));
  };
  *month = MonthIndex(line.substr(3, 3));
  *day = two_digits(0);
  *year = two_digits(7) + 100;
  *hour = two_digits(11);
  *minute = two_digits(14);
  return true;
}

// "DD Mon YY  HH:MM:SS" read as formatted input reads it: blanks stand for any run of
// white space, also none, and each number may be preceded by white space; the month
// takes one to three non-white characters. All six items must be there, although the
// seconds are not used. False when they are not; *month is -1 for a month not known.
bool ScannedStampKey(std::string_view line, std::uint32_t* day, int* month, std::uint32_t* year, std::uint32_t* hour,
                     std::uint32_t* minute) {
  Scanner scan(line);
  std::string_view month_name;
  std::uint32_t second = 0;
  if (!scan.Unsigned(day) || !scan.Word(3, &month_name) || !scan.Unsigned(year) || !scan.Unsigned(hour) ||
      !scan.Char(':') || !scan.Unsigned(minute) || !scan.Char(':') || !scan.Unsigned(&second)) {
    return false;
  }
  *month = MonthIndex(month_name);
  return true;
}

}  // namespace

unsigned StampFilter::WindowsSlowly(std::string_view line) {
  // A stamp at the fixed places is read there and remembered; anything else takes the
  // general path.
  StampKey key;
  int month_index = -1;
  if (PlainStampKey(line, &key.day, &month_index, &key.year, &key.hour, &key.minute)) {
    unsigned windows = 0;
    if (month_index >= 0) {
      key.month = month_index;
      windows = WindowsOfStamp(LocalOf(key));
    }
    std::memcpy(last_plain_.data(), line.data(), last_plain_.size());
    last_plain_windows_ = windows;
    last_plain_valid_ = true;
    return windows;
  }

  std::uint32_t day = 0;
  std::uint32_t year = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  if (!ScannedStampKey(line, &day, &month_index, &year, &hour, &minute) || month_index < 0) return 0;

  // The next plain stamp is compared anew, so that the last local time compared is its own.
  last_plain_valid_ = false;
  // Two-digit years are years of this century; the numbers are 32-bit and wrap.
  return WindowsOfStamp(
      LocalOf(StampKey{static_cast<std::int32_t>(day), month_index, static_cast<std::int32_t>(year + 100U),
                       static_cast<std::int32_t>(hour), static_cast<std::int32_t>(minute)}));
}

unsigned StampFilter::WindowsOfStamp(std::int64_t local) {
  last_local_ = local;
  if (!stretch_any_) {
    stretch_first_ = local;
    stretch_any_ = true;
  }
  return period_.WindowsOf(local) | any_stamp_;
}

std::optional<std::int64_t> StampOrder(std::string_view line) {
  if (line.size() < 19) return std::nullopt;
  const auto digits = [&](std::size_t at) -> int {
    const char a = line[at];
    const char b = line[at + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  const int day = digits(0);
  const int year = digits(7);
  const int hour = digits(11);
  const int minute = digits(14);
  const int second = digits(17);
  if (day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0 || line[2] != ' ' || line[6] != ' ' ||
      line[9] != ' ' || line[10] != ' ' || line[13] != ':' || line[16] != ':') {
    return std::nullopt;
  }
  int month = 0;
  while (month < 12 && line.substr(3, 3) != kMonthAbbreviations[static_cast<std::size_t>(month)]) ++month;
  if (month == 12) return std::nullopt;
  return ((((std::int64_t{year} * 12 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

}  // namespace kestrum
