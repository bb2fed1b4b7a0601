// Tests of the page's bar charts: the round values of the axis, a whole chart with its
// hostile texts escaped, and on random figures bars whose heights are in proportion to
// them, one pair per row.
#include "report/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestrum {
namespace {

// Worked steps: 47 gives rough 9.4 and power 1; 1, 2 and 5 all fall short, so the step is 10 and
// the top is 50. 52 gives rough 10.4 and power 10, so the step is 20 and the top is 60. 0.3 gives
// step 0.1, raised to 1. 123456 gives step 50000 and top 150000.
TEST(SvgChartTest, TheAxisRisesInRoundSteps) {
  struct Case {
    double largest, top, step;
  };
  const Case cases[] = {{0, 1, 1},    {-5, 1, 1},        {0.3, 1, 1},
                        {3, 3, 1},    {7, 8, 2},         {47, 50, 10},
                        {52, 60, 20}, {1000, 1000, 200}, {123456, 150000, 50000}};
  for (const Case& c : cases) {
    const ChartAxis axis = AxisFor(c.largest);
    EXPECT_EQ(axis.top, c.top) << c.largest;
    EXPECT_EQ(axis.step, c.step) << c.largest;
  }
  // A non-finite largest figure keeps the default axis.
  const ChartAxis odd = AxisFor(std::numeric_limits<double>::infinity());
  EXPECT_EQ(odd.top, 1.0);
}

TEST(SvgChartTest, AWholeChartWithItsTextsAsText) {
  BarChart chart;
  chart.id = "r7-chart";
  chart.title = "T";
  chart.description = "D <&>";
  chart.first_name = "imp";
  chart.second_name = "exp";
  // The largest figure, 52, gives an axis top of 60 with step 20. Grid lines sit at y = 218 −
  // 190·v/60, e.g. 154.7 for 20.
  chart.bars.push_back({"12/12", "Sat <b>&\"'\x01", 47, 52});
  // Two bars make a slot of 664/2 = 332. The width is min(126.16, 28) = 28. The first middle is
  // 214, so the imported bar's x is 214 − 6.64 − 28 = 179.36. This pair's empty label writes no
  // text.
  chart.bars.push_back({"", "Sun", 0, 3});
  std::string out;
  AppendSvgChart(out, chart);
  EXPECT_EQ(
      out,
      "<svg id=\"r7-chart\" class=\"chart\" role=\"img\" viewBox=\"0 0 720 240\">\n"
      "<title>T</title>\n"
      "<desc>D &lt;&amp;&gt;</desc>\n"
      "<rect class=\"imp\" x=\"500\" y=\"8\" width=\"10\" height=\"10\"/><text x=\"514\" y=\"17\">imp</text><rect "
      "class=\"exp\" x=\"610\" y=\"8\" width=\"10\" height=\"10\"/><text x=\"624\" y=\"17\">exp</text>\n"
      "<line class=\"grid\" x1=\"48\" x2=\"712\" y1=\"218.0\" y2=\"218.0\"/><text class=\"value\" x=\"42\" "
      "y=\"222.0\">0</text>\n"
      "<line class=\"grid\" x1=\"48\" x2=\"712\" y1=\"154.7\" y2=\"154.7\"/><text class=\"value\" x=\"42\" "
      "y=\"158.7\">20</text>\n"
      "<line class=\"grid\" x1=\"48\" x2=\"712\" y1=\"91.3\" y2=\"91.3\"/><text class=\"value\" x=\"42\" "
      "y=\"95.3\">40</text>\n"
      "<line class=\"grid\" x1=\"48\" x2=\"712\" y1=\"28.0\" y2=\"28.0\"/><text class=\"value\" x=\"42\" "
      "y=\"32.0\">60</text>\n"
      "<g class=\"bar\"><title>Sat &lt;b&gt;&amp;&quot;&#39;�</title><rect class=\"imp\" x=\"179.36\" y=\"69.17\" "
      "width=\"28.00\" height=\"148.83\"/><rect class=\"exp\" x=\"220.64\" y=\"53.33\" width=\"28.00\" "
      "height=\"164.67\"/></g>\n"
      "<text class=\"label\" x=\"214.00\" y=\"234\">12/12</text>\n"
      "<g class=\"bar\"><title>Sun</title><rect class=\"imp\" x=\"511.36\" y=\"218.00\" width=\"28.00\" "
      "height=\"0.00\"/><rect class=\"exp\" x=\"552.64\" y=\"208.50\" width=\"28.00\" height=\"9.50\"/></g>\n"
      "</svg>\n");
}

TEST(SvgChartTest, OnePairOfBarsForEachRowInProportionToItsFigures) {
  // A fixed seed makes every run draw the same charts.
  std::mt19937 random(33);
  for (int round = 0; round < 50; ++round) {
    BarChart chart;
    chart.id = "c";
    const std::size_t rows = 1 + random() % 400;
    for (std::size_t i = 0; i < rows; ++i) {
      // First figures go up to 999 and second ones up to 6, so the small bars are checked against
      // a large axis top.
      chart.bars.push_back({"x", "t", static_cast<double>(random() % 1000), static_cast<double>(random() % 7)});
    }
    std::string out;
    AppendSvgChart(out, chart);
    double largest = 0;
    for (const ChartBar& bar : chart.bars) largest = std::max({largest, bar.first, bar.second});
    const double top = AxisFor(largest).top;
    std::size_t pairs = 0;
    // Walks the output one bar group at a time. The assertion stops an index past the last row
    // before it is read.
    for (std::size_t at = out.find("<g class=\"bar\">"); at != std::string::npos;
         at = out.find("<g class=\"bar\">", at + 1)) {
      ASSERT_LT(pairs, rows);
      const ChartBar& bar = chart.bars[pairs++];
      for (const double value : {bar.first, bar.second}) {
        // Steps past `height="` (8 characters) to read the number that follows.
        at = out.find("height=\"", at) + 8;
        // 190 units of plot height, written to two decimals.
        EXPECT_NEAR(std::stod(out.substr(at)), 190.0 * value / top, 0.006);
      }
    }
    // Exactly one group for each row.
    EXPECT_EQ(pairs, rows);
  }
}

}  // namespace
}  // namespace kestrum
