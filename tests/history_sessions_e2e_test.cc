// End-to-end tests of the mailer's sessions in the history store: random logs across New
// Year, rotated, trimmed and emptied between runs of random schedules, add up to the
// reports of one run over one log; and a store of the form before sessions is brought up
// to date after a copy of it.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "e2e_support.h"
#include "gtest/gtest.h"
#include "store_query.h"

namespace kestrum::e2e {
namespace {

class HistorySessionsTest : public E2eTest {
 protected:
  // The mailer's log alone, or with the tosser's; with a store unless `store` is false.
  void Configure(std::string_view period, bool store = true, bool tosser = false) {
    WriteText("k.cfg", std::string(tosser ? "Tovark.Log tosser.log\n" : "") +
                           "Binkd.Log binkd.log*\nSquish.Cfg squish.cfg\nPeriod " + std::string(period) +
                           "\nOut.File.Name r.rep Bb" + (tosser ? "A" : "") + "\n" +
                           (store ? "History.Base hist.db\n" : ""));
    WriteText("squish.cfg", "EchoArea SU.A C:\\A\n");
  }
};

// Seconds from 20 December 2026 00:00 (Berlin keeps winter time throughout).
constexpr int kDay = 86400;
const char* const kMonths[] = {"Dec", "Jan"};

std::string Stamp(int wall) {
  const int day = 20 + wall / kDay;
  const bool january = day > 31;
  char text[40];
  std::snprintf(text, sizeof text, "%02d %s %02d:%02d:%02d", january ? day - 31 : day, kMonths[january ? 1 : 0],
                wall / 3600 % 24, wall / 60 % 60, wall % 60);
  return text;
}

std::string Now(int wall) {
  const int day = 20 + wall / kDay;
  const bool january = day > 31;
  char text[40];
  std::snprintf(text, sizeof text, "%s-%02d %02d:%02d:%02d", january ? "2027-01" : "2026-12", january ? day - 31 : day,
                wall / 3600 % 24, wall / 60 % 60, wall % 60);
  return text;
}

struct Line {
  int wall;
  std::string text;  // after the stamp
  char level;
};

// Random sessions and calls over nineteen days: in and out, OK and failed for many
// reasons, with files, addresses given late or never, several in one second, an id taken
// again while its session is under way, a line written twice in one second, and lines
// that count nothing between them. Each session's first and last moments are kept too.
struct RandomMailerLog {
  std::vector<Line> lines;
  std::vector<std::pair<int, int>> sessions;

  explicit RandomMailerLog(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int pid = 100;
    for (int at = pick(3600); at < 19 * kDay; at += 1 + pick(4000)) {
      const std::string address = "2:5020/" + std::to_string(pick(5)) + "@fidonet";
      // Now and then the id of the session before, which may still be under way.
      const std::string id = "[" + std::to_string(pick(8) == 0 ? pid - 1 : pid++) + "] ";
      const int length = pick(4) == 0 ? 0 : pick(900);
      const auto add = [&](int wall, const std::string& text, char level = '+') {
        lines.push_back({wall, id + text, level});
      };
      // Twenty reasons: more than a link keeps of its own.
      const std::string reason = "reason " + std::to_string(pick(20));
      switch (pick(6)) {
        case 0:  // a call that never connected
          add(at, "call to " + address);
          add(at + length / 10, "connection to " + address + " failed: " + reason, '?');
          if (pick(4) == 0) add(at + length / 10, "connection to " + address + " failed: " + reason, '?');
          break;
        case 1:  // an outgoing session with files
          add(at, "call to " + address);
          add(at + 1, "sent: /out/a.pkt (" + std::to_string(100 + pick(90000)) + ", " + std::to_string(1 + pick(9000)) +
                          ".00 CPS, " + address + ")");
          add(at + length / 2, "rcvd: b.pkt (" + std::to_string(100 + pick(90000)) + ", " +
                                   std::to_string(1 + pick(9000)) + ".50 CPS, " + address + ")");
          add(at + length, "done (to " + address + ", OK, S/R: 1/1 (" + std::to_string(pick(90000)) + "/" +
                               std::to_string(pick(90000)) + " bytes))");
          break;
        case 2:  // an incoming session that failed
          add(at, "incoming session with 127.0.0.1");
          add(at + length / 3, "addr: " + address);
          add(at + length / 2, "recv: " + reason, '?');
          add(at + length, "done (from " + address + ", failed, S/R: 0/0 (0/0 bytes))");
          break;
        case 3:  // one that never gave an address
          add(at, "incoming session with 127.0.0.1");
          add(at + length, "unexpected password digest: " + reason, '!');
          add(at + length, "done (?, failed, S/R: 0/0 (0/0 bytes))");
          break;
        case 4:  // an incoming session with a file
          add(at, "incoming session with 127.0.0.1");
          add(at, "addr: " + address);
          add(at + length, "rcvd: c.pkt (" + std::to_string(pick(50000)) + ", " + std::to_string(1 + pick(900)) +
                               ".25 CPS, " + address + ")");
          add(at + length, "done (from " + address + ", OK, S/R: 0/1 (0/" + std::to_string(pick(50000)) + " bytes))");
          break;
        default:  // talk that counts nothing
          add(at, "BEGIN, binkd/1.1a-115/Linux -s binkd.conf", ' ');
          add(at, "trying 127.0.0.1...", '-');
          continue;
      }
      sessions.emplace_back(at, at + length);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.wall < b.wall; });
  }

