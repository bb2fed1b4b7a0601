/*
 * Renders a laid-out report as HTML for the page. AppendHtmlText turns CP866 into escaped UTF-8
 * through a 256-entry table built at compile time, copying runs of self-standing bytes in one go.
 * WriteHtmlReport chooses one of three shapes: a heading with a nothing-here note for an empty
 * table, a heading and <ul> for a bare list, or a full table from HtmlTableWriter. The writer
 * takes row 0 as the head, the last row as the foot and the rows between as the body. It adds a
 * bar cell sized as a share of the largest bar value and flushes its buffer at 64 KiB and at the
 * end.
 */
#include "report/html_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/cp866.h"
#include "platform/format.h"

namespace kestrum {

namespace {

// What one CP866 byte becomes in HTML text: at most a six-byte reference.
struct Piece {
  // Six bytes hold the longest reference, "&quot;", as well as any UTF-8 sequence, which is at
  // most four bytes.
  std::array<char, 6> bytes{};
  std::uint8_t size = 0;

  constexpr void push_back(char c) { bytes[size++] = c; }
  constexpr void Add(std::string_view text) {
    for (const char c : text) push_back(c);
  }
};

// The five markup characters become references, and control bytes and 0x7F become U+FFFD. Every
// other byte becomes its CP866 code point in UTF-8.
constexpr Piece PieceOf(unsigned char byte) {
  Piece piece;
  switch (byte) {
    case '&': piece.Add("&amp;"); return piece;
    case '<': piece.Add("&lt;"); return piece;
    case '>': piece.Add("&gt;"); return piece;
    case '"': piece.Add("&quot;"); return piece;
    case '\'': piece.Add("&#39;"); return piece;
    default: break;
  }
  AppendUtf8(piece, byte < 0x20 || byte == 0x7F ? char32_t{0xFFFD} : Cp866CodePoint(byte));
  return piece;
}

// Built once at compile time, so escaping a byte is a table lookup.
constexpr std::array<Piece, 256> kPieces = [] {
  std::array<Piece, 256> pieces{};
  for (std::size_t byte = 0; byte < pieces.size(); ++byte) pieces[byte] = PieceOf(static_cast<unsigned char>(byte));
  return pieces;
}();

// A byte that stands for itself in HTML text.
constexpr bool Plain(unsigned char byte) {
  // Such bytes let AppendHtmlText copy a whole run with one append.
  return kPieces[byte].size == 1 && static_cast<unsigned char>(kPieces[byte].bytes[0]) == byte;
}

// Unlike the page's Trimmed, this one strips only spaces.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// A heading as a formatter would print it: "%%" is one percent sign.
std::string Heading(std::string_view cell) {
  std::string heading(Trimmed(cell));
  // Each "%%" loses one sign, so " %% " gives "%". Searching again from the next position turns
  // "%%%%" into "%%".
  for (std::size_t at = heading.find("%%"); at != std::string::npos; at = heading.find("%%", at + 1)) {
    heading.erase(at, 1);
  }
  return heading;
}

// Anything but a column that is exactly right-aligned counts as left, so plain columns are
// left-aligned here.
bool LeftAligned(std::uint32_t descriptor) { return (descriptor & ~(COL_WIDTH_MASK | COL_FIT)) != COL_RIGHT; }

void AppendElement(std::string& line, std::string_view open, std::string_view cp866, std::string_view close) {
  line.append(open);
  AppendHtmlText(line, cp866);
  line.append(close);
}

constexpr std::string_view kNothing = "За период здесь ничего нет."_cp866;

// The id attribute of an element, or nothing.
std::string IdAttribute(std::string_view id) {
  std::string attribute;
  if (!id.empty()) attribute.append(" id=\"").append(id).append("\"");
  return attribute;
}

class HtmlTableWriter {
 public:
  HtmlTableWriter(const LaidOutTable& table, Sink& out, const HtmlAnchors& anchors)
      : table_(table), out_(out), anchors_(anchors) {
    // The title heads the names: the first heading cell that is not blank.
    for (std::size_t column = 0; table.row_count() != 0 && column < table.column_count(); ++column) {
      if (!Trimmed(table.Cell(0, column)).empty()) {
        title_column_ = column;
        break;
      }
    }
  }

  void Write() {
    const std::size_t rows = table_.row_count();
    const bool bars = table_.largest_bar_value() > 0.0;
    // A table with any positive bar value gets the bars class, which the style sheet stretches to
    // full width.
    line_.assign("<table").append(IdAttribute(anchors_.id)).append(bars ? " class=\"bars\">\n" : ">\n");
    // A page title wins over the title cell.
    if (!table_.page_title().empty()) {
      AppendElement(line_, "<caption>", table_.page_title(), "</caption>\n");
    } else if (title_column_ < table_.column_count()) {
      AppendElement(line_, "<caption>", Trimmed(table_.Cell(0, title_column_)), "</caption>\n");
    }
    if (rows != 0) {
      line_.append("<thead>\n<tr>");
      for (std::size_t column = 0; column < table_.column_count(); ++column) {
        line_.append(LeftAligned(table_.descriptor(column)) ? "<th scope=\"col\" class=\"l\">" : "<th scope=\"col\">");
        // The title column's head cell is left empty, since the caption already carries that text.
        if (column != title_column_) AppendHtmlText(line_, Heading(table_.Cell(0, column)));
        line_.append("</th>");
      }
      // An empty head cell over the bar column keeps the head as wide as the rows.
      if (bars) line_.append("<td class=\"bar\"></td>");
      line_.append("</tr>\n</thead>\n");
    }
    // The rows between the heading and the total; no body at all without them.
    if (rows > 2) {
      line_.append("<tbody>\n");
      for (std::size_t row = 1; row + 1 < rows; ++row) {
        AppendRow(row, bars);
        if (line_.size() >= kWriteAt) Flush();
      }
      line_.append("</tbody>\n");
    }
    // The last row is the total and goes in <tfoot>; a table holding only a heading has no foot.
    if (rows > 1) {
      line_.append("<tfoot>\n");
      AppendRow(rows - 1, bars);
      line_.append("</tfoot>\n");
    }
    line_.append("</table>\n");
    // The note follows the table as a muted paragraph.
    if (!table_.note().empty()) AppendElement(line_, "<p class=\"note\">", table_.note(), "</p>\n");
    Flush();
  }

