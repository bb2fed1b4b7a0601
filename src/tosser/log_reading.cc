#include "tosser/log_reading.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tosser/area_parser.h"
#include "tosser/link_parser.h"

namespace kestrum {

namespace {

// Byte totals are doubles. Below 2^53 a double holds every whole number exactly, so whole
// numbers add up to the same total in any grouping; beyond it, additions round.
constexpr double kExactDoubleLimit = 9007199254740992.0;

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// A piece of the log that one thread reads at a time: a chunk of a plain file, whose
// lines begin in [from, limit), or a whole file.
struct Job {
  std::size_t source = 0;
  std::uint64_t from = 0;
  std::uint64_t limit = 0;
};

// How a job went; each is written by the one thread that read it.
struct JobResult {
  bool ended = false;  // its file ended inside it (a 0x1A byte, or the file shorter than its size)
  bool failed = false;
  std::uint64_t end = 0;                 // where its file's last job stopped reading
  LineCounts counts;                     // the lines it counted
  std::unique_ptr<DayTallies> days;      // what it counted of each day, when the run keeps days
  std::vector<DayTallies::DayRun> runs;  // and the runs of days it met, in order
  bool runs_noted = true;
  std::optional<std::int64_t> first_stamp;
  std::optional<std::int64_t> last_stamp;
  std::string failure;
};

// What one reading thread counted: sets, line counts and day and hour figures of its own,
// and for each job it read, in log order, where its sets' lists of first meetings stood
// when the job began.
struct ThreadTally {
  struct JobMark {
    std::uint64_t job = 0;
    AreaSet::Mark areas{};
    LinkSet::Mark links{};
  };
  JobMark MarkOf(std::uint64_t job) const { return {job, areas.mark(), links.mark()}; }

