// kestrum -t: the configuration read as a run reads it, with writing switched off, and
// what a run would read: one line per problem that says what and where, the log with its
// stamps and the lines in the period, the report files with their letters, and whether a
// run would succeed.
#include <algorithm>
#include <array>
#include <limits>

#include "app/run.h"
#include "config/config_reader.h"
#include "platform/cp866.h"
#include "platform/file_system.h"
#include "platform/format.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"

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
constexpr std::string_view kValueWas = "%s (значение \"%s\")"_cp866;
constexpr std::string_view kPeriodForm =
    "ожидается Period Д1,ЧЧ:ММ Д2,ЧЧ:ММ (дней назад, час и минута начала и конца), "
    "например Period 1,00:00 0,00:00"_cp866;
constexpr std::string_view kPeriodNotRepresentable = "такое время не представимо"_cp866;
constexpr std::string_view kPeriodStartNotBeforeEnd = "начало периода не раньше его конца"_cp866;
constexpr std::string_view kTrailingWords = "лишние слова \"%s\" ничего не значат"_cp866;
constexpr std::string_view kEmptyPath = "пустое значение: нужно имя файла"_cp866;

constexpr std::string_view kLogHeading = "Лог тоссера (Tovark.Log): %s\n"_cp866;
constexpr std::string_view kLogSize = "  %llu байт, не сжат\n"_cp866;
constexpr std::string_view kLogStamps = "  первая запись %s, последняя %s\n"_cp866;
constexpr std::string_view kLogLines = "  строк %lu, в периоде %lu\n"_cp866;
constexpr std::string_view kNoLog = "Tovark.Log не задан: прогону нечего читать"_cp866;
constexpr std::string_view kCannotOpenLog = "не могу открыть лог %s: %s"_cp866;
constexpr std::string_view kCannotReadLog = "лог %s не прочитан до конца"_cp866;
constexpr std::string_view kNoStamps = "в начале и в конце лога %s нет строк с датой"_cp866;
constexpr std::string_view kNoLineInPeriod = "ни одна строка лога %s не попала в период"_cp866;
constexpr std::string_view kLogStopped =
    "последняя запись лога %s (%s) старше конца периода больше чем на сутки: тоссер перестал писать лог?"_cp866;
constexpr std::string_view kNoPeriod = "Period не задан: прогон не сосчитает ни одной строки, а отчёты выйдут "
                                       "с пустым периодом"_cp866;
constexpr std::string_view kPeriodLine = "Период: %s (время UTC%c%02i:%02i)\n"_cp866;

constexpr std::string_view kNoSuchFile = "нет такого файла"_cp866;
constexpr std::string_view kNoSuchFolder = "нет папки %s"_cp866;
constexpr std::string_view kIsFolder = "это папка, а не файл"_cp866;
constexpr std::string_view kNoRight = "нет права его прочесть"_cp866;
constexpr std::string_view kInFolder = "%s (относительно папки %s)"_cp866;

constexpr std::string_view kReportFile = "Файл отчётов %s: %s\n"_cp866;
constexpr std::string_view kReportPage = "Страница %s: %s\n"_cp866;
constexpr std::string_view kWillBeReplaced = "есть, будет заменён"_cp866;
constexpr std::string_view kWillBeAppended = "есть, будет дописан"_cp866;
constexpr std::string_view kWillBeCreated = "нет, будет создан"_cp866;
constexpr std::string_view kDevice = "устройство или канал, пишется на месте"_cp866;
constexpr std::string_view kNothingAdded = "только +: ничего не добавится"_cp866;
constexpr std::string_view kLetterLine = "  %c  %s\n";
constexpr std::string_view kNoReportFiles = "ни одного Out.File.Name и Out.Html.Name: прогон не запишет отчётов"_cp866;

constexpr std::string_view kWouldSucceed = "Прогон пройдёт успешно.\n"_cp866;
constexpr std::string_view kWouldSucceedWarned = "Прогон пройдёт успешно, предупреждений: %i.\n"_cp866;
constexpr std::string_view kWouldFail = "Прогон не пройдёт: ошибок: %i.\n"_cp866;

