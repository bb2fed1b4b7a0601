// kestrum -t: the configuration read as a run reads it, with writing switched off, and
// what a run would read: one line per problem that says what and where, the log with its
// stamps and the lines in the period, the report files with their letters, and whether a
// run would succeed.
#include <algorithm>
#include <array>
#include <limits>

#include "app/run.h"
#include "config/config_reader.h"
#include "history/history_store.h"
#include "mailer/binkd_line.h"
#include "mailer/binkd_reading.h"
#include "mailer/binkd_sessions.h"
#include "mailer/session_set.h"
#include "platform/cp866.h"
#include "platform/file_system.h"
#include "platform/format.h"
#include "platform/log_files.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"
#include "report/session_reports.h"

namespace kestrum {

namespace {

constexpr std::string_view kConfigHeading = "Настройки: %s\n"_cp866;
constexpr std::string_view kSquishHeading = "Файл эх (Squish.Cfg): %s\n"_cp866;
constexpr std::string_view kLineError = "%s, строка %i: %s: %s\n"_cp866;
constexpr std::string_view kLineWarning = "%s, строка %i: %s: предупреждение: %s\n"_cp866;
constexpr std::string_view kError = "Ошибка: %s\n"_cp866;
constexpr std::string_view kWarning = "Предупреждение: %s\n"_cp866;

constexpr std::string_view kCannotOpenConfig = "не могу открыть файл настроек %s: %s"_cp866;
constexpr std::string_view kCannotReadConfig = "файл настроек %s не прочитан до конца"_cp866;
constexpr std::string_view kUnknownKeyword = "неизвестное ключевое слово"_cp866;
constexpr std::string_view kSquishKeyword =
    "не строка эхи: это ключевое слово полного конфига Squish? Файл одних строк эх делает "
    "kestrum-post -q squish.cfg -w ФАЙЛ, его и назовите в Squish.Cfg"_cp866;
constexpr std::string_view kSquishKeywordAgain = "не строка эхи"_cp866;
constexpr std::string_view kValueWas = "%s (значение \"%s\")"_cp866;
constexpr std::string_view kPeriodForm =
    "ожидается %s Д1,ЧЧ:ММ Д2,ЧЧ:ММ (дней назад, час и минута начала и конца), "
    "например %s 1,00:00 0,00:00, или LastMonth, ThisMonth, LastYear, ThisYear"_cp866;
constexpr std::string_view kPeriodNotRepresentable = "такое время не представимо"_cp866;
constexpr std::string_view kPeriodStartNotBeforeEnd = "начало периода не раньше его конца"_cp866;
constexpr std::string_view kTrailingWords = "лишние слова \"%s\" ничего не значат"_cp866;
constexpr std::string_view kEmptyPath = "пустое значение: нужно имя файла"_cp866;

constexpr std::string_view kLogHeading = "Лог тоссера (Tovark.Log): %s\n"_cp866;
constexpr std::string_view kLogFileHeading = "  %s\n";
constexpr std::string_view kLogSize = "%s%llu байт, %s\n"_cp866;
constexpr std::string_view kNotCompressed = "не сжат"_cp866;
constexpr std::string_view kCompressed = "сжат %s"_cp866;
constexpr std::string_view kLogStamps = "%sпервая запись %s, последняя %s\n"_cp866;
constexpr std::string_view kLogLines = "%sстрок %lu, в периоде %lu\n"_cp866;
constexpr std::string_view kLogLinesCompared = "%sстрок %lu, в периоде %lu, в периоде сравнения %lu\n"_cp866;
constexpr std::string_view kComparedLine = "Период сравнения: %s (время UTC%c%02i:%02i)\n"_cp866;
constexpr std::string_view kNotReachingBack =
    "лог %s начинается с %s, позже начала периода сравнения: сравнение будет неполным"_cp866;
constexpr std::string_view kNoComparedWindow = "периода сравнения нет: без Period сравнивать не с чем"_cp866;
constexpr std::string_view kLogTotal = "  всего строк %lu, в периоде %lu\n"_cp866;
constexpr std::string_view kNoLog = "не задан ни Tovark.Log, ни Binkd.Log: прогону нечего читать"_cp866;
constexpr std::string_view kBinkdHeading = "Лог мейлера (Binkd.Log): %s\n"_cp866;
constexpr std::string_view kBinkdStamps =
    "%sпервая запись %02i/%02i %02i:%02i, последняя %02i/%02i %02i:%02i (без года)\n"_cp866;
constexpr std::string_view kBinkdSessions = "%sсеансов и звонков в периоде %lu\n"_cp866;
constexpr std::string_view kBinkdTotal = "  всего сеансов и звонков в периоде %lu\n"_cp866;
constexpr std::string_view kNoSessionInPeriod = "ни один сеанс лога мейлера %s не попал в период"_cp866;
constexpr std::string_view kBinkdStopped =
    "последняя запись лога мейлера %s старше конца периода больше чем на сутки: мейлер перестал писать лог?"_cp866;
constexpr std::string_view kCannotOpenLog = "не могу открыть лог %s: %s"_cp866;
constexpr std::string_view kCannotReadLog = "лог %s не прочитан до конца"_cp866;
constexpr std::string_view kDamagedLog = "файл лога %s повреждён: %s"_cp866;
constexpr std::string_view kNoLogMatches = "ни один файл не подходит под образец %s"_cp866;
constexpr std::string_view kNoFolderMatches = "ни одна папка не подходит под образец %s (из %s)"_cp866;
constexpr std::string_view kRotationUnderWay =
    "читается только %s: %s.gz - его копия, ещё не законченная ротацией"_cp866;
constexpr std::string_view kCopyUnderWay =
    "читается только %s: %s - копия его начала, ещё не законченная ротацией"_cp866;
constexpr std::string_view kFilesOverlap =
    "записи файлов лога %s и %s идут в одно время: строки одного времени сосчитаны дважды?"_cp866;
constexpr std::string_view kStartsLate = "лог %s начинается с %s, позже начала периода: отчёты будут неполными"_cp866;
constexpr std::string_view kNoStamps = "в логе %s нет строк с датой"_cp866;
constexpr std::string_view kNoLineInPeriod = "ни одна строка лога %s не попала в период"_cp866;
constexpr std::string_view kLogStopped =
    "последняя запись лога %s (%s) старше конца периода больше чем на сутки: тоссер перестал писать лог?"_cp866;
constexpr std::string_view kNoPeriod =
    "Period не задан: прогон не сосчитает ни одной строки, а отчёты выйдут "
    "с пустым периодом"_cp866;
constexpr std::string_view kPeriodLine = "Период: %s (время UTC%c%02i:%02i)\n"_cp866;

constexpr std::string_view kNoSuchFile = "нет такого файла"_cp866;
constexpr std::string_view kNoSuchFolder = "нет папки %s"_cp866;
constexpr std::string_view kIsFolder = "это папка, а не файл"_cp866;
constexpr std::string_view kNoRight = "нет права его прочесть"_cp866;
constexpr std::string_view kInFolder = "%s (относительно папки %s)"_cp866;

constexpr std::string_view kHistoryHeading = "Хранилище истории (History.Base): %s\n"_cp866;
constexpr std::string_view kHistoryNew = "  его ещё нет: прогон создаст его\n"_cp866;
constexpr std::string_view kHistorySize = "  размер %llu байт, прогонов нет\n"_cp866;
constexpr std::string_view kHistoryHeld = "  размер %llu байт; дни с %s по %s; последний прогон %s\n"_cp866;
constexpr std::string_view kHistoryRun = "  размер %llu байт; последний прогон %s\n"_cp866;
constexpr std::string_view kHistorySessions = "  сеансов мейлера: %lld, с %s по %s\n"_cp866;
constexpr std::string_view kHistoryPeriod = "  дней периода: %lld, нет в хранилище: %s, в нём частью: %s\n"_cp866;
constexpr std::string_view kHistoryUnreadable = "хранилище истории %s: %s"_cp866;
constexpr std::string_view kNone = "нет"_cp866;

constexpr std::string_view kReportFile = "Файл отчётов %s: %s\n"_cp866;
constexpr std::string_view kReportPage = "Файл страницы %s: %s\n"_cp866;
constexpr std::string_view kWillBeReplaced = "есть, будет заменён"_cp866;
constexpr std::string_view kWillBeAppended = "есть, будет дописан"_cp866;
constexpr std::string_view kWillBeCreated = "нет, будет создан"_cp866;
constexpr std::string_view kDevice = "устройство или канал, пишется на месте"_cp866;
constexpr std::string_view kNothingAdded = "только +: ничего не добавится"_cp866;
constexpr std::string_view kLetterLine = "  %c  %s\n";
constexpr std::string_view kSamePathAgain = "%s назван ещё раз: отчёты прежней строки заменит более поздняя"_cp866;
constexpr std::string_view kNeedsTosserLog =
    "отчёты %s берут цифры из лога тоссера, а Tovark.Log не задан: они будут пусты"_cp866;
constexpr std::string_view kNeedsMailerLog =
    "отчёты %s берут цифры из лога мейлера, а Binkd.Log не задан: они будут пусты"_cp866;
constexpr std::string_view kNoReportFiles = "ни одного Out.File.Name и Out.Html.Name: прогон не запишет отчётов"_cp866;

constexpr std::string_view kDebugFileUnwritable = "Debug: файл %s в текущей папке нельзя создать или записать"_cp866;
constexpr std::array<const char*, 3> kDebugFiles = {"f1.txt", "f2.txt", "f3.txt"};

constexpr std::string_view kWouldSucceed = "Прогон пройдёт успешно.\n"_cp866;
constexpr std::string_view kWouldSucceedWarned = "Прогон пройдёт успешно, предупреждений: %i.\n"_cp866;
constexpr std::string_view kWouldFail = "Прогон не пройдёт: ошибок: %i.\n"_cp866;

// Why a file that names something cannot be opened for reading.
std::string WhyNotReadable(const std::string& path) {
  std::string why;
  switch (KindOfPath(path)) {
    case PathKind::kMissing: {
      const std::string folder = FolderOfPath(path);
      why = KindOfPath(folder) == PathKind::kMissing ? Format(kNoSuchFolder, folder) : std::string(kNoSuchFile);
      break;
    }
    case PathKind::kFolder: why = kIsFolder; break;
    default: why = kNoRight; break;
  }
  // A relative name is looked up in the current folder, which a scheduler may set otherwise.
  const bool relative = !path.empty() && path[0] != '/' && path[0] != '\\' && path.find(':') == std::string::npos;
  if (relative) {
    const std::string current = CurrentFolder();
    if (!current.empty()) why = Format(kInFolder, why, current);
  }
  return why;
}

// "DD/MM/YY HH:MM" of a local time given as CivilSeconds.
std::string LocalText(std::int64_t local) {
  const LocalMoment moment = SplitLocal(local);
  return Format("%02i/%02i/%02lld %02i:%02i", moment.date.day, moment.date.month, moment.date.year % 100, moment.hour,
                moment.minute);
}

// The check's output: each problem as it is found, the warnings on what a run would
// read together before the last line, and the last line.
class CheckOutput {
 public:
  explicit CheckOutput(Sink& console) : console_(console) {}