  // No session holds lines both before `wall` and from it on.
  bool QuietAt(int wall) const {
    return std::none_of(sessions.begin(), sessions.end(),
                        [&](const std::pair<int, int>& s) { return s.first < wall && s.second >= wall; });
  }

  std::string Text(int from, int to) const {
    std::string text;
    for (const Line& line : lines) {
      if (line.wall >= from && line.wall < to)
        text += std::string(1, line.level) + " " + Stamp(line.wall) + " " + line.text + "\n";
    }
    return text;
  }
};

// Runs of random schedules at random times over a mailer's log across New Year, rotated,
// trimmed or emptied between them where no session was under way; every so often a run
// with the store over every day since the log's first writes the sessions of a run over
// the whole log without it, byte for byte.
TEST_F(HistorySessionsTest, RunsOverRotatedAndTrimmedLogsAddUpToOneLogAcrossNewYear) {
  for (const unsigned seed : {1U, 2U, 3U, 4U, 5U, 6U}) {
    SCOPED_TRACE(seed);
    std::filesystem::remove(Path("hist.db"));
    std::filesystem::remove(Path("binkd.log.1"));
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const RandomMailerLog log(random);
    const auto check = [&](int now) {
      const std::vector<std::string> periods = {std::to_string(now / kDay + 1) + ",00:00 0,24:00",
                                                std::to_string(std::max(1, now / kDay / 2)) + ",12:00 0,00:00",
                                                "LastMonth"};
      std::vector<std::string> from_store;
      for (const std::string& period : periods) {
        Configure(period);
        const RunResult run = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
        ASSERT_EQ(run.status, 0) << run.out;
        from_store.push_back(ReadRaw("r.rep"));
      }
      const std::filesystem::path kept = Path("kept");
      std::filesystem::create_directory(kept);
      for (const char* name : {"binkd.log", "binkd.log.1"}) {
        if (Exists(name)) std::filesystem::rename(Path(name), kept / name);
      }
      WriteText("binkd.log", log.Text(0, now));
      for (std::size_t p = 0; p < periods.size(); ++p) {
        Configure(periods[p], false);
        const RunResult one_log = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
        ASSERT_EQ(one_log.status, 0) << one_log.out;
        EXPECT_EQ(from_store[p], ReadRaw("r.rep")) << periods[p] << " at " << Now(now);
      }
      std::filesystem::remove(Path("binkd.log"));
      for (const char* name : {"binkd.log", "binkd.log.1"}) {
        if (std::filesystem::exists(kept / name)) std::filesystem::rename(kept / name, Path(name));
      }
    };

    int start = 0;     // where the live log starts
    int rotated = -1;  // where binkd.log.1 starts, when there is one
    int last_run = 0;
    for (int wall = 3600 * (5 + pick(12)); wall < 19 * kDay; wall += 3600 * (4 + pick(40)) + pick(3600)) {
      // What happened to the log since the last run, where it is quiet.
      const bool quiet = log.QuietAt(last_run);
      switch (pick(5)) {
        case 0:  // emptied after that run
          if (quiet) {
            start = last_run;
            rotated = -1;
          }
          break;
        case 1: {  // trimmed to a quiet moment that run saw
          const int to = last_run - pick(kDay);
          if (to > start && rotated < 0 && log.QuietAt(to)) start = to;
          break;
        }
        case 2:  // rotated: the live log goes to .1
          if (rotated < 0 && quiet) {
            rotated = start;
            start = last_run;
          }
          break;
        default:  // the rotated file removed: a run has read it whole
          rotated = -1;
          break;
      }
      if (rotated >= 0) {
        WriteText("binkd.log.1", log.Text(rotated, start));
      } else {
        std::filesystem::remove(Path("binkd.log.1"));
      }
      WriteText("binkd.log", log.Text(start, wall));
      static const char* const kSchedules[] = {"1,00:00 0,00:00", "7,00:00 0,00:00", "LastMonth", "ThisYear"};
      Configure(kSchedules[pick(4)]);
      const RunResult run = Run({"-c", "k.cfg"}, Now(wall), "Europe/Berlin");
      ASSERT_EQ(run.status, 0) << run.out;
      last_run = wall;
      if (pick(4) == 0) check(wall);
    }
    check(last_run);
  }
}

// A store that cannot grow (the file size limit stands for a full disk) keeps its
// sessions as they were and the reports are the log's alone; runs killed at any moment
// leave it whole; and the store alone then gives the sessions of the one log.
TEST_F(HistorySessionsTest, AFullDiskOrAKilledRunLeavesTheSessionsWhole) {
  std::mt19937 random(5);
  const RandomMailerLog log(random);
  const int now = 19 * kDay;
  WriteText("binkd.log", log.Text(0, 2 * kDay));
  Configure("3,00:00 0,00:00");
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  const std::string store = ReadRaw("hist.db");

  WriteText("binkd.log", log.Text(0, now));
  Configure("18,00:00 0,00:00", false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  const std::string from_log = ReadRaw("r.rep");
  Configure("18,00:00 0,00:00");
  // The shell's ulimit counts blocks of 512 bytes: the store may be written, not grow.
  shell_setup_ = "trap '' XFSZ; ulimit -f " + std::to_string(store.size() / 512) + "; ";
  const RunResult full = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
  shell_setup_.clear();
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_NE(full.out.find(Cp866("Файл истории hist.db не записан: ")), std::string::npos) << full.out;
  EXPECT_TRUE(ReadRaw("hist.db") == store);
  EXPECT_TRUE(ReadRaw("r.rep") == from_log);

  for (int delay = 2000; delay <= 30000; delay += 4000) {
    RunKilledAfter({"-c", "k.cfg"}, std::chrono::microseconds(delay), "Europe/Berlin");
    EXPECT_EQ(Query(Path("hist.db"), "PRAGMA integrity_check"), "ok\n") << delay;
  }
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  WriteText("binkd.log", "");
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  EXPECT_TRUE(ReadRaw("r.rep") == from_log);

  // An address the store makes up with a line break in it is a damaged record, not a
  // report's broken rows.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE names SET name = name || char(10) WHERE name LIKE '2:5020/%'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  WriteRaw("r.rep", "the last report");
  const RunResult damaged = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find(Cp866("повреждена запись сеанса 2026-12-")), std::string::npos) << damaged.out;
  EXPECT_EQ(ReadRaw("r.rep"), "the last report");
}

// A store of the form before sessions is copied beside itself, then brought up to date
// in the run's transaction: its days stay, the sessions join them. When the copy cannot
// be made, the store stays as it was and the reports are the logs' alone.
TEST_F(HistorySessionsTest, AStoreOfTheFormBeforeIsCopiedThenBroughtUpToDate) {
  constexpr const char* kPieces = "SELECT source, day, first, last, lines FROM pieces";
  constexpr const char* kForm = "SELECT value FROM kestrum WHERE key = 'schema_version'";
  for (const bool copy_fails : {false, true}) {
    SCOPED_TRACE(copy_fails);
    std::filesystem::remove_all(Path("hist.db.v1"));
    std::filesystem::remove(Path("hist.db"));
    WriteText("tosser.log", "01 Jan 27  10:00:00 SU.A: toss - 1 (100 bytes)\n");
    WriteText("binkd.log",
              "+ 01 Jan 10:00:00 [14] call to 2:5020/3@fidonet\n"
              "? 01 Jan 10:00:00 [14] connection to 2:5020/3@fidonet failed: Connection refused\n");
    Configure("1,00:00 0,00:00", true, true);
    ASSERT_EQ(Run({"-c", "k.cfg"}, "2027-01-02 12:00:00", "Europe/Berlin").status, 0);
    const std::string report = ReadRaw("r.rep");
    const RunResult check = Run({"-t", "-c", "k.cfg"}, "2027-01-02 12:00:00", "Europe/Berlin");
    EXPECT_NE(check.out.find(Cp866("  сеансов мейлера: 1, с 2027-01-01 10:00:00 по 2027-01-01 10:00:00\n")),
              std::string::npos)
        << check.out;
    // The form before: no sessions, schema_version 1.
    Query(Path("hist.db"),
          "DROP VIEW session_list; DROP TABLE sessions; UPDATE kestrum SET value = 1 WHERE key = 'schema_version'; "
          "VACUUM");
    ASSERT_EQ(Query(Path("hist.db"), kForm), "1\n");
    const std::string pieces = Query(Path("hist.db"), kPieces);
    const std::string old = ReadRaw("hist.db");
    if (copy_fails) std::filesystem::create_directory(Path("hist.db.v1"));
    WriteText("tosser.log", "");
    WriteText("binkd.log", "");
    const RunResult run = Run({"-c", "k.cfg"}, "2027-01-02 12:00:00", "Europe/Berlin");
    const std::string now = ReadRaw("r.rep");
    const auto areas = [](const std::string& text) { return text.substr(std::min(text.find("Su.A"), text.size())); };
    EXPECT_EQ(now.find("2:5020/3"), std::string::npos) << now;
    EXPECT_NE(report.find("2:5020/3"), std::string::npos) << report;
    if (copy_fails) {
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_NE(run.out.find(Cp866("не могу сохранить копию hist.db.v1")), std::string::npos) << run.out;
      EXPECT_TRUE(ReadRaw("hist.db") == old);
      EXPECT_FALSE(Exists("hist.db.v1.tmp"));
      EXPECT_EQ(areas(now), "");  // the log's alone: empty
      continue;
    }
    // The days come from the store; the sessions it never held are gone with the log.
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Query(Path("hist.db.v1"), kForm), "1\n");
    EXPECT_EQ(Query(Path("hist.db.v1"), kPieces), pieces);
    EXPECT_EQ(Query(Path("hist.db"), kForm), "2\n");
    EXPECT_EQ(Query(Path("hist.db"), kPieces), pieces);
    EXPECT_EQ(areas(now), areas(report));
    EXPECT_NE(areas(now), "");
  }
}

