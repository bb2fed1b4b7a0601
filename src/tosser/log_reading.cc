#include "tosser/log_reading.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrum {

namespace {

// Byte totals are doubles. Below 2^53 a double holds every whole number exactly, so whole
// numbers add up to the same total in any grouping; beyond it, additions round.
constexpr double kExactDoubleLimit = 9007199254740992.0;

// Every byte total of the sets added together, the compared window's too if any.
double ByteTotal(const AreaSet& areas, const LinkSet& links, const ComparedSets* compared) {
  double total = 0;
  for (const AreaRecord& area : areas) total += area.imported_bytes;
  for (const LinkRecord& link : links) total += link.bytes_received + link.bytes_sent;
  return compared != nullptr ? total + ByteTotal(compared->areas, compared->links, nullptr) : total;
}

// A piece of the log that one thread reads at a time: a chunk of a plain file, whose
// lines begin in [from, limit), or a whole gzip file.
struct Job {
  std::size_t source = 0;
  std::uint64_t from = 0;
  std::uint64_t limit = 0;
};

// How a job went; each is written by the one thread that read it.
struct JobResult {
  bool ended = false;       // its file ended inside it (a 0x1A byte, or the file shorter than its size)
  bool took_lines = false;  // it took at least one line
  bool failed = false;
  std::uint64_t end = 0;  // where its file's last job stopped reading
  std::string failure;
};

// What one thread read: the figures of every job it took, tallied into sets that live
// for the whole reading (records in the order the thread first met them), and for each
// of its jobs, in log order, how many records its sets held when the job began; when the
// run compares, the sets hold both windows, and the marks count the records each window
// had met.
struct ThreadPart {
  struct ChunkMark {
    std::uint64_t chunk = 0;
    std::size_t areas_before = 0;
    std::size_t links_before = 0;
    std::size_t compared_areas_before = 0;
    std::size_t compared_links_before = 0;
  };
  AreaSet areas;
  LinkSet links;
  LineCounts counts;
  std::optional<TimeFigures> times;  // when the run keeps them
  std::optional<BothWindows> both;   // when the run compares
  std::vector<ChunkMark> chunks;
};

// How many records a thread's sets hold now, as a chunk mark.
ThreadPart::ChunkMark CountsOf(const ThreadPart& part, std::uint64_t chunk = 0) {
  if (part.both) {
    return {chunk, part.both->period_areas.size(), part.both->period_links.size(), part.both->compared_areas.size(),
            part.both->compared_links.size()};
  }
  return {chunk, part.areas.count(), part.links.count(), 0, 0};
}

// One thread's reading of jobs through the log's open files, with a read buffer and a
// period of its own (the period remembers the last stamp it read).
class ChunkReader {
 public:
  ChunkReader(const std::vector<LogSource>& sources, const ReportPeriod& period, ThreadPart* part)
      : sources_(sources), period_(period), part_(part) {}

  // Reads job i: of a plain file, the lines starting after the first newline at or after
  // from - 1 (at 0 for the file's first chunk), up to the first line to start at or after
  // limit; of a gzip file, all of it.
  void Read(std::uint64_t i, const Job& job, JobResult* result) {
    ThreadPart& part = *part_;
    part.chunks.push_back(CountsOf(part, i));
    const std::uint32_t read_before = part.counts.read;
    const LogSource& source = sources_[job.source];
    if (source.gzip) {
      log_.OpenGzip(*source.file);
      open_ = nullptr;
    } else {
      if (open_ != source.file) log_.Open(*source.file);
      open_ = source.file;
      if (!log_.Seek(job.from == 0 ? 0 : job.from - 1)) {
        result->failed = true;
        return;
      }
    }
    bool ended = false;
    if (job.from != 0) {
      // The line under way here, or what is left of it, belongs to the chunk before.
      std::string_view line;
      do {
        if (!log_.ReadLine(LOG_LINE_SIZE - 1, &line)) {
          ended = true;
          break;
        }
      } while (line.back() != '\n');
    }
    if (!ended) {
      TimeFigures* const times = part.times ? &*part.times : nullptr;
      BothWindows* const both = part.both ? &*part.both : nullptr;
      LogTally tally{period_, part.areas, part.links, part.counts, times, nullptr, both};
      std::string_view text;
      ended = !tally.WithTake([&](auto take) {
        return log_.ReadLinesUntil(
            LOG_LINE_SIZE - 1, job.limit, [&](std::string_view piece, bool has_nul) __attribute__((always_inline)) {
              take(piece, has_nul, &text);
            });
      });
      if (part.times) part.times->Flush();
    }
    if (log_.Failed()) {
      result->failed = true;
      result->failure = log_.failure();
    }
    if (job.limit == std::numeric_limits<std::uint64_t>::max()) result->end = log_.position();
    result->took_lines = part.counts.read != read_before;
    result->ended = ended;
  }

