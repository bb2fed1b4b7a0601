// Tests of the reports of the mailer's sessions: whole tables, address order, a link
// written as the tosser's reports write it, the mark of a link without one OK session,
// and the sessions without an address in the totals alone.
#include "report/session_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/cp866.h"
#include "platform/local_time.h"
#include "report/box_table.h"
#include "report/expected_tables.h"

namespace kestrum {
namespace {

using expected::Border;
using expected::Lines;

// The letter must be B or b, because the optional is dereferenced. Nothing may go to the console.
// The output is converted from CP866 so it can be compared with UTF-8 literals.
std::string Report(char letter, const SessionSet* sessions) {
  StringSink out;
  StringSink console;
  WriteTextReport(*LayOutSessionReport(letter, sessions), out, console);
  EXPECT_EQ(console.text(), "");
  return Cp866ToUtf8(out.text());
}

TEST(SessionReportsTest, SessionsAndFailuresTables) {
  const std::int64_t at = CivilSeconds(2026, 11, 13, 9, 23, 30);
  SessionSet set;
  SessionOutcome ok;
  ok.address = "2:5020/10@fidonet";
  ok.outgoing = true;
  ok.ok = true;
  ok.bytes_sent = 12345;
  ok.bytes_received = 5000;
  ok.file_bytes = 17345;
  ok.file_seconds = 2.5;
  // One outgoing OK session with 5000 bytes received and 12345 sent. 5000/1024 shows as 4.9,
  // 12345/1024 as 12.1, and the CPS is 17345/2.5 = 6938.
  set.Count(ok, at);
  SessionOutcome refused;
  refused.address = "2:5020/9@fidonet";
  refused.outgoing = true;
  refused.reason = "Connection refused";
  set.Count(refused, at);
  // Two refusals a minute apart give a count of 2 and the later time, 09:24:30, in report b. They
  // also give an outgoing failed count of 2 in B.
  set.Count(refused, at + 60);
  refused.address = "2:5020/10.0";  // the same link, spelt another way
  refused.outgoing = false;
  refused.reason = "";  // failed without a reason given
  // Another spelling of 2:5020/10 merges into that link's row, which shows in-failed 1 next to
  // out-OK 1. With no reason given, report b shows "failed".
  set.Count(refused, at);
  refused.address = "21:1/100.2@FsxNet";  // another network keeps its domain
  // Keeps its domain in the row's name.
  set.Count(refused, at);
  SessionOutcome anonymous;  // an incoming session cut before any address
  anonymous.reason = kCutSessionReason;
  // No address: this adds only to the totals. In-failed reaches 3 (two named links plus this one),
  // and the b total reaches 5.
  set.Count(anonymous, at);

  // The first width of 1 is the mark column; '!' marks 9.0 and FsxNet, which have no OK session.
  const std::initializer_list<std::size_t> b_widths = {1, 18, 5, 5, 6, 6, 8, 7, 5};
  EXPECT_EQ(Report('B', &set), Lines(3, {
                                            Border("╔", "╦", "╗", b_widths),
                                            "║ ║Сеансы связи:     ║Вх OK║Вх сб║Исх OK║Исх сб║Получ.kb║Отпр.kb║  CPS║",
                                            Border("╠", "╬", "╣", b_widths),
                                            "║!║2:5020/9.0        ║    0║    0║     0║     2║     0.0║    0.0║    0║",
                                            "║ ║2:5020/10.0       ║    0║    1║     1║     0║     4.9║   12.1║ 6938║",
                                            "║!║21:1/100.2@FsxNet ║    0║    1║     0║     0║     0.0║    0.0║    0║",
                                            Border("╠", "╬", "╣", b_widths),
                                            "║ ║Всего по 3 линкам:║    0║    3║     1║     2║     4.9║   12.1║ 6938║",
                                            Border("╚", "╩", "╝", b_widths),
                                        }));
  const std::initializer_list<std::size_t> f_widths = {17, 18, 3, 17};
  // Rows are in numeric address order. The unnamed failure still counts in the total of 5.
  EXPECT_EQ(Report('b', &set), Lines(9, {
                                            Border("╔", "╦", "╗", f_widths),
                                            "║Неудачные сеансы:║Причина           ║Раз║Последний        ║",
                                            Border("╠", "╬", "╣", f_widths),
                                            "║2:5020/9.0       ║Connection refused║  2║13/12/26 09:24:30║",
                                            "║2:5020/10.0      ║failed            ║  1║13/12/26 09:23:30║",
                                            "║21:1/100.2@FsxNet║failed            ║  1║13/12/26 09:23:30║",
                                            Border("╠", "╬", "╣", f_widths),
                                            "║Всего неудачных: ║                  ║  5║                 ║",
                                            Border("╚", "╩", "╝", f_widths),
                                        }));
}

// Both cases have no link row, so the 1-wide mark column is dropped.
TEST(SessionReportsTest, WithoutALinkTheTablesHaveNoMarkColumn) {
  // No mailer's log, and a log whose only session gave no address: no link row, so no
  // column of marks collapsed to nothing.
  SessionSet anonymous_only;
  SessionOutcome anonymous;
  anonymous.reason = kCutSessionReason;
  anonymous_only.Count(anonymous, CivilSeconds(2026, 11, 13, 9, 23, 30));
  const std::initializer_list<std::size_t> widths = {18, 5, 5, 6, 6, 8, 7, 5};
  // A null set gives in-failed 0. The anonymous-only set gives 1, counted in the total alone.
  for (const auto& [sessions, in_failed] : {std::pair{static_cast<const SessionSet*>(nullptr), "    0"},
                                            std::pair{static_cast<const SessionSet*>(&anonymous_only), "    1"}}) {
    EXPECT_EQ(
        Report('B', sessions),
        Lines(4, {
                     Border("╔", "╦", "╗", widths),
                     "║Сеансы связи:     ║Вх OK║Вх сб║Исх OK║Исх сб║Получ.kb║Отпр.kb║  CPS║",
                     Border("╠", "╬", "╣", widths),
                     "║Всего по 0 линкам:║    0║" + std::string(in_failed) + "║     0║     0║     0.0║    0.0║    0║",
                     Border("╚", "╩", "╝", widths),
                 }));
  }
  // Report b with no set still writes a zero total.
  EXPECT_NE(Report('b', nullptr).find("║Всего неудачных: ║       ║  0║         ║"), std::string::npos)
      << Report('b', nullptr);
  // A letter outside both tables gives no table.
  EXPECT_FALSE(LayOutSessionReport('L', nullptr).has_value());
  EXPECT_TRUE(IsSessionReportLetter('B') && IsSessionReportLetter('b') && !IsSessionReportLetter('C'));
}

}  // namespace
}  // namespace kestrum
