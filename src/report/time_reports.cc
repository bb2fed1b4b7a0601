#include "report/time_reports.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/local_time.h"
#include "report/report_layout.h"

namespace kestrum {

namespace {

// One row of a report of days or hours: its label and what the shown areas' lines of
// that day or hour added up to.
struct TimeRow {
  std::string name;
  std::uint32_t imported = 0;
  std::uint32_t exported = 0;
  std::uint32_t dupes = 0;
  double imported_bytes = 0.0;
  std::string days;  // of a month or year: the days the log held of those in the window
};
constexpr std::string_view DaysOf(const TimeRow& row) { return row.days; }

constexpr Figure<TimeRow> kImported{&TimeRow::imported};
constexpr Figure<TimeRow> kExported{&TimeRow::exported};
constexpr Figure<TimeRow> kDupes{&TimeRow::dupes};
constexpr Figure<TimeRow> kBytes{nullptr, &TimeRow::imported_bytes};
constexpr Shown<TimeRow> kName{Shown<TimeRow>::kName};
constexpr Shown<TimeRow> kRows{Shown<TimeRow>::kRows};
constexpr Shown<TimeRow> kPercent{Shown<TimeRow>::kPercentSign};

// Each line: letter, selection, key figure, header, columns, row and total formats with
// their arguments. Every row is listed in time order, the bars drawn by the imported
// messages; the first cell is the day's or hour's. Headers go to the table as they
// stand, so " %% " shows two percent signs.
// One report to a few lines, laid out by hand.
// clang-format off
constexpr ReportLayout<TimeRow> kLayouts[] = {
    {'C', Selection::kAll, kImported, "По дням:\n Imp \n   kb   \n Exp \n Dup \n"_cp866,
     {COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%s\n%lu\n%.1f\n%lu\n%lu\n", {kName, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}},
     {"Всего дней: %lu\n%lu\n%.1f\n%lu\n%lu\n"_cp866,
      {kRows, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}}},
    {'H', Selection::kAll, kImported, "По часам:\n Imp \n   kb   \n %% \n"_cp866,
     {COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%s\n%lu\n%.1f\n%.1f\n", {kName, Value(kImported), InKb(kBytes), Share(kImported)}},
     {"Всего:\n%lu\n%.1f\n100%c\n"_cp866, {Value(kImported), InKb(kBytes), kPercent}}},
    {'M', Selection::kAll, kImported, "По месяцам:\n Imp \n   kb   \n Exp \n Dup \nДней\n"_cp866,
     {COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%s\n%lu\n%.1f\n%lu\n%lu\n%s\n", {kName, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes), Text(&DaysOf)}},
     {"Всего месяцев: %lu\n%lu\n%.1f\n%lu\n%lu\n\n"_cp866,
      {kRows, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}}},
    {'Y', Selection::kAll, kImported, "По годам:\n Imp \n   kb   \n Exp \n Dup \nДней\n"_cp866,
     {COL_LEFT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%s\n%lu\n%.1f\n%lu\n%lu\n%s\n", {kName, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes), Text(&DaysOf)}},
     {"Всего лет: %lu\n%lu\n%.1f\n%lu\n%lu\n\n"_cp866,
      {kRows, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}}},
};
// clang-format on

// Weekday abbreviations from Sunday, as the dates' weekdays are counted.
constexpr std::array<std::string_view, 7> kWeekdays = {"Вс"_cp866, "Пн"_cp866, "Вт"_cp866, "Ср"_cp866,
                                                       "Чт"_cp866, "Пт"_cp866, "Сб"_cp866};
constexpr std::string_view kUpTo = "до"_cp866;

// The charts' titles and descriptions: of C, H, M and Y.
constexpr std::pair<std::string_view, std::string_view> kChartTexts[] = {
    {"По дням: сообщения"_cp866,
     "Столбики сообщений, импортированных и экспортированных за каждый день периода; цифры - в таблице под ним"_cp866},
    {"По часам: сообщения"_cp866,
     "Столбики сообщений, импортированных и экспортированных в каждый час суток; цифры - в таблице под ним"_cp866},
    {"По месяцам: сообщения"_cp866,
     "Столбики сообщений, импортированных и экспортированных за каждый месяц периода; цифры - в таблице под ним"_cp866},
    {"По годам: сообщения"_cp866,
     "Столбики сообщений, импортированных и экспортированных за каждый год периода; цифры - в таблице под ним"_cp866},
};
constexpr std::string_view kImportedName = "импорт"_cp866;
constexpr std::string_view kExportedName = "экспорт"_cp866;
constexpr std::string_view kBarTitle = "%s: импорт %lu, экспорт %lu"_cp866;

// The rows as the layouts see them, in time order.
struct TimeFamily {
  using Record = TimeRow;

  const std::vector<TimeRow>& records() const { return rows; }
  static bool Shows(const TimeRow&) { return true; }
  static bool IsLive(const TimeRow&) { return true; }
  static char Flag(const TimeRow&) { return ' '; }
  static bool NameBefore(const TimeRow&, const TimeRow&) { return false; }

  const std::vector<TimeRow>& rows;
};

TimeRow RowOf(std::string name, const TrafficFigures& figures) {
  return TimeRow{std::move(name), figures.imported, figures.exported, figures.dupes, figures.imported_bytes, {}};
}

// A day's row is labelled with its weekday and its date as the period header writes
// dates; a first row that also holds the days before it, with "до" (up to) instead.
std::vector<TimeRow> DayRows(const TimeFigures* times) {
  std::vector<TimeRow> rows;
  if (times == nullptr) return rows;
  for (const TimeFigures::DayRow& row : times->DayRows()) {
    const CivilDate date = DateOfDay(row.day);
    const std::string_view first = row.with_days_before ? kUpTo : kWeekdays[static_cast<std::size_t>(date.weekday)];
    rows.push_back(RowOf(Format("%s %2i/%02i/%02i", first, date.day, date.month, date.year - 2000), row.figures));
  }
  return rows;
}

std::vector<TimeRow> HourRows(const TimeFigures* times);

// The rows of the months (by_year: the years) of the window, each with the figures of
// its days and the days the log held: "30" when it held every day of the window in it,
// "28/30" when it held 28 of them whole, "28/30+1" when it also held part of one more.
// How many of a month's or year's days in the window the log held, whole and in part.
struct DaysHeld {
  int whole = 0;
  int part = 0;
  int all = 0;

  void Add(TimeFigures::Held held) {
    ++all;
    if (held == TimeFigures::Held::kWhole) ++whole;
    if (held == TimeFigures::Held::kPart) ++part;
  }
  // "30" when every day was held whole, else "28/30", and "+1" for a day held in part.
  std::string Text() const {
    if (whole == all) return Format("%i", all);
    return Format("%i/%i", whole, all) + (part != 0 ? Format("+%i", part) : std::string());
  }
};

void AddFigures(TimeRow& row, const TrafficFigures& figures) {
  row.imported += figures.imported;
  row.exported += figures.exported;
  row.dupes += figures.dupes;
  row.imported_bytes += figures.imported_bytes;
}

std::vector<TimeRow> CalendarRows(const TimeFigures* times, bool by_year) {
  std::vector<TimeRow> rows;
  if (times == nullptr || times->last_day() < times->first_day()) return rows;
  const std::vector<TimeFigures::DayRow> days = times->DayRows();
  std::size_t next = 0;
  std::vector<DaysHeld> held;
  std::int64_t key = -1;
  for (std::int64_t day = times->first_day(); day <= times->last_day(); ++day) {
    const CivilDate date = DateOfDay(day);
    const std::int64_t this_key = by_year ? date.year : date.year * 12 + date.month;
    if (this_key != key) {
      key = this_key;
      rows.push_back(RowOf(by_year ? Format("%04li", static_cast<long>(date.year))
                                   : Format("%02i/%02i", date.month, static_cast<int>(date.year % 100)),
                           TrafficFigures{}));
      held.emplace_back();
    }
    // The day rows begin at the window's first day, or later in a very long window.
    while (next < days.size() && days[next].day < day) ++next;
    if (next < days.size() && days[next].day == day) AddFigures(rows.back(), days[next].figures);
    held.back().Add(times->DayHeld(day));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].days = held[i].Text();
  return rows;
}

std::vector<TimeRow> RowsOf(char letter, const TimeFigures* times) {
  switch (letter) {
    case 'C': return DayRows(times);
    case 'M': return CalendarRows(times, false);
    case 'Y': return CalendarRows(times, true);
    default: return HourRows(times);
  }
}

std::vector<TimeRow> HourRows(const TimeFigures* times) {
  std::vector<TimeRow> rows;
  for (std::size_t hour = 0; hour < 24; ++hour) {
    rows.push_back(
        RowOf(Format("%02i:00", static_cast<int>(hour)), times != nullptr ? times->hours()[hour] : TrafficFigures{}));
  }
  return rows;
}

}  // namespace

bool IsTimeReportLetter(char letter) { return FindLayout(kLayouts, letter) != nullptr; }

std::optional<LaidOutTable> LayOutTimeReport(char letter, const TimeFigures* times) {
  const auto* layout = FindLayout(kLayouts, letter);
  if (layout == nullptr) return std::nullopt;
  const std::vector<TimeRow> rows = RowsOf(letter, times);
  LaidOutTable table = LayOutReport(*layout, TimeFamily{rows});
  table.set_empty(std::all_of(rows.begin(), rows.end(), [](const TimeRow& row) {
    return row.imported == 0 && row.exported == 0 && row.dupes == 0 && row.imported_bytes == 0.0;
  }));
  return table;
}

std::optional<BarChart> TimeChart(char letter, const TimeFigures* times, std::string id) {
  if (FindLayout(kLayouts, letter) == nullptr) return std::nullopt;
  BarChart chart;
  chart.id = std::move(id);
  const auto& texts = kChartTexts[letter == 'C' ? 0 : letter == 'H' ? 1 : letter == 'M' ? 2 : 3];
  chart.title = texts.first;
  chart.description = texts.second;
  chart.first_name = kImportedName;
  chart.second_name = kExportedName;
  for (const TimeRow& row : RowsOf(letter, times)) {
    ChartBar bar;
    // A day's label is its date without the year; an hour's, the hour; a month's and a
    // year's, the row's own.
    bar.label = letter == 'C'   ? row.name.substr(row.name.size() - 8, 5)
                : letter == 'H' ? row.name.substr(0, 2)
                                : row.name;
    bar.title = Format(kBarTitle, row.name, row.imported, row.exported);
    bar.first = row.imported;
    bar.second = row.exported;
    chart.bars.push_back(std::move(bar));
  }
  return chart;
}

}  // namespace kestrum
