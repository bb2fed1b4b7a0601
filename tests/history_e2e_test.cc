// End-to-end tests of the history store: on random logs trimmed, emptied and rotated
// between runs of random schedules, across Berlin's clock change, a run over a period
// past its logs writes the reports of one run over one log that held the whole period;
// and a store that is damaged, of a newer form or killed in mid-run is never taken for
// a good one.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "e2e_support.h"
#include "gtest/gtest.h"
#include "store_query.h"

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
    WriteText(
        "squish.cfg",
        "EchoArea SU.A C:\\A\nEchoArea SU.B C:\\B\nEchoArea SU.FLAME C:\\F\nEchoArea DEL.Y C:\\D\n" + more_areas_);
  }

  std::string more_areas_;  // further lines of the areas' configuration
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
    // From the log's first day to the day of now, every letter; and its second half, with
    // the reports that compare it with the first.
    const auto check = [&](int now) {
      const int days = now / 86400;
      const std::string all_days = std::to_string(days) + ",00:00 0,00:00";
      const std::string second_half = std::to_string(days / 2) + ",00:00 0,00:00";
      const std::vector<std::pair<std::string, std::string>> configurations = {{all_days, kAllLetters},
                                                                               {second_half, "RQAL"}};
      std::vector<std::string> from_store;
      for (const auto& [period, letters] : configurations) {
        Configure(period, letters);
        const RunResult run = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find(Cp866("неточны")), std::string::npos) << run.out;
        from_store.push_back(ReadRaw("r.rep"));
      }
      const std::filesystem::path kept = Path("kept");
      std::filesystem::create_directory(kept);
      for (const char* name : {"tosser.log", "tosser.log.1"}) {
        if (Exists(name)) std::filesystem::rename(Path(name), kept / name);
      }
      write_log("tosser.log", 0, now);
      for (std::size_t c = 0; c < configurations.size(); ++c) {
        Configure(configurations[c].first, configurations[c].second, false);
        const RunResult one_log = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
        ASSERT_EQ(one_log.status, 0) << one_log.out;
        EXPECT_EQ(from_store[c], ReadRaw("r.rep")) << configurations[c].first << " " << configurations[c].second;
      }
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
      if (pick(4) == 0 && wall >= 2 * 86400) check(wall);
    }
    check(last_run);
  }
}

