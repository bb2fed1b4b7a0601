// End-to-end tests of the page's first screen and pictures: the summary's alerts are the
// rows of Q, S, B and b, each leading to its row; its totals are those of the reports'
// total rows; the charts of days and hours have one pair of bars per row of their table;
// an empty report is one line; hostile tags stay text; the text reports keep their bytes.
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kestrum::e2e {
namespace {

constexpr std::string_view kNow = "2026-12-13 12:00:00";

// The day before yesterday (the compared window) and yesterday (the period): an echo
// and a hostile one gone quiet, a link gone silent, and binkd's link whose every session
// failed.
constexpr std::string_view kTosserLog =
    "11 Dec 26  10:00:00 SU.QUIET: toss - 4 (4096 bytes), sent - 1\n"
    "11 Dec 26  10:00:01 SU.<B>&\"'\x01: toss - 1 (100 bytes)\n"
    "11 Dec 26  10:00:02 [Inbound] 0000ABCD.PKT (8192 bytes) from 2:5020/7.0\n"
    "11 Dec 26  10:00:03 SU.GENERAL: toss - 2 (2048 bytes), sent - 2\n"
    "12 Dec 26  09:00:00 SU.GENERAL: toss - 5 (5120 bytes), dupes - 1, sent - 3\n"
    "12 Dec 26  09:00:01 RU.LINUX: toss - 2 (1024 bytes)\n"
    "12 Dec 26  15:00:00 [Inbound] 0000ABCE.PKT (4096 bytes) from 2:5020/8.0\n"
    "12 Dec 26  15:00:01 Sent to 2:5020/8.0 - 2048\n";
constexpr std::string_view kBinkdLog =
    "+ 12 Dec 03:00:00 [11] call to 2:5020/9@fidonet\n"
    "? 12 Dec 03:00:21 [11] connection to 2:5020/9@fidonet failed: Connection timed out\n"
    "+ 12 Dec 04:00:00 [12] call to 2:5020/9@fidonet\n"
    "? 12 Dec 04:00:21 [12] connection to 2:5020/9@fidonet failed: Connection timed out\n"
    "+ 12 Dec 05:00:00 [13] call to 2:5020/8@fidonet\n"
    "+ 12 Dec 05:00:02 [13] done (to 2:5020/8@fidonet, OK, S/R: 0/0 (0/0 bytes))\n";

class PageTest : public E2eTest {
 protected:
  std::string Page(std::string_view letters) {
    WriteRaw("tosser.log", kTosserLog);
    WriteRaw("binkd.log", kBinkdLog);
    WriteText("squish.cfg", "EchoArea SU.GENERAL a\nEchoArea RU.LINUX b\nEchoArea SU.QUIET c\n");
    WriteText("k.cfg",
              "Tovark.Log tosser.log\nBinkd.Log binkd.log\nSquish.Cfg squish.cfg\nPeriod 1,00:00 0,00:00\n"
              "Out.Html.Name p.html " +
                  std::string(letters) + "\nOut.File.Name t.rep " + std::string(letters) + "\n");
    const RunResult run = Run({"-c", "k.cfg"}, kNow, "Europe/Moscow");
    EXPECT_EQ(run.status, 0) << run.out;
    return ReadRaw("p.html");
  }
  // The text between two texts, from a place on.
  static std::string Between(const std::string& page, std::string_view from, std::string_view to, std::size_t at = 0) {
    const std::size_t begin = page.find(from, at);
    if (begin == std::string::npos) return {};
    const std::size_t end = page.find(to, begin + from.size());
    return page.substr(begin + from.size(), end - begin - from.size());
  }
  static std::size_t CountOf(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

TEST_F(PageTest, EachAlertLeadsToItsRow) {
  const std::string page = Page("AQSBbL");
  const std::string alerts = Between(page, "<ul class=\"alerts\">\n", "</ul>");
  // Each alert: its target, the row there, and the name the alert names in that row.
  struct Expected {
    std::string text;
    std::string name;  // in the row it leads to
  };
  const std::vector<Expected> expected = {
      {"Эха Su.&lt;B&gt;&amp;&quot;&#39;\xEF\xBF\xBD затихла", "Su.&lt;B&gt;&amp;&quot;&#39;\xEF\xBF\xBD"},
      {"Эха Su.Quiet затихла", "Su.Quiet"},
      {"Линк 2:5020/7.0 замолчал", "2:5020/7.0"},
      {"Линк 2:5020/9.0: ни одного удачного сеанса", "2:5020/9.0"},
      {"Сеансы срывались: Connection timed out (2 раз)", "Connection timed out"},
  };
  std::size_t at = 0;
  for (const Expected& alert : expected) {
    const std::string target = Between(alerts, "<li><a href=\"#", "\"", at);
    at = alerts.find("\">", alerts.find("<li><a href=\"#", at)) + 2;
    EXPECT_EQ(alerts.substr(at, alert.text.size()), alert.text) << alerts;
    const std::string row = Between(page, "<tr id=\"" + target + "\">", "</tr>");
    EXPECT_NE(row.find(alert.name), std::string::npos) << target << ": " << row;
  }
  EXPECT_EQ(CountOf(alerts, "<li>"), expected.size()) << alerts;
  // The marks of S and B have their legends.
  EXPECT_NE(page.find("<p class=\"note\">! - линк замолчал"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">! - ни одного удачного сеанса или звонка</p>"), std::string::npos);
}

TEST_F(PageTest, TheTotalsAreThoseOfTheReportsTotalRows) {
  const std::string page = Page("ARLSB");
  const std::string totals = Between(page, "<table class=\"totals\">", "</table>");
  const auto figure = [&](std::string_view name) { return Between(totals, std::string(name) + "</th>", "</tr>"); };
  EXPECT_EQ(figure("Импортировано сообщений"), "<td>7</td><td>7</td>");
  EXPECT_EQ(figure("Экспортировано сообщений"), "<td>3</td><td>3</td>");
  EXPECT_EQ(figure("Импортировано, kb"), "<td>6.0</td><td>-</td>");
  EXPECT_EQ(figure("Получено от линков, kb"), "<td>4.0</td><td>8.0</td>");
  EXPECT_EQ(figure("Отправлено линкам, kb"), "<td>2.0</td><td>0.0</td>");
  EXPECT_EQ(figure("Удачных сеансов и звонков"), "<td>1</td><td>-</td>");
  EXPECT_EQ(figure("Неудачных сеансов и звонков"), "<td>2</td><td>-</td>");
  // A's total row says the same.
  EXPECT_NE(
      page.find("<tr><td class=\"l\"></td><th scope=\"row\">Всего по 2 эхам:</th><td>7</td><td>6.0</td><td>3</td>"),
      std::string::npos);
  // A page whose report adds bytes otherwise than A's total row (i also lists areas with
  // bytes and no message) shows no kilobytes.
  EXPECT_EQ(Page("i").find("Импортировано, kb"), std::string::npos);
  // Only the letters of the page feed it: a page of areas alone has no line of links.
  const std::string areas_only = Page("A");
  EXPECT_EQ(areas_only.find("Получено от линков"), std::string::npos);
  EXPECT_EQ(areas_only.find("За период сравнения"), std::string::npos);
}

TEST_F(PageTest, DaysAndHoursArePicturesAboveTheirTables) {
  const std::string page = Page("CH");
  for (const std::string_view caption : {"По дням:", "По часам:"}) {
    const std::size_t table = page.find("<caption>" + std::string(caption) + "</caption>");
    ASSERT_NE(table, std::string::npos);
    const std::size_t chart = page.rfind("<svg id=\"", table);
    ASSERT_NE(chart, std::string::npos);
    const std::string svg = page.substr(chart, page.find("</svg>", chart) - chart);
    const std::string body = Between(page, "<tbody>", "</tbody>", table);
    EXPECT_EQ(CountOf(svg, "<g class=\"bar\">"), CountOf(body, "<tr>")) << caption;
    EXPECT_NE(svg.find("class=\"chart\" role=\"img\""), std::string::npos);
    EXPECT_NE(svg.find("</title>\n<desc>"), std::string::npos);
  }
  EXPECT_NE(page.find("<g class=\"bar\"><title>Сб 12/12/26: импорт 7, экспорт 3</title>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST_F(PageTest, AnEmptyReportIsOneLineAndTheTextReportsKeepTheirTables) {
  const std::string page = Page("PX");  // dupes: one; AreaFix: none
  EXPECT_NE(page.find("<h2 id=\"r2\">Дёргали AreaFix:</h2>\n<p class=\"empty\">За период здесь ничего нет.</p>"),
            std::string::npos)
      << page;
  EXPECT_NE(ReadRaw("t.rep").find(Cp866("Дёргали AreaFix:")), std::string::npos);
  // The page says when it was made, in the zone's time with its offset.
  EXPECT_NE(page.find("<time datetime=\"2026-12-13T12:00+03:00\">13.12.2026 12:00 (UTC+03:00)</time>"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrum::e2e
