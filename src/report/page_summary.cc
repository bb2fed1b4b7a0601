/*
 * Builds the summary shown above a page's reports and writes it as HTML. SummarizePage adds up
 * totals only for the sources whose report letters the page has. It keeps the figure lines those
 * letters show, gathers alerts from the laid-out tables of the reports that carry one, and lists
 * every report for the contents. AppendPageSummary reads nothing but the finished PageSummary, so
 * it can be driven by a hand-built summary. It writes the totals table, with a compared column
 * only when `compared` is set, then the alerts or the calm line, then the numbered list of
 * reports.
 */
#include "report/page_summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/cp866.h"
#include "platform/format.h"
#include "report/area_reports.h"
#include "report/html_table.h"
#include "report/link_reports.h"
#include "report/report_layout.h"
#include "report/session_reports.h"

namespace kestrum {

namespace {

constexpr std::string_view kSummaryTitle = "Итоги"_cp866;
constexpr std::string_view kNowHeading = "За период"_cp866;
constexpr std::string_view kBeforeHeading = "За период сравнения"_cp866;
constexpr std::string_view kAlertsTitle = "Что требует внимания"_cp866;
constexpr std::string_view kNoAlerts = "Тревог нет: отчёты этой страницы не нашли ничего, что требует внимания."_cp866;
constexpr std::string_view kContentsTitle = "Отчёты"_cp866;

constexpr std::string_view kImported = "Импортировано сообщений"_cp866;
constexpr std::string_view kExported = "Экспортировано сообщений"_cp866;
constexpr std::string_view kImportedKb = "Импортировано, kb"_cp866;
constexpr std::string_view kReceivedKb = "Получено от линков, kb"_cp866;
constexpr std::string_view kSentKb = "Отправлено линкам, kb"_cp866;
constexpr std::string_view kSessionsOk = "Удачных сеансов и звонков"_cp866;
constexpr std::string_view kSessionsFailed = "Неудачных сеансов и звонков"_cp866;

constexpr std::string_view kGoneQuiet = "Эха %s затихла"_cp866;
constexpr std::string_view kGoneSilent = "Линк %s замолчал"_cp866;
constexpr std::string_view kAllFailed = "Линк %s: ни одного удачного сеанса"_cp866;
constexpr std::string_view kFailureReason = "Сеансы срывались: %s (%lu раз)"_cp866;
constexpr std::string_view kMoreAlerts = "и ещё %lu - в отчёте \"%s\""_cp866;

// How many of the commonest reasons of failed sessions are told.
constexpr std::size_t kReasonsTold = 3;

// An empty `any` never matches, so a line whose compared_by is empty never gets a compared value.
bool Has(std::string_view letters, std::string_view any) {
  return letters.find_first_of(any) != std::string_view::npos;
}

// Strips spaces only: "  ab " gives first 2, last non-space 3, length 3 + 1 - 2 = 2, so "ab". An
// all-space or empty cell gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The column of a table's names: the first of its heading row that is not blank.
std::size_t NameColumn(const LaidOutTable& table) {
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    if (!Trimmed(table.Cell(0, column)).empty()) return column;
  }
  // Also the answer when every heading cell is blank or the table has no columns.
  return 0;
}

// Alerts of one kind, at most kMaxAlertsOfAKind and then one that leads to the rest.
class AlertList {
 public:
  // Keeps a reference to the report, so the report must outlive the list.
  AlertList(const PageReport& report, std::vector<SummaryAlert>* alerts) : report_(report), alerts_(alerts) {}
  void Add(std::string text, std::size_t row) {
    // count_ counts every Add, including those past the bound that are not listed. The target is
    // the report id, a dash and the row, e.g. "r3" and row 2 give "r3-2".
    if (++count_ <= kMaxAlertsOfAKind) alerts_->push_back({std::move(text), Format("%s-%lu", report_.id, row)});
  }
  // With 13 alerts and a bound of 10, three are unlisted and one line says so, leading to the
  // whole report. Because it runs on destruction, that line follows the kind's alerts on either
  // return of AddAlerts.
  ~AlertList() {
    if (count_ > kMaxAlertsOfAKind) {
      alerts_->push_back({Format(kMoreAlerts, count_ - kMaxAlertsOfAKind, report_.title), report_.id});
    }
  }
  // A copy would add the closing line twice.
  AlertList(const AlertList&) = delete;
  AlertList& operator=(const AlertList&) = delete;

