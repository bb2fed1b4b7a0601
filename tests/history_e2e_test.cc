// End-to-end tests of the history store: on random logs trimmed, emptied and rotated
// between runs of random schedules, across Berlin's clock change, a run over a period
// past its logs writes the reports of one run over one log that held the whole period;
// and a store that is damaged, of a newer form or killed in mid-run is never taken for
// a good one.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "e2e_support.h"
#include "gtest/gtest.h"

namespace kestrum::e2e {
namespace {

constexpr const char* kAllLetters = "AIiEPLFTXCHMY";

class HistoryTest : public E2eTest {
 protected:
  // A configuration of the period and letters; with a store unless `store` is false.
  void Configure(std::string_view period, std::string_view letters, bool store = true) {
    WriteText("k.cfg", "Tovark.Log tosser.log*\nSquish.Cfg squish.cfg\nPeriod " + std::string(period) +
                           "\nIgnore.Area SU.FLAME\nDeletedArea DEL.Y\nShow.Deleted.Area No\nShow.Unknown.Area No\n"
                           "Out.File.Name r.rep " +
                           std::string(letters) + "\n" + (store ? "History.Base hist.db\n" : ""));
    WriteText("squish.cfg",
              "EchoArea SU.A C:\\A\nEchoArea SU.B C:\\B\nEchoArea SU.FLAME C:\\F\nEchoArea DEL.Y C:\\D\n");
  }
};

// Seconds of Berlin's wall clock from 18 October 2026 00:00, as a log stamp.
std::string Stamp(int wall) {
  static const int kDaysBefore[2] = {0, 31};  // October, November
  const int day = 18 + wall / 86400;
  const bool november = day > 31;
  char text[40];
  std::snprintf(text, sizeof text, "%02d %s 26  %02d:%02d:%02d", november ? day - kDaysBefore[1] : day,
                november ? "Nov" : "Oct", wall / 3600 % 24, wall / 60 % 60, wall % 60);
  return text;
}

std::string Now(int wall) {
  const int day = 18 + wall / 86400;
  const bool november = day > 31;
  char text[40];
  std::snprintf(text, sizeof text, "2026-%s-%02d %02d:%02d:%02d", november ? "11" : "10", november ? day - 31 : day,
                wall / 3600 % 24, wall / 60 % 60, wall % 60);
  return text;
}

// Random tosser lines over 24 days, many in the first and last minutes of days and
// several in one second, over areas of every kind and links.
std::vector<std::pair<int, std::string>> RandomLog(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* const kAreas[] = {"SU.A", "su.a", "SU.B", "SU.FLAME", "UNK.X", "DEL.Y", "ZERO.Z"};
  std::vector<std::pair<int, std::string>> lines;
  for (int day = 0; day < 24; ++day) {
    for (int i = 0; i < 40; ++i) {
      const int choice = pick(5);
      const int hour = choice == 0 ? 0 : choice == 1 ? 23 : choice == 2 ? 2 : pick(24);
      const int minute = choice <= 1 ? 59 * choice : pick(60);
      const int wall = (day * 24 + hour) * 3600 + minute * 60 + pick(60);
      const std::string area = kAreas[pick(7)];
      const std::string link = "2:5020/" + std::to_string(pick(4)) + ".0";
      switch (pick(5)) {
        case 0:
        case 1:
          if (area == "ZERO.Z") {
            lines.emplace_back(wall, area + ": toss - 0 (" + std::to_string(10 + pick(90)) + " bytes)");
          } else {
            lines.emplace_back(wall, area + ": toss - " + std::to_string(1 + pick(9)) + " (" +
                                         std::to_string(100 + pick(900)) + " bytes), sent - " +
                                         std::to_string(pick(3)));
          }
          break;
        case 2: lines.emplace_back(wall, area + ": dupes - " + std::to_string(1 + pick(2))); break;
        case 3: lines.emplace_back(wall, "Real message from " + link); break;
        default:
          lines.emplace_back(wall,
                             "[Inbound] 0000ABCD.PKT (" + std::to_string(100 + pick(5000)) + " bytes) from " + link);
      }
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return lines;
}

// Runs of random schedules (a day, a week, a month) at random times, the log emptied,
// trimmed to a midnight or rotated between them; after several of them, a run with the
// store over every day since the log's first writes the reports of a run over the whole
// log without it, byte for byte.
TEST_F(HistoryTest, RunsOfAnyScheduleOverTrimmedLogsAddUpToOneLog) {
  for (const unsigned seed : {1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, 9U, 10U}) {
    SCOPED_TRACE(seed);
    std::filesystem::remove(Path("hist.db"));
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::pair<int, std::string>> log = RandomLog(random);
    const auto write_log = [&](const char* name, int from, int to) {
      std::string text;
      for (const auto& [wall, line] : log) {
        if (wall >= from && wall < to) text += Stamp(wall) + " " + line + "\n";
      }
      WriteText(name, text);
    };
    const auto check = [&](int now) {
      // From the log's first day to the day of now.
      const std::string period = std::to_string(now / 86400) + ",00:00 0,00:00";
      Configure(period, kAllLetters);
      const RunResult with_store = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
      ASSERT_EQ(with_store.status, 0) << with_store.out;
      const std::string from_store = ReadRaw("r.rep");
      const std::filesystem::path kept = Path("kept");
      std::filesystem::create_directory(kept);
      for (const char* name : {"tosser.log", "tosser.log.1"}) {
        if (Exists(name)) std::filesystem::rename(Path(name), kept / name);
      }
      write_log("tosser.log", 0, now);
      Configure(period, kAllLetters, false);
      const RunResult one_log = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
      ASSERT_EQ(one_log.status, 0) << one_log.out;
      EXPECT_EQ(from_store, ReadRaw("r.rep")) << with_store.out;
      std::filesystem::remove(Path("tosser.log"));
      for (const char* name : {"tosser.log", "tosser.log.1"}) {
        if (std::filesystem::exists(kept / name)) std::filesystem::rename(kept / name, Path(name));
      }
    };

    int start = 0;     // where the live log starts
    int rotated = -1;  // where tosser.log.1 starts, when there is one
    int last_run = 0;
    for (int wall = 3600 * (5 + pick(12)); wall < 23 * 86400; wall += 3600 * (6 + pick(40))) {
      // What happened to the log since the last run.
      switch (pick(5)) {
        case 0:  // emptied after that run
          start = last_run;
          rotated = -1;
          break;
        case 1:  // trimmed to a midnight that run saw the end of
          if (last_run >= 86400 && rotated < 0) start = std::max(start, (last_run / 86400 - pick(2)) * 86400);
          break;
        case 2:  // rotated: the live log goes to .1
          if (rotated < 0) rotated = start;
          start = last_run;
          break;
        default:
          // The rotated file removed, once a run has read the end of the day it ends in.
          if (rotated >= 0 && last_run >= (start / 86400 + 1) * 86400) rotated = -1;
          break;
      }
      if (rotated >= 0) {
        write_log("tosser.log.1", rotated, start);
      } else {
        std::filesystem::remove(Path("tosser.log.1"));
      }
      write_log("tosser.log", start, wall);
      static const char* const kSchedules[] = {"1,00:00 0,00:00", "7,00:00 0,00:00", "LastMonth", "0,00:00 0,24:00"};
      const char* schedule = kSchedules[pick(4)];
      Configure(schedule, "AC");
      const RunResult run = Run({"-c", "k.cfg"}, Now(wall), "Europe/Berlin");
      ASSERT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out.find(Cp866("расходятся")), std::string::npos) << run.out;
      last_run = wall;
      if (pick(4) == 0 && wall >= 86400) check(wall);
    }
    check(last_run);
  }
}

// A store that is not a good one stops the run before any report: garbage, a file cut
// short, a store of a newer form; the run names the file and the reason.
TEST_F(HistoryTest, ADamagedStoreStopsTheRunAndWritesNoReport) {
  const std::string log =
      "19 Oct 26  10:00:00 SU.A: toss - 1 (100 bytes)\n20 Oct 26  10:00:00 SU.A: toss - 2 (100 bytes)\n";
  Configure("1,00:00 0,00:00", "A");
  WriteText("tosser.log", log);
  ASSERT_EQ(Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin").status, 0);
  const std::string good = ReadRaw("hist.db");
  ASSERT_GT(good.size(), 4096U);

  struct Damage {
    const char* name;
    std::string bytes;
    const char* reason;  // a piece of what the run says
  };
  // The same store with schema_version 2, as a later Kestrum would leave it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE kestrum SET value = 2 WHERE key = 'schema_version'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string newer = ReadRaw("hist.db");
  const std::vector<Damage> damages = {
      {"garbage", std::string(8192, 'x'), "file is not a database"},
      {"cut short", good.substr(0, 100), "database disk image is malformed"},
      {"newer", newer, "schema_version 2"},
      {"another database", "", ""},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    if (damage.bytes.empty()) {
      std::filesystem::remove(Path("hist.db"));
      ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else {
      WriteRaw("hist.db", damage.bytes);
    }
    const std::string before = ReadRaw("hist.db");
    WriteRaw("r.rep", "the last report");
    const RunResult run = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("hist.db: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(damage.bytes.empty() ? Cp866("не хранилище истории Kestrum") : damage.reason),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadRaw("r.rep"), "the last report");
    EXPECT_EQ(ReadRaw("hist.db"), before);
  }
}

// Runs killed at random moments leave a store that the next run reads and adds up
// exactly: the store is as before a run or as after it.
TEST_F(HistoryTest, ARunKilledAnywhereLeavesTheStoreWholeAndExact) {
  std::mt19937 random(7);
  const std::vector<std::pair<int, std::string>> log = RandomLog(random);
  std::string text;
  for (const auto& [wall, line] : log) {
    if (wall < 20 * 86400) text += Stamp(wall) + " " + line + "\n";
  }
  WriteText("tosser.log", text);
  Configure("1,00:00 0,00:00", "AC");
  for (int delay = 2000; delay <= 60000; delay += 4000) {
    RunKilledAfter({"-c", "k.cfg"}, std::chrono::microseconds(delay), "Europe/Berlin");
    if (!Exists("hist.db")) continue;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
    // The killed run may take a moment to be gone, and its lock with it.
    sqlite3_busy_timeout(db, 10000);
    std::string integrity;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          static_cast<std::string*>(out)->append(values[0] != nullptr ? values[0] : "");
          return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(integrity, "ok") << delay;
  }
  // Then the log is emptied: the store alone holds its days.
  WriteText("tosser.log", "");
  Configure("19,00:00 0,00:00", kAllLetters);
  const RunResult from_store = Run({"-c", "k.cfg"}, Now(20 * 86400), "Europe/Berlin");
  ASSERT_EQ(from_store.status, 0) << from_store.out;
  const std::string stored = ReadRaw("r.rep");
  WriteText("tosser.log", text);
  Configure("19,00:00 0,00:00", kAllLetters, false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(20 * 86400), "Europe/Berlin").status, 0);
  EXPECT_EQ(stored, ReadRaw("r.rep")) << from_store.out;
}

}  // namespace
}  // namespace kestrum::e2e
