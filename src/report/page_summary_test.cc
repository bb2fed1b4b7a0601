// Tests of the page's summary as written: the totals with and without the compared
// window's column, the alerts as links (their texts as text), the line that says there is
// none, and the list of the reports.
#include "report/page_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

TEST(PageSummaryTest, TotalsAlertsAndContents) {
  PageSummary summary;
  summary.compared = true;
  summary.figures = {{"Imp", "47", "48"}, {"kb", "91.4", ""}};
  summary.alerts = {{"Area <b>&amp; gone", "r3-2"}, {"more", "r3"}};
  summary.contents = {{"Live:", "r1"}, {"Days", "r2"}};
  std::string out;
  AppendPageSummary(out, summary);
  EXPECT_EQ(out,
            "<section class=\"summary\" aria-labelledby=\"summary\">\n"
            "<h2 id=\"summary\">Итоги</h2>\n"
            "<table class=\"totals\">\n<thead>\n"
            "<tr><td></td><th scope=\"col\">За период</th><th scope=\"col\">За период сравнения</th></tr>\n"
            "</thead>\n<tbody>\n"
            "<tr><th scope=\"row\">Imp</th><td>47</td><td>48</td></tr>\n"
            "<tr><th scope=\"row\">kb</th><td>91.4</td><td>-</td></tr>\n"
            "</tbody>\n</table>\n"
            "<h3>Что требует внимания</h3>\n"
            "<ul class=\"alerts\">\n"
            "<li><a href=\"#r3-2\">Area &lt;b&gt;&amp;amp; gone</a></li>\n"
            "<li><a href=\"#r3\">more</a></li>\n"
            "</ul>\n"
            "</section>\n"
            "<nav class=\"contents\" aria-labelledby=\"contents\">\n"
            "<h2 id=\"contents\">Отчёты</h2>\n<ol>\n"
            "<li><a href=\"#r1\">Live</a></li>\n"
            "<li><a href=\"#r2\">Days</a></li>\n"
            "</ol>\n</nav>\n");

  // Without a compared window, and without an alert.
  summary.compared = false;
  summary.alerts.clear();
  summary.contents.clear();
  out.clear();
  AppendPageSummary(out, summary);
  EXPECT_NE(out.find("<tr><td></td><th scope=\"col\">За период</th></tr>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("<tr><th scope=\"row\">kb</th><td>91.4</td></tr>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("<p class=\"calm\">Тревог нет: отчёты этой страницы не нашли ничего, что требует внимания.</p>"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace kestrum
