// Tests of the area reports: selection, visibility, flag letters, order and whole tables.
#include "report/area_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "platform/cp866.h"
#include "report/box_table.h"
#include "report/expected_tables.h"
#include "report/report_layout.h"

namespace kestrum {
namespace {

using expected::Border;
using expected::Lines;
using expected::Times;

// The report's output in UTF-8, with deleted and unknown areas shown unless told otherwise.
std::string Report(char letter, const AreaSet& areas, std::int32_t show_deleted = 1, std::int32_t show_unknown = 1) {
  // The table goes to one sink and any cut names to the other, which is dropped. The result is
  // turned from CP866 to UTF-8 so it can be compared with the readable expectations below. The 1
  // and 0 arguments become the two Show flags.
  StringSink out;
  StringSink console;
  WriteTextReport(*LayOutAreaReport(letter, areas, ReportOptions{show_deleted != 0, show_unknown != 0}), out, console);
  return Cp866ToUtf8(out.text());
}

// ChangeText must agree with printf's "%+.1f" of the percentage change, down to rounding and the
// sign of zero, except where the earlier value is zero.
TEST(ReportLayoutTest, ChangesAreWrittenAsPrintfWritesThem) {
  const auto printed = [](double now, double before) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%+.1f", (now - before) * 100.0 / before);
    return std::string(buffer);
  };
  // With nothing before, no change gives "+0.0" and any growth gives the word for new, where the
  // division would give NaN or infinity.
  EXPECT_EQ(ChangeText(0, 0), "+0.0");
  EXPECT_EQ(ChangeText(5, 0), Utf8ToCp866("нов."));
  // (3 - 4) * 100 / 4 = -25.
  EXPECT_EQ(ChangeText(3, 4), "-25.0");
  EXPECT_EQ(ChangeText(1e9, 1), printed(1e9, 1));
  // Here the quotient overflows double to infinity, so ChangeText has to give printf's own text
  // for that.
  EXPECT_EQ(ChangeText(1e300, 1e-300), printed(1e300, 1e-300));  // past the short way
  // A fixed seed keeps every run checking the same 20000 pairs.
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    // Counters, halfway cases among them, and kilobytes; small falls give "-0.0".
    const double before = static_cast<double>(1 + random() % (i % 2 == 0 ? 4000 : 4000000000ULL));
    // Every third pair falls by 0 to 2 from its earlier value. The rest draw a fresh value below
    // 9000.
    const double now = i % 3 == 0 ? before - static_cast<double>(random() % 3) : static_cast<double>(random() % 9000);
    // The failing pair is printed so it can be replayed.
    ASSERT_EQ(ChangeText(now, before), printed(now, before)) << now << " " << before;
  }
}

// Only areas with dupes are listed, most dupes first and ties by name, so Quiet.Area, with imports
// but no dupes, is left out. Shares are of 9 dupes: 5 / 9 = 55.6% and 2 / 9 = 22.2%.
TEST(AreaReportsTest, DupesTable) {
  AreaSet areas;
  areas.Add("Local.Chat").dupes = 2;
  AreaRecord& news = areas.Add("Net.News");
  news.dupes = 5;
  news.flags = AREA_PASSTHROUGH;
  AreaRecord& alpha = areas.Add("Alpha.Talk");
  alpha.dupes = 2;
  alpha.flags = AREA_UNKNOWN;
  areas.Add("Quiet.Area").imported = 7;

  // The bar column takes the 47 columns that the line has left beside the other four, so this
  // frame is not indented.
  const std::string middle = Border("╠", "╬", "╣", {1, 16, 5, 4, 47});
  // Bars are scaled to the largest value and truncated: 5 dupes fill all 47, while 2 give 47 * 2 /
  // 5 = 18.8, drawn as 18. P and U are the flag letters of the passthrough and unknown areas.
  EXPECT_EQ(Report('P', areas), Lines(0, {
                                             Border("╔", "╦", "╗", {1, 16, 5, 4, 47}),
                                             "║ ║Эхи с дупами:   ║ Dup ║ %% ║" + Times(" ", 47) + "║",
                                             middle,
                                             "║P║Net.News        ║    5║55.6║" + Times("▄", 47) + "║",
                                             "║U║Alpha.Talk      ║    2║22.2║" + Times("▄", 18) + Times(" ", 29) + "║",
                                             "║ ║Local.Chat      ║    2║22.2║" + Times("▄", 18) + Times(" ", 29) + "║",
                                             middle,
                                             "║ ║Дупов по 3 эхам:║    9║100%║" + Times(" ", 47) + "║",
                                             Border("╚", "╩", "╝", {1, 16, 5, 4, 47}),
                                         }));
}

