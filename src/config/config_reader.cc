/*
 * Reads a configuration file line by line, cuts each line into a keyword and a value, and applies
 * them to the keyword table. ReadConfigFile drives the loop. ReadKeywordLine counts every line and
 * skips those without a keyword, using ScanKeyword and ScanValue to cut the text. The matching
 * table entry stores the value and its handler judges it. Report then either hands each outcome to
 * an observer or prints to the console the ones not accepted. line_number_ is reset for each file
 * and is shared by reading and reporting.
 */
#include "config/config_reader.h"

#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/text_file.h"

namespace kestrum {

namespace {

constexpr std::string_view kOpenFailed = "\nОшибка открытия файла %s\n"_cp866;
constexpr std::string_view kUnknownKeyword = "\n%s, строка %i. Неизвестное ключевое слово %s\n"_cp866;
constexpr std::string_view kRefused = "\n%s, строка %i. %s\n"_cp866;
constexpr std::string_view kReadFailed = "\nОшибка чтения файла %s\n"_cp866;

// Blanks only separate words, while EndsValue ends the line's content, so a semicolon starts a
// comment: "Port  80 ; x" gives keyword "Port" and value "80".
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool EndsValue(char c) { return c == '\n' || c == '\0' || c == ';'; }

}  // namespace

std::string ScanKeyword(std::string_view line, std::size_t* pos) {
  std::size_t i = *pos;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::size_t start = i;
  while (i < line.size() && !IsBlank(line[i]) && !EndsValue(line[i])) ++i;
  *pos = i;
  // A line that is only blanks, or that begins with ';', leaves start == i and gives an empty
  // keyword, which the caller skips.
  return std::string(line.substr(start, i - start));
}

std::string ScanValue(std::string_view line, std::size_t pos) {
  std::string value;
  std::size_t i = pos;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || EndsValue(line[i])) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && !EndsValue(line[i])) ++i;
    // Words are joined by one space whatever blanks stood between them: "  a \t b;c" gives "a b".
    value.append(line.substr(start, i - start));
    value.push_back(' ');
  }
  // Drops the space appended after the last word; the value stays empty when no word followed the
  // keyword.
  if (!value.empty()) value.pop_back();
  return value;
}

bool ConfigReader::ReadKeywordLine(TextReader& file, std::string* keyword, std::string* value) {
  std::string_view line;
  while (file.ReadLine(CONFIG_LINE_SIZE - 1, &line)) {
    // Counted before the keyword check so that reported numbers match the file's lines, blank and
    // comment lines included.
    ++line_number_;
    std::size_t pos = 0;
    *keyword = ScanKeyword(line, &pos);
    if (keyword->empty()) continue;
    *value = ScanValue(line, pos);
    return true;
  }
  return false;
}

void ConfigReader::Report(const ConfigLine& line) {
  // With an observer set, nothing is printed, not even for refused or unknown lines.
  if (observe_) {
    observe_(line);
    return;
  }
  switch (line.outcome) {
    case ConfigLine::kAccepted: break;
    case ConfigLine::kRefused: Print(console_, kRefused, line.file_name, line.line, line.message); break;
    case ConfigLine::kUnknownKeyword: Print(console_, kUnknownKeyword, line.file_name, line.line, line.keyword); break;
    case ConfigLine::kCannotOpen: Print(console_, kOpenFailed, line.file_name); break;
    case ConfigLine::kCannotRead: Print(console_, kReadFailed, line.file_name); break;
  }
}

int ConfigReader::ReadConfigFile(const char* file_name) {
  TextReader file;
  if (file_name == nullptr || !file.Open(file_name)) {
    Report(ConfigLine{ConfigLine::kCannotOpen, file_name, 0, {}, {}, nullptr, nullptr});
    return -1;
  }
  // Restarts numbering for each file; entry values and times_set are not reset and carry over
  // between files.
  line_number_ = 0;
  int answer = 0;
  std::string keyword;
  std::string value;
  while (ReadKeywordLine(file, &keyword, &value)) {
    KeywordEntry* entry = table_.Find(keyword);
    if (entry == nullptr) {
      Report(ConfigLine{ConfigLine::kUnknownKeyword, file_name, line_number_, keyword, value, nullptr, nullptr});
      // An unknown keyword makes the answer -1, but reading continues with the next line.
      answer = -1;
      continue;
    }
    // The value is stored before the handler runs, because the handler reads it from the entry; a
    // refused value stays stored.
    entry->value = value;
    ++entry->times_set;
    const char* message = entry->handler ? entry->handler(*entry) : nullptr;
    if (message != nullptr) answer = -1;
    // keyword and value are views into buffers that the next line overwrites, so an observer must
    // copy them during the call.
    Report(ConfigLine{message != nullptr ? ConfigLine::kRefused : ConfigLine::kAccepted, file_name, line_number_,
                      keyword, ValueText(*entry), entry, message});
  }
  // A file that could not be read to its end (a folder, a failing disk) was not read.
  if (file.Failed()) {
    Report(ConfigLine{ConfigLine::kCannotRead, file_name, line_number_, {}, {}, nullptr, nullptr});
    answer = -1;
  }
  return answer;
}

}  // namespace kestrum
