#include "tosser/day_figures.h"

#include <algorithm>
#include <unordered_map>

namespace kestrum {

namespace {

// The most digests kept of one minute: a minute of more lines is told by its first ones
// (a log of one minute's stamps throughout keeps memory bounded all the same).
constexpr std::size_t kMaxMinuteDigests = std::size_t{1} << 16;

void Keep(std::vector<std::uint64_t>& digests, std::uint64_t digest) {
  if (digest != 0 && digests.size() < kMaxMinuteDigests) digests.push_back(digest);
}

std::vector<std::uint64_t> Sorted(std::vector<std::uint64_t> digests) {
  std::sort(digests.begin(), digests.end());
  return digests;
}

// Whether every line of b's minute is among a's (as many times).
bool Holds(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  const std::vector<std::uint64_t> sa = Sorted(a);
  const std::vector<std::uint64_t> sb = Sorted(b);
  return std::includes(sa.begin(), sa.end(), sb.begin(), sb.end());
}

bool ShareNone(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  const std::vector<std::uint64_t> sa = Sorted(a);
  const std::vector<std::uint64_t> sb = Sorted(b);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < sa.size() && j < sb.size()) {
    if (sa[i] == sb[j]) return false;
    if (sa[i] < sb[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return true;
}

// Whether stretch a holds the lines at the start (end) of stretch b.
bool HoldsStart(const DayStretch& a, const DayStretch& b) {
  return a.first < b.first || (a.first == b.first && Holds(a.first_digests, b.first_digests));
}
bool HoldsEnd(const DayStretch& a, const DayStretch& b) {
  return a.last > b.last || (a.last == b.last && Holds(a.last_digests, b.last_digests));
}

bool HasMessages(const TrafficFigures& figures) {
  return figures.imported != 0 || figures.exported != 0 || figures.dupes != 0;
}

// Adds the figures of a part of a day (the later one) to another's.
void Join(DayTallies::Tally& into, const DayTallies::Tally& part) {
  into.areas.AddUp(part.areas, kInPeriod, AreaSet::Mark{}, part.areas.mark());
  // The flags are the run's, as the part's records took them when they were met.
  for (const AreaRecord& area : part.areas) {
    AreaRecord* mine = into.areas.Find(area.name);
    if (mine == nullptr) continue;
    mine->compared.last = std::max(mine->compared.last, area.compared.last);
    mine->flags = area.flags;
  }
  into.links.AddUp(part.links, kInPeriod, LinkSet::Mark{}, part.links.mark());
  for (std::size_t k = 0; k < kAreaKinds; ++k) {
    for (std::size_t h = 0; h < 24; ++h) into.hours[k][h] += part.hours[k][h];
  }
  for (const auto& [key, figures] : part.area_hours) into.area_hours[key] += figures;
  into.stretch.Join(part.stretch);
}

TosserDay PlainDay(std::int64_t day, const DayTallies::Tally& tally) {
  TosserDay plain;
  plain.day = day;
  plain.stretch = tally.stretch;
  for (const AreaRecord& area : tally.areas) {
    plain.areas.push_back({std::string(area.name),
                           TrafficFigures{area.imported, area.exported, area.dupes, area.imported_bytes},
                           area.compared.last, KindOf(area.flags)});
  }
  for (const LinkRecord& link : tally.links) {
    plain.links.push_back({std::string(link.name), link.bytes_received, link.bytes_sent, link.areafix_requests});
  }
  plain.hours = tally.hours;
  for (const auto& [key, figures] : tally.area_hours) plain.area_hours.push_back({key.first, key.second, figures});
  return plain;
}

}  // namespace

AreaKind KindOf(std::uint32_t area_flags) {
  if ((area_flags & AREA_IGNORED) != 0) return AreaKind::kIgnored;
  if ((area_flags & AREA_DELETED) != 0) return AreaKind::kDeleted;
  if ((area_flags & AREA_UNKNOWN) != 0) return AreaKind::kUnknown;
  return AreaKind::kEcho;
}

std::uint32_t FlagOf(AreaKind kind) {
  switch (kind) {
    case AreaKind::kIgnored: return AREA_IGNORED;
    case AreaKind::kDeleted: return AREA_DELETED;
    case AreaKind::kUnknown: return AREA_UNKNOWN;
    case AreaKind::kEcho: break;
  }
  return 0;
}

void DayStretch::Take(std::int64_t local, std::uint64_t digest) {
  if (lines++ == 0) {
    first = last = local;
    first_digests.clear();
    last_digests.clear();
    Keep(first_digests, digest);
    Keep(last_digests, digest);
    return;
  }
  if (local < first) {
    first = local;
    first_digests.clear();
  }
  if (local == first) Keep(first_digests, digest);
  if (local > last) {
    last = local;
    last_digests.clear();
  }
  if (local == last) Keep(last_digests, digest);
}

void DayStretch::Join(const DayStretch& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  if (other.first < first) {
    first = other.first;
    first_digests = other.first_digests;
  } else if (other.first == first) {
    for (const std::uint64_t d : other.first_digests) Keep(first_digests, d);
  }
  if (other.last > last) {
    last = other.last;
    last_digests = other.last_digests;
  } else if (other.last == last) {
    for (const std::uint64_t d : other.last_digests) Keep(last_digests, d);
  }
  lines += other.lines;
}

StretchRelation Relate(const DayStretch& run, const DayStretch& held) {
  if (held.empty()) return StretchRelation::kIncludes;
  if (run.empty()) return StretchRelation::kIncluded;
  if (run.last < held.first || held.last < run.first) return StretchRelation::kApart;
  // Stretches that meet in one minute are apart when they share no line of it. A stretch
  // of that minute alone is told by its lines only when it holds a digest of each (none
  // was cut short, its last line still being written).
  const auto told = [](const DayStretch& s, const DayStretch& other) {
    return s.first < other.first || s.last > other.last || s.lines == s.first_digests.size();
  };
  if (run.last == held.first && told(run, held) && told(held, run) && ShareNone(run.last_digests, held.first_digests)) {
    return StretchRelation::kApart;
  }
  if (held.last == run.first && told(held, run) && told(run, held) && ShareNone(held.last_digests, run.first_digests)) {
    return StretchRelation::kApart;
  }
  // A stretch that holds the other's edges holds all between them, unless it has a gap:
  // a file of the log between them gone, told by fewer lines.
  const bool run_holds = HoldsStart(run, held) && HoldsEnd(run, held) && run.lines >= held.lines;
  const bool held_holds = HoldsStart(held, run) && HoldsEnd(held, run) && held.lines >= run.lines;
  if (run_holds && (!held_holds || run.lines >= held.lines)) return StretchRelation::kIncludes;
  if (held_holds) return StretchRelation::kIncluded;
  return StretchRelation::kCross;
}

void DayTallies::CountAreaHours(Tally& tally, const AreaRecord& area, const TrafficFigures& figures,
                                std::int64_t local) {
  tally.times.Stamp(local);
  const std::size_t hour = tally.times.last_hour();
  tally.hours[static_cast<std::size_t>(KindOf(area.flags))][hour] += figures;
  if (!HasMessages(figures) && figures.imported_bytes != 0.0)
    tally.area_hours[{std::string(area.name), static_cast<std::uint8_t>(hour)}] += figures;
}

void DayTallies::Switch(std::int64_t day, unsigned windows, std::uint64_t offset) {
  if (!runs_overflowed_ && (runs_.empty() || runs_.back().day != day)) {
    if (runs_.size() == kMaxRuns) {
      runs_overflowed_ = true;
      std::vector<DayRun>().swap(runs_);
    } else {
      runs_.push_back({day, offset});
    }
  }
  std::unique_ptr<Tally>& part = parts_[Key{day, windows}];
  if (!part) {
    part = std::make_unique<Tally>(day);
    if (declared_ != nullptr) part->areas.UseFlagsOf(*declared_);
  }
  current_ = part.get();
  current_day_ = day;
  current_windows_ = windows;
}

void DayTallies::AddUp(const DayTallies& later) {
  for (const auto& [key, part] : later.parts_) {
    std::unique_ptr<Tally>& mine = parts_[key];
    if (!mine) {
      mine = std::make_unique<Tally>(key.first);
      if (declared_ != nullptr) mine->areas.UseFlagsOf(*declared_);
    }
    Join(*mine, *part);
  }
  current_ = nullptr;
}

namespace {

// The parts of a day, from `from` on in the tallies, whose windows include any of
// `windows` (all of them: ~0), joined in the order of their lines.
TosserDay JoinedDay(std::map<DayTallies::Key, std::unique_ptr<DayTallies::Tally>>::const_iterator from,
                    std::map<DayTallies::Key, std::unique_ptr<DayTallies::Tally>>::const_iterator end,
                    unsigned windows) {
  const std::int64_t day = from->first.first;
  std::vector<const DayTallies::Tally*> parts;
  for (auto it = from; it != end && it->first.first == day; ++it) {
    if (windows == ~0U || (it->first.second & windows) != 0) parts.push_back(it->second.get());
  }
  // Most days are one part: taken as it is.
  if (parts.size() == 1) return PlainDay(day, *parts[0]);
  std::stable_sort(parts.begin(), parts.end(), [](const DayTallies::Tally* a, const DayTallies::Tally* b) {
    return a->stretch.first < b->stretch.first;
  });
  DayTallies::Tally whole(day);
  for (const DayTallies::Tally* part : parts) Join(whole, *part);
  return PlainDay(day, whole);
}

}  // namespace

std::vector<TosserDay> DaysOf(const DayTallies& tallies, std::int64_t held_first, std::int64_t held_last) {
  std::vector<TosserDay> days;
  const auto& parts = tallies.parts();
  for (auto it = parts.begin(); it != parts.end();) {
    const std::int64_t day = it->first.first;
    TosserDay plain = JoinedDay(it, parts.end(), ~0U);
    plain.from_start = held_first < day * kSecondsPerDay;
    plain.to_end = held_last >= (day + 1) * kSecondsPerDay;
    days.push_back(std::move(plain));
    while (it != parts.end() && it->first.first == day) ++it;
  }
  return days;
}

TosserDay PartOf(const DayTallies& tallies, std::int64_t day, WindowBit window) {
  const auto it = tallies.parts().lower_bound(DayTallies::Key{day, 0});
  if (it == tallies.parts().end() || it->first.first != day) {
    TosserDay empty;
    empty.day = day;
    return empty;
  }
  return JoinedDay(it, tallies.parts().end(), window);
}

void AddDay(const TosserDay& day, AreaSet& areas, LinkSet& links) {
  for (const DayArea& area : day.areas) {
    AreaRecord& mine = areas.Meet(area.name);
    mine.imported += area.figures.imported;  // unsigned: wraps modulo 2^32
    mine.imported_bytes += area.figures.imported_bytes;
    mine.exported += area.figures.exported;
    mine.dupes += area.figures.dupes;
  }
  for (const DayLink& link : day.links) {
    LinkRecord& mine = links.Meet(link.name);
    mine.bytes_received += link.received;
    mine.bytes_sent += link.sent;
    mine.areafix_requests += link.requests;
  }
}

void AddComparedDay(const TosserDay& day, AreaSet& areas, LinkSet& links) {
  for (const DayArea& area : day.areas) {
    AreaRecord* mine = areas.Find(area.name);
    if (mine == nullptr) {
      mine = &areas.Add(area.name);
      mine->flags = AREA_UNKNOWN | AREA_COMPARED_ONLY;
    }
    ComparedAreaFigures& compared = mine->compared;
    compared.imported += area.figures.imported;  // unsigned: wraps modulo 2^32
    compared.exported += area.figures.exported;
    compared.dupes += area.figures.dupes;
    compared.last = std::max(compared.last, area.last);
  }
  for (const DayLink& link : day.links) {
    LinkRecord* mine = links.Find(link.name);
    if (mine == nullptr) {
      mine = &links.Add(link.name);
      mine->compared.only = true;
    }
    mine->compared.received += link.received;
    mine->compared.sent += link.sent;
    mine->compared.requests += link.requests;
  }
}

bool AddDayTimes(const TosserDay& day, const AreaSet& areas, TimeFigures& times) {
  const std::uint32_t hidden = times.hidden_flags();
  const auto hidden_kind = [&](AreaKind kind) { return (FlagOf(kind) & hidden) != 0; };
  std::array<TrafficFigures, 24> hours{};
  for (std::size_t k = 0; k < kAreaKinds; ++k) {
    if (hidden_kind(static_cast<AreaKind>(k))) continue;
    for (std::size_t h = 0; h < hours.size(); ++h) hours[h] += day.hours[k][h];
  }
  // A shown area that no report lists (without messages in the whole period) is left out
  // too: its lines are all without messages, whose hours the day keeps by area.
  const auto unlisted = [&](const AreaRecord& area) {
    return (area.flags & hidden) == 0 && area.imported == 0 && area.exported == 0 && area.dupes == 0;
  };
  std::unordered_map<std::string_view, TrafficFigures> kept_apart;
  for (const DayAreaHour& hour : day.area_hours) {
    const AreaRecord* area = areas.Find(hour.name);
    if (area == nullptr || !unlisted(*area)) continue;
    hours[hour.hour] -= hour.figures;
    kept_apart[hour.name] += hour.figures;
  }
  TrafficFigures day_figures;
  bool exact = true;
  for (const DayArea& day_area : day.areas) {
    const AreaRecord* area = areas.Find(day_area.name);
    if (area == nullptr) continue;
    const bool shown = (area->flags & hidden) == 0;
    if (shown && !unlisted(*area)) day_figures += day_area.figures;
    // The day's hours hold the area as what it was to the run that counted it.
    if (shown == hidden_kind(day_area.kind)) exact = false;
    if (shown && unlisted(*area)) {
      const TrafficFigures& apart = kept_apart[day_area.name];
      exact = exact && apart.imported_bytes == day_area.figures.imported_bytes;
    }
  }
  times.AddDay(day.day, day_figures);
  for (std::size_t h = 0; h < hours.size(); ++h) times.AddHour(h, hours[h]);
  return exact;
}

}  // namespace kestrum