// Areas split into live and dead by their counters. Local.Chat is live on its dupes alone, while
// Quiet, with only imported bytes, and Silent, with nothing, are dead.
TEST(AreaReportsTest, LiveAndDeadTables) {
  AreaSet areas;
  AreaRecord& news = areas.Add("Net.News");
  news.imported = 3;
  news.imported_bytes = 2048;
  news.exported = 1;
  news.flags = AREA_PASSTHROUGH;
  areas.Add("Local.Chat").dupes = 2;
  AreaRecord& quiet = areas.Add("Quiet");  // bytes alone do not make an area live
  quiet.imported_bytes = 512;
  quiet.flags = AREA_DELETED;
  areas.Add("Silent");

  const std::string live_middle = Border("╠", "╬", "╣", {1, 16, 5, 8, 5, 5});
  // Kilobytes are bytes / 1024 with one decimal, so 2048 gives 2.0. With no bar column the frame
  // is centred, and 15 matches the indent BoxTable works out for this 48-column frame.
  EXPECT_EQ(Report('A', areas), Lines(15, {
                                              Border("╔", "╦", "╗", {1, 16, 5, 8, 5, 5}),
                                              "║ ║Живые эхи:      ║ Imp ║   kb   ║ Exp ║ Dup ║",
                                              live_middle,
                                              "║ ║Local.Chat      ║    0║     0.0║    0║    2║",
                                              "║P║Net.News        ║    3║     2.0║    1║    0║",
                                              live_middle,
                                              "║ ║Всего по 2 эхам:║    3║     2.0║    1║    2║",
                                              Border("╚", "╩", "╝", {1, 16, 5, 8, 5, 5}),
                                          }));
  const std::string dead_middle = Border("╠", "╬", "╣", {1, 18});
  // A deleted dead area carries D in the flag column, and the total row counts the dead areas.
  EXPECT_EQ(Report('D', areas), Lines(28, {
                                              Border("╔", "╦", "╗", {1, 18}),
                                              "║ ║Мёртвые эхи:      ║",
                                              dead_middle,
                                              "║D║Quiet             ║",
                                              "║ ║Silent            ║",
                                              dead_middle,
                                              "║ ║Всего 2 мёртвых эх║",
                                              Border("╚", "╩", "╝", {1, 18}),
                                          }));
  // The bare list has no frame and skips the heading row: a newline, then one name per line.
  EXPECT_EQ(Report('d', areas), "\nQuiet\nSilent\n");

  // Imported messages and imported bytes select independently.
  const std::string by_messages = Report('I', areas);
  EXPECT_NE(by_messages.find("║P║Net.News"), std::string::npos);
  EXPECT_EQ(by_messages.find("Quiet"), std::string::npos);
  const std::string by_bytes = Report('i', areas);
  // In i the shares are of 2560 bytes: 2048 is 80.0% and 512 is 20.0%, shown as 2.0 and 0.5 kb.
  EXPECT_NE(by_bytes.find("║P║Net.News            ║    3║   2.0║80.0║"), std::string::npos);
  EXPECT_NE(by_bytes.find("║D║Quiet               ║    0║   0.5║20.0║"), std::string::npos);
  EXPECT_NE(by_bytes.find("║ ║Всего по 2 эхам:    ║    3║   2.5║100%║"), std::string::npos);
}

// With no area shown, no bar value is above zero, so no bar column is drawn. The flag column,
// holding no letter, is zero wide.
TEST(AreaReportsTest, EmptyReportsHaveNoBarColumn) {
  AreaSet areas;
  areas.Add("Silent");
  EXPECT_EQ(Report('P', areas), Lines(24, {
                                              Border("╔", "╦", "╗", {0, 16, 5, 4}),
                                              "║║Эхи с дупами:   ║ Dup ║ %% ║",
                                              Border("╠", "╬", "╣", {0, 16, 5, 4}),
                                              "║║Дупов по 0 эхам:║    0║100%║",
                                              Border("╚", "╩", "╝", {0, 16, 5, 4}),
                                          }));
  // Each framed report still has its heading and a total row for zero areas, with 100% wherever a
  // share column is.
  EXPECT_NE(Report('A', areas).find("║║Всего по 0 эхам:║    0║     0.0║    0║    0║"), std::string::npos);
  EXPECT_NE(Report('E', areas).find("║║Всего по 0 эхам:     ║    0║100%║"), std::string::npos);
  EXPECT_NE(Report('I', areas).find("║║Всего по 0 эхам:    ║   0.0║    0║100%║"), std::string::npos);
  EXPECT_NE(Report('i', areas).find("║║Всего по 0 эхам:    ║    0║   0.0║100%║"), std::string::npos);
  for (char letter : std::string_view("PIiE")) EXPECT_EQ(Report(letter, areas).find("▄"), std::string::npos);
  // An empty bare list is the single newline.
  EXPECT_EQ(Report('d', AreaSet()), "\n");
}

