// Fuzz target: the mailer's lines. The input is a log of lines; each is parsed on its own,
// and every field read must be in range and lie inside the line; then the whole log goes
// through the session tally, whose counts can never exceed the lines that end sessions.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_clock.h"
#include "mailer/binkd_sessions.h"

namespace kestrum::fuzzing {
namespace {

bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void Run(std::string_view input) {
  static const bool zone_set = (UseMoscowTime(), true);
  (void)zone_set;
  ReportPeriod period([] { return PinnedNow(); });
  period.HandlePeriod("400,00:00 0,24:00");
  BinkdSessions sessions(period, PinnedNow() + 4 * 3600);

  std::uint32_t ends = 0;
  std::size_t from = 0;
  while (from < input.size()) {
    const std::size_t newline = input.find('\n', from);
    const std::size_t to = newline == std::string_view::npos ? input.size() : newline + 1;
    const std::string_view line = input.substr(from, to - from);
    from = to;
    sessions.ReadLine(line);
    BinkdLine parsed;
    if (!ParseBinkdLine(line, &parsed)) continue;
    const BinkdStamp& s = parsed.stamp;
    Check(s.month >= 0 && s.month < 12 && s.day >= 1 && s.day <= 31 && s.hour >= 0 && s.hour < 24 && s.minute >= 0 &&
              s.minute < 60 && s.second >= 0 && s.second <= 60,
          "a stamp out of range was read", line);
    Check(Inside(parsed.text, line), "the text lies outside the line", line);
    const BinkdEvent event = ParseBinkdEvent(parsed.text);
    Check(Inside(event.address, parsed.text) && Inside(event.reason, parsed.text) && event.address.size() <= 40,
          "an address or reason lies outside the text", line);
    Check(event.bytes >= 0 && event.cps >= 0 && event.bytes_sent >= 0 && event.bytes_received >= 0,
          "a negative figure was read", line);
    // Every line ends at most one session; one that starts a new one may cut another.
    if (event.kind == BinkdEvent::kDone || event.kind == BinkdEvent::kConnectFailed) ++ends;
    if (event.kind == BinkdEvent::kCall || event.kind == BinkdEvent::kIncoming) ends += 2;
  }
  SessionSet set;
  sessions.Finish(&set);
  std::uint64_t counted = 0;
  for (const SessionRecord& link : set.links()) {
    counted += std::uint64_t{link.in_ok} + link.in_failed + link.out_ok + link.out_failed;
  }
  Check(counted <= ends, "more sessions were counted than lines ended", input);
}

}  // namespace
}  // namespace kestrum::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrum::fuzzing::Run(kestrum::fuzzing::AsText(data, size));
  return 0;
}
