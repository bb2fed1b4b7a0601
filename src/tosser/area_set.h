// The echo areas of a run: one record per area with its counters and declaration flags,
// kept in the order areas were first named and found by name without regard to case.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/period.h"
#include "platform/byte_search.h"
#include "tosser/first_meetings.h"
#include "tosser/name_index.h"

namespace kestrum {

enum AreaFlag : std::uint32_t {
  AREA_IGNORED = 1,      // named by NetArea or Ignore.Area
  AREA_PASSTHROUGH = 2,  // EchoArea with -0 in its value
  AREA_UNKNOWN = 4,      // first met in the log
  AREA_DELETED = 8,      // named by DeletedArea
  // Met only in the compared window's lines: no area of this period, shown only by the
  // reports that compare.
  AREA_COMPARED_ONLY = 16,
};

// A compared-window stamp of an area that had no area line there.
inline constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();

// What the area lines add to an area, or to a day or an hour of the period.
struct TrafficFigures {
  std::uint32_t imported = 0;  // messages; counters wrap modulo 2^32
  std::uint32_t exported = 0;
  std::uint32_t dupes = 0;
  double imported_bytes = 0.0;

  TrafficFigures& operator+=(const TrafficFigures& other) {
    imported += other.imported;
    exported += other.exported;
    dupes += other.dupes;
    imported_bytes += other.imported_bytes;
    return *this;
  }
  TrafficFigures& operator-=(const TrafficFigures& other) {
    imported -= other.imported;
    exported -= other.exported;
    dupes -= other.dupes;
    imported_bytes -= other.imported_bytes;
    return *this;
  }
};

// What the compared window's area lines added to an area, and the local time
// (CivilSeconds) of the stamp of the area's latest area line there; and which windows'
// lines have met the area in the set that counts them.
struct ComparedAreaFigures {
  std::uint32_t imported = 0;
  std::uint32_t exported = 0;
  std::uint32_t dupes = 0;
  std::uint8_t windows_met = 0;  // WindowBits
  std::int64_t last = kNoStamp;
};

// The 32-bit fields stand together, so that no padding comes between them. The name is
// a view of the text its set keeps. The compared figures are in the record, so that a
// line of either window finds its figures at once; they count only once the set keeps
// them (AreaSet::ComparedOf).
struct AreaRecord {
  std::string_view name;
  std::uint32_t imported = 0;  // messages; counters wrap modulo 2^32
  std::uint32_t exported = 0;
  std::uint32_t dupes = 0;
  std::uint32_t flags = 0;
  double imported_bytes = 0.0;
  ComparedAreaFigures compared;
};

class AreaSet {
 public:
  // The record whose name equals the given one under CompareAreaNames; nullptr if none.
  AreaRecord* Find(std::string_view name);
  const AreaRecord* Find(std::string_view name) const;

  // Appends a record named by the capitalised name (no check for an existing one).
  AreaRecord& Add(std::string_view name);

  // Stores a copy of the record at position (0..count), the rest moving up one place;
  // when a record of that name is already present, answers it and changes nothing.
  AreaRecord& InsertAt(const AreaRecord& record, std::size_t position);

  // The named area, appended when new: flagged AREA_UNKNOWN, or as UseFlagsOf says.
  AreaRecord& Meet(std::string_view name);

  // Adds an area line's figures to the windows that hold it (WindowBits): this period's to
  // the area's own, the compared window's to its compared figures with the line's local
  // time. The first line of a window to meet the area lists it for that window (Mark).
  // Inline: every area line of either window comes here.
  void Count(AreaRecord& area, const TrafficFigures& figures, unsigned windows, std::int64_t local) {
    ComparedAreaFigures& compared = area.compared;
    // Most lines are of this period alone, in an area it has met before.
    if (windows != kInPeriod || (compared.windows_met & kInPeriod) == 0) [[unlikely]] {
      if ((windows & ~unsigned{compared.windows_met}) != 0) ListFirstMeeting(area, windows);
    }
    if ((windows & kInPeriod) != 0) [[likely]] {
      area.imported += figures.imported;  // unsigned: wraps modulo 2^32
      area.imported_bytes += figures.imported_bytes;
      area.exported += figures.exported;
      area.dupes += figures.dupes;
    }
    if ((windows & kInCompared) != 0) [[unlikely]] {
      compared.imported += figures.imported;
      compared.exported += figures.exported;
      compared.dupes += figures.dupes;
      compared.last = std::max(compared.last, local);
    }
  }

