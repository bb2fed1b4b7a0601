// Tests of the HTML drawing of laid-out reports: whole tables and lists compared as
// strings, with the ids the page links to and the line of an empty report, and the text
// of every byte.
#include "report/html_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"

namespace kestrum {
namespace {

// Draws with the default anchors, so neither the table nor its rows get an id.
std::string Html(const LaidOutTable& table) {
  StringSink out;
  WriteHtmlReport(table, out);
  return out.text();
}

// Each bar's width is its row's bar value over the largest, as a percentage with one decimal: 5 of
// 5 gives 100.0% and 2 of 5 gives 40.0%. The heading and total rows, at kNoBar, get a bar cell
// with no width.
TEST(HtmlTableTest, ShareTableWithBarsAndEscapedNames) {
  LaidOutTable table({COL_LEFT, COL_LEFT | 40, COL_RIGHT, COL_RIGHT});
  // The heading row's first cell is blank, so its second becomes the caption and its own heading
  // cell is left empty. The other headings are trimmed, and "%%" turns into "%".
  table.AddRow("\nЭхи с дупами:\n Dup \n %% \n"_cp866, kNoBar);
  // The name column becomes the row's header cell, and the special characters in the name become
  // character references.
  table.AddRow("P\nSu.<script>&\"x'\n5\n71.4\n", 5.0);
  // The blank mark is trimmed to an empty cell, 0x01 shows as U+FFFD, and the high byte is
  // converted from CP866.
  table.AddRow(" \nRu.\x01Os2\xF0\n2\n28.6\n", 2.0);
  table.AddRow("\nДупов по 2 эхам:\n7\n100%\n"_cp866, kNoBar);
  EXPECT_EQ(Html(table),
            "<table class=\"bars\">\n"
            "<caption>Эхи с дупами:</caption>\n"
            "<thead>\n"
            "<tr><th scope=\"col\" class=\"l\"></th><th scope=\"col\" class=\"l\"></th><th scope=\"col\">Dup</th>"
            "<th scope=\"col\">%</th><td class=\"bar\"></td></tr>\n"
            "</thead>\n"
            "<tbody>\n"
            "<tr><td class=\"l\">P</td><th scope=\"row\">Su.&lt;script&gt;&amp;&quot;x&#39;</th><td>5</td>"
            "<td>71.4</td><td class=\"bar\" style=\"--w:100.0%\"></td></tr>\n"
            "<tr><td class=\"l\"></td><th scope=\"row\">Ru.\uFFFDOs2Ё</th><td>2</td><td>28.6</td>"
            "<td class=\"bar\" style=\"--w:40.0%\"></td></tr>\n"
            "</tbody>\n"
            "<tfoot>\n"
            "<tr><td class=\"l\"></td><th scope=\"row\">Дупов по 2 эхам:</th><td>7</td><td>100%</td>"
            "<td class=\"bar\"></td></tr>\n"
            "</tfoot>\n"
            "</table>\n");
}

// The 35-character limit on the name column binds only a text report, so the 60-character name
// comes out whole. Bar values of 0.0 keep the largest at 0, so there is no bar class and no bar
// column.
TEST(HtmlTableTest, NameTablesShowNamesWholeAndLeaveOutAnEmptyBody) {
  const std::string name(60, 'N');
  LaidOutTable dead({COL_LEFT, COL_LEFT | 35});
  dead.AddRow("\nМёртвые эхи:\n"_cp866, 0.0);
  dead.AddRow("D\n" + name + "\n", 0.0);
  dead.AddRow("\nВсего 1 мёртвых эх\n"_cp866, 0.0);
  EXPECT_EQ(Html(dead),
            "<table>\n<caption>Мёртвые эхи:</caption>\n"
            "<thead>\n<tr><th scope=\"col\" class=\"l\"></th><th scope=\"col\" class=\"l\"></th></tr>\n</thead>\n"
            "<tbody>\n<tr><td class=\"l\">D</td><th scope=\"row\">" +
                name +
                "</th></tr>\n</tbody>\n"
                "<tfoot>\n<tr><td class=\"l\"></td><th scope=\"row\">Всего 1 мёртвых эх</th></tr>\n</tfoot>\n"
                "</table>\n");

  // This table has only a heading and a total row, so no <tbody> is written. Its title sits in
  // column 0, and so do the row headers.
  LaidOutTable links({COL_LEFT, COL_RIGHT});
  links.AddRow("Дёргали AreaFix:\n %% \n"_cp866, kNoBar);
  links.AddRow("Всего по 0 линкам:\n100%\n"_cp866, kNoBar);
  EXPECT_EQ(Html(links),
            "<table>\n<caption>Дёргали AreaFix:</caption>\n"
            "<thead>\n<tr><th scope=\"col\" class=\"l\"></th><th scope=\"col\">%</th></tr>\n</thead>\n"
            "<tfoot>\n<tr><th scope=\"row\">Всего по 0 линкам:</th><td>100%</td></tr>\n</tfoot>\n"
            "</table>\n");
}

// Row ids count record rows only, from 1; the heading and total rows get none.
TEST(HtmlTableTest, AnchorsAPageTitleAndAnEmptyReport) {
  LaidOutTable table({COL_LEFT, COL_LEFT});
  table.AddRow("\nЗатихшие эхи:\n"_cp866, 0.0);
  table.AddRow(" \nSu.A\n", 0.0);
  table.AddRow(" \nSu.B\n", 0.0);
  table.AddRow("\nВсего по 2 эхам:\n"_cp866, 0.0);
  // The page title replaces the heading row's title in the caption, and it is escaped there.
  table.set_page_title("<Title>");
  StringSink out;
  WriteHtmlReport(table, out, HtmlAnchors{"r4", true});
  EXPECT_EQ(out.text(),
            "<table id=\"r4\">\n<caption>&lt;Title&gt;</caption>\n"
            "<thead>\n<tr><th scope=\"col\" class=\"l\"></th><th scope=\"col\" class=\"l\"></th></tr>\n</thead>\n"
            "<tbody>\n"
            "<tr id=\"r4-1\"><td class=\"l\"></td><th scope=\"row\">Su.A</th></tr>\n"
            "<tr id=\"r4-2\"><td class=\"l\"></td><th scope=\"row\">Su.B</th></tr>\n"
            "</tbody>\n<tfoot>\n<tr><td class=\"l\"></td><th scope=\"row\">Всего по 2 эхам:</th></tr>\n</tfoot>\n"
            "</table>\n");
  // HtmlTitle returns the title as plain text, unescaped.
  EXPECT_EQ(HtmlTitle(table), "<Title>");

  // Nothing in the period: the title and one line, the same for a table and a list.
  LaidOutTable list = LaidOutTable::BareList("Мёртвые эхи:"_cp866);
  // With the page title cleared, the table falls back to its heading row's title, and the id goes
  // on the <h2>.
  for (LaidOutTable* empty : {&table, &list}) {
    empty->set_page_title("");
    empty->set_empty(true);
    StringSink one_line;
    WriteHtmlReport(*empty, one_line, HtmlAnchors{"r5", false});
    EXPECT_EQ(one_line.text(), "<h2 id=\"r5\">" + std::string(empty == &list ? "Мёртвые эхи:" : "Затихшие эхи:") +
                                   "</h2>\n<p class=\"empty\">За период здесь ничего нет.</p>\n");
  }
}

TEST(HtmlTableTest, BareListIsItsTitleAndItsNames) {
  // The newline ends the list's only cell, so it does not show in the heading.
  LaidOutTable list = LaidOutTable::BareList("Мёртвые эхи:\n"_cp866);
  EXPECT_EQ(Html(list), "<h2>Мёртвые эхи:</h2>\n");  // no empty list
  list.AddRow("Su.Quiet", kNoBar);
  list.AddRow("<img/src=x/onerror=alert(1)>", kNoBar);
  EXPECT_EQ(Html(list),
            "<h2>Мёртвые эхи:</h2>\n<ul class=\"names\">\n<li>Su.Quiet</li>\n"
            "<li>&lt;img/src=x/onerror=alert(1)&gt;</li>\n</ul>\n");
}

// Each byte on its own: control bytes give U+FFFD, the five special characters give a reference
// ending in ';', and every other byte gives the converter's own UTF-8, a single code point that is
// not a control character.
TEST(HtmlTableTest, EveryByteBecomesPrintableTextAsTheConverterReadsIt) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string cp866(1, static_cast<char>(byte));
    std::string html;
    AppendHtmlText(html, cp866);
    std::size_t pos = 0;
    // DecodeUtf8 moves pos past the first code point, so pos equal to the size means there is only
    // one.
    const char32_t cp = DecodeUtf8(html, &pos);
    if (byte < 0x20 || byte == 0x7F) {
      EXPECT_EQ(html, "\uFFFD") << byte;
    } else if (html[0] == '&') {
      EXPECT_NE(std::string_view("&<>\"'").find(static_cast<char>(byte)), std::string_view::npos) << byte;
      EXPECT_EQ(html.back(), ';') << byte;
    } else {
      EXPECT_EQ(html, Cp866ToUtf8(cp866)) << byte;
      EXPECT_EQ(pos, html.size()) << byte;
      EXPECT_GE(cp, char32_t{0x20}) << byte;
    }
  }
}

}  // namespace
}  // namespace kestrum
