#include "report/report_files.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/period.h"
#include "common/scan.h"
#include "platform/cp866.h"
#include "platform/file_lock.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/format.h"
#include "platform/local_time.h"
#include "report/area_reports.h"
#include "report/box_table.h"
#include "report/html_page.h"
#include "report/html_table.h"
#include "report/link_reports.h"
#include "report/page_summary.h"
#include "report/svg_chart.h"
#include "report/time_reports.h"

namespace kestrum {

namespace {

constexpr std::string_view kBadOutFileName = "Ошибка в имени файла или в списке ключей"_cp866;
constexpr std::string_view kCannotWriteReport = "\nОшибка записи в файл %s\n"_cp866;
// Both name the bound.
static_assert(kReportWaitBound == std::chrono::minutes(10));
constexpr std::string_view kWaitingForReport = "\nФайл %s занят, жду его освобождения (не дольше 10 минут)\n"_cp866;
constexpr std::string_view kGaveUpOnReport = "\nФайл %s занят дольше 10 минут, отчёт в него не записан\n"_cp866;
constexpr std::string_view kPeriodTitle = "           Отчётный период:\n"_cp866;
constexpr std::string_view kComparedTitle = "           Период сравнения:\n"_cp866;
constexpr std::string_view kIncompleteSince = "Сравнение неполное: лог начинается с %s"_cp866;
constexpr std::string_view kIncompleteNoStamp = "Сравнение неполное: в логе нет строк с датой"_cp866;

// Why a line was refused, for a check.
constexpr std::string_view kTooManyFiles = "больше %lu файлов отчётов и страниц"_cp866;
constexpr std::string_view kExpectedForm = "ожидается путь и буквы отчётов, например: report.txt AIE"_cp866;
constexpr std::string_view kPathTooLong = "путь длиннее %lu символов"_cp866;
constexpr std::string_view kTooManyLetters = "больше %lu букв отчётов"_cp866;
constexpr std::string_view kUnknownLetter = "нет отчёта с буквой %c; буквы отчётов: %s"_cp866;
constexpr std::string_view kAppendOnPage = "+ (дописывать) не годится для страницы: она всегда пишется целиком"_cp866;
constexpr std::string_view kNoFolder = "папки %s нет"_cp866;
constexpr std::string_view kFolderNotWritable = "в папке %s нельзя создать файл"_cp866;
constexpr std::string_view kIsFolder = "%s - это папка, а не файл"_cp866;
constexpr std::string_view kCannotWrite = "файл %s нельзя записать"_cp866;
constexpr std::string_view kAppendName = "дописывать, а не заменять"_cp866;
constexpr std::string_view kBareListName = " (список без таблицы)"_cp866;
constexpr std::string_view kCannotTell = "не удаётся узнать, можно ли записать %s"_cp866;
constexpr std::string_view kFooter = "\nKestrum, %s";

// Letters that bring no table of their own: a file of only these gets neither the
// period header nor the footer.
constexpr std::string_view kLettersWithoutFrame = "+d";
constexpr char kAppendLetter = '+';

// A page is written with its bytes as they are; a report file in text mode.
TextWriter::LineEnds LineEndsOf(bool page) { return page ? TextWriter::LineEnds::kLf : TextWriter::LineEnds::kCrLf; }

std::optional<LaidOutTable> LayOut(char letter, const ReportInput& input) {
  if (auto table = LayOutAreaReport(letter, input.areas, input.options)) return table;
  if (auto table = LayOutLinkReport(letter, input.links)) return table;
  if (auto table = LayOutSessionReport(letter, input.sessions)) return table;
  return LayOutTimeReport(letter, input.times);
}

// The compared window, when the file has a report that compares.
const ComparedWindow* ComparedOf(std::string_view letters, const ReportInput& input) {
  return letters.find_first_of(kCompareReportLetters) != std::string_view::npos ? input.compared : nullptr;
}

void WriteTextFile(std::string_view letters, const ReportInput& input, Sink& out) {
  const bool framed = letters.find_first_not_of(kLettersWithoutFrame) != std::string::npos;
  if (framed) WritePeriodHeader(out, input.period_text, input.console, input.missing_days_row);
  if (const ComparedWindow* compared = ComparedOf(letters, input)) WriteComparedHeader(out, *compared, input.console);
  for (const char letter : letters) {
    if (auto table = LayOut(letter, input)) WriteTextReport(std::move(*table), out, input.console);
  }
  if (framed) {
    Print(out, kFooter, VERSION_TEXT);
    out.Write("\n");
    out.Write(kMakerLine);
    out.Write("\n");
  }
}

// The title a page gives the report of a letter, whatever the figures.
std::string PageTitleOf(char letter) {
  const AreaSet areas;
  const LinkSet links;
  StringSink console;
  const std::optional<LaidOutTable> table =
      LayOut(letter, ReportInput{areas, links, nullptr, {}, {}, console, nullptr, nullptr, {}});
  return table ? HtmlTitle(*table) : std::string();
}

// The page: its heading, the summary of its reports, then each report (those of days and
// hours under a chart), then the footer. The reports whose rows may alert are laid out
// first, for the summary, and written from the same tables.
void WritePage(std::string_view letters, const ReportInput& input, Sink& out) {
  if (const ComparedWindow* compared = ComparedOf(letters, input)) {
    const std::string note = compared->incomplete ? IncompleteComparisonText(*compared) : std::string();
    WriteHtmlPageStart(input.period_text, input.node_name, compared->period_text, note, out, input.missing_days);
  } else {
    WriteHtmlPageStart(input.period_text, input.node_name, out, input.missing_days);
  }
  std::vector<PageReport> reports;
  std::vector<std::optional<LaidOutTable>> kept(letters.size());
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char letter = letters[i];
    PageReport report{letter, Format("r%lu", i + 1), {}, nullptr};
    if (kAlertLetters.find(letter) != std::string_view::npos) {
      kept[i] = LayOut(letter, input);
      if (!kept[i]) continue;
      report.table = &*kept[i];
      report.title = HtmlTitle(*kept[i]);
    } else {
      report.title = PageTitleOf(letter);
      if (report.title.empty()) continue;
    }
    reports.push_back(std::move(report));
  }
  std::string text;
  AppendPageSummary(text, SummarizePage(reports, input));
  out.Write(text);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char letter = letters[i];
    std::optional<LaidOutTable> table = kept[i] ? std::move(kept[i]) : LayOut(letter, input);
    if (!table) continue;
    const std::string id = Format("r%lu", i + 1);
    if (!table->empty()) {
      if (const std::optional<BarChart> chart = TimeChart(letter, input.times, id + "-chart")) {
        text.clear();
        AppendSvgChart(text, *chart);
        out.Write(text);
      }
    }
    WriteHtmlReport(*table, out, HtmlAnchors{id, kAlertLetters.find(letter) != std::string_view::npos});
  }
  WriteHtmlPageEnd(VERSION_TEXT, kMakerLine, input.made, out);
}

}  // namespace