// Show.Deleted.Area and Show.Unknown.Area each hide their own flag, so an area with both flags
// goes when either one is off. AREA_IGNORED hides an area in every case.
TEST(AreaReportsTest, ShowKeywordsHideAreas) {
  AreaSet areas;
  areas.Add("Plain");
  areas.Add("Del").flags = AREA_DELETED;
  areas.Add("Unk").flags = AREA_UNKNOWN;
  areas.Add("Both").flags = AREA_DELETED | AREA_UNKNOWN;
  areas.Add("Pass.Del").flags = AREA_PASSTHROUGH | AREA_DELETED;
  AreaRecord& ignored = areas.Add("Ign");
  ignored.flags = AREA_IGNORED;

  // Names come in case-folded order, so Both precedes Del.
  EXPECT_EQ(Report('d', areas, 1, 1), "\nBoth\nDel\nPass.Del\nPlain\nUnk\n");
  EXPECT_EQ(Report('d', areas, 0, 1), "\nPlain\nUnk\n");
  EXPECT_EQ(Report('d', areas, 1, 0), "\nDel\nPass.Del\nPlain\n");
  EXPECT_EQ(Report('d', areas, 0, 0), "\nPlain\n");
  const std::string dead = Report('D', areas);
  // Both shows D, not U, and Pass.Del shows P, not D: each area gets a single letter, as these two
  // rows show.
  EXPECT_NE(dead.find("║D║Both "), std::string::npos);
  EXPECT_NE(dead.find("║P║Pass.Del "), std::string::npos);

  // An ignored area is listed nowhere, whatever its counters.
  ignored.imported = 4;
  // The counters are set only now, to show that being ignored, not being empty, keeps Ign out.
  ignored.exported = 4;
  ignored.dupes = 4;
  ignored.imported_bytes = 4096;
  for (char letter : std::string_view("ADdPIiE")) EXPECT_EQ(Report(letter, areas).find("Ign"), std::string::npos);
}

TEST(AreaReportsTest, OrderIgnoresAsciiCaseOnly) {
  // Folded, "AB" sorts before "A_X" ('B' < '_'); as raw bytes "A_" would come first.
  // Cyrillic letters are never folded: "Я" (0x9F) comes before "а" (0xA0).
  AreaSet areas;
  areas.Add("A_x");
  areas.Add("ab");
  areas.Add(Utf8ToCp866("а"));
  areas.Add(Utf8ToCp866("Я"));
  // The names are read back from the set, so the expectation uses the bytes that were stored.
  const std::string underscore(areas[0].name);
  const std::string letters(areas[1].name);
  const std::string small_a(areas[2].name);
  const std::string capital_ya(areas[3].name);
  // By the rules above the list comes out as ab, A_x, Я, а.
  EXPECT_EQ(Report('d', areas),
            Cp866ToUtf8("\n" + letters + "\n" + underscore + "\n" + capital_ya + "\n" + small_a + "\n"));

  // Equal keys follow the same order; higher keys come first.
  AreaSet counted;
  counted.Add("A_x").exported = 1;
  counted.Add("ab").exported = 1;
  counted.Add("Zz").exported = 2;
  const std::string exported = Report('E', counted);
  // Zz, with 2 exported, comes first. ab and A_x tie on 1 and keep the folded name order.
  const std::size_t zz = exported.find("║Zz");
  const std::size_t ab = exported.find("║" + std::string(counted[1].name));
  const std::size_t ax = exported.find("║" + std::string(counted[0].name));
  EXPECT_LT(zz, ab);
  EXPECT_LT(ab, ax);
}

// Table cells over the name column's 40-character limit are cut to "~" and their last 39
// characters. The whole form and the cut form go to the console sink, each after a newline.
TEST(AreaReportsTest, LongNamesCutInTablesButNotInTheList) {
  AreaSet areas;
  const std::string name = "Very.Long.Area.Name.That.Goes.On.And.On.Well.Past.Forty";
  areas.Add(name).dupes = 1;
  StringSink out;
  StringSink console;
  WriteTextReport(*LayOutAreaReport('P', areas, ReportOptions{}), out, console);
  // The raw CP866 output is searched, so the cut cell is found right before the border byte that
  // follows it.
  EXPECT_NE(out.text().find("~" + name.substr(name.size() - 39) + "\xBA"), std::string::npos);
  EXPECT_EQ(console.text(), "\n" + name + "\n~" + name.substr(name.size() - 39));

  // The bare list writes the name in full.
  areas.Add(name + ".Dead");
  EXPECT_EQ(Report('d', areas), "\n" + name + ".Dead\n");
}

}  // namespace
}  // namespace kestrum