  AreaSet areas;
  LinkSet links;
  LineCounts counts;
  std::optional<TimeFigures> times;  // when the run keeps them
  DayTallies* days = nullptr;        // the days of the job under way, when the run keeps days
  std::vector<JobMark> marks;
};

// Where a log line's text begins after its time stamp: offset 20, or 25 when the
// characters at 20 and 23 are the brackets of a "[xx]" tag. A line too short for its
// offset has an empty text.
std::string_view LineText(std::string_view line) {
  std::size_t offset = 20;
  if (line.size() > 23 && line[20] == '[' && line[23] == ']') offset = 25;
  return offset < line.size() ? line.substr(offset) : std::string_view();
}

// Counts a line with a stamp into its local day (the part in the windows given): its
// stretch, and its figures as the day's own sets count them; the line begins at `offset`
// of its file. *text is set to what the parsers were given; answers what the line was.
inline LineUse CountDayLine(DayTallies& days, std::string_view line, std::int64_t local, unsigned windows,
                            std::uint64_t offset, std::string_view* text) {
  DayTallies::Tally& day = days.At(local, windows, offset);
  day.stretch.Take(local, LineDigest(line));
  *text = LineText(line);
  AreaLine area_line;
  if (CountAreaLine(day.areas, *text, LinePlace{kInPeriod, local}, &area_line)) {
    area_line.area->compared.last = std::max(area_line.area->compared.last, local);
    DayTallies::CountAreaHours(day, *area_line.area, area_line.figures, local);
    return LineUse::kArea;
  }
  return CountLinkLine(day.links, *text, kInPeriod) ? LineUse::kLink : LineUse::kOther;
}

// CountLine for a reading that keeps every day: the line, which has a stamp, into its day,
// and the line counts.
[[gnu::always_inline]] inline LineUse CountLineOfDay(ThreadTally& tally, std::string_view line, std::int64_t local,
                                                     unsigned windows, std::uint64_t offset, std::string_view* text) {
  LineCounts& counts = tally.counts;
  windows &= kInPeriod | kInCompared;
  const LineUse use = CountDayLine(*tally.days, line, local, windows, offset, text);
  if ((windows & kInCompared) != 0) ++counts.in_compared;
  if ((windows & kInPeriod) == 0) return LineUse::kOutsidePeriod;
  ++counts.in_period;
  if (use == LineUse::kArea) ++counts.area_lines;
  if (use == LineUse::kLink) ++counts.link_lines;
  return use;
}

// Counts one line (a piece of at most LOG_LINE_SIZE - 1 characters, cut at a NUL) into a
// thread's tally: placed by its stamp once and, when a window holds it, parsed, its
// figures added to each window that holds it; an area line of this period also to its day and
// hour when kTimed. When kDays, every line with a stamp is counted into its local day
// instead, of which the windows' figures are made afterwards (the line begins at `offset`
// of its file). *text is set to what the parsers were given. Inline, with the parsers'
// first tests: it runs for every line of the log, and most go no further.
template <bool kTimed, bool kDays>
[[gnu::always_inline]] inline LineUse CountLine(StampFilter& filter, ThreadTally& tally, std::string_view& line,
                                                bool has_nul, std::uint64_t offset, std::string_view* text) {
  if (has_nul) line = line.substr(0, line.find('\0'));
  LineCounts& counts = tally.counts;
  ++counts.read;
  unsigned windows = filter.Windows(line);
  if (windows == 0) return LineUse::kOutsidePeriod;
  if constexpr (kDays) return CountLineOfDay(tally, line, filter.last_stamp_local(), windows, offset, text);
  const bool in_period = (windows & kInPeriod) != 0;
  if (in_period) ++counts.in_period;
  if ((windows & kInCompared) != 0) ++counts.in_compared;
  *text = LineText(line);
  const LinePlace place{windows, filter.last_stamp_local()};
  if constexpr (kTimed) {
    if (in_period) tally.times->Stamp(place.local);
  }
  AreaLine area_line;
  if (CountAreaLine(tally.areas, *text, place, kTimed ? &area_line : nullptr)) {
    if (!in_period) return LineUse::kOutsidePeriod;
    ++counts.area_lines;
    if constexpr (kTimed) tally.times->Add(area_line.area->flags, area_line.figures);
    return LineUse::kArea;
  }
  if (CountLinkLine(tally.links, *text, windows)) {
    if (!in_period) return LineUse::kOutsidePeriod;
    ++counts.link_lines;
    return LineUse::kLink;
  }
  return in_period ? LineUse::kOther : LineUse::kOutsidePeriod;
}

// One thread's reading of jobs through the log's open files, with a read buffer and a
// stamp filter of its own (it remembers the last stamp it read).
class JobReader {
 public:
  // With `declared` (the run's areas), the reader keeps every day (DayTallies).
  JobReader(const std::vector<LogSource>& sources, const ReportPeriod& period, ThreadTally* tally,
            LineObserver* observer, const AreaSet* declared)
      : sources_(sources),
        filter_(period, declared != nullptr),
        tally_(tally),
        observer_(observer),
        declared_(declared) {}

  // Reads job i: of a plain file, the lines starting after the first newline at or after
  // from - 1 (at 0 for the file's first chunk), up to the first line to start at or after
  // limit; of a gzip file, all of it.
  void Read(std::uint64_t i, const Job& job, JobResult* result) {
    ThreadTally& tally = *tally_;
    tally.marks.push_back(tally.MarkOf(i));
    const LineCounts before = tally.counts;
    if (!Start(job)) {
      result->failed = true;
      return;
    }
    // Each job counts its days apart, so that they add up in log order.
    std::unique_ptr<DayTallies> days;
    if (declared_ != nullptr) {
      days = std::make_unique<DayTallies>();
      days->UseFlagsOf(*declared_);
      tally.days = days.get();
    }
    bool ended = AtLineStart(job);
    filter_.StartStretch();
    if (!ended) {
      ended = !ReadLinesOfJob(job.limit, days != nullptr);
      if (tally.times) tally.times->Flush();
    }
    if (days) {
      result->runs_noted = days->runs_noted();
      result->runs = days->runs();
      result->days = std::move(days);
      tally.days = nullptr;
    }
    if (log_.Failed()) {
      result->failed = true;
      result->failure = log_.failure();
    }
    if (job.limit == kToTheEnd) result->end = log_.position();
    result->counts = tally.counts;
    result->counts -= before;
    result->first_stamp = filter_.stretch_first();
    result->last_stamp = filter_.stretch_last();
    result->ended = ended;
  }

