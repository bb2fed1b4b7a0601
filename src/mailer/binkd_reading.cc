#include "mailer/binkd_reading.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kestrum {

namespace {

// The notes of one chunk, and what its lines tell of the months.
struct ChunkNotes {
  std::vector<BinkdNote> notes;  // turns counted from the chunk's first line
  BinkdMonths months;
  bool ended = false;   // the log ended inside it
  bool failed = false;  // it could not be read
  bool ready = false;
};

// Reads chunk i, whose lines begin in [from, limit): those after the first newline at or
// after from - 1 (all from 0 for the first), up to the first to begin at or past limit.
void ReadChunk(TextReader& reader, std::uint64_t i, std::uint64_t from, std::uint64_t limit, ChunkNotes* chunk) {
  if (!reader.Seek(i == 0 ? 0 : from - 1)) {
    chunk->failed = true;
    return;
  }
  if (i != 0) {
    // The line under way here, or what is left of it, belongs to the chunk before.
    std::string_view piece;
    do {
      if (!reader.ReadLine(kBinkdLineSize - 1, &piece)) {
        chunk->ended = true;
        break;
      }
    } while (piece.back() != '\n');
  }
  if (!chunk->ended) {
    BinkdLineReader lines;
    BinkdNote note;
    chunk->ended = !reader.ReadLinesUntil(kBinkdLineSize - 1, limit, [&](std::string_view piece, bool has_nul) {
      if (lines.Read(piece, has_nul, &note)) chunk->notes.push_back(note);
    });
    chunk->months = lines.months();
  }
  if (reader.Failed()) chunk->failed = true;
}

}  // namespace

bool ReadBinkdFile(TextReader& log, BinkdSessions& sessions, SessionSet* out, BinkdFileLines* lines) {
  log.ReadLinesUntil(kBinkdLineSize - 1, std::numeric_limits<std::uint64_t>::max(),
                     [&](std::string_view line, bool has_nul) { sessions.ReadLine(line, has_nul); });
  if (log.Failed()) return false;
  *lines = sessions.EndFile(out);
  return true;
}

namespace {

// The chunks between the reading threads and this one: at most `ahead` read ahead of
// the one applied, and the note vectors of those applied kept for the chunks to come
// (memory taken once, not page by page for every chunk).
class ChunkQueue {
 public:
  ChunkQueue(std::uint64_t count, std::uint64_t ahead) : count_(count), ahead_(ahead), slots_(ahead) {}

  // The next chunk to read, with a vector for its notes; false when there is none.
  bool NextToRead(std::uint64_t* i, std::vector<BinkdNote>* notes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < applied_ + ahead_; });
    if (stop_ || next_ >= count_) return false;
    *i = next_++;
    if (!spare_.empty()) {
      *notes = std::move(spare_.back());
      spare_.pop_back();
    }
    return true;
  }
  void Put(std::uint64_t i, ChunkNotes chunk) {
    chunk.ready = true;
    {
      const std::lock_guard lock(mutex_);
      slots_[i % ahead_] = std::move(chunk);
    }
    changed_.notify_all();
  }
  // Chunk i, once read.
  ChunkNotes Await(std::uint64_t i) {
    ChunkNotes chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slots_[i % ahead_].ready; });
      chunk = std::move(slots_[i % ahead_]);
      slots_[i % ahead_] = ChunkNotes{};
      applied_ = i + 1;
    }
    changed_.notify_all();
    return chunk;
  }
  void GiveBack(std::vector<BinkdNote> notes) {
    notes.clear();
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(notes));
  }
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  const std::uint64_t count_;
  const std::uint64_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChunkNotes> slots_;
  std::vector<std::vector<BinkdNote>> spare_;
  std::uint64_t next_ = 0;
  std::uint64_t applied_ = 0;
  bool stop_ = false;
};

// Applies a chunk's notes, after the months of the chunks applied so far: its turns
// follow those before it, one more when the months turn between the last line before it
// and its first.
void ApplyChunk(ChunkNotes& chunk, BinkdMonths& months, BinkdSessions& sessions) {
  const BinkdMonths& mine = chunk.months;
  if (!mine.any_line) return;
  const std::uint32_t before = months.turns + (months.any_line && IsMonthTurn(months.last, mine.first) ? 1 : 0);
  for (BinkdNote& note : chunk.notes) {
    note.turns += before;
    sessions.Apply(note);
  }
  if (!months.any_line) months.first = mine.first;
  months.turns = before + mine.turns;
  months.last = mine.last;
  months.any_line = true;
}

}  // namespace

