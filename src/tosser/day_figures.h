// The tosser log by local day: for each day a reading met, what that day's lines alone
// count (areas and links in the order the day first met them, the hours of the day, the
// latest line of each area) and the stretch of the day the log held, told exactly at its
// edges by a digest of each line of its first and last minute. A day cut by the edges of
// the period or of the compared window is kept in parts, one for each set of windows its
// lines lie in, so that the part of each window can be told apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/line_digest.h"
#include "tosser/area_set.h"
#include "tosser/link_set.h"
#include "tosser/time_figures.h"

namespace kestrum {

// The lines of a day a log held: the local minutes (CivilSeconds) of the first and last
// lines with a stamp, how many such lines, and a digest of each whole line of the first
// and of the last minute.
struct DayStretch {
  std::int64_t first = 0;
  std::int64_t last = -1;
  std::uint64_t lines = 0;
  std::vector<std::uint64_t> first_digests;
  std::vector<std::uint64_t> last_digests;

  bool empty() const { return lines == 0; }
  // Takes a line of the minute `local`; a digest of 0 stands for a line cut short (the
  // log's last, still being written), which no later reading can tell again.
  void Take(std::int64_t local, std::uint64_t digest);
  // Joins another stretch of the same day.
  void Join(const DayStretch& other);
};

// How the stretch a run read of a day stands to a stretch held of it before.
enum class StretchRelation {
  kIncludes,  // the run holds every line of the other, and maybe more
  kIncluded,  // the other holds every line of the run's, and more
  kApart,     // they share no line
  kCross,     // each holds lines the other lacks
};
StretchRelation Relate(const DayStretch& run, const DayStretch& held);

// What an area was to the configuration of the run that counted its lines: an echo of the
// node, or one whose hours a report may leave out. An area of several is the first here.
enum class AreaKind : std::uint8_t { kEcho = 0, kUnknown = 1, kIgnored = 2, kDeleted = 3 };
inline constexpr std::size_t kAreaKinds = 4;
AreaKind KindOf(std::uint32_t area_flags);
// The area flag of a kind (0 for an echo).
std::uint32_t FlagOf(AreaKind kind);

// One day of the tosser log as plain data: figures in the order the day first met them.
struct DayArea {
  std::string name;
  TrafficFigures figures;
  std::int64_t last = kNoStamp;  // local time of its latest area line
  AreaKind kind = AreaKind::kEcho;
};
struct DayLink {
  std::string name;
  double received = 0.0;
  double sent = 0.0;
  std::uint32_t requests = 0;
};
// An area's bytes in one hour of the day from its lines without messages, which a
// report takes out of the day's hours for an area it lists nowhere (rare: a tosser
// writes no bytes without messages).
struct DayAreaHour {
  std::string name;
  std::uint8_t hour = 0;
  TrafficFigures figures;
};
struct TosserDay {
  std::int64_t day = 0;  // days from 1970-01-01
  DayStretch stretch;
  // Whether the log held lines before the day's start (so it holds the day from its
  // start) and lines from its end on (so it holds it to its end).
  bool from_start = false;
  bool to_end = false;
  std::vector<DayArea> areas;
  std::vector<DayLink> links;
  std::array<std::array<TrafficFigures, 24>, kAreaKinds> hours{};  // by the areas' kinds
  std::vector<DayAreaHour> area_hours;
};

// What one reading job (or a whole reading) counted of each day: parts keyed by the day
// and whether they lie inside the period.
class DayTallies {
 public:
  struct Tally {
    explicit Tally(std::int64_t day) : times(day, day, 0) {}
    AreaSet areas;
    LinkSet links;
    TimeFigures times;  // places each stamp in its hour of the day, by the zone's rules
    std::array<std::array<TrafficFigures, 24>, kAreaKinds> hours{};
    std::map<std::pair<std::string, std::uint8_t>, TrafficFigures> area_hours;
    DayStretch stretch;
  };
  using Key = std::pair<std::int64_t, unsigned>;  // day, the windows (WindowBits) of its lines

