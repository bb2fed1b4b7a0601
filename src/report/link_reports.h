// The link reports, one layout each: L (live links), F (received from), T (sent to),
// X (AreaFix requests).
#pragma once

#include <optional>

#include "report/laid_out_table.h"
#include "tosser/link_set.h"

namespace kestrum {

// True when the letter names a link report.
bool IsLinkReportLetter(char letter);

// The link report of the letter, laid out; none for any other letter.
std::optional<LaidOutTable> LayOutLinkReport(char letter, const LinkSet& links);

// The bytes received from and sent to the shown links, added up as report L's total row
// adds them, and the compared window's as S's total row adds them.
struct LinkTotals {
  double received = 0.0;
  double sent = 0.0;
  double received_before = 0.0;
  double sent_before = 0.0;
};
LinkTotals TotalsOfLinks(const LinkSet& links);

}  // namespace kestrum
