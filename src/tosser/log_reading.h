// Reading the tosser log into a run's area and link sets, line counts and day and hour
// figures: one road for one thread and many, with or without a compared window.
//
// Every reading thread counts the jobs it takes (a chunk of a plain file, or a gzip file
// whole) into sets of its own. A line's stamp is placed once: the stamp filter tells which
// windows hold it (this period, the compared one, both or neither), the parsers find its
// record, and its figures are added to the windows that hold it and to no other. Each set
// lists its records in the order each window first met them, and a thread marks where
// those lists stood when each of its jobs began. The threads' sets are then added up in
// one place (AddUp in log_reading.cc) by one rule: window by window, this period first,
// job by job in log order, the records that window first met in that job. So the run's
// sets come out as reading the log line by line without the compared window makes them,
// with the records met only in the compared window after them all, whatever the number
// of threads and the size of the chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/period.h"
#include "platform/log_files.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"
#include "tosser/area_set.h"
#include "tosser/day_figures.h"
#include "tosser/link_set.h"
#include "tosser/log_stamp.h"
#include "tosser/time_figures.h"

namespace kestrum {

// A log read takes at most LOG_LINE_SIZE - 1 characters; a longer line is read in pieces.
inline constexpr std::size_t LOG_LINE_SIZE = 250;

// Counters of log lines; like every counter of the tosser's figures they wrap modulo 2^32.
struct LineCounts {
  std::uint32_t read = 0;
  std::uint32_t in_period = 0;
  std::uint32_t area_lines = 0;
  std::uint32_t link_lines = 0;
  std::uint32_t in_compared = 0;  // in the compared window, when a report compares

  LineCounts& operator+=(const LineCounts& other);
  LineCounts& operator-=(const LineCounts& other);
};

// What became of a log line.
enum class LineUse { kOutsidePeriod, kArea, kLink, kOther };

// Where a reading puts the log's figures: the run's sets, counts and day and hour figures
// (times: nullptr when no report shows days or hours). The period's window test places
// the lines; when it compares, the sets get the compared window's figures too.
struct LogFigures {
  const ReportPeriod& period;
  AreaSet& areas;
  LinkSet& links;
  LineCounts& counts;
  TimeFigures* times = nullptr;
  // When set, every line with a stamp, inside the windows or not, is counted into its
  // local day (DayTallies) instead, as reading each day alone would count it: the sets,
  // counts aside, and the day and hour figures are then left for the caller to make of
  // the days (times is not used).
  DayTallies* days = nullptr;
};

// Sees every line as it is counted, in log order: a reading with an observer goes on one
// thread. A line is cut at a NUL; text is what the parsers were given (empty outside
// the period).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void Line(LineUse use, std::string_view line, std::string_view text) = 0;
  // Between two files of the log.
  virtual void FileEnded() = 0;
};

// One file of a log as the reading takes it: plain text read by offset in chunks, or a
// gzip file inflated whole on one thread.
struct LogSource {
  const ReadOnlyFile* file = nullptr;
  bool gzip = false;
  std::uint64_t size = 0;   // of a plain file: where its chunks are cut (its size when opened)
  std::uint64_t start = 0;  // of a plain file: where reading begins, at a line's start
};

// What a reading found in one file of a log: its line counts, and the local times
// (CivilSeconds) of its first and last lines with a stamp.
struct LogFileReading {
  LineCounts counts;
  std::optional<std::int64_t> first_stamp;
  std::optional<std::int64_t> last_stamp;
  // When the reading keeps days: the runs of days in the order read (where each day's
  // lines begin), unless there were too many to note.
  std::vector<DayTallies::DayRun> day_runs;
  bool runs_noted = true;
};

// How a reading went.
struct LogReading {
  bool complete = false;            // every line has been counted; else a file failed
  bool on_threads = false;          // more than one thread read the log
  std::vector<std::uint64_t> ends;  // where reading of each file stopped
  std::vector<LogFileReading> files;
  std::size_t failed_source = 0;  // which file could not be read
  std::string failure;            // what was wrong with it, when the reader can tell
};

// The first and last stamp of each file the reading found.
std::vector<FileStretch> StretchesOf(const LogReading& reading);

// Reads the files of a log, in the order given, into the figures: each plain file in
// chunks of about chunk_size bytes, each gzip file whole, on `threads` threads (this one
// among them), every thread reading through the one open file by offset. Chunks begin
// after a newline, so the pieces of a long line and the text-mode reading are those of
// reading each file whole; no line runs across two files, and a 0x1A byte ends its own
// file only. Should a file end inside a chunk with later chunks read, or the byte totals
// reach what a double holds exactly (so that adding the threads' totals could round
// otherwise than adding line by line), the log is read again on one thread. One thread
// (with an observer, always) reads each file whole, and so does any thread a file too
// long to be reached by offset throughout (TextReader::kMaxOffset). When a report shows days and hours, the
// areas that no report lists are then taken out of them (see log_reading.cc).
LogReading ReadLog(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                   LogFigures& figures, LineObserver* observer = nullptr);

}  // namespace kestrum
