// Tests of reading the tosser log from where an earlier run stopped: the runs of days a
// reading notes are those of the file, line by line; only a place that no day crosses,
// at a line's start, becomes a mark; and reading from a mark counts every day from it on
// as reading the whole file does, whatever the chunks and threads. A file is found again
// by its head and the bytes around the mark, and by nothing else.
#include "tosser/log_resume.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "tosser/log_reading.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ScopedTimeZone;
using testing_support::WriteBytes;

using Runs = std::vector<DayTallies::DayRun>;

Runs RunsOfDays(const std::vector<std::int64_t>& days) {
  Runs runs;
  for (std::size_t i = 0; i < days.size(); ++i) runs.push_back({days[i], 100 * i});
  return runs;
}

TEST(LogResumeTest, OnlyADayThatNoOtherDayCrossesSplitsAFile) {
  struct Case {
    std::vector<std::int64_t> days;
    bool resumed;
    std::vector<std::size_t> splits;
  };
  const Case cases[] = {
      {{}, false, {}},
      {{5}, false, {}},
      {{5}, true, {0}},
      {{5, 6, 7}, false, {1, 2}},
      {{5, 6, 7}, true, {0, 1, 2}},
      {{5, 7, 6, 8}, false, {3}},  // 7 and 6 cross each other
      {{5, 3, 6}, false, {2}},     // a day gone back: nothing before it splits
      {{5, 9, 6, 7}, false, {}},   // a day far ahead, then the days again
      {{5, 6, 5, 7, 8}, false, {3, 4}},
      {{6, 5, 6, 7}, true, {3}},  // a file read from a place whose day comes again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitRuns(RunsOfDays(c.days), c.resumed), c.splits) << testing::PrintToString(c.days);
  }
}

// A log over nine days in order, with a day that goes back once, lines without a stamp,
// CR LF ends, and a long line whose later piece looks like a stamped line.
struct ModelLog {
  std::string text;
  Runs runs;  // what a reading must note, line by line
};

ModelLog MakeDaysLog(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  ModelLog log;
  const auto stamped = [&](int day, int second, const std::string& rest) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d Dec 26  %02d:%02d:%02d ", day, second / 3600, second / 60 % 60,
                  second % 60);
    const std::int64_t local_day = CivilSeconds(2026, 11, day, 0, 0, 0) / 86400;
    if (log.runs.empty() || log.runs.back().day != local_day) log.runs.push_back({local_day, log.text.size()});
    log.text += stamp + rest + (pick(4) == 0 ? "\r\n" : "\n");
  };
  static const char* const kTexts[] = {"SU.A: toss - 2 (300 bytes), sent - 1", "su.b: dupes - 1",
                                       "[Inbound] 0000ABCD.PKT (900 bytes) from 2:5020/1",
                                       "Real message from 2:5020/2.0", "nothing to count"};
  for (int day = 1; day <= 9; ++day) {
    for (int i = pick(30); i < 60; ++i) {
      const int second = i * 1400 + pick(1400);
      if (pick(15) == 0) log.text += "a line without a stamp\n";
      stamped(day, second, kTexts[pick(5)]);
      if (day == 6 && i == 45) stamped(5, 86399, "SU.A: toss - 1 (10 bytes)");  // the clock set back
      if (day == 3 && i == 50) {
        // 249 characters make the first piece of a line; the next piece begins with a
        // stamp of day 4, a line of its own to the reading.
        const std::size_t line_start = log.text.size();
        stamped(day, second, std::string(229, 'x') + "04 Dec 26  01:00:00 SU.B: toss - 7 (70 bytes)");
        log.runs.push_back({CivilSeconds(2026, 11, 4, 0, 0, 0) / 86400, line_start + 249});
      }
    }
  }
  return log;
}

// A day as its figures, its stretch and its edges show it.
std::string DayText(const TosserDay& day) {
  std::ostringstream out;
  out.precision(17);
  out << day.day << ' ' << day.stretch.first << ' ' << day.stretch.last << ' ' << day.stretch.lines << ' '
      << day.stretch.first_digests.size() << ' ' << day.stretch.last_digests.size() << ' ' << day.from_start << ' '
      << day.to_end << '\n';
  for (const std::uint64_t d : day.stretch.first_digests) out << d << ' ';
  for (const std::uint64_t d : day.stretch.last_digests) out << d << ' ';
  for (const DayArea& area : day.areas) {
    out << area.name << ' ' << area.figures.imported << ' ' << area.figures.exported << ' ' << area.figures.dupes << ' '
        << area.figures.imported_bytes << ' ' << area.last << '\n';
  }
  for (const DayLink& link : day.links) out << link.name << ' ' << link.received << ' ' << link.sent << '\n';
  for (const auto& kind : day.hours) {
    for (const TrafficFigures& hour : kind) out << hour.imported << ',' << hour.imported_bytes << ' ';
  }
  return out.str();
}

class LogResumeReadingTest : public testing_support::TempFolderTest {
 protected:
  // Reads the file from `start` into days; the days from `first_day` on, as text, and the reading.
  std::string ReadDays(const ReadOnlyFile& file, std::uint64_t start, std::uint64_t chunk, unsigned threads,
                       std::int64_t first_day, LogReading* reading) {
    std::uint64_t size = 0;
    EXPECT_TRUE(file.Size(&size));
    AreaSet areas;
    LinkSet links;
    LineCounts counts;
    DayTallies days;
    LogFigures figures{period_, areas, links, counts, nullptr, &days};
    *reading = ReadLog({LogSource{&file, false, size, start}}, chunk, threads, figures);
    EXPECT_TRUE(reading->complete);
    std::string text;
    for (const TosserDay& day : DaysOf(days, 0, CivilSeconds(2026, 11, 20, 0, 0, 0))) {
      if (day.day >= first_day) text += DayText(day);
    }
    return text;
  }

  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(period_.HandlePeriod("1,00:00 0,00:00"), nullptr);
  }

  const ScopedTimeZone zone_{"UTC"};
  ReportPeriod period_{[] { return CivilSeconds(2026, 11, 10, 12, 0, 0); }};
};