PageMoment PageMomentOf(std::int64_t now) {
  const std::int64_t local = LocalSeconds(now);
  const LocalMoment moment = SplitLocal(local);
  const std::int64_t offset = local - now;
  const char sign = offset < 0 ? '-' : '+';
  const auto minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60);
  const int year = static_cast<int>(moment.date.year);
  return PageMoment{Format("%02i.%02i.%04i %02i:%02i (UTC%c%02i:%02i)", moment.date.day, moment.date.month, year,
                           moment.hour, moment.minute, sign, minutes / 60, minutes % 60),
                    Format("%04i-%02i-%02iT%02i:%02i%c%02i:%02i", year, moment.date.month, moment.date.day, moment.hour,
                           moment.minute, sign, minutes / 60, minutes % 60)};
}

bool IsReportLetter(char letter) {
  return letter == kAppendLetter || IsAreaReportLetter(letter) || IsLinkReportLetter(letter) ||
         IsTimeReportLetter(letter) || IsSessionReportLetter(letter);
}

std::string ReportLetters() {
  std::string letters;
  for (char letter = '!'; letter <= '~'; ++letter) {
    if (IsReportLetter(letter)) letters.push_back(letter);
  }
  return letters;
}

std::string ReportName(char letter) {
  if (letter == kAppendLetter) return std::string(kAppendName);
  // The report laid out over nothing: its heading row is what its table shows.
  const AreaSet areas;
  const LinkSet links;
  StringSink console;
  const std::optional<LaidOutTable> table =
      LayOut(letter, ReportInput{areas, links, nullptr, {}, {}, console, nullptr, nullptr, {}});
  std::string name;
  if (!table || table->row_count() == 0) return name;
  for (std::size_t column = 0; column < table->column_count(); ++column) {
    std::string_view cell = table->Cell(0, column);
    cell.remove_prefix(std::min(cell.size(), cell.find_first_not_of(' ')));
    cell = cell.substr(0, cell.find_last_not_of(' ') + 1);
    if (cell.empty()) continue;
    if (!name.empty()) name.push_back(' ');
    // A heading's "%%" is one percent sign.
    name.append(cell == "%%" ? std::string_view("%") : cell);
  }
  if (table->bare_list()) name.append(kBareListName);
  return name;
}

