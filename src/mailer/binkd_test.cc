// Tests of the mailer's log: its lines, what their texts say, the sessions counted from
// them and the year that its stamps lack.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "common/fido_address.h"
#include "common/line_digest.h"
#include "mailer/binkd_line.h"
#include "mailer/binkd_sessions.h"
#include "platform/local_time.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ScopedTimeZone;

TEST(BinkdLineTest, FormAndRanges) {
  struct Case {
    std::string line;
    bool ok = false;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint64_t id = 0;
    std::string text{};
  };
  const std::string nul("+ 13 Dec 09:23:24 [7] call to 1:2/3\0tail\n", 40);
  const std::vector<Case> cases = {
      {"+ 13 Dec 09:23:24 [11014] call to 2:5020/2@fidonet\n", true, 11, 13, 9, 23, 24, 11014,
       "call to 2:5020/2@fidonet"},
      {"? 01 Jan 00:00:60 [1] rerror: Bad password\r\n", true, 0, 1, 0, 0, 60, 1, "rerror: Bad password"},
      {"  29 Feb 23:59:59 [2]\n", true, 1, 29, 23, 59, 59, 2, ""},
      {nul, true, 11, 13, 9, 23, 24, 7, "call to 1:2/3"},
      {"+ 13 Dec 09:23:24 [7] " + std::string(10000, 'x'), true, 11, 13, 9, 23, 24, 7, std::string(10000, 'x')},
      {"+ 30 Feb 09:23:24 [1] x\n", false},
      {"+ 00 Jan 09:23:24 [1] x\n", false},
      {"+ 32 Jan 09:23:24 [1] x\n", false},
      {"+ 13 dec 09:23:24 [1] x\n", false},
      {"+ 13 Foo 09:23:24 [1] x\n", false},
      {"+ 13 Dec 24:00:00 [1] x\n", false},
      {"+ 13 Dec 09:60:00 [1] x\n", false},
      {"+ 13 Dec 09:23:61 [1] x\n", false},
      {"+ 13 Dec 9:23:24 [1] x\n", false},
      {"+ 13 Dec 09:23:24 x\n", false},
      {"+ 13 Dec 09:23:24 [] x\n", false},
      {"+ 13 Dec 09:23:24 [ab] x\n", false},
      {"+ 13 Dec 09:23:24 [1234567890123456789] x\n", false},
      {"13 Dec 26  09:23:24 SU.GENERAL: sent - 1\n", false},
      {std::string("+ 13 Dec 09:\0:24 [1] x\n", 24), false},
      {"", false},
  };
  for (const Case& c : cases) {
    BinkdLine line;
    ASSERT_EQ(ParseBinkdLine(c.line, &line), c.ok) << c.line.substr(0, 60);
    if (!c.ok) continue;
    EXPECT_EQ(line.stamp.month, c.month);
    EXPECT_EQ(line.stamp.day, c.day);
    EXPECT_EQ(line.stamp.hour, c.hour);
    EXPECT_EQ(line.stamp.minute, c.minute);
    EXPECT_EQ(line.stamp.second, c.second);
    EXPECT_EQ(line.id, c.id);
    EXPECT_EQ(line.text, c.text);
    EXPECT_TRUE(ParseBinkdStamp(c.line).has_value());
  }
}

