// Tests of reading the log: whatever the chunk size, the number of threads and the files
// of a set, the sets and counts come out exactly as reading the log line by line gives
// them, at odd line ends, long lines, stray CRs, NULs and end-of-file marks alike, and a
// compared window changes nothing of this period's figures.
#include "tosser/log_reading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "tosser/area_parser.h"
#include "tosser/link_parser.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::GzipMember;
using testing_support::MakeLog;
using testing_support::ReadBytes;
using testing_support::ScopedTimeZone;
using testing_support::WriteBytes;

// Noon of 10 December 2026; with "Period 1,00:00 0,00:00" the window is 9 December.
const std::int64_t kNow = CivilSeconds(2026, 11, 10, 12, 0, 0);

ReportPeriod YesterdayPeriod() {
  ReportPeriod period([] { return kNow; });
  EXPECT_EQ(period.HandlePeriod("1,00:00 0,00:00"), nullptr);
  return period;
}

// Everything reading produces, with byte totals to the last bit; with period_only, what
// every report but those that compare shows of it: no compared figures, and no record
// met only in the compared window.
std::string Snapshot(const AreaSet& areas, const LinkSet& links, const LineCounts& counts, bool period_only = false) {
  std::ostringstream out;
  out.precision(17);
  out << counts.read << ' ' << counts.in_period << ' ' << counts.area_lines << ' ' << counts.link_lines << '\n';
  for (const AreaRecord& area : areas) {
    if (period_only && (area.flags & AREA_COMPARED_ONLY) != 0) continue;
    out << area.name << ' ' << area.imported << ' ' << area.exported << ' ' << area.dupes << ' ' << area.imported_bytes
        << ' ' << area.flags;
    if (const ComparedAreaFigures* before = areas.ComparedOf(area); before != nullptr && !period_only) {
      out << ' ' << before->imported << ' ' << before->exported << ' ' << before->dupes << ' ' << before->last;
    }
    out << '\n';
  }
  for (const LinkRecord& link : links) {
    const ComparedLinkFigures* before = links.ComparedOf(link);
    if (period_only && before != nullptr && before->only) continue;
    out << link.name << ' ' << link.bytes_received << ' ' << link.bytes_sent << ' ' << link.areafix_requests << ' '
        << link.ignored;
    if (before != nullptr && !period_only) {
      out << ' ' << before->received << ' ' << before->sent << ' ' << before->requests << ' ' << before->only;
    }
    out << '\n';
  }
  return out.str();
}

class LogReadingTest : public testing_support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = (dir_ / "tosser.log").string();
  }

  // The model every reading must agree with: the log read line by line, plainly, each
  // line of the period parsed and counted into sets that may hold figures already.
  std::string ReadAlone(AreaSet areas = {}, LinkSet links = {}) {
    LineCounts counts;
    StampFilter filter(period_);
    TextReader log;
    EXPECT_TRUE(log.Open(path_));
    log.ReadLinesUntil(LOG_LINE_SIZE - 1, std::numeric_limits<std::uint64_t>::max(), [&](std::string_view line, bool) {
      line = line.substr(0, line.find('\0'));
      ++counts.read;
      if (!filter.Contains(line)) return;
      ++counts.in_period;
      const std::size_t offset = line.size() > 23 && line[20] == '[' && line[23] == ']' ? 25 : 20;
      const std::string_view text = offset < line.size() ? line.substr(offset) : "";
      if (CountAreaLine(areas, text)) {
        ++counts.area_lines;
      } else if (CountLinkLine(links, text)) {
        ++counts.link_lines;
      }
    });
    EXPECT_FALSE(log.Failed());
    return Snapshot(areas, links, counts);
  }

  // Reads the files through ReadLog, into sets that may hold figures already.
  std::string ReadThrough(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                          const ReportPeriod& period, AreaSet areas = {}, LinkSet links = {},
                          LogReading* reading = nullptr) {
    LineCounts counts;
    LogFigures figures{period, areas, links, counts};
    const LogReading read = ReadLog(sources, chunk_size, threads, figures);
    EXPECT_TRUE(read.complete);
    if (reading != nullptr) *reading = read;
    return Snapshot(areas, links, counts);
  }

  // Reads the log in chunks.
  std::string ReadInChunks(std::uint64_t chunk_size, unsigned threads, AreaSet areas = {}, LinkSet links = {},
                           LogReading* reading = nullptr) {
    ReadOnlyFile file;
    EXPECT_TRUE(file.Open(path_));
    return ReadInChunks(file, chunk_size, threads, std::move(areas), std::move(links), reading);
  }

  // The same through a log opened before, all of it read through that one open file.
  std::string ReadInChunks(const ReadOnlyFile& file, std::uint64_t chunk_size, unsigned threads, AreaSet areas = {},
                           LinkSet links = {}, LogReading* reading = nullptr) {
    std::uint64_t size = 0;
    EXPECT_TRUE(file.Size(&size));
    return ReadThrough({LogSource{&file, false, size}}, chunk_size, threads, period_, std::move(areas),
                       std::move(links), reading);
  }

  const ScopedTimeZone zone_{"UTC"};
  const ReportPeriod period_ = YesterdayPeriod();
  std::string path_;
};