 private:
  const PageReport& report_;
  std::vector<SummaryAlert>* alerts_;
  std::size_t count_ = 0;
};

// The alerts of a report whose rows may alert.
void AddAlerts(const PageReport& report, std::vector<SummaryAlert>* alerts) {
  const LaidOutTable& table = *report.table;
  // A table needs a heading row, at least one body row and the total row before any row can alert.
  if (table.bare_list() || table.empty() || table.row_count() < 3) return;
  const std::size_t name = NameColumn(table);
  // The loops stop before this row, so the total never alerts.
  const std::size_t last = table.row_count() - 1;  // the total row
  AlertList list(report, alerts);
  // In this report the two columns after the name hold a reason and how many sessions failed for
  // it.
  if (report.letter == 'b') {
    // The commonest reasons, over every link, each leading to its first row.
    struct Reason {
      std::string_view text;
      std::uint64_t count = 0;
      std::size_t row = 0;
    };
    std::vector<Reason> reasons;
    for (std::size_t row = 1; row < last; ++row) {
      const std::string_view text = Trimmed(table.Cell(row, name + 1));
      // A cell that is not a number counts as 0, but its reason is still kept.
      const std::uint64_t count = std::strtoull(std::string(Trimmed(table.Cell(row, name + 2))).c_str(), nullptr, 10);
      // Equal reason texts from different links are merged; the first row seen stays the link
      // target.
      const auto found = std::find_if(reasons.begin(), reasons.end(), [&](const Reason& r) { return r.text == text; });
      if (found == reasons.end()) {
        reasons.push_back({text, count, row});
      } else {
        found->count += count;
      }
    }
    // Stable, so equal counts keep their first-seen order: counts a 2, b 5, c 2 sort as b, a, c.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const Reason& a, const Reason& b) { return a.count > b.count; });
    // At most three lines, below kMaxAlertsOfAKind, so this kind never gets the closing line.
    for (std::size_t i = 0; i < reasons.size() && i < kReasonsTold; ++i) {
      list.Add(Format(kFailureReason, reasons[i].text, reasons[i].count), reasons[i].row);
    }
    return;
  }
  for (std::size_t row = 1; row < last; ++row) {
    // A mark needs a column before the name that holds "!".
    const bool marked = name > 0 && Trimmed(table.Cell(row, 0)) == "!";
    const std::string_view who = Trimmed(table.Cell(row, name));
    // Every body row of this report alerts, marked or not.
    if (report.letter == 'Q') list.Add(Format(kGoneQuiet, who), row);
    if (report.letter == 'S' && marked) list.Add(Format(kGoneSilent, who), row);
    if (report.letter == 'B' && marked) list.Add(Format(kAllFailed, who), row);
  }
}

std::string Count(std::uint32_t value) { return Format("%lu", value); }
// One decimal of the kilobyte figure.
std::string InKb(double bytes) { return Format("%.1f", Kb(bytes)); }

}  // namespace

