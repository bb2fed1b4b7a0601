// The frame of the web page of reports: one self-contained HTML5 document in UTF-8 with
// its own style sheet (light and dark, phone and paper), no script and nothing fetched.
// The period is its title and its heading; the summary and the reports (page_summary.h,
// html_table.h) follow in letter order; the footer says when the page was made and names
// the program and its version.
#pragma once

#include <string_view>

#include "platform/sink.h"
#include "report/report_files.h"

namespace kestrum {

// Writes everything before the first report; the period text is its display text, the
// node's name, when not empty, goes before it in the title and heading (both CP866). A
// page that compares names the compared window (its display text) under the heading, and
// then the note given, if any (CP866).
// A period_note (CP866; may be empty) is shown under the heading, as the days of the
// period that no source holds.
void WriteHtmlPageStart(std::string_view period_text, std::string_view node_name, Sink& out,
                        std::string_view period_note = {});
void WriteHtmlPageStart(std::string_view period_text, std::string_view node_name, std::string_view compared_text,
                        std::string_view note, Sink& out, std::string_view period_note = {});

// Writes the footer: when the page was made, "Kestrum, " and the version text, then the
// maker's line; and closes the page. The texts are CP866.
void WriteHtmlPageEnd(std::string_view version_text, std::string_view maker_line, const PageMoment& made, Sink& out);

// A period's display text as the page's title and heading write it: without the seconds,
// which are always zero, and without runs of blanks.
std::string PageTitleText(std::string_view display_text);

}  // namespace kestrum