TEST(BinkdLineTest, EventsOfRealLines) {
  using K = BinkdEvent;
  struct Case {
    std::string text;
    K::Kind kind;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"call to 2:5020/2@fidonet", K::kCall, "2:5020/2@fidonet"},
      {"incoming session with 127.0.0.1", K::kIncoming, ""},
      {"addr: 2:5020/1@fidonet", K::kAddress, "2:5020/1@fidonet"},
      {"connection to 2:5020/3@fidonet failed: Connection refused", K::kConnectFailed, "2:5020/3@fidonet"},
      {"unable to connect: Connection timed out", K::kConnectFailed, ""},
      {"rcvd: back.bin (5000, 5000.00 CPS, 2:5020/2@fidonet)", K::kReceived, "2:5020/2@fidonet"},
      {"sent: /a b (c).bin (12345, 2469.5 CPS, 2:5020/2@fidonet)", K::kSent, "2:5020/2@fidonet"},
      {"done (to 2:5020/2@fidonet, OK, S/R: 1/2 (12345/5000 bytes))", K::kDone, "2:5020/2@fidonet"},
      {"done (from 2:5020/1@fidonet, failed, S/R: 0/0 (0/0 bytes))", K::kDone, "2:5020/1@fidonet"},
      {"done (?, failed, S/R: 0/0 (0/0 bytes))", K::kDone, "?"},
      {"done (to 2:5020/2@fidonet, OK, S/R: 1/1 (12345/5000 bytes)", K::kUnreadDone, ""},
      {"done (to 2:5020/2@fidonet, maybe, S/R: 1/1 (12345/5000 bytes))", K::kUnreadDone, ""},
      {"done (via 2:5020/2@fidonet, OK, S/R: 1/1 (12345/5000 bytes))", K::kUnreadDone, ""},
      {"done (?", K::kUnreadDone, ""},
      {"done(to 2:5020/2@fidonet, OK, S/R: 1/1 (12345/5000 bytes))", K::kOther, ""},
      {"rcvd: x (5000, CPS, 2:5020/2@fidonet)", K::kOther, ""},
      {"call to " + std::string(41, '1'), K::kOther, ""},
      {"call to ", K::kOther, ""},
      {"Call to 2:5020/2", K::kOther, ""},
      {"", K::kOther, ""},
  };
  for (const Case& c : cases) {
    const BinkdEvent event = ParseBinkdEvent(c.text);
    EXPECT_EQ(event.kind, c.kind) << c.text;
    if (event.kind != K::kOther && event.kind != K::kIncoming && event.kind != K::kUnreadDone) {
      EXPECT_EQ(event.address, c.address) << c.text;
    }
  }
  const BinkdEvent done = ParseBinkdEvent(cases[7].text);
  EXPECT_TRUE(done.outgoing && done.ok && !done.anonymous);
  const BinkdEvent anonymous = ParseBinkdEvent(cases[9].text);
  EXPECT_TRUE(anonymous.anonymous && !anonymous.ok);
  // Every text an event gives lies in its line, a "?" too, read whole or not.
  for (const std::string_view text : {std::string_view(cases[9].text), std::string_view("done (?from 2:5020/1, x")}) {
    const std::string_view address = ParseBinkdEvent(text).address;
    EXPECT_TRUE(address.data() >= text.data() && address.data() + address.size() <= text.data() + text.size());
  }
  EXPECT_EQ(done.files_sent, 1U);
  EXPECT_EQ(done.files_received, 2U);
  EXPECT_EQ(done.bytes_sent, 12345.0);
  EXPECT_EQ(done.bytes_received, 5000.0);
  const BinkdEvent sent = ParseBinkdEvent(cases[6].text);
  EXPECT_EQ(sent.bytes, 12345.0);
  EXPECT_DOUBLE_EQ(sent.cps, 2469.5);
  EXPECT_EQ(ParseBinkdEvent(cases[3].text).reason, "Connection refused");
  EXPECT_EQ(BinkdErrorReason("`CRAM-MD5-0f': incorrect password"), "incorrect password");
  EXPECT_EQ(BinkdErrorReason("recv: connection closed by foreign host"), "connection closed by foreign host");
  EXPECT_EQ(BinkdErrorReason("no colon"), "no colon");
}