// How far from each end of a log its first and last stamps are looked for.
constexpr std::uint64_t kStampSearchBytes = std::uint64_t{1} << 20;
constexpr std::int64_t kDay = 24 * 3600;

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
  const std::int64_t day = FloorDiv(local, kDay);
  const std::int64_t minutes = (local - day * kDay) / 60;
  const CivilDate date = DateOfDay(day);
  return Format("%02i/%02i/%02lld %02lld:%02lld", date.day, date.month, date.year % 100, minutes / 60, minutes % 60);
}

// The first and the last stamp within kStampSearchBytes of the log's ends.
struct LogStamps {
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
};

LogStamps FindStamps(const ReadOnlyFile& file, std::uint64_t size) {
  LogStamps stamps;
  std::string_view line;
  TextReader head;
  head.Open(file);
  while (!stamps.first && head.position() < kStampSearchBytes && head.ReadLine(LOG_LINE_SIZE - 1, &line)) {
    stamps.first = StampLocalTime(line.substr(0, line.find('\0')));
  }
  TextReader tail;
  tail.Open(file);
  const std::uint64_t from = size > kStampSearchBytes ? size - kStampSearchBytes : 0;
  if (from > 0 && !tail.Seek(from)) return stamps;
  // A line that began before the search starts is not a whole line.
  bool whole = from == 0;
  while (tail.ReadLine(LOG_LINE_SIZE - 1, &line)) {
    if (whole) {
      if (const std::optional<std::int64_t> stamp = StampLocalTime(line.substr(0, line.find('\0')))) {
        stamps.last = stamp;
      }
    }
    whole = line.back() == '\n';
  }
  return stamps;
}

}  // namespace