TEST_F(LogReadingTest, ChunksOfEverySizeAddUpToReadingAlone) {
  // A short log read in chunks of every small size puts a chunk's start on every byte:
  // inside stamps, in CR LF pairs, in long lines, right after newlines.
  WriteBytes(path_, MakeLog(60, 1));
  const std::string alone = ReadAlone();
  ASSERT_GT(std::count(alone.begin(), alone.end(), '\n'), 3) << alone;  // the log does reach the sets
  for (std::uint64_t chunk_size = 1; chunk_size <= 300; chunk_size += (chunk_size < 64 ? 1 : 37)) {
    for (unsigned threads : {1U, 2U, 3U}) {
      ASSERT_EQ(ReadInChunks(chunk_size, threads), alone)
          << "chunks of " << chunk_size << ", " << threads << " threads";
    }
  }

  // A longer log, with chunks across read blocks.
  WriteBytes(path_, MakeLog(40000, 2));
  const std::string long_alone = ReadAlone();
  for (std::uint64_t chunk_size : {4093ULL, 65536ULL, 1000003ULL}) {
    for (unsigned threads : {2U, 4U}) {
      EXPECT_EQ(ReadInChunks(chunk_size, threads), long_alone) << "chunks of " << chunk_size << ", " << threads;
    }
  }
}

TEST_F(LogReadingTest, TheComparedWindowChangesNothingOfThisPeriodsFigures) {
  // Yesterday against the day before, the lines of each window and of neither in any
  // order: this period's figures and records, in their order, are those of a reading
  // without the compared window, the records met only in the compared window after them;
  // and every chunking on any number of threads gives the same sets, compared figures
  // and all.
  ReportPeriod period = YesterdayPeriod();
  period.StartComparing();
  WriteBytes(path_, MakeLog(3000, 7));
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(path_));
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  const std::vector<LogSource> sources = {LogSource{&file, false, size}};
  const auto read = [&](std::uint64_t chunk_size, unsigned threads) {
    AreaSet areas;
    LinkSet links;
    LineCounts counts;
    LogFigures figures{period, areas, links, counts};
    EXPECT_TRUE(ReadLog(sources, chunk_size, threads, figures).complete);
    bool compared_only_seen = false;
    for (const AreaRecord& area : areas) {
      const bool only = (area.flags & AREA_COMPARED_ONLY) != 0;
      EXPECT_FALSE(compared_only_seen && !only) << area.name << " stands after an area met only before";
      compared_only_seen = compared_only_seen || only;
    }
    return std::make_pair(Snapshot(areas, links, counts, true), Snapshot(areas, links, counts));
  };
  const auto whole = read(1ULL << 30, 1);
  EXPECT_EQ(whole.first, ReadAlone());
  EXPECT_NE(whole.second, whole.first);  // the day before does bring figures
  for (std::uint64_t chunk_size : {1ULL, 7ULL, 64ULL, 301ULL, 4093ULL}) {
    for (unsigned threads : {1U, 2U, 3U}) {
      EXPECT_EQ(read(chunk_size, threads), whole) << "chunks of " << chunk_size << ", " << threads << " threads";
    }
  }
}

