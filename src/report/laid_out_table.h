// A report laid out and not yet drawn: its columns, the heading row, the rows of its
// records in their order with their bar values, and the total row; or a bare list of
// names under a title. The box table draws it into a text report, the HTML table into
// the page, so both show the same cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum {

inline constexpr std::uint32_t COL_LEFT = 0x8000;        // left-aligned, padded on the right
inline constexpr std::uint32_t COL_RIGHT = 0x4000;       // right-aligned, padded on the left
inline constexpr std::uint32_t COL_WIDTH_MASK = 0x0FFF;  // maximum width in a text report; 0 = no limit
// In a text report, the column narrows (down to kFitFloor) so that the table keeps within
// the line when its other columns widen.
inline constexpr std::uint32_t COL_FIT = 0x1000;
inline constexpr std::uint32_t kFitFloor = 12;

// A row's bar value that means "no bar" (heading and total rows).
inline constexpr double kNoBar = -1.0;

class LaidOutTable {
 public:
  // A table of one descriptor per column, at most 9; its first row heads the columns and
  // its last is the total row.
  explicit LaidOutTable(std::initializer_list<std::uint32_t> columns) : LaidOutTable(columns.begin(), columns.end()) {}
  LaidOutTable(const std::uint32_t* first, const std::uint32_t* last);

  // A bare list: one column, the title its first row (a text report leaves it out), then
  // one name a row.
  static LaidOutTable BareList(std::string_view title);

  // Adds a row: cells each ended by '\n' (missing cells are empty, extra ones dropped; a
  // NUL ends the text) and its bar value (kNoBar, or >= 0).
  void AddRow(std::string_view text, double bar_value);

  // The same table without its first column, as a table whose rows carry no marks is
  // drawn when that column would be left empty.
  LaidOutTable WithoutFirstColumn() const;

  bool bare_list() const { return bare_list_; }
  std::size_t column_count() const { return descriptors_.size(); }
  std::uint32_t descriptor(std::size_t column) const { return descriptors_[column]; }
  // The length of the column's longest cell.
  std::size_t widest(std::size_t column) const { return widest_[column]; }
  std::size_t row_count() const { return rows_.size(); }
  std::string_view Cell(std::size_t row, std::size_t column) const {
    const CellSpan cell = cells_[row * descriptors_.size() + column];
    return std::string_view(text_).substr(rows_[row].begin + cell.offset, cell.size);
  }
  double bar_value(std::size_t row) const { return rows_[row].bar_value; }
  // The largest bar value, 0.0 when no row has a bar: a table has bars when it is above 0.
  double largest_bar_value() const { return largest_bar_value_; }

  // A note under the table that only the page shows, such as what its marks mean (CP866);
  // empty for none.
  void set_note(std::string note) { note_ = std::move(note); }
  const std::string& note() const { return note_; }

  // The title the page gives the table where two reports share one (CP866); empty: the
  // heading row's own.
  void set_page_title(std::string title) { page_title_ = std::move(title); }
  const std::string& page_title() const { return page_title_; }

  // Nothing in the period to show: no record was listed, or each figure is zero. The text
  // report still draws the table; the page says so in a line.
  void set_empty(bool empty) { empty_ = empty; }
  bool empty() const { return empty_; }

 private:
  // A row's cells are kept as spans of one text that holds every row, so that a table of
  // many thousand rows takes little more memory than its text.
  struct CellSpan {
    std::uint32_t offset = 0;  // from the row's first byte
    std::uint32_t size = 0;
  };
  struct Row {
    std::size_t begin = 0;  // in text_
    double bar_value = 0.0;
  };

  std::vector<std::uint32_t> descriptors_;
  std::vector<std::size_t> widest_;
  std::vector<Row> rows_;
  std::vector<CellSpan> cells_;
  std::string text_;
  double largest_bar_value_ = 0.0;
  bool bare_list_ = false;
  bool empty_ = false;
  std::string note_;
  std::string page_title_;
};

}  // namespace kestrum