 private:
  // Opens the job's file, or goes on in the one open, at the job's start (a byte before
  // it, for a chunk after the first); false when the file cannot be read there.
  bool Start(const Job& job) {
    const LogSource& source = sources_[job.source];
    if (source.gzip) {
      log_.OpenGzip(*source.file);
      open_ = nullptr;
      return true;
    }
    if (open_ != source.file || job.from == 0) log_.Open(*source.file);
    open_ = source.file;
    return job.from == 0 || log_.Seek(job.from - 1);
  }

  // Skips the line under way at a chunk's start, or what is left of it: it belongs to the
  // chunk before. True when the file ended first.
  bool AtLineStart(const Job& job) {
    if (job.from == 0) return false;
    std::string_view line;
    do {
      if (!log_.ReadLine(LOG_LINE_SIZE - 1, &line)) return true;
    } while (line.back() != '\n');
    return false;
  }

  // The loop that fits the tally, the days and the observer, each inline in a function of
  // its own: a function to choose between them inside the loop costs the loops a few
  // instructions a line. False when the file ended first.
  bool ReadLinesOfJob(std::uint64_t limit, bool days) {
    const bool timed = tally_->times.has_value();
    if (observer_ != nullptr) {
      if (days) return timed ? ReadLines<true, true, true>(limit) : ReadLines<false, true, true>(limit);
      return timed ? ReadLines<true, false, true>(limit) : ReadLines<false, false, true>(limit);
    }
    if (days) return timed ? ReadLines<true, true>(limit) : ReadLines<false, true>(limit);
    return timed ? ReadLines<true, false>(limit) : ReadLines<false, false>(limit);
  }

  // Counts the lines up to the limit, each also into its day when kDays and shown to the
  // observer when kObserved; false when the file ended first. A loop of its own for each
  // case, in which all stays inline.
  template <bool kTimed, bool kDays, bool kObserved = false>
  bool ReadLines(std::uint64_t limit) {
    std::string_view text;
    ThreadTally& tally = *tally_;
    return log_.ReadLinesUntil(
        LOG_LINE_SIZE - 1,
        limit, [&](std::string_view piece, bool has_nul, std::uint64_t offset) __attribute__((always_inline)) {
          const LineUse use = CountLine<kTimed, kDays>(filter_, tally, piece, has_nul, offset, &text);
          if constexpr (kObserved) {
            observer_->Line(use, piece, use == LineUse::kOutsidePeriod ? std::string_view() : text);
          }
        });
  }

  const std::vector<LogSource>& sources_;
  StampFilter filter_;
  TextReader log_;
  const ReadOnlyFile* open_ = nullptr;  // the plain file log_ reads
  ThreadTally* tally_;
  LineObserver* observer_;
  const AreaSet* declared_;
};

// The jobs of the log's files in log order: a plain file's chunks from where its reading
// begins, a gzip file whole.
std::vector<Job> JobsOf(const std::vector<LogSource>& sources, std::uint64_t chunk_size) {
  std::vector<Job> jobs;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const std::uint64_t size = sources[s].size;
    // A gzip file is read whole, and so is a file whose chunks could not all be reached
    // by offset.
    const bool whole = sources[s].gzip || size > TextReader::kMaxOffset;
    const std::uint64_t start = whole ? 0 : std::min(sources[s].start, size);
    const std::uint64_t span = size - start;
    const std::uint64_t chunks = whole ? 1 : std::max<std::uint64_t>(1, span / chunk_size + (span % chunk_size != 0));
    for (std::uint64_t i = 0; i < chunks; ++i) {
      jobs.push_back({s, start + i * chunk_size, i + 1 == chunks ? kToTheEnd : start + (i + 1) * chunk_size});
    }
  }
  return jobs;
}

// Whether a job took lines after its file had ended in an earlier job: a 0x1A byte seen
// by one thread ends the file for all.
bool ReadPastEnd(const std::vector<Job>& jobs, const std::vector<JobResult>& results) {
  bool file_ended = false;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (i == 0 || jobs[i].source != jobs[i - 1].source) file_ended = false;
    if (file_ended && results[i].counts.read != 0) return true;
    file_ended = file_ended || results[i].ended;
  }
  return false;
}