TEST_F(LogReadingTest, AnEndOfFileMarkEndsTheLogInWhicheverChunkItFalls) {
  const std::string log = MakeLog(80, 3);
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, log.size() / 3, log.size() / 2 + 1, log.size() - 2}) {
    std::string marked = log;
    marked.insert(at, 1, '\x1A');
    WriteBytes(path_, marked);
    const std::string alone = ReadAlone();
    for (std::uint64_t chunk_size : {1ULL, 17ULL, 64ULL, 250ULL}) {
      ASSERT_EQ(ReadInChunks(chunk_size, 2), alone) << "mark at " << at << ", chunks of " << chunk_size;
    }
  }
}

TEST_F(LogReadingTest, ByteTotalsPastWhatADoubleHoldsExactlyAreReadOnOneThread) {
  // Beyond 2^53 a double rounds each addition, so chunk totals added up would come out
  // otherwise than line by line: from there on the log is read on one thread.
  std::string log;
  for (int i = 0; i < 200; ++i) {
    log += "09 Dec 26  10:00:00 BIG: toss - 1 (4294967295 bytes)\r\n";
    log += "09 Dec 26  10:00:00 [Inbound] ABCD1234.PKT (4294967295 bytes) from 2:5020/1\r\n";
  }
  WriteBytes(path_, log);
  const auto near_limit = [](AreaSet* areas, LinkSet* links) {
    areas->Add("BIG").imported_bytes = std::ldexp(1.0, 53) - 1e11;
    links->Add("2:5020/1").bytes_received = 12345;
  };
  AreaSet areas;
  LinkSet links;
  near_limit(&areas, &links);
  LogReading reading;
  const std::string alone = ReadInChunks(1ULL << 30, 1, areas, links);
  EXPECT_EQ(ReadInChunks(700, 2, areas, links, &reading), alone);
  EXPECT_FALSE(reading.on_threads);  // read again on one thread
  // Below the limit, the threads' totals add up as they are.
  EXPECT_EQ(ReadInChunks(700, 2, {}, {}, &reading), ReadAlone());
  EXPECT_TRUE(reading.on_threads);
}

TEST_F(LogReadingTest, ALogRenamedOrReplacedWhileOpenIsReadAsOpened) {
  // The log is rotated between opening it and reading it: its name now leads to a new,
  // longer log. Every thread must go on reading the file that was opened, at its size.
  WriteBytes(path_, MakeLog(20000, 5));
  const std::uint64_t opened_size = std::filesystem::file_size(path_);
  const std::string alone = ReadAlone();
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(path_));
  std::filesystem::rename(path_, dir_ / "tosser.old");
  WriteBytes(dir_ / "tosser.new", MakeLog(30000, 6));
  std::filesystem::rename(dir_ / "tosser.new", path_);
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, opened_size);
  for (unsigned threads : {1U, 2U, 3U}) {
    EXPECT_EQ(ReadInChunks(file, 5000, threads), alone) << threads << " threads";
  }
  EXPECT_NE(ReadAlone(), alone);  // the name does lead to another log
}

TEST_F(LogReadingTest, ALogThatCannotBeReadFails) {
  LineCounts counts;
  AreaSet areas;
  LinkSet links;
  LogFigures figures{period_, areas, links, counts};
  ReadOnlyFile folder;  // a folder opens, but reading it fails
  ASSERT_TRUE(folder.Open(dir_.string()));
  const ReadOnlyFile never_opened;
  for (const ReadOnlyFile* file : {static_cast<const ReadOnlyFile*>(&folder), &never_opened}) {
    const LogReading reading = ReadLog({LogSource{file, false, 10000}}, 100, 2, figures);
    EXPECT_FALSE(reading.complete);
    EXPECT_EQ(reading.failed_source, 0U);
  }
}