// Sessions counted from a log, in UTC, the run's clock and period given.
class BinkdSessionsTest : public ::testing::Test {
 protected:
  SessionSet Read(const char* now, const char* period, const std::vector<std::string>& lines) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::sscanf(now, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
    const std::int64_t t = CivilSeconds(year, month - 1, day, hour, minute, 0);
    ReportPeriod window([t] { return t; });
    EXPECT_EQ(window.HandlePeriod(period), nullptr);
    BinkdSessions sessions(window, t);
    for (const std::string& line : lines) sessions.ReadLine(line + "\n");
    SessionSet set;
    sessions.Finish(&set);
    return set;
  }
  // The link binkd names `name`, under the name the reports give it.
  static const SessionRecord* Link(const SessionSet& set, std::string_view name) {
    for (const SessionRecord& link : set.links()) {
      if (link.name == LinkSpelling(name)) return &link;
    }
    return nullptr;
  }
  // "in_ok in_failed out_ok out_failed" of a link, or "none".
  static std::string Counts(const SessionSet& set, std::string_view name) {
    const SessionRecord* link = Link(set, name);
    if (link == nullptr) return "none";
    return std::to_string(link->in_ok) + " " + std::to_string(link->in_failed) + " " + std::to_string(link->out_ok) +
           " " + std::to_string(link->out_failed);
  }
  const ScopedTimeZone zone_{"UTC"};
};

TEST_F(BinkdSessionsTest, EverySessionAndCallCountsOnce) {
  const SessionSet set = Read("2026-12-13 12:00", "1,00:00 0,24:00",
                              {
                                  "+ 13 Dec 09:00:00 [1] call to 1:1/1@fidonet",
                                  "+ 13 Dec 09:00:00 [2] incoming session with 127.0.0.1",
                                  "+ 13 Dec 09:00:01 [1] addr: 1:1/1@fidonet",
                                  "+ 13 Dec 09:00:01 [2] addr: 1:1/2@fidonet",
                                  "+ 13 Dec 09:00:01 [2] addr: 1:1/22@fidonet",
                                  "+ 13 Dec 09:00:02 [1] rcvd: a (5000, 5000.00 CPS, 1:1/1@fidonet)",
                                  "+ 13 Dec 09:00:02 [1] sent: b (10000, 2500.00 CPS, 1:1/1@fidonet)",
                                  "? 13 Dec 09:00:02 [2] recv: connection closed by foreign host",
                                  "? 13 Dec 09:00:02 [2] later error: not the reason",
                                  "+ 13 Dec 09:00:03 [1] done (to 1:1/1@fidonet, OK, S/R: 1/1 (10000/5000 bytes))",
                                  "+ 13 Dec 09:00:03 [2] done (from 1:1/2@fidonet, failed, S/R: 0/0 (0/0 bytes))",
                                  // An id taken again cuts its session short.
                                  "+ 13 Dec 09:01:00 [3] call to 1:1/3@fidonet",
                                  "+ 13 Dec 09:02:00 [3] call to 1:1/3@fidonet",
                                  "+ 13 Dec 09:02:01 [3] done (to 1:1/3@fidonet, OK, S/R: 0/0 (0/0 bytes))",
                                  // An end without its start; a call that never connected.
                                  "+ 13 Dec 09:03:00 [4] done (from 1:1/4@fidonet, OK, S/R: 0/0 (0/0 bytes))",
                                  "+ 13 Dec 09:04:00 [5] call to 1:1/5@fidonet",
                                  "? 13 Dec 09:04:00 [5] connection to 1:1/5@fidonet failed: Connection refused",
                                  // Sessions left open: with an address, and without one.
                                  "+ 13 Dec 09:05:00 [6] incoming session with 127.0.0.1",
                                  "+ 13 Dec 09:05:00 [7] incoming session with 127.0.0.1",
                                  "+ 13 Dec 09:05:01 [6] addr: 1:1/6@fidonet",
                                  // Outside the period; not of the form.
                                  "+ 11 Dec 23:59:00 [8] call to 1:1/8@fidonet",
                                  "+ 11 Dec 23:59:00 [8] done (to 1:1/8@fidonet, OK, S/R: 0/0 (0/0 bytes))",
                                  "garbage [9] call to 1:1/9@fidonet",
                              });
  EXPECT_EQ(Counts(set, "1:1/1@fidonet"), "0 0 1 0");
  EXPECT_EQ(Counts(set, "1:1/2@fidonet"), "0 1 0 0");
  EXPECT_EQ(Counts(set, "1:1/22@fidonet"), "none");
  EXPECT_EQ(Counts(set, "1:1/3@fidonet"), "0 0 1 1");
  EXPECT_EQ(Counts(set, "1:1/4@fidonet"), "1 0 0 0");
  EXPECT_EQ(Counts(set, "1:1/5@fidonet"), "0 0 0 1");
  EXPECT_EQ(Counts(set, "1:1/6@fidonet"), "0 1 0 0");
  EXPECT_EQ(Counts(set, ""), "0 1 0 0");
  EXPECT_EQ(Counts(set, "1:1/8@fidonet"), "none");
  EXPECT_EQ(Counts(set, "1:1/9@fidonet"), "none");
  const SessionRecord& one = *Link(set, "1:1/1@fidonet");
  EXPECT_EQ(one.bytes_sent, 10000.0);
  EXPECT_EQ(one.bytes_received, 5000.0);
  EXPECT_EQ(one.AverageCps(), 3000.0);  // 15000 bytes in 1 + 4 seconds

  std::vector<std::string> failures;
  for (const FailureRecord& f : set.failures()) {
    const BinkdStamp last = [&] {
      BinkdStamp s;
      s.hour = static_cast<int>(f.last / 3600 % 24);
      s.minute = static_cast<int>(f.last / 60 % 60);
      s.second = static_cast<int>(f.last % 60);
      return s;
    }();
    failures.push_back(f.name + "|" + f.reason + "|" + std::to_string(f.count) + "|" + std::to_string(last.hour) + ":" +
                       std::to_string(last.minute) + ":" + std::to_string(last.second));
  }
  const std::string cut(kCutSessionReason);
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "1:1/2.0|connection closed by foreign host|1|9:0:3",
                          "1:1/3.0|" + cut + "|1|9:1:0",
                          "1:1/5.0|Connection refused|1|9:4:0",
                          "1:1/6.0|" + cut + "|1|9:5:1",
                          "|" + cut + "|1|9:5:0",
                      }));
}