  // Where the lines of one day begin in a file read in order: a line of another day than
  // the line with a stamp before it, at `offset`.
  struct DayRun {
    std::int64_t day = 0;
    std::uint64_t offset = 0;
    bool operator==(const DayRun&) const = default;
  };
  // Runs of days a job notes at most; a job with more (a log whose days alternate line by
  // line) notes none, and its file gives no place to begin reading later.
  static constexpr std::size_t kMaxRuns = 4096;

  // The part of the line's day (from its local minute) in the windows given; the line
  // begins at `offset` of its file. Inline: every line with a stamp comes here.
  Tally& At(std::int64_t local, unsigned windows, std::uint64_t offset) {
    const std::int64_t day = FloorDiv(local, 86400);
    if (current_ == nullptr || day != current_day_ || windows != current_windows_) Switch(day, windows, offset);
    return *current_;
  }
  // The runs of days met, in order, when noted (see kMaxRuns); false when there were too many.
  bool runs_noted() const { return !runs_overflowed_; }
  const std::vector<DayRun>& runs() const { return runs_; }

  // Counts an area line's figures into the tally's hours of its area's kind and, for a
  // line of bytes without messages, into the area's own hours.
  static void CountAreaHours(Tally& tally, const AreaRecord& area, const TrafficFigures& figures, std::int64_t local);

  // Adds another job's tallies, which followed these in log order.
  void AddUp(const DayTallies& later);
  // Forgets the parts of every day but those given (to free them once taken as plain data).
  void KeepOnly(const std::vector<std::int64_t>& days) {
    std::erase_if(
        parts_, [&](const auto& part) { return std::find(days.begin(), days.end(), part.first.first) == days.end(); });
    current_ = nullptr;
  }
  // Forgets every day counted (the flags used stay).
  void Clear() {
    parts_.clear();
    runs_.clear();
    runs_overflowed_ = false;
    current_ = nullptr;
  }

  // The parts of the days, in order of day.
  std::map<Key, std::unique_ptr<Tally>>& parts() { return parts_; }
  const std::map<Key, std::unique_ptr<Tally>>& parts() const { return parts_; }

  // The areas new to a tally take the flags of the run's areas.
  void UseFlagsOf(const AreaSet& declared) { declared_ = &declared; }

 private:
  void Switch(std::int64_t day, unsigned windows, std::uint64_t offset);

  std::map<Key, std::unique_ptr<Tally>> parts_;
  std::vector<DayRun> runs_;
  bool runs_overflowed_ = false;
  Tally* current_ = nullptr;
  std::int64_t current_day_ = 0;
  unsigned current_windows_ = 0;
  const AreaSet* declared_ = nullptr;
};

// The days as plain data, each day's parts joined in time order; `held` is the stretch of
// the whole log (local minutes), which tells the days it held whole.
std::vector<TosserDay> DaysOf(const DayTallies& tallies, std::int64_t held_first, std::int64_t held_last);
// The part of a day inside a window (kInPeriod or kInCompared), as plain data (a day of
// no lines when none).
TosserDay PartOf(const DayTallies& tallies, std::int64_t day, WindowBit window);

// Adds a day's figures to the sets, as reading its lines would: an area or link new to
// them appended as the reading appends it.
void AddDay(const TosserDay& day, AreaSet& areas, LinkSet& links);
// Adds a day's figures to the sets' compared figures, as reading its lines in the
// compared window would: an area or link new to them appended as met only there.
void AddComparedDay(const TosserDay& day, AreaSet& areas, LinkSet& links);

// Adds a day's figures to the day and hour figures, of the areas they count: those whose
// flags in `areas` (the period's set, every day added) are not hidden, and that the area
// reports list. False when an area to leave out had hours the day did not keep apart
// (it was declared an echo of the node when the day was kept): its hours then stay in.
bool AddDayTimes(const TosserDay& day, const AreaSet& areas, TimeFigures& times);

}  // namespace kestrum