  Sink& console() { return console_; }
  void Error(std::string_view text) {
    Print(console_, kError, text);
    ++errors_;
  }
  void Warning(std::string_view text) {
    AppendFormat(warned_, kWarning, {text});
    ++warnings_;
  }
  void LineError(const ConfigLine& line, std::string_view text) {
    Print(console_, kLineError, line.file_name, line.line, line.keyword, text);
    ++errors_;
  }
  void LineWarning(const ConfigLine& line, std::string_view text) {
    Print(console_, kLineWarning, line.file_name, line.line, line.keyword, text);
    ++warnings_;
  }
  // The warnings and the last line; answers the exit status.
  int Finish() {
    console_.Write(warned_);
    if (errors_ != 0) {
      Print(console_, kWouldFail, errors_);
    } else if (warnings_ != 0) {
      Print(console_, kWouldSucceedWarned, warnings_);
    } else {
      console_.Write(kWouldSucceed);
    }
    return errors_ != 0 ? kExitFailure : kExitOk;
  }

 private:
  Sink& console_;
  int errors_ = 0;
  int warnings_ = 0;
  std::string warned_;
};

// What the run's handlers know of a line's keyword: why they refused it, what they left.
struct HandlersKept {
  const ReportPeriod& period;
  const ReportFiles& report_files;
};

// What is wrong with a line that a handler refused, and what it expects.
std::string WhyRefused(const ConfigLine& line, int index, const HandlersKept& handlers) {
  if (index == kPeriod || index == kComparePeriod) {
    switch (handlers.period.last_problem()) {
      case PeriodProblem::kNotRepresentable: return std::string(kPeriodNotRepresentable);
      case PeriodProblem::kStartNotBeforeEnd: return std::string(kPeriodStartNotBeforeEnd);
      default: return Format(kPeriodForm, line.keyword, line.keyword);
    }
  }
  if (index == kOutFileName || index == kOutHtmlName) return handlers.report_files.last_refusal();
  return Format(kValueWas, line.message, line.value);
}

// Which file is read: the configuration, or the Squish file before or after its first
// line of another keyword than an area's, which alone gets the hint.
enum class ConfigFile { kConfig, kSquish, kSquishHinted };

// Says what is wrong or doubtful about a line that the reader handed on (index: its
// keyword's, or -1).
void ExplainLine(const ConfigLine& line, int index, ConfigFile& reading, const HandlersKept& handlers,
                 CheckOutput& out) {
  switch (line.outcome) {
    case ConfigLine::kCannotOpen: {
      const std::string name = line.file_name != nullptr ? line.file_name : "";
      out.Error(Format(kCannotOpenConfig, name, WhyNotReadable(name)));
      return;
    }
    case ConfigLine::kCannotRead: out.Error(Format(kCannotReadConfig, line.file_name)); return;
    case ConfigLine::kUnknownKeyword:
      if (reading == ConfigFile::kConfig) {
        out.LineError(line, kUnknownKeyword);
      } else {
        out.LineError(line, reading == ConfigFile::kSquish ? kSquishKeyword : kSquishKeywordAgain);
        reading = ConfigFile::kSquishHinted;
      }
      return;
    case ConfigLine::kRefused: out.LineError(line, WhyRefused(line, index, handlers)); return;
    case ConfigLine::kAccepted: break;
  }
  std::string_view rest;
  if (index == kPeriod || index == kComparePeriod) rest = handlers.period.last_rest();
  if (index == kOutFileName || index == kOutHtmlName) rest = handlers.report_files.last_rest();
  if (!rest.empty()) out.LineWarning(line, Format(kTrailingWords, rest));
  if ((index == kTovarkLog || index == kBinkdLog) && line.value.empty()) out.LineError(line, kEmptyPath);
}

// A window as the header shows it, with the zone's offset at its start.
void ShowWindow(std::string_view format, std::string_view text, std::int64_t start, Sink& console) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::int64_t offset = UtcOffset(start).value_or(0);
  const std::int64_t minutes = offset < 0 ? -offset / 60 : offset / 60;
  Print(console, format, text, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// The period, and the compared window when a report compares.
void ShowPeriod(const ReportPeriod& period, CheckOutput& out) {
  if (period.has_window()) ShowWindow(kPeriodLine, period.DisplayText(), period.start(), out.console());
  if (!period.comparing()) return;
  if (period.has_compared_window()) {
    ShowWindow(kComparedLine, period.ComparedDisplayText(), period.compared_start(), out.console());
  } else {
    out.Warning(kNoComparedWindow);
  }
}

// Opens a log's files as a run opens them; false, naming the file or the pattern that
// matches none, when they cannot be opened. A rotation under way is warned of.
bool OpenLog(const char* log_name, std::vector<LogFile>* files, CheckOutput& out) {
  LogOpenFailure failed;
  if (!OpenLogFiles(log_name, files, &failed)) {
    if (!failed.no_match) {
      out.Error(Format(kCannotOpenLog, failed.path, WhyNotReadable(failed.path)));
    } else if (failed.path == log_name) {
      out.Error(Format(kNoLogMatches, log_name));
    } else {
      out.Error(Format(kNoFolderMatches, failed.path, log_name));
    }
    return false;
  }
  for (const DroppedCopy& copy : DropCopies(files)) {
    out.Warning(copy.compressed ? Format(kRotationUnderWay, copy.kept, copy.kept)
                                : Format(kCopyUnderWay, copy.kept, copy.dropped));
  }
  return true;
}

// Each two files of a log whose stamps overlap.
void WarnOfOverlaps(const std::vector<LogFile>& files, const std::vector<FileStretch>& stretches, CheckOutput& out) {
  for (const auto& [earlier, later] : OverlappingFiles(stretches)) {
    out.Warning(Format(kFilesOverlap, files[earlier].path, files[later].path));
  }
}

// The time a log should reach: the period's end, or now when that is still to come.
std::int64_t ReachedBy(const ReportPeriod& period) { return std::min<std::int64_t>(period.end(), period.Now()); }

// How the reading of a log's files ended: complete, or failed at one of them.
struct ReadingOutcome {
  bool complete = true;
  std::size_t failed_source = 0;
  std::string_view failure;
};

// The heading of file i of a log (its path when the log has several), its size and format;
// true when what its reading found comes next: its format is read, every file of the log
// was (readable), and the reading did not fail at it or before (a failure named here).
bool ShowFileHead(const LogFile& file, std::size_t i, bool several, bool readable, const ReadingOutcome& outcome,
                  CheckOutput& out) {
  if (several) Print(out.console(), kLogFileHeading, file.path);
  const std::string_view format = FormatName(file.format);
  Print(out.console(), kLogSize, several ? "    " : "  ", file.size,
        format.empty() ? std::string(kNotCompressed) : Format(kCompressed, format));
  const std::string refusal = Refusal(file);
  if (!refusal.empty()) {
    out.Error(refusal);
    return false;
  }
  if (!readable) return false;
  if (outcome.complete || i < outcome.failed_source) return true;
  if (i == outcome.failed_source) {
    out.Error(outcome.failure.empty() ? Format(kCannotReadLog, file.path)
                                      : Format(kDamagedLog, file.path, outcome.failure));
  }
  return false;
}

// The first and the last stamp of a log's files.
struct LogStamps {
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;

  // Widens the stretch to take in a file's first and last stamps.
  void Take(std::int64_t file_first, std::int64_t file_last) {
    if (!first || file_first < *first) first = file_first;
    if (!last || file_last > *last) last = file_last;
  }
};

// What the reading found in each file of the tosser's log: its stamps and its lines in
// the period (and in the compared window); answers the log's first and last stamps.
LogStamps ShowLogFiles(const std::vector<LogFile>& files, bool several, bool readable, const LogReading& reading,
                       const ReportPeriod& period, CheckOutput& out) {
  const std::string_view indent = several ? "    " : "  ";
  const ReadingOutcome outcome{reading.complete, reading.failed_source, reading.failure};
  LogStamps stamps;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ShowFileHead(files[i], i, several, readable, outcome, out)) continue;
    const LogFileReading& seen = reading.files[i];
    if (seen.first_stamp && seen.last_stamp) {
      Print(out.console(), kLogStamps, indent, LocalText(*seen.first_stamp), LocalText(*seen.last_stamp));
      stamps.Take(*seen.first_stamp, *seen.last_stamp);
    }
    const LineCounts& counts = seen.counts;
    if (period.comparing()) {
      Print(out.console(), kLogLinesCompared, indent, counts.read, counts.in_period, counts.in_compared);
    } else {
      Print(out.console(), kLogLines, indent, counts.read, counts.in_period);
    }
  }
  return stamps;
}

// The warnings on what a run would read of the tosser's log.
void WarnOfLog(const char* log_name, const LineCounts& counts, const LogStamps& stamps, const ReportPeriod& period,
               CheckOutput& out) {
  if (!stamps.first && !stamps.last && counts.read != 0) out.Warning(Format(kNoStamps, log_name));
  // The compared window is complete only when the log begins before it.
  const std::optional<std::int64_t> first = stamps.first ? LocalToCalendar(*stamps.first) : std::nullopt;
  if (period.comparing() && period.has_compared_window() && first && *first > period.compared_start()) {
    out.Warning(Format(kNotReachingBack, log_name, LocalText(*stamps.first)));
  }
  if (!period.has_window()) return;
  // A line counts at its minute's start: a log whose first line is of the period's first
  // minute holds all of it.
  const std::optional<std::int64_t> first_minute =
      stamps.first ? LocalToCalendar(*stamps.first - (*stamps.first % 60 + 60) % 60) : std::nullopt;
  if (first_minute && *first_minute > period.start())
    out.Warning(Format(kStartsLate, log_name, LocalText(*stamps.first)));
  if (counts.in_period == 0) out.Warning(Format(kNoLineInPeriod, log_name));
  const std::optional<std::int64_t> last = stamps.last ? LocalToCalendar(*stamps.last) : std::nullopt;
  if (last && *last < ReachedBy(period) - kSecondsPerDay)
    out.Warning(Format(kLogStopped, log_name, LocalText(*stamps.last)));
}

// The tosser's log that a run would read, read by the run's own reading: each file's
// size, format, first and last stamp and lines in the period (and in the compared
// window), and the warnings they call for.
void ShowLog(const char* log_name, LogFigures& figures, unsigned threads, CheckOutput& out) {
  if (log_name == nullptr) {
    out.Error(kNoLog);
    return;
  }
  if (*log_name == '\0') return;  // told at its line
  std::vector<LogFile> files;
  if (!OpenLog(log_name, &files, out)) return;
  Print(out.console(), kLogHeading, log_name);
  OrderLogFiles(&files, StampOrder);
  // A file of a format that is not read stops the run: the others are shown, not read.
  bool readable = true;
  for (const LogFile& file : files) readable = file.readable() && readable;
  std::vector<LogSource> sources;
  if (readable) {
    for (const LogFile& file : files) sources.push_back({file.file.get(), file.format == LogFormat::kGzip, file.size});
  }
  const LogReading reading = ReadLog(sources, Run::kLogChunkSize, threads, figures);
  const bool several = NamesASet(log_name);
  const LogStamps stamps = ShowLogFiles(files, several, readable, reading, figures.period, out);
  if (!readable || !reading.complete) return;
  if (several) Print(out.console(), kLogTotal, figures.counts.read, figures.counts.in_period);
  WarnOfOverlaps(files, StretchesOf(reading), out);
  WarnOfLog(log_name, figures.counts, stamps, figures.period, out);
}

// What the reading found in each file of the mailer's log: its stamps (without a year)
// and its sessions in the period; answers the log's first and last stamps (local, of
// their minutes) and adds up the sessions.
LogStamps ShowBinkdFiles(const std::vector<LogFile>& files, bool several, bool readable, const BinkdReading& reading,
                         CheckOutput& out, std::uint32_t* total) {
  const std::string_view indent = several ? "    " : "  ";
  const ReadingOutcome outcome{reading.complete, reading.failed_source, reading.failure};
  LogStamps stamps;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ShowFileHead(files[i], i, several, readable, outcome, out)) continue;
    const BinkdFileReading& seen = reading.files[i];
    const BinkdMonths& months = seen.lines.months;
    if (months.any_line) {
      const BinkdStamp& a = months.first;
      const BinkdStamp& b = months.last;
      Print(out.console(), kBinkdStamps, indent, a.day, a.month + 1, a.hour, a.minute, b.day, b.month + 1, b.hour,
            b.minute);
      stamps.Take(CivilSeconds(seen.lines.last_year - months.turns, a.month, a.day, a.hour, a.minute, 0),
                  CivilSeconds(seen.lines.last_year, b.month, b.day, b.hour, b.minute, 0));
    }
    Print(out.console(), kBinkdSessions, indent, seen.sessions);
    *total += seen.sessions;
  }
  return stamps;
}