 private:
  const std::vector<LogSource>& sources_;
  ReportPeriod period_;
  TextReader log_;
  const ReadOnlyFile* open_ = nullptr;  // the plain file log_ reads
  ThreadPart* part_;
};

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// The jobs of the log's files in log order: a plain file's chunks, a gzip file whole.
std::vector<Job> JobsOf(const std::vector<LogSource>& sources, std::uint64_t chunk_size) {
  std::vector<Job> jobs;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const std::uint64_t size = sources[s].size;
    const std::uint64_t chunks =
        sources[s].gzip ? 1 : std::max<std::uint64_t>(1, size / chunk_size + (size % chunk_size != 0));
    for (std::uint64_t i = 0; i < chunks; ++i) {
      jobs.push_back({s, i * chunk_size, i + 1 == chunks ? kToTheEnd : (i + 1) * chunk_size});
    }
  }
  return jobs;
}

// Whether a job took lines after its file had ended in an earlier job: a 0x1A byte seen
// by one thread ends the file for all.
bool ReadPastEnd(const std::vector<Job>& jobs, const std::vector<JobResult>& results) {
  bool file_ended = false;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].from == 0) file_ended = false;
    if (file_ended && results[i].took_lines) return true;
    file_ended = file_ended || results[i].ended;
  }
  return false;
}

// The positions from one mark to the next in a list of record positions.
std::span<const std::uint32_t> Between(const std::vector<std::uint32_t>& positions, std::size_t from, std::size_t to) {
  return std::span<const std::uint32_t>(positions).subspan(from, to - from);
}

// Adds this period's records of a span of one thread's sets, from one mark to the next.
void AddSpan(const ThreadPart& part, const ThreadPart::ChunkMark& from, const ThreadPart::ChunkMark& to,
             LogTally& tally) {
  if (part.both) {
    tally.areas.AccumulateRecords(part.areas, Between(part.both->period_areas, from.areas_before, to.areas_before));
    tally.links.AccumulateRecords(part.links, Between(part.both->period_links, from.links_before, to.links_before));
    return;
  }
  tally.areas.AccumulateSet(part.areas, from.areas_before, to.areas_before);
  tally.links.AccumulateSet(part.links, from.links_before, to.links_before);
}

// Adds the compared window's figures of a span of one thread's sets to the run's records.
void AddComparedSpan(const ThreadPart& part, const ThreadPart::ChunkMark& from, const ThreadPart::ChunkMark& to,
                     LogTally& tally) {
  const BothWindows& both = *part.both;
  tally.areas.TakeComparedOf(part.areas,
                             Between(both.compared_areas, from.compared_areas_before, to.compared_areas_before));
  tally.links.TakeComparedOf(part.links,
                             Between(both.compared_links, from.compared_links_before, to.compared_links_before));
}

// Adds the threads' figures to the tally: record by record in the order of the chunks in
// which each thread first met them, so that every record is created where the log first
// names it and the sets come out as a line-by-line reading makes them.
void AddUpParts(const std::vector<std::unique_ptr<ThreadPart>>& parts, LogTally& tally) {
  struct Span {
    const ThreadPart* part;
    ThreadPart::ChunkMark from;  // its chunk and where its records begin
    ThreadPart::ChunkMark to;    // where they end
  };
  std::vector<Span> spans;
  for (const auto& part : parts) {
    for (std::size_t k = 0; k < part->chunks.size(); ++k) {
      const bool last = k + 1 == part->chunks.size();
      spans.push_back({part.get(), part->chunks[k], last ? CountsOf(*part) : part->chunks[k + 1]});
    }
    tally.counts += part->counts;
    if (tally.times != nullptr && part->times) *tally.times += *part->times;
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from.chunk < b.from.chunk; });
  for (const Span& span : spans) AddSpan(*span.part, span.from, span.to, tally);
  // The compared window's figures go to the run's records, an area or link met only
  // there after every record of this period, as AreaSet::TakeCompared puts them.
  for (const Span& span : spans) {
    if (span.part->both) AddComparedSpan(*span.part, span.from, span.to, tally);
  }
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

ChunkedReading ReadLogInChunks(const ReadOnlyFile& log, std::uint64_t size, std::uint64_t chunk_size, unsigned threads,
                               LogTally& tally) {
  ChunkedReading reading = ReadLogSetInChunks({LogSource{&log, false, size}}, chunk_size, threads, tally);
  if (!reading.ends.empty()) reading.end = reading.ends.front();
  return reading;
}

