#include "report/link_reports.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/fido_address.h"
#include "platform/cp866.h"
#include "report/report_layout.h"

namespace kestrum {

namespace {

constexpr Figure<LinkRecord> kReceived{nullptr, &LinkRecord::bytes_received};
constexpr Figure<LinkRecord> kSent{nullptr, &LinkRecord::bytes_sent};
constexpr Figure<LinkRecord> kRequests{&LinkRecord::areafix_requests};
constexpr Shown<LinkRecord> kName{Shown<LinkRecord>::kName};
constexpr Shown<LinkRecord> kRows{Shown<LinkRecord>::kRows};
constexpr Shown<LinkRecord> kPercent{Shown<LinkRecord>::kPercentSign};
constexpr Selection kByKey = Selection::kKeyNonZero;

// Each line: letter, selection, key figure, header, columns, row and total formats with
// their arguments. Every text is a row of cells ended by '\n', the first cell under the
// address column. Headers go to the table as they stand, so " %% " shows two percent signs.
// One report to a few lines, laid out by hand.
// clang-format off
constexpr ReportLayout<LinkRecord> kLayouts[] = {
    {'T', kByKey, kSent, "Отправлено на:\n   kb   \n %% \n"_cp866, {COL_LEFT, COL_RIGHT, COL_RIGHT},
     {"%s\n%.1f\n%.1f\n", {kName, InKb(kSent), Share(kSent)}},
     {"Всего по %lu линкам:\n%.1f\n100%c\n"_cp866, {kRows, InKb(kSent), kPercent}}},
    {'L', Selection::kLive, {}, "Живые линки:\n  From  \n   To   \n Fix \n"_cp866,
     {COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%s\n%.1fk\n%.1fk\n%lu\n", {kName, InKb(kReceived), InKb(kSent), Value(kRequests)}},
     {"Всего по %lu линкам:\n%.1fk\n%.1fk\n%lu\n"_cp866, {kRows, InKb(kReceived), InKb(kSent), Value(kRequests)}}},
    {'F', kByKey, kReceived, "Получено от:\n   kb   \n %% \n"_cp866, {COL_LEFT, COL_RIGHT, COL_RIGHT},
     {"%s\n%.1f\n%.1f\n", {kName, InKb(kReceived), Share(kReceived)}},
     {"Всего по %lu линкам:\n%.1f\n100%c\n"_cp866, {kRows, InKb(kReceived), kPercent}}},
    {'X', kByKey, kRequests, "Дёргали AreaFix:\nРаз\n %% \n"_cp866, {COL_LEFT, COL_RIGHT, COL_RIGHT},
     {"%s\n%lu\n%.1f\n", {kName, Value(kRequests), Share(kRequests)}},
     {"Всего по %lu линкам:\n%lu\n100%c\n"_cp866, {kRows, Value(kRequests), kPercent}}},
};

// A link as the report that compares sees it: its figures in this period and in the
// compared window.
struct LinkComparison {
  std::string_view name;
  double received = 0.0;
  double sent = 0.0;
  std::uint32_t requests = 0;
  std::uint32_t requests_before = 0;
  double received_before = 0.0;
  double sent_before = 0.0;
  std::array<std::int32_t, 4> address{};  // the name's parts, read once for the sort
};

constexpr Figure<LinkComparison> kReceivedNow{nullptr, &LinkComparison::received};
constexpr Figure<LinkComparison> kReceivedBefore{nullptr, &LinkComparison::received_before};
constexpr Figure<LinkComparison> kSentNow{nullptr, &LinkComparison::sent};
constexpr Figure<LinkComparison> kSentBefore{nullptr, &LinkComparison::sent_before};
constexpr Shown<LinkComparison> kMark{Shown<LinkComparison>::kFlag};
constexpr Shown<LinkComparison> kComparedName{Shown<LinkComparison>::kName};
constexpr Shown<LinkComparison> kComparedRows{Shown<LinkComparison>::kRows};

// S's addresses are cut so that S keeps within the 79 columns of a text report at the
// widest figures it is laid out for: kilobytes of five digits (99999.9k), as wide as L's
// From and To headings, and changes of eight characters (+99900.0, a rise to a thousand
// times; -100.0; "нов."). The mark, 21 characters of an address, six figures of 8 and the
// nine frame characters fill the line. Addresses of parts up to four digits are shown
// whole, and so is the total row's label up to 9999 links. Wider figures narrow the
// addresses further (COL_FIT), down to twelve characters.
constexpr std::uint32_t kComparedLinkName = COL_LEFT | COL_FIT | 21;

// clang-format off
constexpr ReportLayout<LinkComparison> kComparisonLayouts[] = {
    {'S', Selection::kLiveInEither, {},
     "\nСравнение линков:\n  From  \n Prev \n +-% \n   To   \n Prev \n +-% \n"_cp866,
     {COL_LEFT, kComparedLinkName, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%.1fk\n%.1fk\n%s\n%.1fk\n%.1fk\n%s\n",
      {kMark, kComparedName, InKb(kReceivedNow), InKb(kReceivedBefore), Change(kReceivedNow, kReceivedBefore),
       InKb(kSentNow), InKb(kSentBefore), Change(kSentNow, kSentBefore)}},
     {"\nВсего по %lu линкам:\n%.1fk\n%.1fk\n%s\n%.1fk\n%.1fk\n%s\n"_cp866,
      {kComparedRows, InKb(kReceivedNow), InKb(kReceivedBefore), Change(kReceivedNow, kReceivedBefore),
       InKb(kSentNow), InKb(kSentBefore), Change(kSentNow, kSentBefore)}}},
};
// clang-format on

constexpr std::string_view kSilentNote = "! - линк замолчал: в периоде сравнения от него шла почта, теперь нет"_cp866;

// The links as the layouts see them.
struct LinkFamily {
  using Record = LinkRecord;

  const LinkSet& records() const { return links; }
  // Ignored links are never shown, nor links met only in the compared window.
  bool Shows(const LinkRecord& link) const {
    const ComparedLinkFigures* before = links.ComparedOf(link);
    return link.ignored == 0 && (before == nullptr || !before->only);
  }
  static bool IsLive(const LinkRecord& link) {
    return link.bytes_received != 0.0 || link.bytes_sent != 0.0 || link.areafix_requests != 0;
  }
  static char Flag(const LinkRecord&) { return ' '; }
  // Ascending by address as numbers.
  static bool NameBefore(const LinkRecord& a, const LinkRecord& b) { return CompareAddresses(b.name, a.name) > 0; }

  const LinkSet& links;
};

// The links not ignored, those met only in the compared window among them, with both
// windows' figures, in set order.
struct ComparisonFamily {
  using Record = LinkComparison;

  const std::vector<LinkComparison>& records() const { return rows; }
  static bool Shows(const LinkComparison&) { return true; }
  static bool IsLive(const LinkComparison& link) {
    return link.received != 0.0 || link.sent != 0.0 || link.requests != 0;
  }
  static bool WasLive(const LinkComparison& link) {
    return link.received_before != 0.0 || link.sent_before != 0.0 || link.requests_before != 0;
  }
  // "!" for an uplink gone silent: packets came from it in the compared window, none now.
  static char Flag(const LinkComparison& link) {
    return link.received_before != 0.0 && link.received == 0.0 ? '!' : ' ';
  }
  static bool NameBefore(const LinkComparison& a, const LinkComparison& b) { return a.address < b.address; }

  std::vector<LinkComparison> rows;
};

ComparisonFamily ComparisonsOf(const LinkSet& links) {
  ComparisonFamily family;
  for (const LinkRecord& link : links) {
    if (link.ignored != 0) continue;
    LinkComparison row{link.name, link.bytes_received, link.bytes_sent, link.areafix_requests};
    row.address = AddressParts(link.name);
    if (const ComparedLinkFigures* before = links.ComparedOf(link)) {
      row.requests_before = before->requests;
      row.received_before = before->received;
      row.sent_before = before->sent;
    }
    family.rows.push_back(row);
  }
  return family;
}

}  // namespace

bool IsLinkReportLetter(char letter) {
  return FindLayout(kLayouts, letter) != nullptr || FindLayout(kComparisonLayouts, letter) != nullptr;
}

std::optional<LaidOutTable> LayOutLinkReport(char letter, const LinkSet& links) {
  if (const auto* layout = FindLayout(kComparisonLayouts, letter)) {
    LaidOutTable table = LayOutReport(*layout, ComparisonsOf(links));
    // The mark's meaning, under a table that shows one.
    for (std::size_t row = 1; row + 1 < table.row_count(); ++row) {
      if (table.Cell(row, 0) == "!") {
        table.set_note(std::string(kSilentNote));
        break;
      }
    }
    return table;
  }
  const auto* layout = FindLayout(kLayouts, letter);
  if (layout == nullptr) return std::nullopt;
  return LayOutReport(*layout, LinkFamily{links});
}

LinkTotals TotalsOfLinks(const LinkSet& links) {
  // In set order, as the tables add them up.
  LinkTotals totals;
  const LinkFamily family{links};
  for (const LinkRecord& link : links) {
    if (!family.Shows(link) || !LinkFamily::IsLive(link)) continue;
    totals.received += link.bytes_received;
    totals.sent += link.bytes_sent;
  }
  for (const LinkComparison& row : ComparisonsOf(links).rows) {
    if (!ComparisonFamily::IsLive(row) && !ComparisonFamily::WasLive(row)) continue;
    totals.received_before += row.received_before;
    totals.sent_before += row.sent_before;
  }
  return totals;
}

}  // namespace kestrum