// The warnings on what a run would read of the mailer's log.
void WarnOfBinkdLog(const char* log_name, std::uint32_t sessions, const LogStamps& stamps, const ReportPeriod& period,
                    CheckOutput& out) {
  if (!period.has_window()) return;
  const std::optional<std::int64_t> first = stamps.first ? LocalToCalendar(*stamps.first) : std::nullopt;
  if (first && *first > period.start()) out.Warning(Format(kStartsLate, log_name, LocalText(*stamps.first)));
  if (sessions == 0) out.Warning(Format(kNoSessionInPeriod, log_name));
  const std::optional<std::int64_t> last = stamps.last ? LocalToCalendar(*stamps.last) : std::nullopt;
  if (last && *last < ReachedBy(period) - kSecondsPerDay) out.Warning(Format(kBinkdStopped, log_name));
}

// The mailer's log that a run would read, read by the run's own reading: each file's
// size, format, first and last stamp and sessions in the period (as BinkdFileReading
// tells them), and the warnings they call for.
void ShowBinkdLog(const char* log_name, const ReportPeriod& period, unsigned threads, CheckOutput& out) {
  if (*log_name == '\0') return;  // told at its line
  std::vector<LogFile> files;
  if (!OpenLog(log_name, &files, out)) return;
  Print(out.console(), kBinkdHeading, log_name);
  InitTimeZone();
  const std::int64_t now_local = LocalSeconds(period.Now());
  OrderBinkdFiles(&files, now_local);
  // A file of a format that is not read stops the run: the others are shown, not read.
  bool readable = true;
  for (const LogFile& file : files) readable = file.readable() && readable;
  const std::vector<LogFile> none;
  SessionSet sessions;
  const BinkdReading reading = ReadBinkdLog(readable ? files : none, period, now_local, threads, &sessions);
  const bool several = NamesASet(log_name);
  std::uint32_t total = 0;
  const LogStamps stamps = ShowBinkdFiles(files, several, readable, reading, out, &total);
  if (!readable || !reading.complete) return;
  if (several) Print(out.console(), kBinkdTotal, total);
  WarnOfOverlaps(files, StretchesOf(reading), out);
  WarnOfBinkdLog(log_name, total, stamps, period, out);
}