PageSummary SummarizePage(const std::vector<PageReport>& reports, const ReportInput& input) {
  PageSummary summary;
  std::string letters;
  for (const PageReport& report : reports) letters.push_back(report.letter);

  // Each line of the totals, shown when a report of the page shows its figure as its
  // total row adds it up (report i's bytes and C's and H's count areas with bytes and
  // no message too, which A's leave out), the compared window's where R or S does.
  // Each source's totals are added up only for a page with a line of them.
  const AreaTotals areas = Has(letters, "AIERCHMY") ? TotalsOfAreas(input.areas, input.options) : AreaTotals{};
  const LinkTotals links = Has(letters, "LFTS") ? TotalsOfLinks(input.links) : LinkTotals{};
  const SessionTotals sessions = Has(letters, "Bb") ? TotalsOfSessions(input.sessions) : SessionTotals{};
  const struct {
    std::string_view name;
    std::string_view shown_by;
    std::string_view compared_by;
    std::string now;
    std::string before;
  } lines[] = {
      {kImported, "AIRCHMY", "R", Count(areas.imported), Count(areas.imported_before)},
      {kExported, "AERCMY", "R", Count(areas.exported), Count(areas.exported_before)},
      {kImportedKb, "A", "", InKb(areas.bytes), {}},
      {kReceivedKb, "LFS", "S", InKb(links.received), InKb(links.received_before)},
      {kSentKb, "LTS", "S", InKb(links.sent), InKb(links.sent_before)},
      {kSessionsOk, "B", "", Count(sessions.ok), {}},
      {kSessionsFailed, "Bb", "", Count(sessions.failed), {}},
  };
  // A shown line whose compared_by letters are absent keeps an empty compared value, which the
  // renderer writes as "-".
  summary.compared = Has(letters, "RS");
  for (const auto& line : lines) {
    // A line is kept when any one of its letters is on the page.
    if (!Has(letters, line.shown_by)) continue;
    summary.figures.push_back(
        {std::string(line.name), line.now, Has(letters, line.compared_by) ? line.before : std::string()});
  }

  for (const PageReport& report : reports) {
    // Every report goes into the contents; only those with a table can add alerts.
    if (report.table != nullptr) AddAlerts(report, &summary.alerts);
    summary.contents.push_back({report.title, report.id});
  }
  return summary;
}

void AppendPageSummary(std::string& out, const PageSummary& summary) {
  out.append("<section class=\"summary\" aria-labelledby=\"summary\">\n<h2 id=\"summary\">");
  AppendHtmlText(out, kSummaryTitle);
  out.append("</h2>\n");
  // Without figures the whole totals table, heading included, is left out.
  if (!summary.figures.empty()) {
    out.append("<table class=\"totals\">\n<thead>\n<tr><td></td><th scope=\"col\">");
    AppendHtmlText(out, kNowHeading);
    out.append("</th>");
    if (summary.compared) {
      out.append("<th scope=\"col\">");
      AppendHtmlText(out, kBeforeHeading);
      out.append("</th>");
    }
    out.append("</tr>\n</thead>\n<tbody>\n");
    for (const SummaryFigure& figure : summary.figures) {
      out.append("<tr><th scope=\"row\">");
      AppendHtmlText(out, figure.name);
      out.append("</th><td>");
      AppendHtmlText(out, figure.now);
      out.append("</td>");
      if (summary.compared) {
        out.append("<td>");
        // Shown for lines that have no compared value.
        AppendHtmlText(out, figure.before.empty() ? std::string_view("-") : std::string_view(figure.before));
        out.append("</td>");
      }
      out.append("</tr>\n");
    }
    out.append("</tbody>\n</table>\n");
  }
  out.append("<h3>");
  AppendHtmlText(out, kAlertsTitle);
  out.append("</h3>\n");
  if (summary.alerts.empty()) {
    out.append("<p class=\"calm\">");
    AppendHtmlText(out, kNoAlerts);
    out.append("</p>\n");
  } else {
    out.append("<ul class=\"alerts\">\n");
    for (const SummaryAlert& alert : summary.alerts) {
      // The target goes into the href as it is; only the alert's text passes through
      // AppendHtmlText.
      out.append("<li><a href=\"#").append(alert.target).append("\">");
      AppendHtmlText(out, alert.text);
      out.append("</a></li>\n");
    }
    out.append("</ul>\n");
  }
  out.append("</section>\n<nav class=\"contents\" aria-labelledby=\"contents\">\n<h2 id=\"contents\">");
  AppendHtmlText(out, kContentsTitle);
  out.append("</h2>\n<ol>\n");
  for (const SummaryEntry& entry : summary.contents) {
    out.append("<li><a href=\"#").append(entry.target).append("\">");
    // A title without the colon that heads a table's column.
    std::string_view title = entry.title;
    // Only one trailing colon is dropped: "Live:" is listed as "Live".
    if (title.ends_with(':')) title.remove_suffix(1);
    AppendHtmlText(out, title);
    out.append("</a></li>\n");
  }
  out.append("</ol>\n</nav>\n");
}

}  // namespace kestrum