// A log that a run read before is read from the first line of its last day: what lies
// before is the store's. A period cut inside an earlier day, lines of an earlier day
// written after, or a failed fold make the run read what it needs, and the reports stay
// those of one run over one log.
TEST_F(HistoryTest, ALogReadBeforeIsReadFromWhereTheStoreNotedIt) {
  std::mt19937 random(5);
  const std::vector<std::pair<int, std::string>> log = RandomLog(random);
  const auto log_text = [&](int to) {
    std::string text;
    for (const auto& [wall, line] : log) {
      if (wall < to) text += Stamp(wall) + " " + line + "\n";
    }
    return text;
  };
  // The reports of a run with the store, and those of one run over the log without it.
  const auto both = [&](std::string_view period, int now, const std::string& full_log) {
    Configure(period, kAllLetters);
    const RunResult run = Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string with_store = ReadRaw("r.rep");
    const std::string live = ReadRaw("tosser.log");
    WriteText("tosser.log", full_log);
    Configure(period, kAllLetters, false);
    EXPECT_EQ(Run({"-c", "k.cfg"}, Now(now), "Europe/Berlin").status, 0);
    WriteRaw("tosser.log", live);
    return std::pair{with_store, ReadRaw("r.rep")};
  };
  std::string text = log_text(10 * 86400 + 3600);
  WriteText("tosser.log", text);
  Configure("1,00:00 0,00:00", "AC");
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(10 * 86400 + 3600), "Europe/Berlin").status, 0);
  EXPECT_EQ(Query(Path("hist.db"), "SELECT count(*) FROM log_files"), "1\n");
  EXPECT_EQ(Query(Path("hist.db"), "SELECT count(*), max(day) FROM log_marks"), "10|2026-10-28\n");

  // A figure changed in the middle of the log is not read again: the run takes those days
  // from the store, and reads the last day from its first line.
  const std::size_t middle = text.find("SU.A: toss - ", text.size() / 3);
  ASSERT_NE(middle, std::string::npos);
  std::string changed = text;
  char& count = changed[middle + 13];
  count = count == '1' ? '2' : '1';
  WriteText("tosser.log", changed + log_text(11 * 86400 + 3600).substr(text.size()));
  auto [with_store, one_log] = both("11,00:00 0,00:00", 11 * 86400 + 3600, log_text(11 * 86400 + 3600));
  EXPECT_TRUE(with_store == one_log);
  WriteText("tosser.log", changed + log_text(11 * 86400 + 3600).substr(text.size()));
  Configure("11,00:00 0,00:00", kAllLetters, false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(11 * 86400 + 3600), "Europe/Berlin").status, 0);
  EXPECT_FALSE(with_store == ReadRaw("r.rep"));  // the change shows where the log is read whole
  WriteText("tosser.log", log_text(11 * 86400 + 3600));

  // A period that begins at noon three days ago needs that day's lines from the log.
  text = log_text(12 * 86400 + 3600);
  WriteText("tosser.log", text);
  std::tie(with_store, one_log) = both("3,12:00 0,06:00", 12 * 86400 + 3600, text);
  EXPECT_TRUE(with_store == one_log);

  // Lines of two days ago written among today's (a clock set back): the log is read whole.
  const std::string late = Stamp(10 * 86400 + 7200) + " SU.B: toss - 5 (500 bytes), sent - 1\n" +
                           Stamp(12 * 86400 + 3599) + " Real message from 2:5020/1.0\n";
  WriteText("tosser.log", text + late);
  std::tie(with_store, one_log) = both("4,00:00 0,00:00", 12 * 86400 + 3600, text + late);
  EXPECT_TRUE(with_store == one_log);

  // The same in a file after the one read from a place: the rotated log is read from its
  // last day, and the live one holds a line of two days ago.
  std::filesystem::rename(Path("tosser.log"), Path("tosser.log.1"));
  const std::string live = Stamp(12 * 86400 + 7200) + " Real message from 2:5020/3.0\n" + Stamp(9 * 86400 + 9000) +
                           " SU.A: toss - 7 (700 bytes)\n" + Stamp(12 * 86400 + 9000) +
                           " Real message from 2:5020/3.0\n";
  WriteText("tosser.log", live);
  std::tie(with_store, one_log) = both("4,00:00 0,00:00", 12 * 86400 + 10000, text + late + live);
  EXPECT_TRUE(with_store == one_log);
  std::filesystem::remove(Path("tosser.log.1"));

  // An area declared between two runs counts in the hours as the configuration now says.
  std::filesystem::remove(Path("hist.db"));
  text = log_text(12 * 86400 + 10000);
  WriteText("tosser.log", text);
  std::tie(with_store, one_log) = both("4,00:00 0,00:00", 12 * 86400 + 10000, text);
  more_areas_ = "EchoArea UNK.X C:\\X\n";
  std::tie(with_store, one_log) = both("4,00:00 0,00:00", 12 * 86400 + 10000, text);
  EXPECT_TRUE(with_store == one_log);
  // And the next run, read from a place, takes the days before it as now declared.
  text = log_text(12 * 86400 + 20000);
  WriteText("tosser.log", text);
  std::tie(with_store, one_log) = both("4,00:00 0,00:00", 12 * 86400 + 20000, text);
  EXPECT_TRUE(with_store == one_log);

  // A fold that cannot be written: the reports are the log's, read whole.
  text = log_text(13 * 86400 + 3600);
  WriteText("tosser.log", text);
  Configure("12,00:00 0,00:00", "AC", false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(13 * 86400 + 3600), "Europe/Berlin").status, 0);
  const std::string from_log = ReadRaw("r.rep");
  Configure("12,00:00 0,00:00", "AC");
  shell_setup_ = "trap '' XFSZ; ulimit -f " + std::to_string(ReadRaw("hist.db").size() / 1024) + "; ";
  const RunResult full = Run({"-c", "k.cfg"}, Now(13 * 86400 + 3600), "Europe/Berlin");
  shell_setup_.clear();
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_EQ(ReadRaw("r.rep"), from_log);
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
  // The same store with schema_version 3, as a later Kestrum would leave it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE kestrum SET value = 3 WHERE key = 'schema_version'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string newer = ReadRaw("hist.db");
  const std::vector<Damage> damages = {
      {"garbage", std::string(8192, 'x'), "file is not a database"},
      {"cut short", good.substr(0, 100), "database disk image is malformed"},
      {"newer", newer, "schema_version 3"},
      {"without a table", "", "areas"},
      {"another database", "", ""},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    if (damage.bytes.empty()) {
      // Another program's database, or the store without one of its tables.
      std::filesystem::remove(Path("hist.db"));
      if (*damage.reason != '\0') WriteRaw("hist.db", good);
      ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, *damage.reason != '\0' ? "DROP TABLE areas" : "CREATE TABLE t (x)", nullptr, nullptr,
                             nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    } else {
      WriteRaw("hist.db", damage.bytes);
    }
    const std::string before = ReadRaw("hist.db");
    WriteRaw("r.rep", "the last report");
    const RunResult run = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("hist.db: "), std::string::npos) << run.out;
    const std::string reason = !damage.bytes.empty()    ? std::string(damage.reason)
                               : *damage.reason != '\0' ? Cp866("в хранилище нет таблицы areas")
                                                        : Cp866("не хранилище истории Kestrum");
    EXPECT_NE(run.out.find(reason), std::string::npos) << run.out;
    EXPECT_EQ(ReadRaw("r.rep"), "the last report");
    EXPECT_EQ(ReadRaw("hist.db"), before);
  }
}

