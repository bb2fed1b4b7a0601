#include "tosser/log_resume.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/line_digest.h"
#include "platform/text_file.h"
#include "tosser/log_reading.h"
#include "tosser/log_stamp.h"

namespace kestrum {

namespace {

// The digest of `count` bytes of the file from `offset`; none when they cannot all be read.
std::optional<std::uint64_t> DigestOf(const ReadOnlyFile& file, std::uint64_t offset, std::uint64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  if (file.ReadFullyAt(offset, bytes.data(), bytes.size()) != static_cast<std::ptrdiff_t>(bytes.size())) {
    return std::nullopt;
  }
  return BytesDigest(bytes);
}

// The digest of the bytes around a place of a file whose first `size` bytes were read.
std::optional<std::uint64_t> AroundDigest(const ReadOnlyFile& file, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t before = std::min(offset, kAroundBytes);
  return DigestOf(file, offset - before, before + std::min(kAroundBytes, size - offset));
}

}  // namespace

std::vector<std::size_t> SplitRuns(const std::vector<DayTallies::DayRun>& runs, bool resumed) {
  // The least day from each run on, then the runs later than every day before them.
  std::vector<std::int64_t> least_after(runs.size() + 1, std::numeric_limits<std::int64_t>::max());
  for (std::size_t i = runs.size(); i-- > 0;) least_after[i] = std::min(least_after[i + 1], runs[i].day);
  std::vector<std::size_t> splits;
  std::int64_t latest_before = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if ((i > 0 || resumed) && runs[i].day > latest_before && runs[i].day <= least_after[i]) splits.push_back(i);
    latest_before = std::max(latest_before, runs[i].day);
  }
  return splits;
}

std::uint64_t AreaKindsDigest(const AreaSet& declared) {
  // The way a day's lines are counted comes first: a program that counts a line
  // otherwise raises its form, and the days that earlier runs counted are read again.
  std::string text = "day counting, form " + std::to_string(kDayCountingForm) + "\n";
  for (const AreaRecord& area : declared) {
    text += area.name;
    text += '\0';
    text += static_cast<char>('0' + static_cast<int>(KindOf(area.flags)));
  }
  return BytesDigest(text);
}

std::optional<ResumePoint> FindResume(const ReadOnlyFile& file, std::uint64_t size, const std::vector<FileMarks>& known,
                                      std::int64_t last_day, std::uint64_t kinds) {
  std::optional<ResumePoint> best;
  for (const FileMarks& note : known) {
    if (note.size > size || note.marks.empty() || note.kinds != kinds) continue;
    // The latest place of a day the run may take from the store.
    auto mark = std::find_if(note.marks.rbegin(), note.marks.rend(), [&](const FileMark& m) {
      return m.day <= last_day && m.offset > 0 && m.offset < note.size;
    });
    if (mark == note.marks.rend() || (best && best->offset >= mark->offset)) continue;
    if (DigestOf(file, 0, std::min(note.size, kHeadBytes)) != note.head) continue;
    if (AroundDigest(file, mark->offset, note.size) != mark->digest) continue;
    ResumePoint point{mark->offset, mark->day, mark->digest, note.head, note.size, {}, 0};
    for (const FileMark& earlier : note.marks) {
      if (earlier.offset < mark->offset) point.earlier.push_back(earlier);
    }
    best = std::move(point);
  }
  return best;
}

std::optional<std::int64_t> FirstStamp(const ReadOnlyFile& file, const ReportPeriod& period, std::uint64_t limit) {
  TextReader reader;
  reader.Open(file);
  StampFilter filter(period, true);
  std::string_view piece;
  while (reader.position() < limit && reader.ReadLine(LOG_LINE_SIZE - 1, &piece)) {
    // As a reading takes it: cut at a NUL.
    if (filter.Windows(piece.substr(0, piece.find('\0'))) != 0) return filter.last_stamp_local();
  }
  return std::nullopt;
}

bool MarkFile(const ReadOnlyFile& file, std::uint64_t end, const std::vector<DayTallies::DayRun>& runs,
              const ResumePoint* resumed, std::int64_t last_day, FileMarks* note) {
  note->size = end;
  note->marks = resumed != nullptr ? resumed->earlier : std::vector<FileMark>{};
  const std::optional<std::uint64_t> head = DigestOf(file, 0, std::min(end, kHeadBytes));
  if (!head) return false;
  note->head = *head;
  for (const std::size_t i : SplitRuns(runs, resumed != nullptr)) {
    const std::uint64_t offset = runs[i].offset;
    if (runs[i].day > last_day) break;
    if (offset == 0 || offset >= end) continue;
    // A place begins a line: the piece of a long line is no place to begin.
    char before = 0;
    if (file.ReadAt(offset - 1, &before, 1) != 1) return false;
    if (before != '\n') continue;
    const std::optional<std::uint64_t> digest = AroundDigest(file, offset, end);
    if (!digest) return false;
    note->marks.push_back({runs[i].day, offset, *digest});
  }
  if (note->marks.size() > kMaxFileMarks) {
    note->marks.erase(note->marks.begin(), note->marks.end() - static_cast<std::ptrdiff_t>(kMaxFileMarks));
  }
  return true;
}

}  // namespace kestrum
