// A report described as data: its header, columns, which records it lists, in which
// order, how each row and the total row read and what the bars show. One procedure,
// LayOutReport, lays out any such report over the records of one family (areas, links,
// days or hours) into the cells that a text report and the page both draw, so that
// adding a report means adding one layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "report/laid_out_table.h"

namespace kestrum {

// Up to N items given as a braced list, for constant tables.
template <typename T, std::size_t N>
struct Few {
  constexpr Few(std::initializer_list<T> list) : size(std::min(list.size(), N)) {  // NOLINT: a list reads best
    std::copy_n(list.begin(), size, items.begin());
  }
  constexpr const T* begin() const { return items.data(); }
  constexpr const T* end() const { return items.data() + size; }

  std::array<T, N> items{};
  std::size_t size = 0;
};

// One figure of a record: a message counter (added up modulo 2^32) or a byte total.
template <typename Record>
struct Figure {
  std::uint32_t Record::*counter = nullptr;
  double Record::*bytes = nullptr;

  double Of(const Record& record) const {
    return counter != nullptr ? static_cast<double>(record.*counter) : record.*bytes;
  }
};

// A figure's value for one record or added up over a report's records, printed as the
// counter or byte total it is.
struct Amount {
  bool is_counter = false;
  std::uint32_t counter = 0;
  double bytes = 0.0;