TEST_F(LogReadingTest, TheFilesOfASetReadAsTheOneFileOfAllTheirLines) {
  // The log cut at random line ends into plain and gzip files, some of them empty: in
  // chunks of any size, on any
  // number of threads, the set adds up to the whole log read alone. Only the end-of-file
  // mark is left out: it ends its own file, not the log.
  std::string log = MakeLog(3000, 8);
  log.erase(std::remove(log.begin(), log.end(), '\x1A'), log.end());
  WriteBytes(path_, log);
  const std::string alone = ReadAlone();
  std::mt19937 random(9);
  for (int round = 0; round < 12; ++round) {
    std::vector<std::size_t> cuts = {0, log.size()};
    for (int i = 0; i < 4; ++i) {
      std::size_t at = random() % log.size();
      at = log.find('\n', at);
      cuts.push_back(at == std::string::npos ? log.size() : at + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::unique_ptr<ReadOnlyFile>> files;
    std::vector<LogSource> sources;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const std::string part = log.substr(cuts[k], cuts[k + 1] - cuts[k]);
      const bool gzip = (round + k) % 2 == 0;
      const std::string name = (dir_ / ("part" + std::to_string(k))).string();
      WriteBytes(name, gzip ? GzipMember(part) : part);
      files.push_back(std::make_unique<ReadOnlyFile>());
      ASSERT_TRUE(files.back()->Open(name));
      sources.push_back({files.back().get(), gzip, part.size()});
    }
    for (const auto& [chunk_size, threads] :
         {std::pair{97ULL, 3U}, std::pair{4096ULL, 2U}, std::pair{1ULL << 20, 1U}}) {
      ASSERT_EQ(ReadThrough(sources, chunk_size, threads, period_), alone)
          << "round " << round << ", chunks of " << chunk_size;
    }
  }
}

TEST_F(LogReadingTest, AnEndOfFileMarkEndsItsOwnFileOfASetOnly) {
  // Three files, the middle one plain or gzip with a 0x1A byte anywhere in it: the set
  // reads as one file of the first, the middle one up to its mark (its last line ended
  // there) and the third, in chunks of any size.
  const std::string log = MakeLog(1500, 11);
  const std::size_t third = log.find('\n', log.size() / 3) + 1;
  const std::size_t two_thirds = log.find('\n', 2 * log.size() / 3) + 1;
  std::mt19937 random(12);
  for (int round = 0; round < 8; ++round) {
    const bool gzip = round % 2 == 1;
    std::string middle = log.substr(third, two_thirds - third);
    const std::size_t mark = random() % middle.size();
    std::string before_mark = middle.substr(0, mark);
    if (!before_mark.empty() && before_mark.back() != '\n') before_mark += '\n';
    middle.insert(mark, 1, '\x1A');
    WriteBytes(path_, log.substr(0, third) + before_mark + log.substr(two_thirds));
    const std::string alone = ReadAlone();

    const std::array<std::string, 3> parts = {log.substr(0, third), middle, log.substr(two_thirds)};
    std::vector<std::unique_ptr<ReadOnlyFile>> files;
    std::vector<LogSource> sources;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const bool zipped = gzip && k == 1;
      const std::string name = (dir_ / ("part" + std::to_string(k))).string();
      WriteBytes(name, zipped ? GzipMember(parts[k]) : parts[k]);
      files.push_back(std::make_unique<ReadOnlyFile>());
      ASSERT_TRUE(files.back()->Open(name));
      sources.push_back({files.back().get(), zipped, parts[k].size()});
    }
    for (const std::uint64_t chunk_size : {61ULL, 5000ULL, 1ULL << 20}) {
      EXPECT_EQ(ReadThrough(sources, chunk_size, 3, period_), alone)
          << "mark at " << mark << ", chunks of " << chunk_size;
    }
  }
}

}  // namespace
}  // namespace kestrum
