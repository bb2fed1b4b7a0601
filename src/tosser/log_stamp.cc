#include "tosser/log_stamp.h"

#include "platform/local_time.h"

namespace kestrum {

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