 private:
  static constexpr std::size_t kWriteAt = 1 << 16;

  void AppendRow(std::size_t row, bool bars) {
    // Body rows get ids of the form id-row, such as "P-3", so links can point at them, and the
    // style sheet outlines a targeted row. The total row gets no id.
    if (anchors_.rows && !anchors_.id.empty() && row + 1 < table_.row_count()) {
      AppendFormat(line_, "<tr id=\"%s-%lu\">", {anchors_.id, row});
    } else {
      line_.append("<tr>");
    }
    for (std::size_t column = 0; column < table_.column_count(); ++column) {
      const std::string_view cell = Trimmed(table_.Cell(row, column));
      if (column == title_column_) {
        AppendElement(line_, "<th scope=\"row\">", cell, "</th>");
      } else {
        AppendElement(line_, LeftAligned(table_.descriptor(column)) ? "<td class=\"l\">" : "<td>", cell, "</td>");
      }
    }
    if (bars) {
      const double value = table_.bar_value(row);
      if (value > 0.0) {
        // This is the value's share of the largest, capped at 100: with 2 against 5 the bar is
        // 40.0% wide. A value not above zero draws an empty cell.
        const double share = std::min(100.0, value * 100.0 / table_.largest_bar_value());
        AppendFormat(line_, "<td class=\"bar\" style=\"--w:%.1f%%\"></td>", {share});
      } else {
        line_.append("<td class=\"bar\"></td>");
      }
    }
    line_.append("</tr>\n");
  }

  void Flush() {
    out_.Write(line_);
    line_.clear();
  }

  const LaidOutTable& table_;
  Sink& out_;
  const HtmlAnchors& anchors_;
  // Stays at the largest size_t when every heading cell is blank. Then no cell is a row header
  // and, without a page title, no caption is written.
  std::size_t title_column_ = static_cast<std::size_t>(-1);
  std::string line_;
};

void WriteHtmlList(const LaidOutTable& list, Sink& out, std::string_view id) {
  std::string text;
  // The list's title is the first cell of row 0; the names follow from row 1 and are not trimmed.
  const std::string_view title = list.row_count() != 0 ? Trimmed(list.Cell(0, 0)) : std::string_view();
  if (!title.empty()) AppendElement(text, "<h2" + IdAttribute(id) + ">", title, "</h2>\n");
  // An empty list is left out: a page holds no empty <ul>.
  if (list.row_count() > 1) {
    text.append("<ul class=\"names\">\n");
    for (std::size_t row = 1; row < list.row_count(); ++row) {
      AppendElement(text, "<li>", list.Cell(row, 0), "</li>\n");
      if (text.size() >= 1 << 16) {
        out.Write(text);
        text.clear();
      }
    }
    text.append("</ul>\n");
  }
  out.Write(text);
}

}  // namespace

// Each run of plain bytes is copied with one append and every other byte as its piece, so "a<b"
// gives "a", "&lt;", "b".
void AppendHtmlText(std::string& out, std::string_view cp866) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < cp866.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp866[i]);
    if (Plain(byte)) continue;
    out.append(cp866.substr(plain_from, i - plain_from));
    const Piece& piece = kPieces[byte];
    out.append(piece.bytes.data(), piece.size);
    plain_from = i + 1;
  }
  out.append(cp866.substr(plain_from));
}

// Returns the page title if set, else the first non-blank heading cell, trimmed, else nothing.
std::string HtmlTitle(const LaidOutTable& table) {
  if (!table.page_title().empty()) return table.page_title();
  for (std::size_t column = 0; table.row_count() != 0 && column < table.column_count(); ++column) {
    const std::string_view cell = Trimmed(table.Cell(0, column));
    if (!cell.empty()) return std::string(cell);
  }
  return {};
}

void WriteHtmlReport(const LaidOutTable& table, Sink& out, const HtmlAnchors& anchors) {
  // An empty table still gets its heading, carrying the anchor id, and a fixed note in place of
  // rows.
  if (table.empty()) {
    std::string text = "<h2" + IdAttribute(anchors.id) + ">";
    AppendHtmlText(text, HtmlTitle(table));
    text.append("</h2>\n<p class=\"empty\">");
    AppendHtmlText(text, kNothing);
    text.append("</p>\n");
    out.Write(text);
  } else if (table.bare_list()) {
    WriteHtmlList(table, out, anchors.id);
  } else {
    HtmlTableWriter(table, out, anchors).Write();
  }
}

}  // namespace kestrum
