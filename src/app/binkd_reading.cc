#include "app/binkd_reading.h"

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
  bool any_line = false;
  BinkdStamp first;
  BinkdStamp last;
  std::uint32_t turns = 0;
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
    chunk->any_line = lines.any_line();
    chunk->first = lines.first();
    chunk->last = lines.last();
    chunk->turns = lines.turns();
  }
  if (reader.Failed()) chunk->failed = true;
}

}  // namespace

bool ReadBinkdFile(TextReader& log, BinkdSessions& sessions, SessionSet* out) {
  log.ReadLinesUntil(kBinkdLineSize - 1, std::numeric_limits<std::uint64_t>::max(),
                     [&](std::string_view line, bool has_nul) { sessions.Take(line, has_nul); });
  if (log.Failed()) return false;
  sessions.Finish(out);
  return true;
}

bool ReadBinkdFileInChunks(const ReadOnlyFile& file, std::uint64_t size, std::uint64_t chunk_size, unsigned threads,
                           BinkdSessions& sessions, SessionSet* out) {
  chunk_size = std::max<std::uint64_t>(chunk_size, 1);
  threads = std::max(threads, 1U);
  const std::uint64_t count = std::max<std::uint64_t>(1, size / chunk_size + (size % chunk_size != 0));
  const std::uint64_t ahead = 2 * std::uint64_t{threads};
  std::vector<ChunkNotes> slots(ahead);
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t next = 0;     // the next chunk to read
  std::uint64_t applied = 0;  // chunks applied so far
  bool stop = false;
  // The note vectors of the chunks applied, kept for the chunks to come: memory taken
  // once, not page by page for every chunk.
  std::vector<std::vector<BinkdNote>> spare;

  const auto read_chunks = [&] {
    TextReader reader;
    reader.Open(file);
    for (;;) {
      std::uint64_t i = 0;
      ChunkNotes chunk;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < applied + ahead; });
        if (stop || next >= count) return;
        i = next++;
        if (!spare.empty()) {
          chunk.notes = std::move(spare.back());
          spare.pop_back();
        }
      }
      const bool last = i + 1 == count;
      ReadChunk(reader, i, i * chunk_size, last ? std::numeric_limits<std::uint64_t>::max() : (i + 1) * chunk_size,
                &chunk);
      chunk.ready = true;
      {
        const std::lock_guard lock(mutex);
        slots[i % ahead] = std::move(chunk);
      }
      changed.notify_all();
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
    return ReadBinkdFile(log, sessions, out);
  }

  // The chunks in order: each one's turns of the months follow those before it, one more
  // when its first line's month comes before the last line's before it.
  bool read = true;
  bool any_line = false;
  BinkdStamp last;
  std::uint32_t turns = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    ChunkNotes chunk;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[i % ahead].ready; });
      chunk = std::move(slots[i % ahead]);
      slots[i % ahead] = ChunkNotes{};
      applied = i + 1;
    }
    changed.notify_all();
    if (chunk.failed) {
      read = false;
      break;
    }
    if (chunk.any_line) {
      const std::uint32_t before = turns + (any_line && chunk.first.month < last.month ? 1 : 0);
      for (BinkdNote& note : chunk.notes) {
        note.turns += before;
        sessions.Apply(note);
      }
      turns = before + chunk.turns;
      last = chunk.last;
      any_line = true;
    }
    if (chunk.ended) break;
    chunk.notes.clear();
    const std::lock_guard lock(mutex);
    spare.push_back(std::move(chunk.notes));
  }
  {
    const std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& reader : readers) reader.join();
  if (!read) return false;
  sessions.Finish(out, any_line, last, turns);
  return true;
}

}  // namespace kestrum