// Adds a job's runs of days to its file's, which it follows; a file with too many notes none.
void NoteRuns(const JobResult& job, LogFileReading* file) {
  if (!file->runs_noted) return;
  if (!job.runs_noted || file->day_runs.size() + job.runs.size() > 4 * DayTallies::kMaxRuns) {
    file->runs_noted = false;
    std::vector<DayTallies::DayRun>().swap(file->day_runs);
    return;
  }
  for (const DayTallies::DayRun& run : job.runs) {
    if (file->day_runs.empty() || file->day_runs.back().day != run.day) file->day_runs.push_back(run);
  }
}

// Every byte total of the sets added together, the compared window's too.
double ByteTotal(const AreaSet& areas, const LinkSet& links) {
  double total = 0;
  for (const AreaRecord& area : areas) total += area.imported_bytes;
  for (const LinkRecord& link : links) {
    total += link.bytes_received + link.bytes_sent + link.compared.received + link.compared.sent;
  }
  return total;
}

// Adds up the days of the jobs read in log order, as soon as every job before them is
// read too, so that the jobs' own days do not all wait for the end of the reading.
class DaysInLogOrder {
 public:
  DaysInLogOrder(DayTallies* into, std::vector<JobResult>* results)
      : into_(into), results_(*results), read_(results->size(), 0) {}

  // Job i has been read.
  void Read(std::uint64_t i) {
    if (into_ == nullptr) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    read_[i] = 1;
    for (; next_ < read_.size() && read_[next_] != 0; ++next_) {
      std::unique_ptr<DayTallies>& days = results_[next_].days;
      if (days) into_->AddUp(*days);
      days.reset();
    }
  }

 private:
  DayTallies* into_;
  std::vector<JobResult>& results_;
  std::mutex mutex_;
  std::vector<char> read_;
  std::size_t next_ = 0;
};

// Reads the jobs on up to `threads` threads, each taking the next job not yet taken (so
// each one's jobs come to it in log order), into tallies of their own.
std::vector<std::unique_ptr<ThreadTally>> ReadJobs(const std::vector<LogSource>& sources, const std::vector<Job>& jobs,
                                                   unsigned threads, const LogFigures& figures, LineObserver* observer,
                                                   std::vector<JobResult>* results) {
  std::atomic<std::uint64_t> next{0};
  DaysInLogOrder days(figures.days, results);
  const auto read_jobs = [&](ThreadTally* tally) {
    JobReader reader(sources, figures.period, tally, observer, figures.days != nullptr ? &figures.areas : nullptr);
    for (std::uint64_t i = next++; i < jobs.size(); i = next++) {
      reader.Read(i, jobs[i], &(*results)[i]);
      if ((*results)[i].failed) {
        next = jobs.size();
        return;
      }
      days.Read(i);
      if (observer != nullptr && i + 1 < jobs.size()) observer->FileEnded();
    }
  };
  std::vector<std::unique_ptr<ThreadTally>> tallies;
  const auto new_tally = [&] {
    auto tally = std::make_unique<ThreadTally>();
    // Whether the day and hour figures count an area is told by its flags: the run's.
    if (figures.times != nullptr) {
      tally->times.emplace(figures.times->EmptyCopy());
      tally->areas.UseFlagsOf(figures.areas);
    }
    return tally;
  };
  tallies.push_back(new_tally());
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < jobs.size(); ++t) {
    try {
      tallies.push_back(new_tally());
      helpers.emplace_back(read_jobs, tallies.back().get());
    } catch (const std::system_error&) {
      tallies.pop_back();
      break;  // fewer threads read; the result is the same
    }
  }
  read_jobs(tallies.front().get());
  for (std::thread& helper : helpers) helper.join();
  return tallies;
}

