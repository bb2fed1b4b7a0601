// Where a run may begin reading a plain file of the tosser's log that an earlier run read
// and folded into the store. A place to begin is the first line of a day such that no
// day has lines on both sides of it: every day before it lies wholly before it, and was
// folded whole from this file; every day from it on is read whole again. A file is told
// by a digest of its first bytes, and a place by a digest of the bytes around it: a log
// is appended to, never changed in its middle, so a file whose first bytes and the bytes
// around the place are those the store noted holds, before the place, what it held then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/period.h"
#include "platform/read_only_file.h"
#include "tosser/area_set.h"
#include "tosser/day_figures.h"

namespace kestrum {

// The bytes at a file's head that tell it, and the bytes on each side of a place.
inline constexpr std::uint64_t kHeadBytes = 4096;
inline constexpr std::uint64_t kAroundBytes = 256;
// The places noted of a file at most: its latest.
inline constexpr std::size_t kMaxFileMarks = 512;

// A place to begin reading: the first line of `day`, at `offset`, and a digest of the
// bytes around it.
struct FileMark {
  std::int64_t day = 0;
  std::uint64_t offset = 0;
  std::uint64_t digest = 0;
};

// What the store notes of a plain file of the tosser's log that a run read whole.
struct FileMarks {
  std::uint64_t size = 0;       // the bytes read of it
  std::uint64_t head = 0;       // digest of its first min(size, kHeadBytes) bytes
  std::uint64_t kinds = 0;      // AreaKindsDigest of the run that counted its days
  std::vector<FileMark> marks;  // in file order
};

// The form of counting a day's lines (parsers, kinds, hours): raised whenever a line comes
// to count otherwise, so that no note stands for days counted the old way.
inline constexpr int kDayCountingForm = 1;

// A digest of the form of counting, the areas a configuration declares and their kinds,
// which the days counted under it keep: days of the store stand for the log's only when
// counted alike.
std::uint64_t AreaKindsDigest(const AreaSet& declared);

// The runs of days of a file read in order at which reading may begin: the first run of
// a day later than every day before it and not later than any from it on. The first run
// is one when `resumed` (the file was read from it: the days before lie before it).
std::vector<std::size_t> SplitRuns(const std::vector<DayTallies::DayRun>& runs, bool resumed);

// Where a resumed reading of a file begins, and what it takes from the store's note.
struct ResumePoint {
  std::uint64_t offset = 0;
  std::int64_t day = 0;
  std::uint64_t digest = 0;  // of the bytes around the place
  std::uint64_t head = 0;    // the note's, which the store must still keep at the fold
  std::uint64_t size = 0;
  std::vector<FileMark> earlier;  // the marks of the note before the place
  std::int64_t first_stamp = 0;   // local time of the file's first line with a stamp
};

// The latest place that the notes `known` give for the open plain file of `size` bytes,
// of a day not after `last_day`, when the file's first bytes and the bytes around the
// place are as noted and its days were counted under the same areas (`kinds`); none when
// no note fits.
std::optional<ResumePoint> FindResume(const ReadOnlyFile& file, std::uint64_t size, const std::vector<FileMarks>& known,
                                      std::int64_t last_day, std::uint64_t kinds);

// The local time of the first line with a stamp in the file's first `limit` bytes, as a
// reading of it from its start tells it; none when there is none.
std::optional<std::int64_t> FirstStamp(const ReadOnlyFile& file, const ReportPeriod& period, std::uint64_t limit);

// The note of a file read up to `end` from its start, or from a resume point: its marks
// are the earlier ones and those of the runs read (SplitRuns) that begin a line, of days
// up to `last_day` (the days before a mark must all be in the store), latest
// kMaxFileMarks. False when the file cannot be read for the digests.
bool MarkFile(const ReadOnlyFile& file, std::uint64_t end, const std::vector<DayTallies::DayRun>& runs,
              const ResumePoint* resumed, std::int64_t last_day, FileMarks* note);

}  // namespace kestrum