TEST_F(LogResumeReadingTest, ReadingFromAMarkCountsEveryDayFromItAsTheWholeFileDoes) {
  for (const unsigned seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    const ModelLog log = MakeDaysLog(seed);
    WriteBytes(dir_ / "tosser.log", log.text);
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open((dir_ / "tosser.log").string()));
    for (const auto& [chunk, threads] : {std::pair<std::uint64_t, unsigned>{1 << 20, 1}, {997, 2}, {4096, 3}}) {
      SCOPED_TRACE(chunk);
      LogReading whole;
      ReadDays(file, 0, chunk, threads, 0, &whole);
      ASSERT_TRUE(whole.files[0].runs_noted);
      EXPECT_TRUE(whole.files[0].day_runs == log.runs);
      FileMarks note;
      ASSERT_TRUE(MarkFile(file, log.text.size(), whole.files[0].day_runs, nullptr, 1 << 30, &note));
      // Days 2 to 9 but 6 (crossed by the clock set back to day 5) and 4 (first met inside
      // a line of day 3).
      std::vector<int> marked;
      for (const FileMark& mark : note.marks) marked.push_back(DateOfDay(mark.day).day);
      EXPECT_EQ(marked, (std::vector<int>{2, 3, 5, 7, 8, 9}));
      for (const FileMark& mark : note.marks) {
        LogReading from_mark;
        const std::string days = ReadDays(file, mark.offset, chunk, threads, mark.day, &from_mark);
        LogReading again;
        EXPECT_EQ(days, ReadDays(file, 0, chunk, threads, mark.day, &again)) << mark.offset;
        ASSERT_FALSE(from_mark.files[0].day_runs.empty());
        EXPECT_EQ(from_mark.files[0].day_runs.front().offset, mark.offset);
        for (const DayTallies::DayRun& run : from_mark.files[0].day_runs) EXPECT_GE(run.day, mark.day);
      }
    }
  }
}

TEST_F(LogResumeReadingTest, AFileIsFoundAgainByItsHeadAndTheBytesAroundAMark) {
  std::string text;
  Runs runs;
  for (int day = 1; day <= 6; ++day) {
    runs.push_back({CivilSeconds(2026, 11, day, 0, 0, 0) / 86400, text.size()});
    for (int i = 0; i < 200; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%02d Dec 26  10:%02d:%02d SU.A: toss - 1 (10 bytes)\n", day, i / 60, i % 60);
      text += line;
    }
  }
  const auto write_and_note = [&](const std::string& bytes, std::int64_t last_day) {
    WriteBytes(dir_ / "tosser.log", bytes);
    ReadOnlyFile file;
    EXPECT_TRUE(file.Open((dir_ / "tosser.log").string()));
    FileMarks note;
    note.kinds = 77;
    EXPECT_TRUE(MarkFile(file, bytes.size(), runs, nullptr, last_day, &note));
    return note;
  };
  const std::int64_t day = [&](int d) { return CivilSeconds(2026, 11, d, 0, 0, 0) / 86400; }(5);
  const FileMarks note = write_and_note(text, day);
  ASSERT_EQ(note.marks.size(), 4U);  // days 2 to 5: day 6 is after the last day given
  EXPECT_EQ(note.size, text.size());

  struct Case {
    const char* what;
    std::string bytes;
    std::int64_t last_day;
    std::optional<std::uint64_t> offset;
    std::uint64_t kinds = 77;
  };
  std::string head_changed = text + "more\n";
  head_changed[3] = 'X';
  std::string around_changed = text;
  around_changed[runs[4].offset + 3] = 'X';
  std::string far_changed = text;
  far_changed[runs[2].offset + 300] = 'X';  // a log is not changed in its middle: not seen
  const Case cases[] = {
      {"the same file", text, day, runs[4].offset},
      {"grown", text + "07 Dec 26  10:00:00 more\n", day, runs[4].offset},
      {"a run that needs an earlier day", text, day - 2, runs[2].offset},
      {"no mark early enough", text, day - 4, std::nullopt},
      {"shorter", text.substr(0, text.size() - 1), day, std::nullopt},
      {"another head", head_changed, day, std::nullopt},
      {"changed around the mark", around_changed, day, std::nullopt},
      {"changed far from the mark", far_changed, day, runs[4].offset},
      {"areas declared otherwise", text, day, std::nullopt, 78},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / "tosser.log", c.bytes);
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open((dir_ / "tosser.log").string()));
    const std::optional<ResumePoint> point = FindResume(file, c.bytes.size(), {FileMarks{}, note}, c.last_day, c.kinds);
    EXPECT_EQ(point ? std::optional(point->offset) : std::nullopt, c.offset) << c.what;
    if (point) {
      EXPECT_EQ(point->earlier.size(), static_cast<std::size_t>(point->day - day + 3)) << c.what;
    }
  }

  // The file's first stamp, read from its head as a reading from its start reads it.
  WriteBytes(dir_ / "tosser.log", "no stamp\n" + std::string(300, 'y') + "\n" + text);
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open((dir_ / "tosser.log").string()));
  EXPECT_EQ(FirstStamp(file, period_, 1000), CivilSeconds(2026, 11, 1, 10, 0, 0));
  EXPECT_EQ(FirstStamp(file, period_, 300), std::nullopt);
}

}  // namespace
}  // namespace kestrum