  // Meet and Count for this period alone: the figures of one line of it.
  AreaRecord& Accumulate(std::string_view name, std::uint32_t imported, std::uint32_t bytes, std::uint32_t exported,
                         std::uint32_t dupes);

  // How many areas each window has met so far (this period's first): a stretch of the
  // reading is what lies between two marks.
  using Mark = FirstMeetings::Mark;
  Mark mark() const { return met_.mark(records_.size()); }

  // Adds up what another set counted of one window (kInPeriod or kInCompared) between two
  // of its marks, area by area in the order that window first met them there: this
  // period's figures to the areas' own (an area new here appended as Meet appends it),
  // the compared window's to their compared figures (an area new here appended flagged
  // AREA_UNKNOWN and AREA_COMPARED_ONLY).
  void AddUp(const AreaSet& part, WindowBit window, Mark from, Mark to);

  // The compared figures of a record of this set; nullptr while the set keeps none.
  const ComparedAreaFigures* ComparedOf(const AreaRecord& area) const {
    return compared_kept_ ? &area.compared : nullptr;
  }
  // From now on the set's records have compared figures, also those without any.
  void KeepCompared() { compared_kept_ = true; }

  // For a set that counts part of a log apart from the run's (a reading thread's): an
  // area new to it takes the flags of the run's area of that name, so that it is known
  // while the part is read whether the reports show it. The run's set must outlive this
  // one and not change while it is read.
  void UseFlagsOf(const AreaSet& declared) { declared_ = &declared; }

  std::size_t count() const { return records_.size(); }
  const AreaRecord& operator[](std::size_t index) const { return records_[index]; }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  // Index keys are names with a-z folded to A-Z (every other byte kept), so that names
  // alike but for the case of ASCII letters are one area. The hash is taken of the
  // bytes without their 0x20 bit, which a letter's two cases alone do not change.
  struct FoldedKey {
    static constexpr bool kRewrites = true;
    // Up to eight bytes packed into a word with a-z folded to A-Z and every other byte,
    // 0x80-0xFF included, kept. Inline: every lookup of a tag written otherwise than
    // its last spelling runs it on each piece.
    static std::uint64_t Rewrite(std::uint64_t bytes) noexcept {
      return bytes - (BytesInRange(bytes, 'a', 'z') >> 2);  // 0x80 >> 2 == 'a' - 'A'
    }
    static std::uint64_t Coarse(std::uint64_t bytes) noexcept { return bytes & ~0x2020202020202020ULL; }
  };

  // Lists an area for each window that meets it for the first time.
  void ListFirstMeeting(AreaRecord& area, unsigned windows);

  IndexedRecords<AreaRecord, FoldedKey> records_;
  FirstMeetings met_;
  const AreaSet* declared_ = nullptr;
  bool compared_kept_ = false;  // whether the records' compared figures count
};

// The flags of the areas that the area reports never show: ignored ones always, deleted
// and unknown ones unless their Show keyword is Yes.
// Areas met only in the compared window are no areas of this period: the reports that
// compare alone show them.
constexpr std::uint32_t HiddenAreaFlags(bool show_deleted, bool show_unknown) {
  return AREA_IGNORED | AREA_COMPARED_ONLY | (show_deleted ? 0U : AREA_DELETED) | (show_unknown ? 0U : AREA_UNKNOWN);
}

// What the area keywords' values do, each given its value text; they never refuse a line
// (answer nullptr).
const char* HandleEchoArea(AreaSet& areas, std::string_view value);     // EchoArea
const char* HandleIgnoreArea(AreaSet& areas, std::string_view value);   // NetArea, Ignore.Area
const char* HandleDeletedArea(AreaSet& areas, std::string_view value);  // DeletedArea

// Area tags longer than this are not taken (a configuration line is ignored, a log line
// is declined and so goes on to the link parser and the unclaimed lines).
inline constexpr std::size_t kMaxAreaTag = 199;

}  // namespace kestrum