TEST_F(BinkdSessionsTest, ASessionEndsAtItsDoneLineWithOrWithoutAnAddress) {
  // binkd writes "done (?, …)" for a session with no confirmed address: a secure AKA
  // busy in another session, a bare connection closed before any address. Such a
  // session ends there, for the link its addr: lines named (or none), dropped by its
  // last error; the direction is its start line's. An end line of another form still
  // ends its session.
  const SessionSet set = Read("2026-12-13 16:00", "1,00:00 0,24:00",
                              {
                                  "+ 13 Dec 14:37:14 [2011] incoming session with 127.0.0.1",
                                  "+ 13 Dec 14:37:14 [2011] addr: 2:5020/2@fidonet (n/a or busy)",
                                  "? 13 Dec 14:37:14 [2011] Secure AKA 2:5020/2@fidonet busy, drop the session",
                                  "+ 13 Dec 14:37:14 [2011] done (?, failed, S/R: 0/0 (0/0 bytes))",
                                  "+ 13 Dec 14:38:00 [2012] incoming session with 127.0.0.1",
                                  "? 13 Dec 14:38:01 [2012] first error: not why",
                                  "? 13 Dec 14:38:01 [2012] recv: connection closed by foreign host",
                                  "+ 13 Dec 14:38:01 [2012] done (?, failed, S/R: 0/0 (0/0 bytes))",
                                  "+ 13 Dec 14:39:00 [2013] call to 2:5020/3@fidonet",
                                  "? 13 Dec 14:39:01 [2013] recv: connection closed by foreign host",
                                  "+ 13 Dec 14:39:01 [2013] done (?, failed, S/R: 0/0 (0/0 bytes))",
                                  "+ 13 Dec 14:40:00 [2014] call to 2:5020/4@fidonet",
                                  "? 13 Dec 14:40:01 [2014] sock: something broke",
                                  "+ 13 Dec 14:40:02 [2014] done (to 2:5020/4@fidonet, failed, S/R: 0/0 (0/0 bytes)",
                                  // The same ids again much later: no session is left open
                                  // to be cut by them.
                                  "+ 13 Dec 15:00:00 [2011] incoming session with 127.0.0.1",
                                  "+ 13 Dec 15:00:00 [2012] incoming session with 127.0.0.1",
                                  "+ 13 Dec 15:00:00 [2013] call to 2:5020/3@fidonet",
                                  "+ 13 Dec 15:00:00 [2014] call to 2:5020/4@fidonet",
                              });
  EXPECT_EQ(Counts(set, "2:5020/2@fidonet"), "0 1 0 0");
  EXPECT_EQ(Counts(set, "2:5020/3@fidonet"), "0 0 0 2");  // the done line's, then the later call cut at the end
  EXPECT_EQ(Counts(set, "2:5020/4@fidonet"), "0 0 0 2");
  EXPECT_EQ(Counts(set, ""), "0 3 0 0");  // the bare connection, and the two left open at the end
  std::vector<std::string> failures;
  for (const FailureRecord& f : set.failures())
    failures.push_back(f.name + "|" + f.reason + "|" + std::to_string(f.count));
  const std::string cut(kCutSessionReason);
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "2:5020/2.0|Secure AKA 2:5020/2@fidonet busy, drop t|1",
                          "|connection closed by foreign host|1",
                          "2:5020/3.0|connection closed by foreign host|1",
                          "2:5020/4.0|something broke|1",
                          "|" + cut + "|2",
                          "2:5020/3.0|" + cut + "|1",
                          "2:5020/4.0|" + cut + "|1",
                      }));
}
TEST_F(BinkdSessionsTest, OpenSessionsAreBounded) {
  std::vector<std::string> lines;
  const std::size_t calls = BinkdSessions::kMaxOpen + 100;
  for (std::size_t id = 1; id <= calls; ++id) {
    lines.push_back("+ 13 Dec 09:00:00 [" + std::to_string(id) + "] call to 1:1/1@fidonet");
  }
  lines.push_back("+ 13 Dec 09:00:01 [1] done (to 1:1/1@fidonet, OK, S/R: 0/0 (0/0 bytes))");
  const SessionSet set = Read("2026-12-13 12:00", "1,00:00 0,24:00", lines);
  // The first sessions, cut short for want of room, count once; so does the late end.
  EXPECT_EQ(Counts(set, "1:1/1@fidonet"), "0 0 1 " + std::to_string(calls));

  // A session that never ends, then many that do: the ids kept stay bounded.
  ReportPeriod window([] { return std::int64_t{0}; });
  BinkdSessions sessions(window, CivilSeconds(2026, 11, 13, 12, 0, 0));
  sessions.ReadLine("+ 13 Dec 09:00:00 [1] call to 1:1/1@fidonet\n");
  for (std::size_t id = 2; id < 20 * BinkdSessions::kMaxOpen; ++id) {
    const std::string at = "+ 13 Dec 09:00:01 [" + std::to_string(id) + "] ";
    sessions.ReadLine(at + "call to 1:1/2@fidonet\n");
    sessions.ReadLine(at + "done (to 1:1/2@fidonet, OK, S/R: 0/0 (0/0 bytes))\n");
    ASSERT_LE(sessions.KeptIds(), 3 * BinkdSessions::kMaxOpen) << id;
  }
}