// With Debug on, a run creates f1.txt, f2.txt and f3.txt in the current folder.
// Days as "YYYY-MM-DD, ...": at most five, then how many more.
std::string DaysText(const std::vector<std::int64_t>& days) {
  if (days.empty()) return std::string(kNone);
  std::string text = std::to_string(days.size()) + " (";
  for (std::size_t i = 0; i < days.size() && i < 5; ++i) text.append(i == 0 ? "" : ", ").append(DayText(days[i]));
  if (days.size() > 5) text.append(", ...");
  return text + ")";
}

// The store: whether it is there, its size, the days it holds, and what it lacks of the
// period's days that are over; a store that a run could not read is an error.
void ShowHistory(const std::string& path, const ReportPeriod& period, CheckOutput& out) {
  Print(out.console(), kHistoryHeading, path);
  if (KindOfPath(path) == PathKind::kMissing) {
    out.console().Write(kHistoryNew);
    return;
  }
  std::int64_t first = 1;
  std::int64_t last = 0;
  if (period.has_window()) {
    first = FloorDiv(LocalSeconds(period.start()), kSecondsPerDay);
    last = FloorDiv(LocalSeconds(ReachedBy(period)), kSecondsPerDay) - 1;
    // No store holds days further back than a run keeps.
    first = std::max(first, FloorDiv(LocalSeconds(period.Now()), kSecondsPerDay) - TimeFigures::kMaxDayRows);
  }
  StoreSummary summary;
  std::string error;
  if (!HistoryStore::Describe(path, first, last, &summary, &error)) {
    out.Error(Format(kHistoryUnreadable, path, error));
    return;
  }
  if (summary.empty) {
    out.console().Write(kHistoryNew);
    return;
  }
  const auto size = static_cast<unsigned long long>(FileSize(path).value_or(0));
  if (summary.first_day <= summary.last_day) {
    Print(out.console(), kHistoryHeld, size, DayText(summary.first_day), DayText(summary.last_day), summary.last_run);
  } else if (!summary.last_run.empty()) {
    Print(out.console(), kHistoryRun, size, summary.last_run);
  } else {
    Print(out.console(), kHistorySize, size);
  }
  if (summary.sessions > 0) {
    Print(out.console(), kHistorySessions, static_cast<long long>(summary.sessions), summary.first_session,
          summary.last_session);
  }
  if (last >= first) {
    Print(out.console(), kHistoryPeriod, static_cast<long long>(last - first + 1), DaysText(summary.missing),
          DaysText(summary.partial));
  }
}

