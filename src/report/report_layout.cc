#include "report/report_layout.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

#include "platform/cp866.h"
#include "stats/period.h"

namespace kestrum {

namespace {

constexpr std::string_view kNew = "нов."_cp866;

}  // namespace

std::string ChangeText(double now, double before) {
  if (before == 0.0) return std::string(now == 0.0 ? std::string_view("+0.0") : kNew);
  const double change = (now - before) * 100.0 / before;
  // As "%+.1f" writes it, without a format to read for each of a report's rows; the
  // digits of a change too large for the buffer the long way.
  char buffer[32];
  buffer[0] = '+';
  const std::to_chars_result digits =
      std::fabs(change) < 1e20 ? std::to_chars(buffer + 1, std::end(buffer), change, std::chars_format::fixed, 1)
                               : std::to_chars_result{nullptr, std::errc::value_too_large};
  if (digits.ec != std::errc()) return Format("%+.1f", change);
  const char* const first = buffer[1] == '-' ? buffer + 1 : buffer;
  return std::string(first, static_cast<std::size_t>(digits.ptr - first));
}

std::string MomentText(std::int64_t local) { return StampText(local); }

}  // namespace kestrum
