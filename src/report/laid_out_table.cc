/*
 * Keeps every row of a laid-out report in one shared text buffer, each cell a span of offset and
 * size from its row's start. AddRow splits a row's '\n'-ended cells over the columns, and as it
 * goes it grows each column's widest length and the table's largest bar value; Cell reads a span
 * back by row and column. BareList and WithoutFirstColumn both build their tables through AddRow.
 * WithoutFirstColumn joins each row's cells from column 1 onward and copies the page-only
 * settings.
 */
#include "report/laid_out_table.h"

#include <algorithm>
#include <string>

namespace kestrum {

LaidOutTable::LaidOutTable(const std::uint32_t* first, const std::uint32_t* last)
    : descriptors_(first, last), widest_(descriptors_.size(), 0) {}

LaidOutTable LaidOutTable::BareList(std::string_view title) {
  LaidOutTable list({COL_LEFT});
  list.bare_list_ = true;
  list.AddRow(title, kNoBar);
  return list;
}

void LaidOutTable::AddRow(std::string_view text, double bar_value) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  // Only the cells are kept, without the newlines that end them and without the extra
  // ones; a row of a report is far shorter than 4 GiB.
  Row& row = rows_.emplace_back();
  row.begin = text_.size();
  row.bar_value = bar_value;
  // kNoBar is -1, below the starting 0.0, so heading and total rows never raise the largest bar
  // value.
  largest_bar_value_ = std::max(largest_bar_value_, bar_value);
  std::size_t pos = 0;
  for (std::size_t column = 0; column < descriptors_.size(); ++column) {
    CellSpan cell;
    // Past the end of the text, the remaining columns keep an empty span: "a\n" in three columns
    // gives "a", "", "".
    if (pos < text.size()) {
      std::size_t newline = text.find('\n', pos);
      if (newline == std::string_view::npos) newline = text.size();
      cell.offset = static_cast<std::uint32_t>(text_.size() - row.begin);
      cell.size = static_cast<std::uint32_t>(newline - pos);
      text_.append(text.substr(pos, newline - pos));
      widest_[column] = std::max<std::size_t>(widest_[column], cell.size);
      pos = newline + 1;
    }
    // Every row adds exactly one span per column, which is what lets Cell index at row times
    // columns plus column.
    cells_.push_back(cell);
  }
}

LaidOutTable LaidOutTable::WithoutFirstColumn() const {
  // min keeps the start pointer within range for a table with no columns.
  LaidOutTable table(descriptors_.data() + std::min<std::size_t>(1, descriptors_.size()),
                     descriptors_.data() + descriptors_.size());
  table.bare_list_ = bare_list_;
  table.empty_ = empty_;
  table.note_ = note_;
  table.page_title_ = page_title_;
  std::string text;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    text.clear();
    // Each cell is ended by '\n' again, so old column k+1 becomes new column k; the largest bar
    // value is rebuilt from the same bar values.
    for (std::size_t column = 1; column < descriptors_.size(); ++column) {
      text += Cell(row, column);
      text += '\n';
    }
    table.AddRow(text, rows_[row].bar_value);
  }
  return table;
}

}  // namespace kestrum
