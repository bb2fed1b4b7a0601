// What the page shows above its first report, so that its first screen tells whether the
// night went well and where to look: the period's totals beside the compared window's,
// the alerts (echoes gone quiet, links gone silent, links whose every session failed, the
// commonest reasons of failed sessions), each a link to its row in the report below, and
// a list of the reports. Only the reports of the page feed it. SummarizePage gathers it
// from the reports; AppendPageSummary, a pure renderer, writes it.
#pragma once

#include <string>
#include <vector>

#include "report/laid_out_table.h"
#include "report/report_files.h"

namespace kestrum {

// A line of the totals: what it counts, its value in the period and in the compared
// window (empty: not kept). CP866.
struct SummaryFigure {
  std::string name;
  std::string now;
  std::string before;
};

// A line that needs the operator, and the id of the row or report it leads to.
struct SummaryAlert {
  std::string text;  // CP866
  std::string target;
};

// A report of the page, for the list of reports.
struct SummaryEntry {
  std::string title;  // CP866
  std::string target;
};

struct PageSummary {
  bool compared = false;  // the totals have a column of the compared window
  std::vector<SummaryFigure> figures;
  std::vector<SummaryAlert> alerts;
  std::vector<SummaryEntry> contents;
};

// A report of the page as the summary sees it: its letter, its id, its title, and its
// laid-out table for the reports whose rows may alert (Q, S, B, b), whose rows then carry
// ids (see HtmlAnchors).
struct PageReport {
  char letter = 0;
  std::string id;
  std::string title;  // CP866
  const LaidOutTable* table = nullptr;
};

// The letters whose rows may alert.
inline constexpr std::string_view kAlertLetters = "QSBb";

// At most this many alerts of one kind are listed; a last line leads to the report with
// the rest.
inline constexpr std::size_t kMaxAlertsOfAKind = 10;

// The summary of a page of these reports over the run's figures.
PageSummary SummarizePage(const std::vector<PageReport>& reports, const ReportInput& input);

// Appends the summary as HTML: a section of the totals and the alerts (or the line that
// says there is none), then a navigation list of the reports.
void AppendPageSummary(std::string& out, const PageSummary& summary);

}  // namespace kestrum
