/*
 * Builds two tables from a SessionSet: the per-link session report 'B' and the failure-reason
 * report 'b'. LayOutSessionReport finds the layout for the letter and copies the set's records
 * into a family struct. The family gives the layout code its records and per-record hooks: shown,
 * live, mark, name order and total-only. The records are sorted by address and both go to
 * LayOutReport. A null set is swapped for an empty static one, so either report still lays out
 * with zero totals. TotalsOfSessions adds up the same counters that B's total row shows, without
 * laying anything out.
 */
#include "report/session_reports.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/fido_address.h"
#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/local_time.h"
#include "report/report_layout.h"

namespace kestrum {

namespace {

// Counters go in Figure's first member pointer.
constexpr Figure<SessionRecord> kInOk{&SessionRecord::in_ok};
constexpr Figure<SessionRecord> kInFailed{&SessionRecord::in_failed};
constexpr Figure<SessionRecord> kOutOk{&SessionRecord::out_ok};
constexpr Figure<SessionRecord> kOutFailed{&SessionRecord::out_failed};
// Byte and time figures go in the second member pointer, after a null first one.
constexpr Figure<SessionRecord> kReceived{nullptr, &SessionRecord::bytes_received};
constexpr Figure<SessionRecord> kSent{nullptr, &SessionRecord::bytes_sent};
constexpr Figure<SessionRecord> kFileBytes{nullptr, &SessionRecord::file_bytes};
constexpr Figure<SessionRecord> kFileSeconds{nullptr, &SessionRecord::file_seconds};
// The mark column comes from the family's Flag. kRows in the total row counts only named links:
// the test's four records give "по 3 линкам" because the record without an address is left out.
constexpr Shown<SessionRecord> kMark{Shown<SessionRecord>::kFlag};
constexpr Shown<SessionRecord> kLink{Shown<SessionRecord>::kName};
constexpr Shown<SessionRecord> kLinks{Shown<SessionRecord>::kRows};

// A failure's row: its reason, and the time of the last one as the period header writes
// dates.
struct FailureRow {
  std::string name;
  std::string reason;
  std::uint32_t count = 0;
  std::string last;
};
// The failure table's only summed figure: its total adds every row's count, unnamed ones too, so
// the test's rows 2+1+1 plus the unnamed 1 give 5.
constexpr Figure<FailureRow> kCount{&FailureRow::count};
// Text accessors for the reason and formatted time cells, which hold strings rather than figures.
constexpr std::string_view ReasonOf(const FailureRow& row) { return row.reason; }
constexpr std::string_view LastOf(const FailureRow& row) { return row.last; }

// Each line: letter, selection, key figure, header, columns, row and total formats with
// their arguments. Both list their records in the order the family gives them.
// clang-format off
constexpr ReportLayout<SessionRecord> kSessionLayouts[] = {
    {'B', Selection::kAll, {}, "\nСеансы связи:\nВх OK\nВх сб\nИсх OK\nИсх сб\nПолуч.kb\nОтпр.kb\n  CPS\n"_cp866,
     {COL_LEFT, COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%lu\n%lu\n%lu\n%.1f\n%.1f\n%.0f\n",
      {kMark, kLink, Value(kInOk), Value(kInFailed), Value(kOutOk), Value(kOutFailed), InKb(kReceived), InKb(kSent),
       Ratio(kFileBytes, kFileSeconds)}},
     {"\nВсего по %lu линкам:\n%lu\n%lu\n%lu\n%lu\n%.1f\n%.1f\n%.0f\n"_cp866,
      {kLinks, Value(kInOk), Value(kInFailed), Value(kOutOk), Value(kOutFailed), InKb(kReceived), InKb(kSent),
       Ratio(kFileBytes, kFileSeconds)}}},
};
// Column order is name, reason, count and last time. The total row fills only the count; its other
// cells are empty.
constexpr ReportLayout<FailureRow> kFailureLayouts[] = {
    {'b', Selection::kAll, {}, "Неудачные сеансы:\nПричина\nРаз\nПоследний\n"_cp866,
     {COL_LEFT, COL_LEFT, COL_RIGHT, COL_LEFT},
     {"%s\n%s\n%lu\n%s\n", {Shown<FailureRow>{Shown<FailureRow>::kName}, Text(&ReasonOf), Value(kCount), Text(&LastOf)}},
     {"Всего неудачных:\n\n%lu\n\n"_cp866, {Value(kCount)}}},
};
// clang-format on

// Ascending by address as numbers, then by text: the order never hangs on the order of
// the log's files.
bool AddressBefore(const std::string& a, const std::string& b) {
  // If CompareAddresses finds two different spellings equal, byte order settles them, so the sort
  // result is fixed. Equal strings return false both ways, as a strict order needs.
  const int order = CompareAddresses(a, b);
  return order != 0 ? order < 0 : a < b;
}

// The links in address order, the sessions without an address in the total row alone.
struct SessionFamily {
  using Record = SessionRecord;

