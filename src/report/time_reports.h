// The reports of when the mail came, one layout each: C (the days of the period), H (the
// hours of the day), M (its months) and Y (its years), all of the areas that the area
// reports show. M and Y say how many of their days the log held.
#pragma once

#include <optional>
#include <string_view>

#include "report/laid_out_table.h"
#include "report/svg_chart.h"
#include "tosser/time_figures.h"

namespace kestrum {

// The letters of the reports of days and hours.
inline constexpr std::string_view kTimeReportLetters = "CHMY";

// True when the letter names a report of days or hours.
bool IsTimeReportLetter(char letter);

// The report of the letter from the day and hour figures (none: every figure zero, no
// day), laid out; none for any other letter. Every figure zero, it is empty.
std::optional<LaidOutTable> LayOutTimeReport(char letter, const TimeFigures* times);

// The chart the page draws above the report of the letter: the messages imported and
// exported of each of its rows, `id` its id on the page; none for any other letter.
std::optional<BarChart> TimeChart(char letter, const TimeFigures* times, std::string id);

}  // namespace kestrum