std::vector<ReportFiles::Accepted> ReportFiles::Files() const {
  std::vector<Accepted> files;
  for (const ReportFile& file : files_) files.push_back(Accepted{file.path, file.letters, file.page, file.target});
  return files;
}

const char* ReportFiles::Refuse(std::string text) {
  last_refusal_ = std::move(text);
  return kBadOutFileName.data();
}

bool ReportFiles::Look(const std::string& path, ReportTarget* target) {
  std::string refusal = WhyNotWritable(path, target);
  if (refusal.empty()) return true;
  Refuse(std::move(refusal));
  return false;
}

std::string ReportFiles::WhyNotWritable(const std::string& path, ReportTarget* target) {
  switch (KindOfPath(path)) {
    case PathKind::kFile:
      *target = ReportTarget::kExisting;
      return MayWrite(path) ? std::string() : Format(kCannotWrite, path);
    case PathKind::kOther: *target = ReportTarget::kDevice; return {};
    case PathKind::kFolder: return Format(kIsFolder, path);
    case PathKind::kUnknown: return Format(kCannotTell, path);
    case PathKind::kMissing: break;
  }
  *target = ReportTarget::kNew;
  const std::string folder = FolderOfPath(path);
  if (KindOfPath(folder) != PathKind::kFolder) return Format(kNoFolder, folder);
  return MayWrite(folder) ? std::string() : Format(kFolderNotWritable, folder);
}

bool ReportFiles::AnyLetterOf(std::string_view letters) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const ReportFile& file) { return file.letters.find_first_of(letters) != std::string::npos; });
}

const char* ReportFiles::Accept(std::string_view value, bool page) {
  last_refusal_.clear();
  last_rest_.clear();
  if (files_.size() >= REPORT_FILES_MAX) return Refuse(Format(kTooManyFiles, REPORT_FILES_MAX));

  // "%s %s": the path and the letters; any further words are ignored. As for any C text,
  // a NUL byte ends the value.
  value = value.substr(0, value.find('\0'));
  Scanner scan(value);
  std::string_view path;
  std::string_view letters;
  if (!scan.Word(0, &path)) return Refuse(std::string(kExpectedForm));
  scan.SkipSpace();
  if (!scan.Word(0, &letters)) return Refuse(std::string(kExpectedForm));
  scan.SkipSpace();
  if (path.size() > kMaxReportPath) return Refuse(Format(kPathTooLong, kMaxReportPath));
  if (letters.size() > kMaxReportLetters) return Refuse(Format(kTooManyLetters, kMaxReportLetters));
  const auto unknown = std::find_if_not(letters.begin(), letters.end(), IsReportLetter);
  if (unknown != letters.end()) {
    std::string known;
    for (const char letter : ReportLetters()) known.append(known.empty() ? 0 : 1, ' ').push_back(letter);
    return Refuse(Format(kUnknownLetter, *unknown, known));
  }
  // A page is never appended to.
  if (page && letters.find(kAppendLetter) != std::string_view::npos) return Refuse(std::string(kAppendOnPage));

  ReportTarget target = ReportTarget::kExisting;
  std::unique_ptr<TextWriter> stream;
  if (!writing_) {
    if (!Look(std::string(path), &target)) return kBadOutFileName.data();
  } else {
    // Opening for appending checks that the file can be written, and creates a missing
    // one empty, without touching an existing one: a run that fails before its reports
    // leaves every report as it was. A regular file is written whole once the reports
    // are written; a device or pipe, which cannot be replaced, is written through this
    // stream.
    stream = std::make_unique<TextWriter>();
    if (!stream->Open(std::string(path), TextWriter::Mode::kAppend, LineEndsOf(page))) {
      return Refuse(Format(kCannotWrite, path));
    }
    if (stream->is_regular_file()) {
      stream->Close();
      stream.reset();
    }
  }
  last_rest_ = scan.rest();
  files_.push_back(ReportFile{std::string(path), std::string(letters), std::move(stream), page, false, false, target});
  return nullptr;
}