ChunkedReading ReadLogSetInChunks(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                                  LogTally& tally) {
  chunk_size = std::max<std::uint64_t>(chunk_size, 1);
  threads = std::max(threads, 1U);
  const std::vector<Job> jobs = JobsOf(sources, chunk_size);
  std::vector<JobResult> results(jobs.size());

  // Every thread, this one among them, takes the next job not yet taken; so each one's
  // jobs come to it in log order.
  std::atomic<std::uint64_t> next{0};
  const auto read_jobs = [&](ThreadPart* part) {
    ChunkReader reader(sources, tally.period, part);
    for (std::uint64_t i = next++; i < jobs.size(); i = next++) {
      reader.Read(i, jobs[i], &results[i]);
      if (results[i].failed) {
        next = jobs.size();
        return;
      }
    }
  };
  std::vector<std::unique_ptr<ThreadPart>> parts;
  const auto new_part = [&] {
    auto part = std::make_unique<ThreadPart>();
    // Whether the day and hour figures count an area is told by its flags: the run's.
    if (tally.times != nullptr) {
      part->times.emplace(tally.times->EmptyCopy());
      part->areas.TakeFlagsFrom(tally.areas);
    }
    if (tally.compared != nullptr) {
      part->both.emplace();
      part->areas.KeepCompared();
      part->links.KeepCompared();
    }
    return part;
  };
  parts.push_back(new_part());
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < jobs.size(); ++t) {
    try {
      parts.push_back(new_part());
      helpers.emplace_back(read_jobs, parts.back().get());
    } catch (const std::system_error&) {
      parts.pop_back();
      break;  // fewer threads read; the result is the same
    }
  }
  read_jobs(parts.front().get());
  for (std::thread& helper : helpers) helper.join();

  ChunkedReading reading;
  reading.ends.assign(sources.size(), 0);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (results[i].failed) {
      reading.outcome = ChunkedReading::kFailed;
      reading.failed_source = jobs[i].source;
      reading.failure = std::move(results[i].failure);
      return reading;
    }
    if (jobs[i].limit == kToTheEnd) reading.ends[jobs[i].source] = results[i].end;
  }
  // A chunk after the one in which its file ended must have taken nothing, and only
  // below 2^53 do the threads' totals add up to what adding line by line gives.
  // Otherwise the log is read alone from its start, the tally untouched.
  const bool read_past_end = ReadPastEnd(jobs, results);
  double total = ByteTotal(tally.areas, tally.links, tally.compared);
  for (const auto& part : parts) {
    total += ByteTotal(part->areas, part->links, nullptr) + (part->both ? part->both->compared_bytes : 0.0);
  }
  if (read_past_end || !(total < kExactDoubleLimit)) {
    reading.outcome = ChunkedReading::kGoOnAlone;
    return reading;
  }
  AddUpParts(parts, tally);
  return reading;
}

std::optional<StampReading> FindLogStart(const std::vector<LogFile>& files, const ReportPeriod& period) {
  for (const LogFile& file : files) {
    TextReader reader;
    file.OpenLines(&reader);
    std::string_view line;
    while (reader.ReadLine(LOG_LINE_SIZE - 1, &line)) {
      // Read as the filter reads it: the pieces of a long line each as a line, cut at a NUL.
      if (const std::optional<StampReading> stamp = period.ReadStamp(line.substr(0, line.find('\0')))) return stamp;
    }
  }
  return std::nullopt;
}

bool TakeOutUnlistedAreas(const ReadOnlyFile& log, std::uint64_t end, LogTally& tally) {
  std::size_t failed_source = 0;
  std::string failure;
  return TakeOutUnlistedAreas({LogSource{&log, false, 0}}, {end}, tally, &failed_source, &failure);
}

bool TakeOutUnlistedAreas(const std::vector<LogSource>& sources, const std::vector<std::uint64_t>& ends,
                          LogTally& tally, std::size_t* failed_source, std::string* failure) {
  if (tally.times == nullptr) return true;
  // The areas to take out are those shown without messages whose lines brought bytes.
  // The log is read again into sets in which they alone are counted: every other area
  // of the run is there flagged ignored, and any area new to this reading is unknown.
  const std::uint32_t shown_mask = tally.times->hidden_flags();
  AreaSet again;
  bool any = false;
  for (const AreaRecord& area : tally.areas) {
    const bool listed = area.imported != 0 || area.exported != 0 || area.dupes != 0;
    const bool unlisted = (area.flags & shown_mask) == 0 && !listed && area.imported_bytes != 0.0;
    again.Add(area.name).flags = unlisted ? 0U : static_cast<std::uint32_t>(AREA_IGNORED);
    any = any || unlisted;
  }
  if (!any) return true;

  ReportPeriod period = tally.period;
  TimeFigures unlisted(tally.times->EmptyCopy(AREA_IGNORED | AREA_UNKNOWN));
  LinkSet links;
  LineCounts counts;
  LogTally again_tally{period, again, links, counts, &unlisted};
  TextReader reader;
  std::string_view text;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (sources[s].gzip) {
      reader.OpenGzip(*sources[s].file);
    } else {
      reader.Open(*sources[s].file);
    }
    const std::uint64_t end = sources[s].gzip || s >= ends.size() ? std::numeric_limits<std::uint64_t>::max() : ends[s];
    reader.ReadLinesUntil(LOG_LINE_SIZE - 1, end,
                          [&](std::string_view line, bool has_nul) { again_tally.Take<true>(line, has_nul, &text); });
    if (reader.Failed()) {
      *failed_source = s;
      *failure = reader.failure();
      return false;
    }
  }
  unlisted.Flush();
  *tally.times -= unlisted;
  return true;
}

}  // namespace kestrum
