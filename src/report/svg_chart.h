// A bar chart for the page, drawn as inline SVG written here: no script, no file, no
// library. Pairs of bars (say messages imported and exported), one pair for each row of
// the table it stands above, on axes with a few round values and the rows' labels; each
// pair with a <title> that gives its figures, the chart with role="img", a title and a
// description, so that a reader without the picture has the table under it. It scales to
// the page's width.
#pragma once

#include <string>
#include <vector>

namespace kestrum {

// One pair of bars: its figures, the label under it (CP866; empty: none at this pair)
// and the text that names its row and figures (CP866).
struct ChartBar {
  std::string label;
  std::string title;
  double first = 0.0;
  double second = 0.0;
};

struct BarChart {
  std::string id;           // unique on the page
  std::string title;        // CP866
  std::string description;  // CP866
  std::string first_name;   // the legend's names of the two bars of a pair (CP866)
  std::string second_name;
  std::vector<ChartBar> bars;
};

// The greatest value of the axis: a round number no less than the largest figure, and the
// step between the values written on it (a 1, 2 or 5 times a power of ten, at most five
// steps, never below 1).
struct ChartAxis {
  double top = 1.0;
  double step = 1.0;
};
ChartAxis AxisFor(double largest);

// Appends the chart as an <svg> element.
void AppendSvgChart(std::string& out, const BarChart& chart);

}  // namespace kestrum