bool ReadBinkdFileInChunks(const ReadOnlyFile& file, std::uint64_t size, std::uint64_t chunk_size, unsigned threads,
                           BinkdSessions& sessions, SessionSet* out, BinkdFileLines* lines) {
  chunk_size = std::max<std::uint64_t>(chunk_size, 1);
  threads = std::max(threads, 1U);
  const std::uint64_t count = std::max<std::uint64_t>(1, size / chunk_size + (size % chunk_size != 0));
  ChunkQueue queue(count, 2 * std::uint64_t{threads});
  const auto read_chunks = [&] {
    TextReader reader;
    reader.Open(file);
    std::uint64_t i = 0;
    ChunkNotes chunk;
    while (queue.NextToRead(&i, &chunk.notes)) {
      const bool last = i + 1 == count;
      ReadChunk(reader, i, i * chunk_size, last ? std::numeric_limits<std::uint64_t>::max() : (i + 1) * chunk_size,
                &chunk);
      queue.Put(i, std::move(chunk));
      chunk = ChunkNotes{};
    }
  };
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < threads; ++t) {
    try {
      readers.emplace_back(read_chunks);
    } catch (const std::system_error&) {
      break;  // fewer threads read; the result is the same
    }
  }
  if (readers.empty()) {
    TextReader log;
    log.Open(file);
    return ReadBinkdFile(log, sessions, out, lines);
  }

  bool read = true;
  BinkdMonths months;
  for (std::uint64_t i = 0; i < count; ++i) {
    ChunkNotes chunk = queue.Await(i);
    if (chunk.failed) {
      read = false;
      break;
    }
    ApplyChunk(chunk, months, sessions);
    if (chunk.ended) break;
    queue.GiveBack(std::move(chunk.notes));
  }
  queue.Stop();
  for (std::thread& reader : readers) reader.join();
  if (!read) return false;
  *lines = sessions.EndFile(out, months);
  return true;
}

namespace {

// The sessions and calls counted in a set.
std::uint32_t SessionsCounted(const SessionSet& sessions) {
  std::uint32_t count = 0;
  for (const SessionRecord& link : sessions.links()) {
    count += link.in_ok + link.in_failed + link.out_ok + link.out_failed;
  }
  return count;
}

}  // namespace

void OrderBinkdFiles(std::vector<LogFile>* files, std::int64_t now_local) {
  OrderLogFiles(files, [now_local](std::string_view line) { return BinkdStampOrder(line, now_local); });
}

BinkdReading ReadBinkdLog(const std::vector<LogFile>& files, const ReportPeriod& period, std::int64_t now_local,
                          unsigned threads, SessionSet* out, KeptSessions* kept) {
  BinkdReading reading;
  reading.files.resize(files.size());
  BinkdSessions sessions(period, now_local);
  if (kept != nullptr) sessions.KeepSessions();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const LogFile& file = files[i];
    BinkdFileReading& seen = reading.files[i];
    const std::uint32_t before = SessionsCounted(*out);
    TextReader log;
    bool read = false;
    // A long plain file is read by several threads at once.
    if (!file.compressed() && threads > 1 && file.size >= 2 * kBinkdChunkSize && file.size <= TextReader::kMaxOffset) {
      read = ReadBinkdFileInChunks(*file.file, file.size, kBinkdChunkSize, threads, sessions, out, &seen.lines);
    } else {
      file.OpenLines(&log);
      read = ReadBinkdFile(log, sessions, out, &seen.lines);
    }
    if (!read) {
      reading.complete = false;
      reading.failed_source = i;
      reading.failure = log.failure();
      return reading;
    }
    seen.sessions = SessionsCounted(*out) - before;
  }
  // The sessions left open count as cut short, in the last file.
  const std::uint32_t before = SessionsCounted(*out);
  sessions.EndLog(out);
  if (!reading.files.empty()) reading.files.back().sessions += SessionsCounted(*out) - before;
  if (kept != nullptr) *kept = std::move(sessions.kept_sessions());
  return reading;
}

std::vector<FileStretch> StretchesOf(const BinkdReading& reading) {
  std::vector<FileStretch> stretches;
  for (const BinkdFileReading& file : reading.files) {
    const BinkdMonths& months = file.lines.months;
    if (!months.any_line) {
      stretches.emplace_back();
      continue;
    }
    const auto seconds = [](std::int64_t year, const BinkdStamp& s) {
      return CivilSeconds(year, s.month, s.day, s.hour, s.minute, s.second);
    };
    stretches.emplace_back(std::pair{seconds(file.lines.last_year - months.turns, months.first),
                                     seconds(file.lines.last_year, months.last)});
  }
  return stretches;
}

}  // namespace kestrum
