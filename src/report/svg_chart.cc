#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/format.h"
#include "report/html_table.h"

namespace kestrum {

namespace {

// The drawing's own units; the page scales them to its width.
constexpr double kWidth = 720;
constexpr double kHeight = 240;
constexpr double kLeft = 48;  // room for the axis values
constexpr double kRight = 8;
constexpr double kTop = 28;     // room for the legend
constexpr double kBottom = 22;  // room for the labels
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
// A bar no wider than this, however few the rows.
constexpr double kWidestBar = 28;
// At most this many labels under the bars: beyond it every second, third... is written.
constexpr std::size_t kMostLabels = 16;

}  // namespace

ChartAxis AxisFor(double largest) {
  ChartAxis axis;
  if (!(largest > 0.0) || !std::isfinite(largest)) return axis;
  const double rough = largest / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  axis.step = 10 * power;
  for (const double times : {1.0, 2.0, 5.0}) {
    if (times * power >= rough) {
      axis.step = times * power;
      break;
    }
  }
  axis.step = std::max(axis.step, 1.0);
  axis.top = std::max(axis.step, std::ceil(largest / axis.step) * axis.step);
  return axis;
}

void AppendSvgChart(std::string& out, const BarChart& chart) {
  double largest = 0.0;
  for (const ChartBar& bar : chart.bars) largest = std::max({largest, bar.first, bar.second});
  const ChartAxis axis = AxisFor(largest);
  const auto y_of = [&](double value) { return kTop + kPlotHeight - kPlotHeight * value / axis.top; };

  // The first <title> of an image names it, its <desc> describes it.
  AppendFormat(out, "<svg id=\"%s\" class=\"chart\" role=\"img\" viewBox=\"0 0 %.0f %.0f\">\n<title>",
               {chart.id, kWidth, kHeight});
  AppendHtmlText(out, chart.title);
  out.append("</title>\n<desc>");
  AppendHtmlText(out, chart.description);
  out.append("</desc>\n");

  // The legend, top right: a square of each bar's colour and its name.
  AppendFormat(out, "<rect class=\"imp\" x=\"%.0f\" y=\"8\" width=\"10\" height=\"10\"/>", {kWidth - 220});
  AppendFormat(out, "<text x=\"%.0f\" y=\"17\">", {kWidth - 206});
  AppendHtmlText(out, chart.first_name);
  AppendFormat(out, "</text><rect class=\"exp\" x=\"%.0f\" y=\"8\" width=\"10\" height=\"10\"/>", {kWidth - 110});
  AppendFormat(out, "<text x=\"%.0f\" y=\"17\">", {kWidth - 96});
  AppendHtmlText(out, chart.second_name);
  out.append("</text>\n");

  // The round values, each with its line across the plot.
  for (double value = 0.0; value <= axis.top + axis.step / 2; value += axis.step) {
    const double y = y_of(value);
    AppendFormat(out, "<line class=\"grid\" x1=\"%.0f\" x2=\"%.0f\" y1=\"%.1f\" y2=\"%.1f\"/>",
                 {kLeft, kWidth - kRight, y, y});
    // Steps are whole numbers: the values need no fraction.
    AppendFormat(out, "<text class=\"value\" x=\"%.0f\" y=\"%.1f\">%.0f</text>\n", {kLeft - 6, y + 4, value});
  }

  const std::size_t count = chart.bars.size();
  const double slot = count == 0 ? kPlotWidth : kPlotWidth / static_cast<double>(count);
  const std::size_t every = (count + kMostLabels - 1) / kMostLabels;
  for (std::size_t i = 0; i < count; ++i) {
    const ChartBar& bar = chart.bars[i];
    const double x = kLeft + slot * static_cast<double>(i);
    const double middle = x + slot / 2;
    const double width = std::min(slot * 0.38, kWidestBar);
    out.append("<g class=\"bar\"><title>");
    AppendHtmlText(out, bar.title);
    out.append("</title>");
    AppendFormat(out, "<rect class=\"imp\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>",
                 {middle - slot * 0.02 - width, y_of(bar.first), width, kTop + kPlotHeight - y_of(bar.first)});
    AppendFormat(out, "<rect class=\"exp\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>",
                 {middle + slot * 0.02, y_of(bar.second), width, kTop + kPlotHeight - y_of(bar.second)});
    out.append("</g>\n");
    if (i % every == 0 && !bar.label.empty()) {
      AppendFormat(out, "<text class=\"label\" x=\"%.2f\" y=\"%.0f\">", {x + slot / 2, kHeight - 6});
      AppendHtmlText(out, bar.label);
      out.append("</text>\n");
    }
  }
  out.append("</svg>\n");
}

}  // namespace kestrum
