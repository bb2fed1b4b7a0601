// Reads a configuration file of keyword lines against the keyword table: cuts each line
// into a keyword and a value, stores the value, runs the keyword's handler, and reports
// every line it cannot accept with the file name and line number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/keyword_table.h"
#include "platform/sink.h"

namespace kestrum {

// One read of a configuration line takes at most CONFIG_LINE_SIZE - 1 characters.
inline constexpr std::size_t CONFIG_LINE_SIZE = 1024;

// A line's keyword: leading blanks (space, tab) skipped, then everything up to a blank,
// newline, NUL or semicolon. *pos is left at the character that ended it.
std::string ScanKeyword(std::string_view line, std::size_t* pos);

// The words after the keyword, from pos up to a newline, NUL or semicolon, joined by
// single spaces; empty when there is none.
std::string ScanValue(std::string_view line, std::size_t pos);

class TextReader;

// What became of one keyword line, or of a file that could not be opened or read.
struct ConfigLine {
  enum Outcome {
    kAccepted,
    kRefused,         // its handler refused the value: message
    kUnknownKeyword,  // entry is nullptr
    kCannotOpen,      // the file; line 0, no keyword
    kCannotRead,      // the file, not read to its end
  };
  Outcome outcome = kAccepted;
  const char* file_name = nullptr;
  std::int64_t line = 0;
  std::string_view keyword;       // as written
  std::string_view value;         // as stored
  KeywordEntry* entry = nullptr;  // the table's entry, when the keyword is known
  const char* message = nullptr;  // the handler's refusal
};

class ConfigReader {
 public:
  ConfigReader(KeywordTable& table, Sink& console) : table_(table), console_(console) {}

  // Hands every keyword line and every file that fails to `observe` instead of printing
  // messages: a check shows them its own way. The reading is the same.
  void set_observer(std::function<void(const ConfigLine&)> observe) { observe_ = std::move(observe); }

  // Reads the named file. Answers 0 when it was opened and every keyword line was
  // accepted, -1 otherwise; a refused line never stops the reading.
  int ReadConfigFile(const char* file_name);

  // The number of the line last read (every read counts, blank and comment lines too).
  std::int64_t line_number() const { return line_number_; }

 private:
  // The next line that holds a keyword; false at end of file.
  bool ReadKeywordLine(TextReader& file, std::string* keyword, std::string* value);

  // Prints the run's message for a line that was not accepted, or hands the line on.
  void Report(const ConfigLine& line);

  KeywordTable& table_;
  Sink& console_;
  std::function<void(const ConfigLine&)> observe_;
  std::int64_t line_number_ = 0;
};

}  // namespace kestrum