void CheckDebugFiles(CheckOutput& out) {
  for (const char* name : kDebugFiles) {
    const PathKind kind = KindOfPath(name);
    const bool writable = kind == PathKind::kMissing ? MayWrite(".") : kind != PathKind::kFolder && MayWrite(name);
    if (!writable) out.Error(Format(kDebugFileUnwritable, name));
  }
}

// The reports whose log is not given, when the other log is: a run writes them empty.
void WarnOfLogsNotGiven(const ReportFiles& report_files, bool tosser_log, bool mailer_log, CheckOutput& out) {
  if (!tosser_log && !mailer_log) return;  // an error of its own
  std::string tosser_letters;
  std::string mailer_letters;
  for (const ReportFiles::Accepted& accepted : report_files.Files()) {
    for (const char letter : accepted.letters) {
      if (letter == '+') continue;
      std::string& letters = IsSessionReportLetter(letter) ? mailer_letters : tosser_letters;
      if (letters.find(letter) == std::string::npos) letters += letter;
    }
  }
  if (!tosser_log && !tosser_letters.empty()) out.Warning(Format(kNeedsTosserLog, tosser_letters));
  if (!mailer_log && !mailer_letters.empty()) out.Warning(Format(kNeedsMailerLog, mailer_letters));
}

// Each report file and page: what its path names and its letters' reports.
void ShowReportFiles(const ReportFiles& report_files, CheckOutput& out) {
  const std::vector<ReportFiles::Accepted> files = report_files.Files();
  if (files.empty()) out.Warning(kNoReportFiles);
  for (const ReportFiles::Accepted& accepted : files) {
    std::string_view state = kWillBeCreated;
    if (accepted.target == ReportTarget::kDevice) {
      state = kDevice;
    } else if (accepted.letters.find_first_not_of('+') == std::string_view::npos) {
      state = kNothingAdded;
    } else if (accepted.target == ReportTarget::kExisting) {
      state = accepted.letters.find('+') != std::string_view::npos ? kWillBeAppended : kWillBeReplaced;
    }
    Print(out.console(), accepted.page ? kReportPage : kReportFile, accepted.path, state);
    for (const char letter : accepted.letters) Print(out.console(), kLetterLine, letter, ReportName(letter));
  }
  // Files are written in turn: a later line of the same path that does not append
  // replaces what the earlier one wrote.
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (files[j].path == files[i].path && files[j].letters.find('+') == std::string_view::npos) {
        out.Warning(Format(kSamePathAgain, files[i].path));
        break;
      }
    }
  }
}

}  // namespace

