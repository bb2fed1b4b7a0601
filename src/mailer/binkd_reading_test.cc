// Tests of reading the mailer's log in chunks on several threads: whatever the chunk size
// and the number of threads, the sessions come out exactly as reading the file line by
// line gives them, with sessions and turns of the months across chunk ends, long lines,
// NULs and an end-of-file mark.
#include "mailer/binkd_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ScopedTimeZone;
using testing_support::TempFolderTest;
using testing_support::WriteBytes;

// Everything the sessions hold, byte totals to the last bit.
std::string Snapshot(const SessionSet& set) {
  std::ostringstream out;
  out.precision(17);
  for (const SessionRecord& l : set.links()) {
    out << l.name << ' ' << l.in_ok << ' ' << l.in_failed << ' ' << l.out_ok << ' ' << l.out_failed << ' '
        << l.files_received << ' ' << l.files_sent << ' ' << l.bytes_received << ' ' << l.bytes_sent << ' '
        << l.file_bytes << ' ' << l.file_seconds << '\n';
  }
  for (const FailureRecord& f : set.failures())
    out << f.name << '|' << f.reason << '|' << f.count << '|' << f.last << '\n';
  return out.str();
}

// A random log of two years of sessions, a few under way at once, with noise and a line
// out of order at each month's start.
std::string RandomLog(std::mt19937& random) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string log;
  std::int64_t t = CivilSeconds(2025, 0, 1, 0, 0, 0);
  int month = 0;
  bool straggler = false;
  for (int i = 0; i < 1500; ++i) {
    t += static_cast<std::int64_t>(random() % 80000);
    // A month's first line comes just after its start, and the line after it is one of
    // the month before, just behind it, written late.
    const CivilDate now = DateOfDay(t / 86400);
    const std::int64_t month_start = CivilSeconds(now.year, now.month - 1, 1, 0, 0, 0);
    std::int64_t at = t;
    if (straggler) {
      at = month_start - 1 - static_cast<std::int64_t>(random() % 600);
    } else if (now.month != month) {
      t = at = month_start + static_cast<std::int64_t>(random() % 600);
    }
    straggler = !straggler && now.month != month;
    month = now.month;
    const CivilDate date = DateOfDay(at / 86400);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d %s %02d:%02d:%02d [%u] ", date.day, kMonths[date.month - 1],
                  static_cast<int>(at / 3600 % 24), static_cast<int>(at / 60 % 60), static_cast<int>(at % 60),
                  static_cast<unsigned>(random() % 5));
    const std::string link = "2:50/" + std::to_string(random() % 7) + "@fidonet";
    const std::string lines[] = {
        "call to " + link,
        "incoming session with 127.0.0.1",
        "addr: " + link,
        "rcvd: a.pkt (" + std::to_string(random() % 9000) + ", 1234.50 CPS, " + link + ")",
        "sent: b.pkt (" + std::to_string(random() % 9000) + ", 99.00 CPS, " + link + ")",
        "done (to " + link + ", OK, S/R: 1/2 (300/400 bytes))",
        "done (from " + link + ", failed, S/R: 0/0 (0/0 bytes))",
        "connection to " + link + " failed: Connection refused",
        "recv: connection closed by foreign host",
        std::string(1100, 'x'),
        std::string("SYS \0 node", 10),
    };
    const std::size_t pick = random() % std::size(lines);
    log += (pick == 8 ? "? " : "+ ") + std::string(stamp) + lines[pick] + "\n";
  }
  return log;
}

class BinkdReadingTest : public TempFolderTest {};

TEST_F(BinkdReadingTest, ChunksGiveTheSessionsOfOneReading) {
  const ScopedTimeZone zone("UTC");
  const std::int64_t now = CivilSeconds(2026, 11, 20, 12, 0, 0);
  ReportPeriod period([now] { return now; });
  ASSERT_EQ(period.HandlePeriod("500,00:00 0,24:00"), nullptr);
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    std::string log = RandomLog(random);
    if (round == 2) log.insert(log.size() / 2, "\x1A");  // the end of the file, halfway
    const std::filesystem::path path = dir_ / "binkd.log";
    WriteBytes(path, log);

    // What a file's end tells: its months and its last line's year.
    const auto end_text = [](const BinkdFileLines& end) {
      const BinkdMonths& m = end.months;
      return std::to_string(m.any_line) + " " + std::to_string(m.first.month) + "/" + std::to_string(m.first.day) +
             " " + std::to_string(m.first.hour) + ":" + std::to_string(m.first.minute) + " " +
             std::to_string(m.last.month) + "/" + std::to_string(m.last.day) + " " + std::to_string(m.last.hour) + ":" +
             std::to_string(m.last.minute) + " " + std::to_string(m.turns) + " " + std::to_string(end.last_year);
    };
    SessionSet alone;
    BinkdFileLines alone_end;
    {
      TextReader reader;
      ASSERT_TRUE(reader.Open(path.string()));
      BinkdSessions sessions(period, now);
      ASSERT_TRUE(ReadBinkdFile(reader, sessions, &alone, &alone_end));
      sessions.EndLog(&alone);
    }
    ASSERT_FALSE(alone.links().empty());
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path.string()));
    for (const std::uint64_t chunk_size : {509U, 4096U, 65536U}) {
      for (const unsigned threads : {1U, 3U}) {
        SessionSet chunked;
        BinkdSessions sessions(period, now);
        BinkdFileLines end;
        ASSERT_TRUE(ReadBinkdFileInChunks(file, log.size(), chunk_size, threads, sessions, &chunked, &end));
        sessions.EndLog(&chunked);
        EXPECT_EQ(end_text(end), end_text(alone_end));
        EXPECT_EQ(Snapshot(chunked), Snapshot(alone))
            << "round " << round << ", chunks of " << chunk_size << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace kestrum
