/*
 * Implements the area set's lookups, its appending and its summing across sets, plus the handlers
 * that turn area keywords into flagged records. Records are named and found through records_, the
 * index that folds case. Meet decides the flags of a newly seen area. AddUp walks another set's
 * first-meeting list between two marks. The handlers add or flag records, and later keywords for a
 * known area only add flags, except EchoArea, which leaves a known area alone.
 */
#include "tosser/area_set.h"

#include <algorithm>
#include <cstdint>

#include "common/scan.h"
#include "tosser/area_name.h"

namespace kestrum {

namespace {

// The first word of a configuration value (as %s reads it), or nothing when there is
// none or when it is too long to be an area tag.
bool FirstTag(Scanner& scan, std::string_view* tag) { return scan.Word(0, tag) && tag->size() <= kMaxAreaTag; }

}  // namespace

AreaRecord* AreaSet::Find(std::string_view name) { return records_.Find(name); }

const AreaRecord* AreaSet::Find(std::string_view name) const { return records_.Find(name); }

// Add never looks for an existing record, so Meet and the handlers call Find first.
AreaRecord& AreaSet::Add(std::string_view name) {
  std::string capitalized(name);
  CapitalizeAreaName(capitalized);
  AreaRecord record;
  record.name = capitalized;
  return records_.Append(record);
}

AreaRecord& AreaSet::InsertAt(const AreaRecord& record, std::size_t position) {
  return records_.InsertAt(record, position);
}

// An existing record keeps its flags. A new one copies the run's flags, so in a reading thread's
// set an area that Ignore.Area named comes in as AREA_IGNORED, not AREA_UNKNOWN.
AreaRecord& AreaSet::Meet(std::string_view name) {
  if (AreaRecord* area = records_.Find(name)) return *area;
  AreaRecord& area = Add(name);
  const AreaRecord* declared = declared_ != nullptr ? declared_->Find(name) : nullptr;
  area.flags = declared != nullptr ? declared->flags : static_cast<std::uint32_t>(AREA_UNKNOWN);
  return area;
}

AreaRecord& AreaSet::Accumulate(std::string_view name, std::uint32_t imported, std::uint32_t bytes,
                                std::uint32_t exported, std::uint32_t dupes) {
  AreaRecord& area = Meet(name);
  // The local time 0 only reaches compared.last, which kInPeriod leaves untouched.
  Count(area, TrafficFigures{imported, exported, dupes, static_cast<double>(bytes)}, kInPeriod, 0);
  return area;
}

void AreaSet::ListFirstMeeting(AreaRecord& area, unsigned windows) {
  // The record's index is its distance from the first record, so area must belong to this set.
  met_.Meet(records_, static_cast<std::uint32_t>(&area - &records_[0]), area.compared.windows_met, windows);
}

void AreaSet::AddUp(const AreaSet& part, WindowBit window, Mark from, Mark to) {
  // The first half of each Mark counts this period's meetings and the second half counts the
  // compared window's.
  const std::size_t w = window == kInPeriod ? 0 : 1;
  for (std::size_t k = from[w]; k < to[w]; ++k) {
    const AreaRecord& figures = part[part.met_.At(window, k)];
    if (window == kInPeriod) {
      AreaRecord& area = Meet(figures.name);
      area.imported += figures.imported;
      area.imported_bytes += figures.imported_bytes;
      area.exported += figures.exported;
      area.dupes += figures.dupes;
      continue;
    }
    // Compared-only areas skip Meet, so they never take declared flags.
    AreaRecord* area = Find(figures.name);
    if (area == nullptr) {
      area = &Add(figures.name);
      area->flags = AREA_UNKNOWN | AREA_COMPARED_ONLY;
    }
    ComparedAreaFigures& mine = area->compared;
    mine.imported += figures.compared.imported;
    mine.exported += figures.compared.exported;
    mine.dupes += figures.compared.dupes;
    mine.last = std::max(mine.last, figures.compared.last);
  }
}

const char* HandleEchoArea(AreaSet& areas, std::string_view value) {
  Scanner scan(value);
  std::string_view tag;
  // A repeated EchoArea, or one after Ignore.Area, leaves the existing flags as they are.
  if (!FirstTag(scan, &tag) || areas.Find(tag) != nullptr) return nullptr;
  AreaRecord& area = areas.Add(tag);
  // A pass-through area is marked by -0 anywhere in the line, the tag included.
  if (value.find("-0") != std::string_view::npos) area.flags |= AREA_PASSTHROUGH;
  return nullptr;
}

const char* HandleIgnoreArea(AreaSet& areas, std::string_view value) {
  Scanner scan(value);
  std::string_view tag;
  if (!FirstTag(scan, &tag)) return nullptr;
  AreaRecord* area = areas.Find(tag);
  if (area == nullptr) area = &areas.Add(tag);
  area->flags |= AREA_IGNORED;
  return nullptr;
}

const char* HandleDeletedArea(AreaSet& areas, std::string_view value) {
  // "NUMBER TAG": one to eight digits, whose value is of no use here, then the tag.
  Scanner scan(value);
  std::string_view tag;
  // No blank may come before the digits. At most eight digits are taken, so in "123456789 SU.OLD"
  // the tag read is "9".
  if (!scan.Set([](char c) { return c >= '0' && c <= '9'; }, 8, nullptr)) return nullptr;
  scan.SkipSpace();
  if (!FirstTag(scan, &tag)) return nullptr;
  AreaRecord* area = areas.Find(tag);
  if (area == nullptr) area = &areas.Add(tag);
  area->flags |= AREA_DELETED;
  return nullptr;
}

}  // namespace kestrum
