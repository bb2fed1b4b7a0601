/*
 * Writes the web page around the reports in three calls that have to come in order: a page start,
 * the reports, then WriteHtmlPageEnd. PageHead builds the shared top: the trimmed node name and "
 * - " before the period title, then the period's display text cleaned by PageTitleText. The same
 * heading fills both <title> and <h1>, with the style sheet inlined between them. Each
 * WriteHtmlPageStart adds its notes inside <header>, then closes it and opens <main>, which the
 * end call closes before the footer.
 */
#include "report/html_page.h"

#include <string>

#include "platform/cp866.h"
#include "report/html_table.h"

namespace kestrum {

namespace {

// These are CP866 bytes made at compile time, so they pass through AppendHtmlText like any other
// CP866 text.
constexpr std::string_view kPeriodTitle = "Отчётный период:"_cp866;
constexpr std::string_view kComparedTitle = "Период сравнения:"_cp866;
constexpr std::string_view kMadeAt = "Страница сделана"_cp866;

// Light and dark by the reader's setting; bars are the background of their cell, drawn
// on paper too; names wrap anywhere rather than widen a table past a phone's screen.
constexpr std::string_view kStyle =
    R"css(:root{color-scheme:light dark;--text:#1f2328;--page:#fff;--muted:#59636e;--rule:#d1d9e0;--head:#f0f3f6;--bar:#2f6fbf;--bar2:#d4782f;--alert:#c62828}
@media (prefers-color-scheme:dark){:root{--text:#e6edf3;--page:#0d1117;--muted:#9198a1;--rule:#3d444d;--head:#151b23;--bar:#4f8fdf;--bar2:#e8954f;--alert:#ff6b6b}}
body{margin:0 auto;max-width:60rem;padding:1rem;font:1rem/1.4 system-ui,sans-serif;color:var(--text);background:var(--page)}
h1{font-size:1.35rem;margin:.2rem 0 1.2rem}
h2,caption{font-size:1.1rem;font-weight:600;text-align:left;margin:0;padding:0 0 .4rem}
table{border-collapse:collapse;margin:0 0 2rem;font-variant-numeric:tabular-nums}
table.bars{width:100%}
th,td{padding:.25rem .5rem;border-bottom:1px solid var(--rule);text-align:right;vertical-align:top}
.l,tbody th,tfoot th{text-align:left}
thead th,thead td{background:var(--head);font-weight:600;white-space:nowrap}
tbody th{font-weight:400;min-width:8em;overflow-wrap:anywhere}
tfoot th,tfoot td{font-weight:600;border-top:2px solid var(--rule);border-bottom:0}
table.bars td:not(.bar){width:1%;white-space:nowrap}
td.bar{width:40%}
td.bar[style]{background:linear-gradient(90deg,var(--bar) var(--w),transparent 0) content-box no-repeat;background-size:100% .75em;background-position:0 .33em}
p.note{margin:-1.5rem 0 2rem;color:var(--muted);font-size:.9rem}
p.empty{margin:0 0 2rem;color:var(--muted)}
section.summary{border:1px solid var(--rule);border-radius:.4rem;padding:.8rem 1rem;margin:0 0 1.5rem}
section.summary h3{font-size:1rem;margin:.6rem 0 .3rem}
table.totals{margin:0 0 .5rem}
table.totals tbody th{min-width:0}
ul.alerts{margin:0;padding:0 0 0 1.2rem}
ul.alerts li::marker{color:var(--alert)}
ul.alerts a{color:var(--text)}
p.calm{margin:0;color:var(--muted)}
nav.contents{margin:0 0 2rem}
nav.contents ol{margin:0;padding:0;list-style:none;columns:14rem;column-gap:2rem}
nav.contents li{break-inside:avoid;padding:.1rem 0}
svg.chart{display:block;width:100%;height:auto;margin:0 0 .5rem;break-inside:avoid}
svg.chart text{font-size:11px;fill:var(--muted)}
svg.chart text.value{text-anchor:end}
svg.chart text.label{text-anchor:middle}
svg.chart line.grid{stroke:var(--rule);stroke-width:1}
svg.chart .imp{fill:var(--bar)}
svg.chart .exp{fill:var(--bar2)}
tr:target{outline:2px solid var(--alert)}
ul.names{margin:0 0 2rem;padding:0 0 0 1.5rem;overflow-wrap:anywhere}
footer{margin-top:1rem;color:var(--muted);font-size:.9rem}
footer p{margin:0}
@media (max-width:36rem){body{padding:.5rem}th,td{padding:.2rem .3rem}td.bar{width:20%}}
@media print{:root{--text:#000;--page:#fff;--muted:#333;--rule:#999;--head:#eee;--bar:#444;--bar2:#999}body{max-width:none;padding:0}table{break-inside:auto}tr{break-inside:avoid}td.bar,thead td,thead th,svg.chart{print-color-adjust:exact;-webkit-print-color-adjust:exact}nav.contents{display:none}}
)css";

// Drops leading and trailing blanks and newlines; a text made only of those becomes empty.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \n");
  if (first == std::string_view::npos) return {};
  // The last non-blank is looked for only once a first one was found, so the length cannot go
  // below one.
  return text.substr(first, text.find_last_not_of(" \n") + 1 - first);
}

}  // namespace

namespace {

// The page up to its heading's end; then the header's end and the main part's start.
std::string PageHead(std::string_view period_text, std::string_view node_name) {
  std::string heading;
  const std::string_view node = Trimmed(node_name);
  // An empty or blank node name leaves no dangling " - " in the heading.
  if (!node.empty()) heading.append(node).append(" - ");
  heading.append(kPeriodTitle);
  const std::string period = PageTitleText(period_text);
  // With node "Hub" and period " 9:05:00  -  17:30:00", the heading is "Hub - ", the period title,
  // then " 9:05 - 17:30".
  if (!period.empty()) heading.append(" ").append(period);

  // The charset has to be UTF-8 because that is what AppendHtmlText produces.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // The title and the h1 get the same escaped heading.
  AppendHtmlText(page, heading);
  page.append("</title>\n<style>\n").append(kStyle).append("</style>\n</head>\n<body>\n<header>\n<h1>");
  AppendHtmlText(page, heading);
  page.append("</h1>\n");
  return page;
}

constexpr std::string_view kHeadEnd = "</header>\n<main>\n";

// A note in bold, as a paragraph; nothing for an empty note.
void AppendNote(std::string& page, std::string_view note) {
  if (note.empty()) return;
  page.append("<p><strong>");
  AppendHtmlText(page, note);
  page.append("</strong></p>\n");
}

}  // namespace

void WriteHtmlPageStart(std::string_view period_text, std::string_view node_name, Sink& out,
                        std::string_view period_note) {
  std::string page = PageHead(period_text, node_name);
  AppendNote(page, period_note);
  out.Write(page.append(kHeadEnd));
}

// The compared page writes, in this order: the period note, the compared window's paragraph, then
// the note.
void WriteHtmlPageStart(std::string_view period_text, std::string_view node_name, std::string_view compared_text,
                        std::string_view note, Sink& out, std::string_view period_note) {
  std::string page = PageHead(period_text, node_name);
  AppendNote(page, period_note);
  std::string compared(kComparedTitle);
  const std::string window = PageTitleText(compared_text);
  // An empty compared text still leaves the bare title in its paragraph.
  if (!window.empty()) compared.append(" ").append(window);
  page.append("<p>");
  AppendHtmlText(page, compared);
  page.append("</p>\n");
  AppendNote(page, note);
  out.Write(page.append(kHeadEnd));
}

std::string PageTitleText(std::string_view display_text) {
  std::string text(Trimmed(display_text));
  // "H:MM:00" becomes "H:MM".
  for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
    // Seconds are cut only where a colon is followed by two characters, a colon and "00". So
    // "12:30" and "9:05:30" stay whole.
    if (at + 6 <= text.size() && text[at + 3] == ':' && text.compare(at + 4, 2, "00") == 0) text.erase(at + 3, 3);
  }
  std::string single;
  for (const char c : text) {
    // A blank is kept only after a non-blank, so each run of blanks becomes one; trimming has
    // already removed blanks at the ends.
    if (c != ' ' || single.empty() || single.back() != ' ') single.push_back(c);
  }
  return single;
}

void WriteHtmlPageEnd(std::string_view version_text, std::string_view maker_line, const PageMoment& made, Sink& out) {
  std::string page = "</main>\n<footer>\n";
  // Without the moment's text the footer skips the made-at line.
  if (!made.text.empty()) {
    page.append("<p>");
    AppendHtmlText(page, kMadeAt);
    // The ISO form fills the datetime attribute for machines; the display text is what readers
    // see.
    page.append(" <time datetime=\"").append(made.iso).append("\">");
    AppendHtmlText(page, made.text);
    page.append("</time></p>\n");
  }
  page.append("<p>Kestrum, ");
  AppendHtmlText(page, version_text);
  page.append("</p>\n<p>");
  AppendHtmlText(page, maker_line);
  // This closes the body and html elements that PageHead opened.
  page.append("</p>\n</footer>\n</body>\n</html>\n");
  out.Write(page);
}

}  // namespace kestrum