int Run::Check(const std::string& config_file) {
  InstallHandlers();
  report_files_.set_writing(false);
  int errors = 0;
  int warnings = 0;
  const auto error = [&](std::string_view text) {
    Print(console_, kError, text);
    ++errors;
  };
  // The warnings on what a run would read come together, before the last line.
  std::string warned;
  const auto warning = [&](std::string_view text) {
    AppendFormat(warned, kWarning, {text});
    ++warnings;
  };

  bool reading_squish = false;
  ConfigReader reader(keywords_, console_);
  reader.set_observer([&](const ConfigLine& line) {
    const auto problem = [&](std::string_view text) {
      Print(console_, kLineError, line.file_name, line.line, line.keyword, text);
      ++errors;
    };
    const auto doubt = [&](std::string_view text) {
      Print(console_, kLineWarning, line.file_name, line.line, line.keyword, text);
      ++warnings;
    };
    const int index = line.entry != nullptr ? static_cast<int>(line.entry - &keywords_.entry(0)) : -1;
    switch (line.outcome) {
      case ConfigLine::kCannotOpen:
        error(Format(kCannotOpenConfig, line.file_name, WhyNotReadable(line.file_name ? line.file_name : "")));
        return;
      case ConfigLine::kCannotRead: error(Format(kCannotReadConfig, line.file_name)); return;
      case ConfigLine::kUnknownKeyword: problem(reading_squish ? kSquishKeyword : kUnknownKeyword); return;
      case ConfigLine::kRefused:
        if (index == kPeriod) {
          switch (period_.last_problem()) {
            case PeriodProblem::kNotRepresentable: problem(kPeriodNotRepresentable); return;
            case PeriodProblem::kStartNotBeforeEnd: problem(kPeriodStartNotBeforeEnd); return;
            default: problem(kPeriodForm); return;
          }
        }
        if (index == kOutFileName || index == kOutHtmlName) {
          problem(report_files_.last_refusal());
          return;
        }
        problem(Format(kValueWas, line.message, line.value));
        return;
      case ConfigLine::kAccepted:
        if (index == kPeriod && !period_.last_rest().empty()) doubt(Format(kTrailingWords, period_.last_rest()));
        if ((index == kOutFileName || index == kOutHtmlName) && !report_files_.last_rest().empty()) {
          doubt(Format(kTrailingWords, report_files_.last_rest()));
        }
        if (index == kTovarkLog && line.value.empty()) problem(kEmptyPath);
        return;
    }
  });
  Print(console_, kConfigHeading, config_file);
  reader.ReadConfigFile(config_file.c_str());
  const char* const squish = keywords_.KeywordValue(kSquishCfg);
  Print(console_, kSquishHeading, squish);
  reading_squish = true;
  reader.ReadConfigFile(squish);

  // The period, in the run's zone.
  const bool has_period = keywords_.entry(kPeriod).times_set != 0;
  if (!has_period) warning(kNoPeriod);
  if (period_.has_window()) {
    std::string_view text = period_.DisplayText();
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::int64_t offset = UtcOffset(period_.start()).value_or(0);
    const std::int64_t minutes = offset < 0 ? -offset / 60 : offset / 60;
    Print(console_, kPeriodLine, text, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }

  // The log, read as the run reads it: the lines in the period counted by the run's own
  // reading, on as many threads.
  const char* const log_name = keywords_.KeywordValue(kTovarkLog);
  ReadOnlyFile file;
  std::uint64_t size = 0;
  if (log_name == nullptr) {
    error(kNoLog);
  } else if (*log_name == '\0') {
    // Told at its line already.
  } else if (!file.Open(log_name)) {
    error(Format(kCannotOpenLog, log_name, WhyNotReadable(log_name)));
  } else {
    Print(console_, kLogHeading, log_name);
    const bool sized = file.Size(&size);
    if (sized) Print(console_, kLogSize, size);
    const LogStamps stamps = sized ? FindStamps(file, size) : LogStamps{};
    if (stamps.first && stamps.last) {
      Print(console_, kLogStamps, LocalText(*stamps.first), LocalText(*stamps.last));
    }

    counts_ = LineCounts{};
    LogTally tally{period_, areas_, links_, counts_, nullptr};
    bool read = false;
    bool done = false;
    if (sized && log_threads_ > 1 && size >= 2 * kLogChunkSize && size <= TextReader::kMaxOffset) {
      const ChunkedReading chunked = ReadLogInChunks(file, size, kLogChunkSize, log_threads_, tally);
      done = chunked.outcome != ChunkedReading::kGoOnAlone;
      read = chunked.outcome == ChunkedReading::kComplete;
    }
    if (!done) {
      TextReader log;
      log.Open(file);
      read = ReadLogAlone(log, tally, [](LineUse, std::string_view, std::string_view) {});
    }
    if (!read) {
      error(Format(kCannotReadLog, log_name));
    } else {
      Print(console_, kLogLines, counts_.read, counts_.in_period);
      if (sized && !stamps.first && !stamps.last && counts_.read != 0) warning(Format(kNoStamps, log_name));
      if (period_.has_window() && counts_.in_period == 0) warning(Format(kNoLineInPeriod, log_name));
      if (period_.has_window() && stamps.last) {
        const std::optional<std::int64_t> last = LocalToCalendar(*stamps.last);
        if (last && *last < period_.end() - kDay) warning(Format(kLogStopped, log_name, LocalText(*stamps.last)));
      }
    }
  }

  // The report files and pages, each with its letters.
  const std::vector<ReportFiles::Accepted> files = report_files_.Files();
  if (files.empty()) warning(kNoReportFiles);
  for (const ReportFiles::Accepted& accepted : files) {
    std::string_view state = kWillBeCreated;
    const bool appends = accepted.letters.find('+') != std::string_view::npos;
    if (accepted.target == ReportTarget::kDevice) {
      state = kDevice;
    } else if (accepted.letters.find_first_not_of('+') == std::string_view::npos) {
      state = kNothingAdded;
    } else if (accepted.target == ReportTarget::kExisting) {
      state = appends ? kWillBeAppended : kWillBeReplaced;
    }
    Print(console_, accepted.page ? kReportPage : kReportFile, accepted.path, state);
    for (const char letter : accepted.letters) Print(console_, kLetterLine, letter, ReportName(letter));
  }

  console_.Write(warned);
  if (errors != 0) {
    Print(console_, kWouldFail, errors);
  } else if (warnings != 0) {
    Print(console_, kWouldSucceedWarned, warnings);
  } else {
    console_.Write(kWouldSucceed);
  }
  keywords_.FreeKeywordValues();
  report_files_.CloseReportFiles(console_);
  return errors != 0 ? kExitFailure : kExitOk;
}

}  // namespace kestrum