// kestrum -t shows the store without touching it: missing, its days and what it lacks of
// the period, and a damaged one as an error.
TEST_F(HistoryTest, TheCheckShowsTheStore) {
  Configure("3,00:00 0,00:00", "A");
  WriteText("tosser.log",
            "19 Oct 26  10:00:00 SU.A: toss - 1 (100 bytes)\n20 Oct 26  10:00:00 SU.A: toss - 2 (100 bytes)\n");
  const auto check = [&] {
    const RunResult run = Run({"-t", "-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
    const std::size_t at = run.out.find(Cp866("Хранилище истории"));
    const std::size_t end = run.out.find(Cp866("Файл отчётов"));
    return std::pair{run.status, at == std::string::npos || end < at ? run.out : run.out.substr(at, end - at)};
  };
  EXPECT_EQ(check().second, Cp866("Хранилище истории (History.Base): hist.db\n  его ещё нет: прогон создаст его\n"));
  EXPECT_FALSE(Exists("hist.db"));
  ASSERT_EQ(Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin").status, 0);
  const std::string store = ReadRaw("hist.db");
  EXPECT_EQ(check().second,
            Cp866("Хранилище истории (History.Base): hist.db\n  размер " + std::to_string(store.size()) +
                  " байт; дни с 2026-10-19 по 2026-10-20; последний прогон 2026-10-21 12:00\n"
                  "  дней периода: 3, нет в хранилище: 1 (2026-10-18), в нём частью: 2 (2026-10-19, 2026-10-20)\n"));
  EXPECT_EQ(ReadRaw("hist.db"), store);
  WriteRaw("hist.db", std::string(8192, 'x'));
  const auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(Cp866("хранилище истории hist.db: file is not a database")), std::string::npos) << out;
}

// The days of the period that are over and that neither the log nor the store holds are
// named on the console, under the period of a report file and on a page; a quiet day
// inside what they hold is no missing one.
TEST_F(HistoryTest, DaysThatNoSourceHoldsAreNamed) {
  Configure("6,00:00 0,00:00", "A");
  WriteText("k.cfg", ReadRaw("k.cfg") + "Out.Html.Name r.html A\r\n");
  WriteText("tosser.log",
            "17 Oct 26  10:00:00 SU.A: toss - 1 (100 bytes)\n20 Oct 26  10:00:00 SU.A: toss - 2 (100 bytes)\n");
  const RunResult run = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(Cp866("\nНет данных за: 15/10/26-16/10/26\n")), std::string::npos) << run.out;
  const std::string header = Cp866(
      "║c  0:00:00 15/10/26 по  0:00:00 21/10/26║\r\n"
      "                  ╠════════════════════════════════════════╣\r\n"
      "                  ║Нет данных за 15/10/26-16/10/26         ║\r\n");
  EXPECT_NE(ReadRaw("r.rep").find(header), std::string::npos) << ReadRaw("r.rep");
  EXPECT_NE(ReadRaw("r.html").find("<p><strong>Нет данных за: 15/10/26-16/10/26</strong></p>"), std::string::npos);

  // Without the store nothing is said.
  Configure("6,00:00 0,00:00", "A", false);
  const RunResult without = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
  EXPECT_EQ(without.out.find(Cp866("Нет данных")), std::string::npos) << without.out;
  EXPECT_EQ(ReadRaw("r.rep").find(Cp866("Нет данных")), std::string::npos);
}

// What a log or a store may hold that no run should trip on: a stamp of a far year, a
// period of two thousand million days, a name numbered far off; and a reader of the
// store (sqlite3, say) that holds it while a run would write: the run waits for it.
TEST_F(HistoryTest, FarStampsHugePeriodsAndReadersAreTakenInStride) {
  Configure("1,00:00 0,00:00", "AC");
  WriteText("tosser.log",
            "19 Oct 26  10:00:00 SU.A: toss - 1 (100 bytes)\n1 Jan 9000 10:00:00 SU.A: toss - 5 (100 bytes)\n"
            "1 Jan 3000000000 10:00:00 SU.B: toss - 5 (100 bytes)\n20 Oct 26  10:00:00 SU.A: toss - 2 (100 bytes)\n");
  for (int run = 0; run < 2; ++run) {
    const RunResult result = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
    EXPECT_EQ(result.status, 0) << result.out;
  }
  Configure("2000000000,00:00 0,00:00", "A");
  const RunResult huge = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
  EXPECT_EQ(huge.status, 0) << huge.out;
  EXPECT_EQ(Run({"-t", "-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin").status, 0);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("hist.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO names (id, name) VALUES (67108864, 'FAR.AWAY')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // A reader's transaction, held for a second while the run folds.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN; SELECT count(*) FROM pieces;", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread reader([db] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  WriteText("tosser.log", "21 Oct 26  10:00:00 SU.A: toss - 3 (100 bytes)\n");
  Configure("2,00:00 0,00:00", "A");
  const RunResult waited = Run({"-c", "k.cfg"}, "2026-10-21 12:00:00", "Europe/Berlin");
  reader.join();
  sqlite3_close(db);
  EXPECT_EQ(waited.status, 0) << waited.out;
  EXPECT_NE(ReadRaw("r.rep").find(Cp866("Всего по 1 эхам:║    3")), std::string::npos) << ReadRaw("r.rep");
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
    // The killed run may take a moment to be gone, and its lock with it: Query waits.
    EXPECT_EQ(Query(Path("hist.db"), "PRAGMA integrity_check"), "ok\n") << delay;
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

// A store that cannot grow (the file size limit stands for a full disk) stays as it was;
// the reports are those of the log alone, and the run fails. Two runs at once: the
// second waits for the first, and the store holds both runs' days once.
TEST_F(HistoryTest, AFullDiskLeavesTheStoreAsItWasAndTwoRunsTakeTurns) {
  std::mt19937 random(11);
  const std::vector<std::pair<int, std::string>> log = RandomLog(random);
  const auto write_log = [&](int from, int to) {
    std::string text;
    for (const auto& [wall, line] : log) {
      if (wall >= from && wall < to) text += Stamp(wall) + " " + line + "\n";
    }
    WriteText("tosser.log", text);
  };
  write_log(0, 2 * 86400);
  Configure("1,00:00 0,00:00", "AC");
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(2 * 86400 + 3600), "Europe/Berlin").status, 0);
  const std::string store = ReadRaw("hist.db");

  // Ten more days, which the store cannot take.
  write_log(0, 12 * 86400);
  Configure("1,00:00 0,00:00", "AC", false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(12 * 86400 + 3600), "Europe/Berlin").status, 0);
  const std::string from_log = ReadRaw("r.rep");
  Configure("1,00:00 0,00:00", "AC");
  shell_setup_ = "trap '' XFSZ; ulimit -f " + std::to_string(store.size() / 1024) + "; ";
  const RunResult full = Run({"-c", "k.cfg"}, Now(12 * 86400 + 3600), "Europe/Berlin");
  shell_setup_.clear();
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_NE(full.out.find(Cp866("Файл истории hist.db не записан: ")), std::string::npos) << full.out;
  EXPECT_EQ(ReadRaw("hist.db"), store);
  EXPECT_EQ(ReadRaw("r.rep"), from_log);

  // Two runs at once over the whole log, then a run over the store alone.
  const std::vector<RunResult> runs =
      RunTogether({{"-c", "k.cfg"}, {"-c", "k.cfg"}}, Now(12 * 86400 + 3600), "Europe/Berlin");
  for (const RunResult& run : runs) EXPECT_EQ(run.status, 0) << run.out;
  WriteText("tosser.log", "");
  Configure("11,00:00 0,00:00", kAllLetters);
  const RunResult from_store = Run({"-c", "k.cfg"}, Now(12 * 86400 + 3600), "Europe/Berlin");
  ASSERT_EQ(from_store.status, 0) << from_store.out;
  const std::string stored = ReadRaw("r.rep");
  write_log(0, 12 * 86400);
  Configure("11,00:00 0,00:00", kAllLetters, false);
  ASSERT_EQ(Run({"-c", "k.cfg"}, Now(12 * 86400 + 3600), "Europe/Berlin").status, 0);
  EXPECT_EQ(stored, ReadRaw("r.rep")) << from_store.out;
}

}  // namespace
}  // namespace kestrum::e2e