// Adds the threads' tallies up into the run's figures. The one rule of the order: window
// by window, this period first, job by job in log order, the records that window first
// met in that job, in the order it met them; a record new to the run's sets is appended.
// So every record of this period stands where the log first names it in this period,
// and a record met only in the compared window after all of those.
void AddUp(const std::vector<std::unique_ptr<ThreadTally>>& tallies, LogFigures& figures) {
  struct Stretch {
    const ThreadTally* tally;
    ThreadTally::JobMark from;  // its job and where the lists stood when it began
    ThreadTally::JobMark to;    // where they stood when it ended
  };
  std::vector<Stretch> stretches;
  for (const auto& tally : tallies) {
    const std::vector<ThreadTally::JobMark>& marks = tally->marks;
    for (std::size_t k = 0; k < marks.size(); ++k) {
      stretches.push_back({tally.get(), marks[k], k + 1 == marks.size() ? tally->MarkOf(marks[k].job) : marks[k + 1]});
    }
    figures.counts += tally->counts;
    if (figures.times != nullptr && tally->times) *figures.times += *tally->times;
  }
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.from.job < b.from.job; });
  for (const WindowBit window : {kInPeriod, kInCompared}) {
    if (window == kInCompared && !figures.period.comparing()) break;
    for (const Stretch& s : stretches) {
      figures.areas.AddUp(s.tally->areas, window, s.from.areas, s.to.areas);
      figures.links.AddUp(s.tally->links, window, s.from.links, s.to.links);
    }
  }
}

// Reads the log once into the figures, as ReadLog does; *read_again is set, with nothing
// added, when it must be read again on one thread, each file whole.
LogReading ReadOnce(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                    LogFigures& figures, LineObserver* observer, bool* read_again) {
  const std::vector<Job> jobs = JobsOf(sources, chunk_size);
  std::vector<JobResult> results(jobs.size());
  const std::vector<std::unique_ptr<ThreadTally>> tallies =
      ReadJobs(sources, jobs, threads, figures, observer, &results);

  LogReading reading;
  reading.ends.assign(sources.size(), 0);
  reading.files.assign(sources.size(), LogFileReading{});
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (results[i].failed) {
      reading.failed_source = jobs[i].source;
      reading.failure = std::move(results[i].failure);
      return reading;
    }
    if (jobs[i].limit == kToTheEnd) reading.ends[jobs[i].source] = results[i].end;
    LogFileReading& file = reading.files[jobs[i].source];
    file.counts += results[i].counts;
    NoteRuns(results[i], &file);
    if (!file.first_stamp) file.first_stamp = results[i].first_stamp;
    if (results[i].last_stamp) file.last_stamp = results[i].last_stamp;
  }
  // A chunk after the one in which its file ended must have taken nothing, and only
  // below 2^53 do several threads' totals add up to what adding line by line gives.
  double total = 0;
  if (tallies.size() > 1) {
    total = ByteTotal(figures.areas, figures.links);
    for (const auto& tally : tallies) total += ByteTotal(tally->areas, tally->links);
  }
  if (ReadPastEnd(jobs, results) || !(total < kExactDoubleLimit)) {
    *read_again = true;
    return reading;
  }
  AddUp(tallies, figures);
  reading.complete = true;
  reading.on_threads = tallies.size() > 1;
  return reading;
}