void ReportFiles::WriteReportFiles(const ReportInput& input) {
  const auto write = [&](const ReportFile& file, Sink& out) {
    if (file.page) {
      WritePage(file.letters, input, out);
    } else {
      WriteTextFile(file.letters, input, out);
    }
  };
  for (ReportFile& file : files_) {
    if (file.stream) {
      write(file, *file.stream);
      continue;
    }
    const bool appends = file.letters.find(kAppendLetter) != std::string::npos;
    // Letters of only + add nothing: the file is left as it is.
    if (file.letters.find_first_not_of(kAppendLetter) == std::string::npos) continue;

    // The lock is held from before the old content is read until the new file is in
    // place, so that runs that overlap write one after another and none loses another's
    // report; a temporary file that a killed run left is removed under it.
    FileLock lock;
    const FileLock::Result locked = lock.Lock(file.path, kReportWaitBound, [&] {
      Print(input.console, kWaitingForReport, file.path);
      input.console.Flush();
    });
    if (locked == FileLock::Result::kTimedOut) {
      Print(input.console, kGaveUpOnReport, file.path);
      file.timed_out = true;
      continue;
    }
    if (locked == FileLock::Result::kHeld) FileReplacement::RemoveLeftovers(file.path);
    TextWriter out;
    if (!out.Open(file.path, appends ? TextWriter::Mode::kAppendWhole : TextWriter::Mode::kReplace,
                  LineEndsOf(file.page))) {
      file.failed = true;
      continue;
    }
    write(file, out);
    file.failed = !out.Close();
  }
}

bool ReportFiles::CloseReportFiles(Sink& console) {
  bool all_written = true;
  for (ReportFile& file : files_) {
    if (file.stream && !file.stream->Close()) file.failed = true;
    if (file.failed) Print(console, kCannotWriteReport, file.path);
    if (file.failed || file.timed_out) all_written = false;
  }
  files_.clear();
  return all_written;
}

void WritePeriodHeader(Sink& out, std::string_view period_text, Sink& console, std::string_view note) {
  BoxTable table({COL_LEFT});
  table.AddRow(kPeriodTitle, 0.0);
  // Before any Period the display text is empty; the row is then one empty cell.
  table.AddRow(period_text.empty() ? std::string_view("\n") : period_text, 0.0);
  if (!note.empty()) table.AddRow(std::string(note) + "\n", 0.0);
  WriteTable(std::move(table), out, console);
}

std::string IncompleteComparisonText(const ComparedWindow& compared) {
  if (!compared.log_start) return std::string(kIncompleteNoStamp);
  return Format(kIncompleteSince, StampText(*compared.log_start));
}

void WriteComparedHeader(Sink& out, const ComparedWindow& compared, Sink& console) {
  BoxTable table({COL_LEFT});
  table.AddRow(kComparedTitle, 0.0);
  table.AddRow(compared.period_text.empty() ? std::string_view("\n") : compared.period_text, 0.0);
  if (compared.incomplete) table.AddRow(IncompleteComparisonText(compared) + "\n", 0.0);
  WriteTable(std::move(table), out, console);
}

}  // namespace kestrum