// A store made by one build is read and added to by the other, and both then write the
// reports of one run over one log: the tests of kestrum.exe hand it between kestrum.exe
// under wine and the native build (the native tests, between two native runs).
TEST_F(HistorySessionsTest, OneStoreServesBothBuilds) {
  std::mt19937 random(3);
  const RandomMailerLog log(random);
  std::string tosser;
  for (int day = 0; day < 19; ++day) {
    const std::string stamp = Stamp(day * kDay + 36000);
    // The tosser's stamps carry the year: "20 Dec 26  10:00:00".
    tosser += stamp.substr(0, 6) + (day < 12 ? " 26  " : " 27  ") + stamp.substr(7) + " SU.A: toss - " +
              std::to_string(1 + day) + " (100 bytes)\n";
  }
  const int now = 19 * kDay;
  // The tosser's lines of the first days.
  const auto tosser_to = [&](int days) {
    std::size_t at = 0;
    for (int d = 0; d < days; ++d) at = tosser.find('\n', at) + 1;
    return tosser.substr(0, at);
  };
  Configure("18,00:00 0,00:00", true, true);
  // The native build makes the store; kestrum.exe adds the rest of both logs to it, the
  // logs emptied between where no session was under way.
  int split = 9 * kDay;
  while (!log.QuietAt(split)) split += 60;
  WriteText("tosser.log", tosser_to(9));
  WriteText("binkd.log", log.Text(0, split));
  ASSERT_EQ(RunNative({"-c", "k.cfg"}, Now(split), "Europe/Berlin").status, 0);
  WriteText("tosser.log", tosser.substr(tosser_to(9).size()));
  WriteText("binkd.log", log.Text(split, now));
  const RunResult added = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
  ASSERT_EQ(added.status, 0) << added.out;
  // From the store alone, each build; then one log without it.
  WriteText("tosser.log", "");
  WriteText("binkd.log", "");
  ASSERT_EQ(RunNative({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  const std::string native = ReadRaw("r.rep");
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  EXPECT_TRUE(ReadRaw("r.rep") == native);
  WriteText("tosser.log", tosser);
  WriteText("binkd.log", log.Text(0, now));
  Configure("18,00:00 0,00:00", false, true);
  ASSERT_EQ(RunNative({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
  EXPECT_TRUE(ReadRaw("r.rep") == native);
  EXPECT_NE(native.find("2:5020/"), std::string::npos);
  EXPECT_NE(native.find("Su.A"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::e2e
