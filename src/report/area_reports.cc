#include "report/area_reports.h"

#include <string>
#include <utility>

#include "platform/cp866.h"
#include "report/report_layout.h"
#include "tosser/area_name.h"

namespace kestrum {

namespace {

constexpr Figure<AreaRecord> kImported{&AreaRecord::imported};
constexpr Figure<AreaRecord> kExported{&AreaRecord::exported};
constexpr Figure<AreaRecord> kDupes{&AreaRecord::dupes};
constexpr Figure<AreaRecord> kBytes{nullptr, &AreaRecord::imported_bytes};
constexpr Shown<AreaRecord> kFlag{Shown<AreaRecord>::kFlag};
constexpr Shown<AreaRecord> kName{Shown<AreaRecord>::kName};
constexpr Shown<AreaRecord> kRows{Shown<AreaRecord>::kRows};
constexpr Shown<AreaRecord> kPercent{Shown<AreaRecord>::kPercentSign};

constexpr Selection kByKey = Selection::kKeyNonZero;
constexpr std::uint32_t kTrafficName = COL_LEFT | 35;  // longer names are cut by the table

// Each line: letter, selection, key figure, header, columns, row and total formats with
// their arguments. Every text is a row of cells ended by '\n'; the first cell is the flag
// letter's (empty in headers and totals), but for d, whose header is the title of its
// list alone. Headers go to the table as they stand, so " %% " shows two percent signs.
// One report to a few lines, laid out by hand.
// clang-format off
constexpr ReportLayout<AreaRecord> kLayouts[] = {
    {'A', Selection::kLive, {}, "\nЖивые эхи:\n Imp \n   kb   \n Exp \n Dup \n"_cp866,
     {COL_LEFT, COL_LEFT | 45, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%.1f\n%lu\n%lu\n", {kFlag, kName, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}},
     {"\nВсего по %lu эхам:\n%lu\n%.1f\n%lu\n%lu\n"_cp866,
      {kRows, Value(kImported), InKb(kBytes), Value(kExported), Value(kDupes)}}},
    {'I', kByKey, kImported, "\nИмпортировано в Эхи:\n  kb  \n Msg \n %% \n"_cp866,
     {COL_LEFT, kTrafficName, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%.1f\n%lu\n%.1f\n", {kFlag, kName, InKb(kBytes), Value(kImported), Share(kImported)}},
     {"\nВсего по %lu эхам:\n%.1f\n%lu\n100%c\n"_cp866, {kRows, InKb(kBytes), Value(kImported), kPercent}}},
    {'E', kByKey, kExported, "\nЭкспортировано из эх:\n Msg \n %% \n"_cp866,
     {COL_LEFT, kTrafficName, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%.1f\n", {kFlag, kName, Value(kExported), Share(kExported)}},
     {"\nВсего по %lu эхам:\n%lu\n100%c\n"_cp866, {kRows, Value(kExported), kPercent}}},
    {'i', kByKey, kBytes, "\nИмпортировано в Эхи:\n Msg \n  kb  \n %% \n"_cp866,
     {COL_LEFT, kTrafficName, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%.1f\n%.1f\n", {kFlag, kName, Value(kImported), InKb(kBytes), Share(kBytes)}},
     {"\nВсего по %lu эхам:\n%lu\n%.1f\n100%c\n"_cp866, {kRows, Value(kImported), InKb(kBytes), kPercent}}},
    {'D', Selection::kDead, {}, "\nМёртвые эхи:\n"_cp866, {COL_LEFT, COL_LEFT | 75},
     {"%c\n%s\n", {kFlag, kName}}, {"\nВсего %lu мёртвых эх\n"_cp866, {kRows}}},
    {'P', kByKey, kDupes, "\nЭхи с дупами:\n Dup \n %% \n"_cp866, {COL_LEFT, COL_LEFT | 40, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%.1f\n", {kFlag, kName, Value(kDupes), Share(kDupes)}},
     {"\nДупов по %lu эхам:\n%lu\n100%c\n"_cp866, {kRows, Value(kDupes), kPercent}}},
    {'d', Selection::kDead, {}, "Мёртвые эхи:\n"_cp866, {}, {}, {}, true},
};

// An area as the reports that compare see it: its figures in this period and in the
// compared window.
struct AreaComparison {
  std::string_view name;
  std::uint32_t imported = 0;
  std::uint32_t exported = 0;
  std::uint32_t dupes = 0;
  std::uint32_t flags = 0;
  std::uint32_t imported_before = 0;
  std::uint32_t exported_before = 0;
  std::uint32_t dupes_before = 0;
  std::int64_t last_before = kNoStamp;  // the local time of its last area line there
};

constexpr Figure<AreaComparison> kNow{&AreaComparison::imported};
constexpr Figure<AreaComparison> kBefore{&AreaComparison::imported_before};
constexpr Figure<AreaComparison> kExportedNow{&AreaComparison::exported};
constexpr Figure<AreaComparison> kExportedBefore{&AreaComparison::exported_before};
constexpr Shown<AreaComparison> kComparedFlag{Shown<AreaComparison>::kFlag};
constexpr Shown<AreaComparison> kComparedName{Shown<AreaComparison>::kName};
constexpr Shown<AreaComparison> kComparedRows{Shown<AreaComparison>::kRows};

// R: the greatest fall of imported messages first.
constexpr std::int64_t ImportedChange(const AreaComparison& area) {
  return std::int64_t{area.imported} - std::int64_t{area.imported_before};
}
// Q: the area quiet longest first.
constexpr std::int64_t LastLineBefore(const AreaComparison& area) { return area.last_before; }

// R's names are cut so that R keeps within the 79 columns of a text report at the widest
// figures it is laid out for: counters of six digits, the most that A keeps within the
// line with its 45-character names, and changes of eight characters (+99900.0, a rise to
// a thousand times; -100.0; "нов."). The mark, 29 characters of a name, twice 6 + 6 + 8
// and the nine frame characters fill the line; the title takes the 29. Wider figures
// narrow the names further (COL_FIT), down to twelve characters.
constexpr std::uint32_t kComparedAreaName = COL_LEFT | COL_FIT | 29;

// clang-format off
constexpr ReportLayout<AreaComparison> kComparisonLayouts[] = {
    {'R', Selection::kLiveInEither, {}, "\nСравнение с прошлым периодом:\n Imp \n Prev \n +-% \n Exp \n Prev \n +-% \n"_cp866,
     {COL_LEFT, kComparedAreaName, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%lu\n%s\n%lu\n%lu\n%s\n",
      {kComparedFlag, kComparedName, Value(kNow), Value(kBefore), Change(kNow, kBefore),
       Value(kExportedNow), Value(kExportedBefore), Change(kExportedNow, kExportedBefore)}},
     {"\nВсего по %lu эхам:\n%lu\n%lu\n%s\n%lu\n%lu\n%s\n"_cp866,
      {kComparedRows, Value(kNow), Value(kBefore), Change(kNow, kBefore),
       Value(kExportedNow), Value(kExportedBefore), Change(kExportedNow, kExportedBefore)}},
     false, ImportedChange},
    {'Q', Selection::kGoneQuiet, {}, "\nЗатихшие эхи:\n Imp \n Exp \n Last \n"_cp866,
     {COL_LEFT, COL_LEFT | 40, COL_RIGHT, COL_RIGHT, COL_RIGHT},
     {"%c\n%s\n%lu\n%lu\n%s\n",
      {kComparedFlag, kComparedName, Value(kBefore), Value(kExportedBefore), Moment(&AreaComparison::last_before)}},
     {"\nВсего по %lu эхам:\n%lu\n%lu\n\n"_cp866, {kComparedRows, Value(kBefore), Value(kExportedBefore)}},
     false, LastLineBefore},
};
// clang-format on

// The page's titles of I and i, which share the text reports' title.
constexpr std::string_view kImportedByMessages = "Импортировано в эхи: по сообщениям"_cp866;
constexpr std::string_view kImportedByBytes = "Импортировано в эхи: по килобайтам"_cp866;

// P(assthrough), D(eleted), U(nknown) or blank.
char FlagLetter(std::uint32_t flags) {
  if (flags & AREA_PASSTHROUGH) return 'P';
  if (flags & AREA_DELETED) return 'D';
  if (flags & AREA_UNKNOWN) return 'U';
  return ' ';
}

// What each mark of the first column means, in the page's note under a table that shows it.
constexpr std::pair<char, std::string_view> kFlagMeanings[] = {
    {'P', "P - транзитная эха"_cp866}, {'D', "D - удалённая эха"_cp866}, {'U', "U - неизвестная эха"_cp866}};

// The meanings of the marks that the table's rows show, or empty. Every area table's
// first column holds the marks.
std::string FlagNote(const LaidOutTable& table) {
  std::string note;
  if (table.bare_list()) return note;
  for (const auto& [flag, meaning] : kFlagMeanings) {
    for (std::size_t row = 1; row + 1 < table.row_count(); ++row) {
      if (table.Cell(row, 0) == std::string_view(&flag, 1)) {
        note.append(note.empty() ? "" : ", ").append(meaning);
        break;
      }
    }
  }
  return note;
}

// The areas as the layouts see them.
struct AreaFamily {
  using Record = AreaRecord;

  const AreaSet& records() const { return areas; }

  // Ignored areas are never shown; deleted and unknown areas unless their Show keyword is
  // No; nor areas met only in the compared window.
  bool Shows(const AreaRecord& area) const {
    return (area.flags & HiddenAreaFlags(options.show_deleted, options.show_unknown)) == 0;
  }
  // Bytes alone do not make an area live.
  static bool IsLive(const AreaRecord& area) { return area.imported != 0 || area.exported != 0 || area.dupes != 0; }
  // P(assthrough), D(eleted), U(nknown) or blank.
  static char Flag(const AreaRecord& area) { return FlagLetter(area.flags); }
  static bool NameBefore(const AreaRecord& a, const AreaRecord& b) { return CompareAreaNames(b.name, a.name) > 0; }

  const AreaSet& areas;
  ReportOptions options;
};

// The shown areas, those met only in the compared window among them, with both windows'
// figures, in set order.
struct ComparisonFamily {
  using Record = AreaComparison;

  const std::vector<AreaComparison>& records() const { return rows; }
  static bool Shows(const AreaComparison&) { return true; }
  static bool IsLive(const AreaComparison& area) { return area.imported != 0 || area.exported != 0 || area.dupes != 0; }
  static bool WasLive(const AreaComparison& area) {
    return area.imported_before != 0 || area.exported_before != 0 || area.dupes_before != 0;
  }
  static char Flag(const AreaComparison& area) { return FlagLetter(area.flags); }
  static bool NameBefore(const AreaComparison& a, const AreaComparison& b) {
    return CompareAreaNames(b.name, a.name) > 0;
  }

  std::vector<AreaComparison> rows;
};

ComparisonFamily ComparisonsOf(const AreaSet& areas, const ReportOptions& options) {
  const std::uint32_t hidden =
      HiddenAreaFlags(options.show_deleted, options.show_unknown) & ~std::uint32_t{AREA_COMPARED_ONLY};
  ComparisonFamily family;
  for (const AreaRecord& area : areas) {
    if ((area.flags & hidden) != 0) continue;
    AreaComparison row{area.name, area.imported, area.exported, area.dupes, area.flags};
    if (const ComparedAreaFigures* before = areas.ComparedOf(area)) {
      row.imported_before = before->imported;
      row.exported_before = before->exported;
      row.dupes_before = before->dupes;
      row.last_before = before->last;
    }
    family.rows.push_back(row);
  }
  return family;
}

}  // namespace

bool IsAreaReportLetter(char letter) {
  return FindLayout(kLayouts, letter) != nullptr || FindLayout(kComparisonLayouts, letter) != nullptr;
}

std::optional<LaidOutTable> LayOutAreaReport(char letter, const AreaSet& areas, const ReportOptions& options) {
  if (const auto* layout = FindLayout(kComparisonLayouts, letter)) {
    LaidOutTable table = LayOutReport(*layout, ComparisonsOf(areas, options));
    table.set_note(FlagNote(table));
    return table;
  }
  const auto* layout = FindLayout(kLayouts, letter);
  if (layout == nullptr) return std::nullopt;
  LaidOutTable table = LayOutReport(*layout, AreaFamily{areas, options});
  table.set_note(FlagNote(table));
  if (letter == 'I') table.set_page_title(std::string(kImportedByMessages));
  if (letter == 'i') table.set_page_title(std::string(kImportedByBytes));
  return table;
}

AreaTotals TotalsOfAreas(const AreaSet& areas, const ReportOptions& options) {
  // In set order, as the tables add them up: counters wrap alike, bytes round alike.
  AreaTotals totals;
  const AreaFamily family{areas, options};
  for (const AreaRecord& area : areas) {
    if (!family.Shows(area) || !AreaFamily::IsLive(area)) continue;
    totals.imported += area.imported;
    totals.exported += area.exported;
    totals.bytes += area.imported_bytes;
  }
  for (const AreaComparison& row : ComparisonsOf(areas, options).rows) {
    totals.imported_before += row.imported_before;
    totals.exported_before += row.exported_before;
  }
  return totals;
}

}  // namespace kestrum
