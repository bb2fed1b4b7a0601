// Tests that the text reports keep within the 79 columns of a reader's line, as reports
// posted into echo areas must: each laid out over names longer than any column takes and
// the widest figures the reports are laid out for.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp866.h"
#include "report/area_reports.h"
#include "report/box_table.h"
#include "report/link_reports.h"

namespace kestrum {
namespace {

// The widest line of a text report (CP866, one byte a character).
std::size_t WidestLine(std::string_view text) {
  std::size_t widest = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    widest = std::max(widest, end - begin);
    begin = end + 1;
  }
  return widest;
}

std::string TextOf(std::optional<LaidOutTable> table) {
  StringSink out;
  StringSink console;
  WriteTextReport(std::move(*table), out, console);
  return out.text();
}

// Six-digit counters in every column and total of A (999,999), 999,999.9 kb, and the
// changes of R at their widest: a rise to a thousand times (+99900.0) and a fall to
// nothing (-100.0). Every name is longer than any column shows.
AreaSet WidestAreas() {
  const std::string long_name = "Ru.Fidonet.Today.And.Every.Day.Of.The.Week.Past.Every.Column.";
  AreaSet areas;
  areas.KeepCompared();
  AreaRecord& rise = areas.Add(long_name + "Rise");
  rise.imported = 1000;
  rise.exported = 1000;
  rise.compared.imported = 1;
  rise.compared.exported = 1;
  AreaRecord& big = areas.Add(long_name + "Big");
  big.imported = 998999;
  big.exported = 998999;
  big.dupes = 999999;
  big.imported_bytes = 1023999897;  // 999999.9 kb
  big.compared.imported = 999997;
  big.compared.exported = 999997;
  AreaRecord& quiet = areas.Add(long_name + "Quiet");
  quiet.compared.imported = 1;
  quiet.compared.exported = 1;
  quiet.compared.last = 0;
  return areas;
}

// Kilobytes of five digits (99,999.9k) in every column and total, a rise to a thousand
// times, and addresses as long as a log line gives them.
LinkSet WidestLinks() {
  LinkSet links;
  links.KeepCompared();
  LinkRecord& rise = links.Add("1:2/" + std::string(23, '3'));
  rise.bytes_received = rise.bytes_sent = 1024000;
  rise.compared.received = rise.compared.sent = 1024;
  LinkRecord& big = links.Add("1:2/" + std::string(23, '4'));
  big.bytes_received = big.bytes_sent = 102399897 - 1024000;
  big.compared.received = big.compared.sent = 102399897 - 1024;
  big.areafix_requests = 999999;
  return links;
}

TEST(ReportWidthTest, ReportsKeepWithinTheLineAtTheirWidestFigures) {
  const AreaSet areas = WidestAreas();
  const LinkSet links = WidestLinks();
  struct Case {
    char letter;
    std::size_t widest;  // the line exactly, for the reports these figures fill; 0: within it
  };
  // A is full at these figures with its 45-character names; R and S take as many
  // characters of a name as they leave.
  const Case cases[] = {{'A', 79}, {'R', 79}, {'S', 79}, {'D', 0}, {'P', 0}, {'I', 0}, {'i', 0},
                        {'E', 0},  {'Q', 0},  {'L', 0},  {'F', 0}, {'T', 0}, {'X', 0}};
  for (const Case& c : cases) {
    std::optional<LaidOutTable> table = LayOutAreaReport(c.letter, areas, ReportOptions{});
    if (!table) table = LayOutLinkReport(c.letter, links);
    ASSERT_TRUE(table) << c.letter;
    const std::string text = TextOf(std::move(table));
    if (c.widest != 0) {
      EXPECT_EQ(WidestLine(text), c.widest) << c.letter << "\n" << Cp866ToUtf8(text);
    } else {
      EXPECT_LE(WidestLine(text), std::size_t{BoxTable::kLineWidth}) << c.letter << "\n" << Cp866ToUtf8(text);
    }
  }
}

TEST(ReportWidthTest, NamesGiveWayToWiderFiguresInTheReportsThatCompare) {
  // A rise to two thousand times (+199900.0) and a month of ten gigabytes a link: the
  // names of R and S narrow, and the tables still keep within the line.
  AreaSet areas = WidestAreas();
  areas.Add("Ru.Rise.Again").imported = 2000;
  areas.Add("Ru.Rise.Again.Past.Every.Column.And.More");
  LinkSet links = WidestLinks();
  LinkRecord& heavy = links.Add("2:5020/1");
  heavy.bytes_received = heavy.bytes_sent = 1e10;
  heavy.compared.received = heavy.compared.sent = 9e9;
  for (const char letter : {'R', 'S'}) {
    std::optional<LaidOutTable> table = LayOutAreaReport(letter, areas, ReportOptions{});
    if (!table) table = LayOutLinkReport(letter, links);
    ASSERT_TRUE(table) << letter;
    const std::string text = TextOf(std::move(table));
    EXPECT_LE(WidestLine(text), std::size_t{BoxTable::kLineWidth}) << letter << "\n" << Cp866ToUtf8(text);
    EXPECT_NE(text.find(letter == 'R' ? "~" : "2:5020/1 "), std::string::npos) << Cp866ToUtf8(text);
  }
}

TEST(ReportWidthTest, FiguresWiderThanTheLineLeaveTheNamesAtTheirFloor) {
  // A terabyte a link and a ten-million-fold rise: no name column can make up for them,
  // so the names keep twelve characters and the table is drawn as wide as it must be.
  LinkSet links;
  links.KeepCompared();
  LinkRecord& huge = links.Add("2:5020/1234.56");
  huge.bytes_received = huge.bytes_sent = 1e12;
  huge.compared.received = huge.compared.sent = 1e5;
  const std::string text = TextOf(LayOutLinkReport('S', links));
  EXPECT_GT(WidestLine(text), std::size_t{BoxTable::kLineWidth});
  EXPECT_LT(WidestLine(text), std::size_t{200});
  EXPECT_NE(text.find("~020/1234.56"), std::string::npos) << Cp866ToUtf8(text);
}

}  // namespace
}  // namespace kestrum