  double AsDouble() const { return is_counter ? static_cast<double>(counter) : bytes; }
  FormatArg AsArg() const { return is_counter ? FormatArg(counter) : FormatArg(bytes); }
};

// The most columns of a report, and so of arguments of a row.
inline constexpr std::size_t kMaxReportColumns = 9;

// What one argument of a row or total format stands for. In a row a figure is the
// record's, in the total row it is the sum over the report's records.
template <typename Record>
struct Shown {
  enum Kind {
    kFlag,         // rows: the record's flag letter
    kName,         // rows: the record's name
    kValue,        // the figure as it is
    kKb,           // the figure in kilobytes
    kShare,        // rows: the record's percentage of the figure's sum
    kRows,         // total: the number of rows
    kPercentSign,  // total: the character %
    kText,         // rows: a text of the record
    kRatio,        // the figure over the figure `over` (0 where that is 0)
    kChange,       // the change from `before` to the figure, in percent (text: ChangeText)
    kMoment,       // rows: the record's `moment` as a stamp's date and time; total: empty
  };
  Kind kind = kName;
  Figure<Record> figure{};
  Figure<Record> before{};                            // kChange
  std::int64_t Record::*moment = nullptr;             // kMoment
  std::string_view (*text)(const Record&) = nullptr;  // kText
  Figure<Record> over{};                              // kRatio
};

// Which records a report lists, of those its family shows.
enum class Selection {
  kLive,        // those with any traffic
  kDead,        // those without
  kKeyNonZero,  // those whose key figure is not zero
  kAll,         // every one, in the family's order
  // Those that compare this period with the compared window (see Family::WasLive):
  kLiveInEither,  // those with traffic in either window
  kGoneQuiet,     // those with traffic in the compared window and none in this one
};

// A row's format and what its arguments stand for.
template <typename Record>
struct RowFormat {
  std::string_view format{};
  Few<Shown<Record>, kMaxReportColumns> args{};
};

// A report, one line of a constant table. The order is most of the key figure first,
// then by name (by name alone without a key), or the family's own for kAll; with a
// rank, the least rank first, then by name. A report with a key has bars of it.
template <typename Record>
struct ReportLayout {
  char letter = 0;
  Selection selection = Selection::kLive;
  Figure<Record> key{};
  std::string_view header{};  // cells, each ended by a newline, shown as they stand; a bare list's title
  Few<std::uint32_t, kMaxReportColumns> columns{};
  RowFormat<Record> row{};
  RowFormat<Record> total{};
  bool bare_list = false;  // names alone, one a line after an empty line, no table
  std::int64_t (*rank)(const Record&) = nullptr;
};

// The arguments of rows and totals, the figure's record type deduced.
template <typename Record>
constexpr Shown<Record> Value(Figure<Record> figure) {
  return {Shown<Record>::kValue, figure};
}
template <typename Record>
constexpr Shown<Record> InKb(Figure<Record> figure) {
  return {Shown<Record>::kKb, figure};
}
template <typename Record>
constexpr Shown<Record> Share(Figure<Record> figure) {
  return {Shown<Record>::kShare, figure};
}
template <typename Record>
constexpr Shown<Record> Text(std::string_view (*text)(const Record&)) {
  Shown<Record> shown{Shown<Record>::kText};
  shown.text = text;
  return shown;
}
template <typename Record>
constexpr Shown<Record> Ratio(Figure<Record> figure, Figure<Record> over) {
  Shown<Record> shown{Shown<Record>::kRatio, figure};
  shown.over = over;
  return shown;
}
template <typename Record>
constexpr Shown<Record> Change(Figure<Record> now, Figure<Record> before) {
  return {Shown<Record>::kChange, now, before};
}
template <typename Record>
constexpr Shown<Record> Moment(std::int64_t Record::*moment) {
  return {Shown<Record>::kMoment, {}, {}, moment};
}

// A change from before to now, in percent with one decimal and its sign ("+12.5",
// "-73.1"); "нов." (new) where before is 0 and now is not, and "+0.0" where both are 0.
std::string ChangeText(double now, double before);

// A moment (CivilSeconds of a local date and time) as the period header writes a date
// and time, without the seconds.
std::string MomentText(std::int64_t local);

// Sorts records, given in set order, as inserting each one ahead of the first that is
// not strictly before it would: a stable sort of the reversed sequence, in O(n log n),
// so later records precede earlier ones the order cannot tell apart.
template <typename Record, typename Before>
void SortAsInserted(std::vector<const Record*>& records, Before before) {
  std::reverse(records.begin(), records.end());
  std::stable_sort(records.begin(), records.end(), before);
}

// Bytes shown as kilobytes: times 1/1024.
inline double Kb(double bytes) { return bytes * (1.0 / 1024); }

// The layout of the letter among the family's layouts; nullptr if none.
template <typename Record, std::size_t N>
const ReportLayout<Record>* FindLayout(const ReportLayout<Record> (&layouts)[N], char letter) {
  const auto found =
      std::find_if(layouts, layouts + N, [letter](const auto& layout) { return layout.letter == letter; });
  return found == layouts + N ? nullptr : found;
}

namespace layout_detail {

template <typename Record>
Amount AmountOf(const Figure<Record>& figure, const Record& record) {
  Amount amount;
  amount.is_counter = figure.counter != nullptr;
  if (amount.is_counter) {
    amount.counter = record.*figure.counter;
  } else {
    amount.bytes = record.*figure.bytes;
  }
  return amount;
}

// The sum over the records, taken in set order: counters wrap, byte totals add as doubles.
template <typename Record>
Amount SumOf(const Figure<Record>& figure, const std::vector<const Record*>& records) {
  Amount total;
  total.is_counter = figure.counter != nullptr;
  for (const Record* record : records) {
    const Amount one = AmountOf(figure, *record);
    total.counter += one.counter;
    total.bytes += one.bytes;
  }
  return total;
}

// Whether a record had traffic in the compared window, for a family that tells (WasLive);
// a family that does not never compares.
template <typename Family, typename Record>
bool WasLiveOf(const Record& record) {
  if constexpr (requires { Family::WasLive(record); }) {
    return Family::WasLive(record);
  } else {
    return false;
  }
}

// The records of the family that the report lists, in set order. A family tells of a
// record whether it had traffic in the compared window (WasLive).
template <typename Family>
std::vector<const typename Family::Record*> Select(const ReportLayout<typename Family::Record>& layout,
                                                   const Family& family) {
  std::vector<const typename Family::Record*> records;
  for (const auto& record : family.records()) {
    if (!family.Shows(record)) continue;
    bool chosen = false;
    switch (layout.selection) {
      case Selection::kLive: chosen = Family::IsLive(record); break;
      case Selection::kDead: chosen = !Family::IsLive(record); break;
      case Selection::kKeyNonZero: chosen = layout.key.Of(record) != 0.0; break;
      case Selection::kAll: chosen = true; break;
      case Selection::kLiveInEither: chosen = Family::IsLive(record) || WasLiveOf<Family>(record); break;
      case Selection::kGoneQuiet: chosen = !Family::IsLive(record) && WasLiveOf<Family>(record); break;
    }
    if (chosen) records.push_back(&record);
  }
  return records;
}

// A ratio of two figures; 0 without the second.
inline double RatioOf(double value, double over) { return over == 0.0 ? 0.0 : value / over; }

// The texts of a row's or total's arguments that are made for it (changes, moments).
using ArgTexts = std::array<std::string, kMaxReportColumns>;

// The arguments of the total row, over the records summed; `rows` of them are listed;
// texts holds those made for it.
template <typename Record>
std::vector<FormatArg> TotalArgs(const ReportLayout<Record>& layout, const std::vector<const Record*>& records,
                                 std::size_t rows, ArgTexts* texts) {
  std::vector<FormatArg> args;
  for (std::size_t i = 0; i < layout.total.args.size; ++i) {
    const Shown<Record>& shown = layout.total.args.items[i];
    switch (shown.kind) {
      case Shown<Record>::kChange:
        (*texts)[i] = ChangeText(SumOf(shown.figure, records).AsDouble(), SumOf(shown.before, records).AsDouble());
        args.emplace_back((*texts)[i]);
        break;
      case Shown<Record>::kValue: args.push_back(SumOf(shown.figure, records).AsArg()); break;
      case Shown<Record>::kKb: args.emplace_back(Kb(SumOf(shown.figure, records).AsDouble())); break;
      case Shown<Record>::kRatio:
        args.emplace_back(RatioOf(SumOf(shown.figure, records).AsDouble(), SumOf(shown.over, records).AsDouble()));
        break;
      case Shown<Record>::kRows: args.emplace_back(rows); break;
      case Shown<Record>::kPercentSign: args.emplace_back('%'); break;
      default: args.emplace_back(std::string_view()); break;
    }
  }
  return args;
}

// A figure's percentage of its sum; a row without the figure has 0 of it, even when
// every row is without it.
inline double ShareOf(double value, double sum) { return value == 0.0 ? 0.0 : value * 100.0 / sum; }

// The arguments of one record's row; sums[i] is the sum behind a share at argument i;
// texts holds those made for it.
template <typename Family>
void RowArgs(const ReportLayout<typename Family::Record>& layout, const typename Family::Record& record,
             const std::array<double, kMaxReportColumns>& sums, ArgTexts* texts, std::vector<FormatArg>* args) {
  using Record = typename Family::Record;
  args->clear();
  for (std::size_t i = 0; i < layout.row.args.size; ++i) {
    const Shown<Record>& shown = layout.row.args.items[i];
    switch (shown.kind) {
      case Shown<Record>::kFlag: args->emplace_back(Family::Flag(record)); break;
      case Shown<Record>::kName: args->emplace_back(record.name); break;
      case Shown<Record>::kValue: args->push_back(AmountOf(shown.figure, record).AsArg()); break;
      case Shown<Record>::kKb: args->emplace_back(Kb(shown.figure.Of(record))); break;
      case Shown<Record>::kShare: args->emplace_back(ShareOf(shown.figure.Of(record), sums[i])); break;
      case Shown<Record>::kText: args->emplace_back(shown.text(record)); break;
      case Shown<Record>::kRatio: args->emplace_back(RatioOf(shown.figure.Of(record), shown.over.Of(record))); break;
      case Shown<Record>::kChange:
        (*texts)[i] = ChangeText(shown.figure.Of(record), shown.before.Of(record));
        args->emplace_back((*texts)[i]);
        break;
      case Shown<Record>::kMoment:
        (*texts)[i] = MomentText(record.*shown.moment);
        args->emplace_back((*texts)[i]);
        break;
      default: args->emplace_back(std::string_view()); break;
    }
  }
}

}  // namespace layout_detail

// Lays out one report. The family gives the records in set order (records()) and says of
// each whether it is shown at all (Shows), whether it has traffic (IsLive), its flag
// letter (Flag) and whether its name stays in front of another's (NameBefore); a family
// may also tell records that count in the total row but have no row of their own
// (TotalOnly).
template <typename Family>
LaidOutTable LayOutReport(const ReportLayout<typename Family::Record>& layout, const Family& family) {
  using Record = typename Family::Record;
  std::vector<const Record*> records = layout_detail::Select(layout, family);
  // Sums are taken before the records are ordered, in set order.
  std::array<double, kMaxReportColumns> sums{};
  for (std::size_t i = 0; i < layout.row.args.size; ++i) {
    const Shown<Record>& shown = layout.row.args.items[i];
    if (shown.kind == Shown<Record>::kShare) sums[i] = layout_detail::SumOf(shown.figure, records).AsDouble();
  }
  std::size_t summed_only = 0;
  if constexpr (requires(const Record& record) { Family::TotalOnly(record); }) {
    const auto listed_end = std::stable_partition(records.begin(), records.end(),
                                                  [](const Record* record) { return !Family::TotalOnly(*record); });
    summed_only = static_cast<std::size_t>(records.end() - listed_end);
  }
  layout_detail::ArgTexts total_texts;
  const std::vector<FormatArg> total_args =
      layout_detail::TotalArgs(layout, records, records.size() - summed_only, &total_texts);
  // No record at all, listed or summed only: nothing in the period.
  const bool empty = records.empty();
  records.resize(records.size() - summed_only);

  const bool by_key = layout.selection == Selection::kKeyNonZero;
  if (layout.selection != Selection::kAll) {
    SortAsInserted(records, [&](const Record* a, const Record* b) {
      if (by_key && layout.key.Of(*a) != layout.key.Of(*b)) return layout.key.Of(*a) > layout.key.Of(*b);
      if (layout.rank != nullptr && layout.rank(*a) != layout.rank(*b)) return layout.rank(*a) < layout.rank(*b);
      return Family::NameBefore(*a, *b);
    });
  }

  if (layout.bare_list) {
    LaidOutTable list = LaidOutTable::BareList(layout.header);
    for (const Record* record : records) list.AddRow(record->name, kNoBar);
    list.set_empty(empty);
    return list;
  }

  LaidOutTable table(layout.columns.begin(), layout.columns.end());
  const bool bars = layout.key.counter != nullptr || layout.key.bytes != nullptr;
  const double edge_bar = bars ? kNoBar : 0.0;
  table.AddRow(layout.header, edge_bar);
  std::vector<FormatArg> args;
  layout_detail::ArgTexts texts;
  std::string text;
  const ParsedFormat row_format(layout.row.format);
  for (const Record* record : records) {
    layout_detail::RowArgs<Family>(layout, *record, sums, &texts, &args);
    text.clear();
    row_format.Append(text, args);
    table.AddRow(text, bars ? layout.key.Of(*record) : 0.0);
  }
  text.clear();
  AppendFormat(text, layout.total.format, total_args);
  table.AddRow(text, edge_bar);
  table.set_empty(empty);
  return table;
}

}  // namespace kestrum
