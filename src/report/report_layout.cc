/*
 * Gives the texts for the change and moment cells of report rows and totals.
 */
#include "report/report_layout.h"

#include "common/period.h"
#include "platform/cp866.h"

namespace kestrum {

namespace {

constexpr std::string_view kNew = "нов."_cp866;

}  // namespace

std::string ChangeText(double now, double before) {
  // A zero before leaves no percentage: both zero read "+0.0", otherwise the record is new.
  if (before == 0.0) return std::string(now == 0.0 ? std::string_view("+0.0") : kNew);
  std::string text;
  AppendFixed(text, (now - before) * 100.0 / before, 1, true);
  return text;
}

std::string MomentText(std::int64_t local) { return StampText(local); }

}  // namespace kestrum