int Run::Check(const std::string& config_file) {
  InstallHandlers();
  report_files_.set_writing(false);
  CheckOutput out(console_);

  ConfigFile reading = ConfigFile::kConfig;
  ConfigReader reader(keywords_, console_);
  reader.set_observer([&](const ConfigLine& line) {
    const int index = line.entry != nullptr ? static_cast<int>(line.entry - &keywords_.entry(0)) : -1;
    ExplainLine(line, index, reading, HandlersKept{period_, report_files_}, out);
  });
  Print(console_, kConfigHeading, config_file);
  reader.ReadConfigFile(config_file.c_str());
  const char* const squish_file = keywords_.KeywordValue(kSquishCfg);
  Print(console_, kSquishHeading, squish_file);
  reading = ConfigFile::kSquish;
  reader.ReadConfigFile(squish_file);

  if (keywords_.entry(kPeriod).times_set == 0) out.Warning(kNoPeriod);
  // The compared window, as a run with a report that compares reads it.
  if (report_files_.AnyLetterOf(kCompareReportLetters)) period_.StartComparing();
  ShowPeriod(period_, out);
  counts_ = LineCounts{};
  LogFigures figures{period_, areas_, links_, counts_};
  // The mailer's log may be read alone, as a run reads it.
  const char* const binkd_log = keywords_.KeywordValue(kBinkdLog);
  if (binkd_log == nullptr || keywords_.KeywordValue(kTovarkLog) != nullptr) {
    ShowLog(keywords_.KeywordValue(kTovarkLog), figures, log_threads_, out);
  }
  if (binkd_log != nullptr) ShowBinkdLog(binkd_log, period_, log_threads_, out);
  if (const char* history = keywords_.KeywordValue(kHistoryBase)) ShowHistory(history, period_, out);
  ShowReportFiles(report_files_, out);
  WarnOfLogsNotGiven(report_files_, keywords_.KeywordValue(kTovarkLog) != nullptr, binkd_log != nullptr, out);
  if (keywords_.KeywordInt(kDebug) != 0) CheckDebugFiles(out);

  const int status = out.Finish();
  keywords_.FreeKeywordValues();
  report_files_.CloseReportFiles(console_);
  report_files_.set_writing(true);
  return status;
}

}  // namespace kestrum
