// The area reports, one layout each: A (live areas), D (dead areas), d (dead areas as a
// bare list), P (dupes), I (imported messages), i (imported bytes), E (exported messages).
#pragma once

#include <optional>

#include "report/laid_out_table.h"
#include "tosser/area_set.h"

namespace kestrum {

// What the Show keywords let the area reports show; ignored areas are never shown.
struct ReportOptions {
  bool show_deleted = true;  // Show.Deleted.Area
  bool show_unknown = true;  // Show.Unknown.Area
};

// True when the letter names an area report.
bool IsAreaReportLetter(char letter);

// The area report of the letter, laid out; none for any other letter. On the page, I and
// i, which share their title, are told apart by what they are ordered by.
std::optional<LaidOutTable> LayOutAreaReport(char letter, const AreaSet& areas, const ReportOptions& options);

// The figures of the shown areas added up as report A's total row adds them (messages
// imported and exported, bytes imported), and the compared window's messages as R's total
// row adds them.
struct AreaTotals {
  std::uint32_t imported = 0;
  std::uint32_t exported = 0;
  double bytes = 0.0;
  std::uint32_t imported_before = 0;
  std::uint32_t exported_before = 0;
};
AreaTotals TotalsOfAreas(const AreaSet& areas, const ReportOptions& options);

}  // namespace kestrum
