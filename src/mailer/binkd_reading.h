// Reading the mailer's log into its sessions, file by file in the order of their lines
// (a session still open at the end of one goes on in the next). A long plain file is cut
// into chunks that reading threads turn into notes of the lines that count, all at once,
// while this thread applies them in the file's order: sessions run across chunks, and
// the turns of the months add up from the file's start, so the figures are those of
// reading the file line by line. The run and its check (-t) read the log by ReadBinkdLog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mailer/binkd_sessions.h"
#include "mailer/session_set.h"
#include "platform/log_files.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"

namespace kestrum {

// The mailer's log is read in pieces of at most kBinkdLineSize - 1 characters: its lines
// name files by their whole paths.
inline constexpr std::size_t kBinkdLineSize = 1024;

// Chunks of a megabyte: the notes of the chunks read ahead stay a few megabytes.
inline constexpr std::uint64_t kBinkdChunkSize = std::uint64_t{1} << 20;

// Reads the open reader to its end on this thread, then ends the file's sessions into
// out (those still open go on into the next file; EndLog ends them) and tells what the
// file held. False when reading failed.
bool ReadBinkdFile(TextReader& log, BinkdSessions& sessions, SessionSet* out, BinkdFileLines* lines);

// Reads an open plain file, `size` bytes long when reading starts, in chunks of about
// chunk_size bytes on `threads` reading threads (at most 2 * threads chunks ahead of the
// one applied), then ends the file's sessions into out as ReadBinkdFile does. A chunk inside which the log ends
// (a 0x1A byte) ends it for the chunks after. False when reading failed.
bool ReadBinkdFileInChunks(const ReadOnlyFile& file, std::uint64_t size, std::uint64_t chunk_size, unsigned threads,
                           BinkdSessions& sessions, SessionSet* out, BinkdFileLines* lines);

// What reading one file of the log found: its months and last line's year, and the
// sessions and calls counted as it ended, those whose year the file itself tells. Those
// whose year an earlier file told, and those cut short at the log's end, count in the
// last file: the files' counts add up to the log's.
struct BinkdFileReading {
  BinkdFileLines lines;
  std::uint32_t sessions = 0;
};

// How reading the log went.
struct BinkdReading {
  bool complete = true;           // else a file could not be read
  std::size_t failed_source = 0;  // which one
  std::string failure;            // what was wrong with it, when the reader can tell
  std::vector<BinkdFileReading> files;
};

// The first and last stamp of each file the reading found, each in its year.
std::vector<FileStretch> StretchesOf(const BinkdReading& reading);

// Puts the files of the mailer's log in the order of their lines.
void OrderBinkdFiles(std::vector<LogFile>* files, std::int64_t now_local);

// Reads the files of the mailer's log, in the order given, into out; the run's local time
// `now_local` (CivilSeconds of its fields) sets the year of the last lines. A long plain
// file is read on `threads` threads. With `kept`, every session and call of the log is
// also kept there on its own, in the order counted, whatever the period.
BinkdReading ReadBinkdLog(const std::vector<LogFile>& files, const ReportPeriod& period, std::int64_t now_local,
                          unsigned threads, SessionSet* out, KeptSessions* kept = nullptr);

}  // namespace kestrum