  const std::vector<SessionRecord>& records() const { return links; }
  static bool Shows(const SessionRecord&) { return true; }
  static bool IsLive(const SessionRecord&) { return true; }
  // The link to look at: calls or sessions, and not one OK.
  static char Flag(const SessionRecord& link) { return link.in_ok == 0 && link.out_ok == 0 ? '!' : ' '; }
  // Compares addresses numerically, so 2:5020/9.0 sorts before 2:5020/10.0, where byte order would
  // put "10" first.
  static bool NameBefore(const SessionRecord& a, const SessionRecord& b) { return AddressBefore(a.name, b.name); }
  // A record without a name adds to the totals but gets no row.
  static bool TotalOnly(const SessionRecord& link) { return link.name.empty(); }

  // A copy, because it is sorted in place before layout.
  std::vector<SessionRecord> links;
};

struct FailureFamily {
  using Record = FailureRow;

  const std::vector<FailureRow>& records() const { return rows; }
  static bool Shows(const FailureRow&) { return true; }
  static bool IsLive(const FailureRow&) { return true; }
  static char Flag(const FailureRow&) { return ' '; }
  static bool NameBefore(const FailureRow& a, const FailureRow& b) { return AddressBefore(a.name, b.name); }
  static bool TotalOnly(const FailureRow& row) { return row.name.empty(); }

  std::vector<FailureRow> rows;
};

// Writes day/month/two-digit year and time, zero-padded. A year of 2026 prints as 26.
std::string DateTimeText(std::int64_t local) {
  const LocalMoment moment = SplitLocal(local);
  return Format("%02i/%02i/%02i %02i:%02i:%02i", moment.date.day, moment.date.month,
                static_cast<int>(moment.date.year % 100), moment.hour, moment.minute, moment.second);
}

constexpr std::string_view kAllFailedNote = "! - ни одного удачного сеанса или звонка"_cp866;

}  // namespace

// A null set gives all zeros. Each link adds its in and out counts into one OK sum and one failed
// sum.
SessionTotals TotalsOfSessions(const SessionSet* sessions) {
  SessionTotals totals;
  if (sessions == nullptr) return totals;
  for (const SessionRecord& link : sessions->links()) {
    totals.ok += link.in_ok + link.out_ok;
    totals.failed += link.in_failed + link.out_failed;
  }
  return totals;
}

// True when the letter is in either layout table.
bool IsSessionReportLetter(char letter) {
  return FindLayout(kSessionLayouts, letter) != nullptr || FindLayout(kFailureLayouts, letter) != nullptr;
}

std::optional<LaidOutTable> LayOutSessionReport(char letter, const SessionSet* sessions) {
  // Standing in for a missing set lets both reports still lay out, with zero totals and no rows.
  static const SessionSet kNone;
  const SessionSet& set = sessions != nullptr ? *sessions : kNone;
  if (const auto* layout = FindLayout(kSessionLayouts, letter)) {
    SessionFamily family{set.links()};
    // A stable sort keeps the set's own order among records that compare equal.
    std::stable_sort(family.links.begin(), family.links.end(), SessionFamily::NameBefore);
    LaidOutTable table = LayOutReport(*layout, family);
    // No link to mark: drawn without the mark column, as the link reports are.
    if (table.row_count() <= 2) return table.WithoutFirstColumn();
    // Unnamed records are skipped: they have no row to carry a '!', so they must not add the note
    // explaining it.
    for (const SessionRecord& link : family.links) {
      if (!link.name.empty() && SessionFamily::Flag(link) == '!') {
        table.set_note(std::string(kAllFailedNote));
        break;
      }
    }
    return table;
  }
  if (const auto* layout = FindLayout(kFailureLayouts, letter)) {
    FailureFamily family;
    for (const FailureRecord& failure : set.failures()) {
      // The last time is formatted here, because the layout takes text accessors for that column.
      family.rows.push_back(FailureRow{failure.name, failure.reason, failure.count, DateTimeText(failure.last)});
    }
    // By address, then most first.
    std::stable_sort(family.rows.begin(), family.rows.end(), [](const FailureRow& a, const FailureRow& b) {
      // Equal counts fall back to reason text order, so the result does not depend on the set's
      // order.
      if (a.name != b.name) return AddressBefore(a.name, b.name);
      return a.count != b.count ? a.count > b.count : a.reason < b.reason;
    });
    return LayOutReport(*layout, family);
  }
  // Any letter outside both tables.
  return std::nullopt;
}

}  // namespace kestrum