TEST_F(BinkdSessionsTest, TheYearComesFromTheLogsEnd) {
  struct Case {
    const char* name;
    const char* now;
    const char* period;
    std::vector<std::string> stamps;  // one session each, to links 1:1/1, 1:1/2, ...
    std::string counted;              // the links counted, by number
  };
  const std::vector<Case> cases = {
      {"across New Year", "2027-01-02 12:00", "10,00:00 0,24:00", {"28 Dec 23:00:00", "01 Jan 00:10:00"}, "12"},
      {"the same, the window of this year only",
       "2027-01-02 12:00",
       "1,00:00 0,24:00",
       {"28 Dec 23:00:00", "01 Jan 00:10:00"},
       "2"},
      {"several years: only the last Dec is inside",
       "2027-01-02 12:00",
       "300,00:00 0,24:00",
       {"20 Dec 10:00:00", "05 Jan 10:00:00", "20 Dec 10:00:00", "01 Jan 10:00:00"},
       "34"},
      {"a last line after the run is of the year before",
       "2027-01-02 12:00",
       "300,00:00 0,24:00",
       {"15 Mar 10:00:00"},
       "1"},
      {"a last line later today is of this year", "2027-01-02 12:00", "300,00:00 0,24:00", {"02 Jan 18:00:00"}, "1"},
      {"a line just behind the one before it across a month's start turns no year",
       "2027-02-02 12:00",
       "10,00:00 0,24:00",
       {"01 Feb 00:00:30", "31 Jan 23:59:59", "01 Feb 01:00:00", "31 Jan 23:30:00"},
       "1234"},
      {"but one more than two hours behind does",
       "2027-02-02 12:00",
       "10,00:00 0,24:00",
       {"01 Feb 02:00:01", "31 Jan 23:59:59"},
       "2"},
      {"a day's lines far back in a long window",
       "2026-06-02 12:00",
       "3000,00:00 0,24:00",
       {"01 Jun 10:00:00", "01 Feb 10:00:00", "01 Jun 10:00:00"},
       "123"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    int n = 0;
    for (const std::string& stamp : c.stamps) {
      const std::string id = "[" + std::to_string(++n) + "] ";
      const std::string link = "1:1/" + std::to_string(n) + "@fidonet";
      lines.push_back("+ " + stamp + " " + id + "call to " + link);
      lines.push_back("+ " + stamp + " " + id + "done (to " + link + ", OK, S/R: 0/0 (0/0 bytes))");
    }
    const SessionSet set = Read(c.now, c.period, lines);
    std::string counted;
    for (const SessionRecord& link : set.links()) counted += link.name.substr(4, 1);
    EXPECT_EQ(counted, c.counted) << c.name;
  }
}

// Kept for the history store, every session of the log stands on its own, whatever the
// period: its lines' times in their years, told across files and New Year, and digests of
// its start and end lines where it has them.
TEST_F(BinkdSessionsTest, EachSessionIsKeptWithTheLinesThatTellIt) {
  const std::int64_t now = CivilSeconds(2027, 0, 2, 12, 0, 0);
  ReportPeriod window([now] { return now; });
  ASSERT_EQ(window.HandlePeriod("0,00:00 0,01:00"), nullptr);
  BinkdSessions sessions(window, now);
  sessions.KeepSessions();
  SessionSet set;
  const std::string start = "+ 31 Dec 23:59:58 [1] call to 1:1/1@fidonet\n";
  const std::string end = "+ 01 Jan 00:00:02 [1] done (to 1:1/1@fidonet, OK, S/R: 1/0 (100/0 bytes))\n";
  for (const std::string& line :
       {std::string("+ 30 Dec 10:00:00 [9] done (from 1:1/9, OK, S/R: 0/0 (0/0 bytes))\n"), start,
        std::string("+ 31 Dec 23:59:59 [1] sent: a (100, 50.00 CPS, 1:1/1@fidonet)\n")}) {
    sessions.ReadLine(line);
  }
  sessions.EndFile(&set);
  sessions.ReadLine(end);
  sessions.ReadLine("+ 02 Jan 11:00:00 [2] incoming session with 127.0.0.1\n");
  sessions.ReadLine("+ 02 Jan 11:00:01 [2] addr: 1:1/2@fidonet\n");
  sessions.EndFile(&set);
  sessions.EndLog(&set);
  EXPECT_TRUE(set.links().empty());  // nothing of it lies in the period

  const KeptSessions& all = sessions.kept_sessions();
  const std::deque<KeptSession>& kept = all.sessions;
  ASSERT_EQ(kept.size(), 3U);
  // The end without its start: told by its end line alone.
  EXPECT_EQ(kept[0].counted, CivilSeconds(2026, 11, 30, 10, 0, 0));
  EXPECT_EQ(kept[0].start_digest, 0U);
  EXPECT_NE(kept[0].end_digest, 0U);
  // Across files and New Year: both lines, each in its year, and the file moved.
  EXPECT_EQ(kept[1].start, CivilSeconds(2026, 11, 31, 23, 59, 58));
  EXPECT_EQ(kept[1].start_digest, LineDigest(start));
  EXPECT_EQ(kept[1].end, CivilSeconds(2027, 0, 1, 0, 0, 2));
  EXPECT_EQ(kept[1].end_digest, LineDigest(end));
  EXPECT_EQ(kept[1].counted, kept[1].end);
  EXPECT_EQ(all.texts[kept[1].address], "1:1/1@fidonet");
  EXPECT_TRUE(kept[1].ok && kept[1].outgoing);
  EXPECT_EQ(kept[1].file_seconds, 2.0);
  // Open at the log's end: counted at its last line, cut short, no end line.
  EXPECT_TRUE(kept[2].cut_at_end);
  EXPECT_EQ(kept[2].counted, CivilSeconds(2027, 0, 2, 11, 0, 1));
  EXPECT_EQ(kept[2].start, CivilSeconds(2027, 0, 2, 11, 0, 0));
  EXPECT_EQ(kept[2].end_digest, 0U);
  EXPECT_FALSE(kept[2].ok);
}

// Lines that tell sessions apart must stay apart: the same line twice in one second
// ends two calls, each told by its own digest; and a log whose last line lies a little
// after the run (written while it read) keeps its sessions untold, for the year the rule
// gives them would be a year off.
TEST_F(BinkdSessionsTest, TwinLinesAndALogAheadOfTheRunAreToldApart) {
  struct Case {
    const char* now;
    std::vector<std::string> lines;
    std::size_t kept;
    bool told;  // whether the sessions keep their lines' digests
  };
  const std::string call = "+ 11 Jan 00:00:00 [500] call to 2:5020/1@fidonet\n";
  const std::string failed = "? 11 Jan 00:00:01 [500] connection to 2:5020/1@fidonet failed: Connection refused\n";
  const std::vector<Case> cases = {
      {"2027-01-11 12:00", {call, failed, failed}, 2, true},
      // Written while a run begun a minute before midnight read the log.
      {"2027-01-10 23:59", {call, failed}, 1, false},
      // A log that ended days after the run's date, a year ago.
      {"2027-01-08 23:59", {call, failed}, 1, true},
      // Written after New Year's midnight while a run begun before it read the log.
      {"2026-12-31 23:59",
       {"+ 31 Dec 23:58:00 [7] call to 2:5020/1@fidonet\n",
        "? 01 Jan 00:00:01 [7] connection to 2:5020/1@fidonet failed: Connection refused\n"},
       1,
       false},
      // Later on the run's own date: of the run's year, told.
      {"2027-01-10 23:58",
       {"+ 10 Jan 23:58:30 [7] call to 2:5020/1@fidonet\n",
        "? 10 Jan 23:59:50 [7] connection to 2:5020/1@fidonet failed: Connection refused\n"},
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::sscanf(c.now, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
    const std::int64_t now = CivilSeconds(year, month - 1, day, hour, minute, 0);
    ReportPeriod window([now] { return now; });
    ASSERT_EQ(window.HandlePeriod("1,00:00 0,24:00"), nullptr);
    BinkdSessions sessions(window, now);
    sessions.KeepSessions();
    for (const std::string& line : c.lines) sessions.ReadLine(line);
    SessionSet set;
    sessions.Finish(&set);
    const std::deque<KeptSession>& kept = sessions.kept_sessions().sessions;
    ASSERT_EQ(kept.size(), c.kept);
    for (const KeptSession& session : kept) EXPECT_EQ(session.end_digest != 0, c.told);
    if (c.kept == 2) {
      EXPECT_EQ(kept[0].end_digest, LineDigest(failed));
      EXPECT_NE(kept[1].end_digest, kept[0].end_digest);
      EXPECT_EQ(kept[0].end, kept[1].end);
    }
  }
}

}  // namespace
}  // namespace kestrum