// Takes out of the day and hour figures what was added for the shown areas that the area
// reports list nowhere for want of messages, although their lines brought bytes: which
// areas those are is known only once the whole log has been read. A tosser writes no
// bytes without messages, so such areas are rare, and only for them is the log read once
// more, each file up to where the first reading stopped. False, with the reading told
// which file failed, when that reading failed.
bool SubtractUnlistedAreas(const std::vector<LogSource>& sources, LogFigures& figures, LogReading* reading) {
  // The areas to take out are those shown without messages whose lines brought bytes.
  // The log is read again into sets in which they alone are counted: every other area
  // of the run is there flagged ignored, and any area new to this reading is unknown.
  const std::uint32_t shown_mask = figures.times->hidden_flags();
  ThreadTally unlisted;
  bool any = false;
  for (const AreaRecord& area : figures.areas) {
    const bool listed = area.imported != 0 || area.exported != 0 || area.dupes != 0;
    const bool unlisted_area = (area.flags & shown_mask) == 0 && !listed && area.imported_bytes != 0.0;
    unlisted.areas.Add(area.name).flags = unlisted_area ? 0U : static_cast<std::uint32_t>(AREA_IGNORED);
    any = any || unlisted_area;
  }
  if (!any) return true;

  unlisted.times.emplace(figures.times->EmptyCopy(AREA_IGNORED | AREA_UNKNOWN));
  StampFilter filter(figures.period);
  TextReader reader;
  std::string_view text;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (sources[s].gzip) {
      reader.OpenGzip(*sources[s].file);
    } else {
      reader.Open(*sources[s].file);
    }
    const std::uint64_t end = sources[s].gzip ? kToTheEnd : reading->ends[s];
    reader.ReadLinesUntil(LOG_LINE_SIZE - 1, end, [&](std::string_view line, bool has_nul) {
      CountLine<true, false>(filter, unlisted, line, has_nul, 0, &text);
    });
    if (reader.Failed()) {
      reading->complete = false;
      reading->failed_source = s;
      reading->failure = reader.failure();
      return false;
    }
  }
  unlisted.times->Flush();
  *figures.times -= *unlisted.times;
  return true;
}

}  // namespace

LineCounts& LineCounts::operator+=(const LineCounts& other) {
  read += other.read;
  in_period += other.in_period;
  area_lines += other.area_lines;
  link_lines += other.link_lines;
  in_compared += other.in_compared;
  return *this;
}

LineCounts& LineCounts::operator-=(const LineCounts& other) {
  read -= other.read;
  in_period -= other.in_period;
  area_lines -= other.area_lines;
  link_lines -= other.link_lines;
  in_compared -= other.in_compared;
  return *this;
}

LogReading ReadLog(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                   LogFigures& figures, LineObserver* observer) {
  if (figures.period.comparing()) {
    figures.areas.KeepCompared();
    figures.links.KeepCompared();
  }
  chunk_size = std::max<std::uint64_t>(chunk_size, 1);
  threads = std::max(threads, 1U);
  if (observer != nullptr) threads = 1;
  if (threads == 1) chunk_size = kToTheEnd;  // one thread reads each file whole
  bool read_again = false;
  LogReading reading = ReadOnce(sources, chunk_size, threads, figures, observer, &read_again);
  // One thread reading each file whole adds exactly and never reads past an end.
  if (read_again) {
    if (figures.days != nullptr) figures.days->Clear();
    reading = ReadOnce(sources, kToTheEnd, 1, figures, observer, &read_again);
  }
  if (reading.complete && figures.times != nullptr) SubtractUnlistedAreas(sources, figures, &reading);
  return reading;
}

std::vector<FileStretch> StretchesOf(const LogReading& reading) {
  std::vector<FileStretch> stretches;
  for (const LogFileReading& file : reading.files) {
    if (file.first_stamp && file.last_stamp) {
      stretches.emplace_back(std::pair{*file.first_stamp, *file.last_stamp});
    } else {
      stretches.emplace_back();
    }
  }
  return stretches;
}

}  // namespace kestrum
