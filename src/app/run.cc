#include "app/run.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <tuple>

#include "config/config_reader.h"
#include "history/history_store.h"
#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/log_files.h"
#include "platform/memory.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"
#include "tosser/area_parser.h"
#include "tosser/link_parser.h"

namespace kestrum {

namespace {

constexpr std::string_view kDefaultConfigFile = "Kestrum.Cfg";
constexpr std::string_view kUsage = "Usage: Kestrum [-c filename]\n";
constexpr std::string_view kParsing = "Parsing %s... ";
constexpr std::string_view kDoneParsing = "Done.\nParsing %s... ";
constexpr std::string_view kWritingOutput = "Done.\nWriting output files... ";
constexpr std::string_view kDone = "Done.\n";
constexpr std::string_view kCannotOpenLog = "Не могу открыть файл %s\n"_cp866;
constexpr std::string_view kCannotReadLog = "\nОшибка чтения файла %s\n"_cp866;
constexpr std::string_view kDamagedLog = "\nФайл %s повреждён: %s\n"_cp866;
constexpr std::string_view kRefusedLog = "\n%s\n";
constexpr std::string_view kRotationUnderWay =
    "\nЧитается только %s: %s.gz - его копия, ещё не законченная ротацией\n"_cp866;
constexpr std::string_view kCopyUnderWay =
    "\nЧитается только %s: %s - копия его начала, ещё не законченная ротацией\n"_cp866;
constexpr std::string_view kFilesOverlap =
    "\nЗаписи файлов лога %s и %s идут в одно время: строки одного времени сосчитаны дважды?\n"_cp866;
constexpr std::string_view kCannotCreateDebug = "\nНе могу создать файл %s\n"_cp866;
constexpr std::string_view kCannotWriteDebug = "\nОшибка записи в файл %s\n"_cp866;
constexpr std::string_view kCountRead = "Всего из лога прочитано  %lu строк\n"_cp866;
constexpr std::string_view kCountInPeriod = "Попало в заданный период %lu строк\n"_cp866;
constexpr std::string_view kCountAreaLines = "Содержали информацию об эхах  %lu строк\n"_cp866;
constexpr std::string_view kCountLinkLines = "Содержали информацию о линках %lu строк\n"_cp866;

// How many days back from today the store keeps and a run reports by day: a hundred
// years and more, as the day rows of a report.
constexpr std::int64_t kHistoryDays = TimeFigures::kMaxDayRows;

constexpr std::string_view kBadHistoryName = "Ошибка в имени файла истории: "_cp866;
constexpr std::string_view kHistoryFailed = "\nФайл истории %s: %s\n"_cp866;
constexpr std::string_view kHistoryNotWritten = "\nФайл истории %s не записан: %s; отчёты - только по логу\n"_cp866;
constexpr std::string_view kWaitingForHistory =
    "\nФайл истории %s занят другим прогоном, жду его освобождения (не дольше 10 минут)\n"_cp866;
constexpr std::string_view kHistoryCrossed =
    "\nДень %s: записи лога и истории расходятся (в каждом есть строки, которых нет в другом); "
    "оставлены %s, где строк больше\n"_cp866;
constexpr std::string_view kHistoryCrossedLog = "записи лога"_cp866;
constexpr std::string_view kHistoryCrossedStore = "записи истории"_cp866;
constexpr std::string_view kHistoryInexactHours =
    "\nЧасы дней из истории неточны: часы эх, скрытых теперь, не хранились отдельно\n"_cp866;
constexpr std::string_view kMissingDays = "Нет данных за:"_cp866;
constexpr std::string_view kMissingRun = "Нет данных за %s"_cp866;
constexpr std::string_view kMissingCount = "Нет данных за дней: %lu, с %s"_cp866;

constexpr const char* kDebugFileNames[3] = {"f1.txt", "f2.txt", "f3.txt"};

unsigned DefaultLogThreads() { return std::clamp(std::thread::hardware_concurrency(), 1U, 4U); }

}  // namespace

// The debug files: area lines, link lines, and the other lines inside the period, each
// as it is counted. A file's last line ends with the file: in the debug files too, one
// that lacks its newline gets one before the next file's lines.
struct Run::DebugFiles final : LineObserver {
  void Line(LineUse use, std::string_view line, std::string_view text) override {
    if (use == LineUse::kOutsidePeriod) {
      last_open = false;
      return;
    }
    const bool taken = use == LineUse::kArea || use == LineUse::kLink;
    last = all[use == LineUse::kArea ? 0 : use == LineUse::kLink ? 1 : 2];
    last->Write(taken ? text : line);
    last_open = !(taken ? text : line).ends_with('\n');
  }
  void FileEnded() override {
    if (last_open) last->Write("\n");
    last_open = false;
  }

  TextWriter area_lines;
  TextWriter link_lines;
  TextWriter other_lines;
  TextWriter* all[3] = {&area_lines, &link_lines, &other_lines};
  TextWriter* last = nullptr;  // the file of the last line written
  bool last_open = false;      // whether that line, the last one read, lacks its newline
};

namespace {

// The files of a log as the reading takes them.
std::vector<LogSource> SourcesOf(const std::vector<LogFile>& files) {
  std::vector<LogSource> sources;
  sources.reserve(files.size());
  for (const LogFile& file : files) sources.push_back({file.file.get(), file.format == LogFormat::kGzip, file.size});
  return sources;
}

// "DD/MM/YY" of a local day.
std::string ShortDayText(std::int64_t day) {
  const CivilDate date = DateOfDay(day);
  return Format("%02d/%02d/%02lld", date.day, date.month, static_cast<long long>(date.year % 100));
}

// The note of the days no source holds: all of them, as runs of days ("Нет данных за:
// 01/10/26-03/10/26, 07/10/26"), and as one row of a report file's period header, at
// most 40 characters wide as the period's own (the first run, or their count).
std::pair<std::string, std::string> MissingDaysNote(const std::vector<std::int64_t>& days) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < days.size();) {
    std::size_t j = i;
    while (j + 1 < days.size() && days[j + 1] == days[j] + 1) ++j;
    runs.push_back(j > i ? ShortDayText(days[i]) + "-" + ShortDayText(days[j]) : ShortDayText(days[i]));
    i = j + 1;
  }
  std::string all(kMissingDays);
  for (std::size_t r = 0; r < runs.size(); ++r) all.append(r == 0 ? " " : ", ").append(runs[r]);
  std::string row = runs.size() == 1
                        ? Format(kMissingRun, runs[0])
                        : Format(kMissingCount, static_cast<unsigned long>(days.size()), ShortDayText(days[0]));
  return {all, row};
}

// The first and last stamps of the files of a log together.
// Whether a file of the log may be read from a place: plain text that can be read by
// offset throughout (a longer one is read whole, from its start).
bool MayBeReadFromAPlace(const LogFile& file) {
  return file.format == LogFormat::kPlain && file.file->seekable() && file.size > 0 &&
         file.size <= TextReader::kMaxOffset;
}

std::optional<std::pair<std::int64_t, std::int64_t>> HeldBy(const std::vector<FileStretch>& stretches) {
  std::optional<std::pair<std::int64_t, std::int64_t>> held;
  for (const FileStretch& stretch : stretches) {
    if (!stretch) continue;
    held = held ? std::pair{std::min(held->first, stretch->first), std::max(held->second, stretch->second)} : *stretch;
  }
  return held;
}

}  // namespace

Run::Run(Sink& console, Clock clock)
    : console_(console), period_(std::move(clock)), log_threads_(DefaultLogThreads()) {}

// What the store and the log hold of the period's days, once folded.
struct Run::HistoryView {
  bool unwritten = false;           // the store could not be written: the figures are the logs' alone
  std::vector<TosserDay> log_days;  // the log's days, whole
  std::vector<TosserDay> stored;    // the store's pieces of the period's days
  FoldResult fold;
  // The windows in local time (none: end <= start): the period's, and the compared one's
  // when the run compares.
  std::int64_t period_start = 0;
  std::int64_t period_end = 0;
  std::int64_t compared_start = 0;
  std::int64_t compared_end = 0;
  std::int64_t first_held_day = 0;  // the days the store may hold
  std::int64_t last_held_day = -1;
  std::int64_t stored_first = 1;  // the first and last lines the store holds (none: first > last)
  std::int64_t stored_last = 0;
};

Run::~Run() = default;

// The one place that says which code serves which keyword; the statistics and reports
// take value texts and know nothing of the configuration's format.
void Run::InstallHandlers() {
  const auto install = [this](int keyword, auto take) {
    keywords_.SetKeywordHandler(keyword, [take](KeywordEntry& entry) { return take(ValueText(entry)); });
  };
  install(kPeriod, [this](std::string_view value) { return period_.HandlePeriod(value); });
  install(kEchoArea, [this](std::string_view value) { return HandleEchoArea(areas_, value); });
  install(kIgnoreArea, [this](std::string_view value) { return HandleIgnoreArea(areas_, value); });
  install(kDeletedArea, [this](std::string_view value) { return HandleDeletedArea(areas_, value); });
  install(kNetArea, [this](std::string_view value) { return HandleIgnoreArea(areas_, value); });
  install(kIgnoreLink, [this](std::string_view value) { return HandleIgnoreLink(links_, value); });
  install(kOutFileName, [this](std::string_view value) { return report_files_.HandleOutFileName(value); });
  install(kOutHtmlName, [this](std::string_view value) { return report_files_.HandleOutHtmlName(value); });
  install(kComparePeriod, [this](std::string_view value) { return period_.HandleComparePeriod(value); });
  install(kHistoryBase, [this](std::string_view value) -> const char* {
    ReportTarget target = ReportTarget::kNew;
    history_refusal_ = ReportFiles::WhyNotWritable(std::string(value), &target);
    if (history_refusal_.empty()) return nullptr;
    history_refusal_.insert(0, kBadHistoryName);
    return history_refusal_.c_str();
  });
}

ReportOptions Run::Options() const {
  return ReportOptions{keywords_.KeywordInt(kShowDeletedArea) != 0, keywords_.KeywordInt(kShowUnknownArea) != 0};
}

int Run::Main(const std::vector<std::string>& args) {
  read_log_in_chunks_ = false;
  times_.reset();
  history_failed_ = false;
  history_first_.reset();
  tosser_held_.reset();
  tosser_first_.reset();
  tosser_files_.clear();
  tosser_resumed_.clear();
  tosser_notes_.clear();
  history_view_.reset();
  kept_sessions_ = KeptSessions();
  missing_days_.clear();
  missing_days_row_.clear();
  days_.reset();
  declared_areas_.reset();
  declared_links_.reset();
  sessions_.reset();
  compared_.reset();
  Print(console_, "Kestrum, %s%s\n", VERSION_TEXT, kMakerNotice);
  std::string config_file(kDefaultConfigFile);
  // -t first: a check of the configuration, which writes nothing.
  const bool check = !args.empty() && args[0] == "-t";
  const std::vector<std::string> options(args.begin() + (check ? 1 : 0), args.end());
  if (options.size() == 2 && options[0] == "-c") {
    config_file = options[1];
  } else if (!options.empty()) {
    console_.Write(kUsage);
    return kExitUsage;
  }
  if (check) return Check(config_file);

  counts_ = LineCounts{};
  InstallHandlers();
  Print(console_, kParsing, config_file);
  ConfigReader reader(keywords_, console_);
  if (reader.ReadConfigFile(config_file.c_str()) != 0) return CleanUp(kExitFailure);
  if (reader.ReadConfigFile(keywords_.KeywordValue(kSquishCfg)) != 0) return CleanUp(kExitFailure);

  if (!ReadLogs()) return CleanUp(kExitFailure);
  int status = kExitOk;

  console_.Write(kWritingOutput);
  const TimeFigures* const times = times_ ? &*times_ : nullptr;
  const SessionSet* const sessions = sessions_ ? &*sessions_ : nullptr;
  const ComparedWindow* const compared = compared_ ? &*compared_ : nullptr;
  const char* const node_name = keywords_.KeywordValue(kNodeName);
  const ReportInput input{areas_,
                          links_,
                          times,
                          Options(),
                          period_.DisplayText(),
                          console_,
                          sessions,
                          compared,
                          node_name != nullptr ? node_name : "",
                          PageMomentOf(period_.Now()),
                          missing_days_,
                          missing_days_row_};
  report_files_.WriteReportFiles(input);
  console_.Write(kDone);

  if (keywords_.KeywordInt(kDebug) != 0) {
    Print(console_, kCountRead, counts_.read);
    Print(console_, kCountInPeriod, counts_.in_period);
    Print(console_, kCountAreaLines, counts_.area_lines);
    Print(console_, kCountLinkLines, counts_.link_lines);
  }
  CloseDebugFiles();
  if (debug_failed_ || history_failed_) status = kExitFailure;
  return CleanUp(status);
}

bool Run::ReadLogs() {
  // The mailer's log may be read alone: the tosser's reports then show no traffic.
  const char* binkd_log = keywords_.KeywordValue(kBinkdLog);
  const bool tosser_log = binkd_log == nullptr || keywords_.KeywordValue(kTovarkLog) != nullptr;
  if (tosser_log) {
    Print(console_, kDoneParsing, keywords_.KeywordValue(kTovarkLog));
    if (!ReadTosserLog()) return false;
  } else {
    // Without the tosser's log a report that compares has no line of either window: it
    // still names the compared window, and says that the comparison is incomplete.
    StartComparing();
    if (compared_) NoteLogStart(std::nullopt);
  }
  if (binkd_log != nullptr) {
    Print(console_, kDoneParsing, binkd_log);
    if (!ReadMailerLog()) return false;
  }
  return keywords_.KeywordValue(kHistoryBase) == nullptr || UseHistory();
}

bool Run::ReadTosserLog() {
  const char* log_name = keywords_.KeywordValue(kTovarkLog);
  // Each file of the log is opened once: every thread reads that one open file, so a log
  // renamed or replaced meanwhile cannot mix two files, and its size is the open file's.
  std::vector<LogFile>& files = tosser_files_;
  files.clear();
  if (!OpenLog(log_name, &files)) return false;
  OrderLogFiles(&files, StampOrder);

  if (keywords_.KeywordInt(kDebug) != 0) OpenDebugFiles();

  // The day and hour figures are kept only for a report that shows them; which areas
  // they count is known from the configuration.
  if (report_files_.AnyLetterOf(kTimeReportLetters)) {
    const ReportOptions options = Options();
    times_.emplace(TimeFigures::ForWindow(period_, HiddenAreaFlags(options.show_deleted, options.show_unknown)));
  }
  StartComparing();
  const bool history = keywords_.KeywordValue(kHistoryBase) != nullptr;
  if (history) {
    declared_areas_.emplace(areas_);
    declared_links_.emplace(links_);
  }
  // The debug files take every line: the whole log is read for them.
  return ReadTosserFiles(history && keywords_.KeywordInt(kDebug) == 0, true);
}

bool Run::ReadTosserFiles(bool resume, bool warn) {
  const std::vector<LogFile>& files = tosser_files_;
  const bool history = keywords_.KeywordValue(kHistoryBase) != nullptr;
  if (history) days_.emplace();
  std::vector<LogSource> sources = SourcesOf(files);
  tosser_resumed_.assign(files.size(), std::nullopt);
  if (resume) PlanResume(&sources);
  // With the store, the lines are counted into their days alone: the period's figures are
  // made of the days afterwards (UseHistory).
  LogFigures figures{
      period_, areas_, links_, counts_, times_ && !history ? &*times_ : nullptr, days_ ? &*days_ : nullptr};
  // A long log is read by several threads at once, except for the debug files, which
  // take the lines in their order.
  const std::uint64_t chunk_size = history ? 8 * kLogChunkSize : kLogChunkSize;
  counts_ = LineCounts{};
  LogReading reading = ReadLog(sources, chunk_size, log_threads_, figures, debug_.get());
  if (reading.complete && !ResumeStands(reading)) {
    // The log no longer reads as the store's notes said (a day's lines before a place to
    // begin, or files that overlap): it is read whole.
    counts_ = LineCounts{};
    days_.emplace();
    tosser_resumed_.assign(files.size(), std::nullopt);
    reading = ReadLog(SourcesOf(files), chunk_size, log_threads_, figures, debug_.get());
  }
  // The reading threads' own sets are gone: their memory goes back before the reports.
  ReturnFreedMemory();
  if (!reading.complete) return LogFileFailed(files[reading.failed_source], reading.failure);
  read_log_in_chunks_ = reading.on_threads;
  // A file read from a place keeps the first stamp the store noted of it.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (tosser_resumed_[i]) reading.files[i].first_stamp = tosser_resumed_[i]->first_stamp;
  }
  const std::vector<FileStretch> stretches = StretchesOf(reading);
  if (warn) WarnOfOverlaps(files, stretches);
  // The stretch the whole log held, for the days that months and years say they hold and
  // the days the store is told were held whole.
  const std::optional<std::pair<std::int64_t, std::int64_t>> held = HeldBy(stretches);
  if (times_ && held) times_->SetLogStretch(held->first, held->second);
  // With the store, the period's figures and the log's start wait for the fold (UseHistory).
  std::optional<std::int64_t> first;
  if (compared_) {
    // The log's first stamp: of the first file, in log order, that has one.
    const auto with_stamp = std::find_if(reading.files.begin(), reading.files.end(),
                                         [](const LogFileReading& file) { return file.first_stamp.has_value(); });
    if (with_stamp != reading.files.end()) first = with_stamp->first_stamp;
  }
  if (history) {
    NoteTosserFiles(reading);
    tosser_held_ = held;
    tosser_first_ = first;
    // The log's days are cut down to those the windows may want before the mailer's log
    // is read.
    history_view_ = std::make_unique<HistoryView>();
    PrepareHistoryView(history_view_.get());
  } else if (compared_) {
    NoteLogStart(first);
  }
  return true;
}

std::int64_t Run::LastDayForStore() const {
  // A day cut by a window's edge comes from the log alone: its lines are all read.
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
  const auto cut_by = [&](std::int64_t start, std::int64_t end) {
    const std::int64_t from = LocalSeconds(start);
    const std::int64_t to = LocalSeconds(end);
    if (to <= from) return;
    if (FloorDiv(from, kSecondsPerDay) * kSecondsPerDay != from) last = std::min(last, FloorDiv(from, kSecondsPerDay));
    if (FloorDiv(to, kSecondsPerDay) * kSecondsPerDay != to) last = std::min(last, FloorDiv(to, kSecondsPerDay));
  };
  if (period_.has_window()) cut_by(period_.start(), period_.end());
  if (period_.comparing() && period_.has_compared_window()) cut_by(period_.compared_start(), period_.compared_end());
  // No later than today: the days after it are not kept.
  return std::min(last, FloorDiv(LocalSeconds(period_.Now()), kSecondsPerDay));
}

void Run::PlanResume(std::vector<LogSource>* sources) {
  std::vector<FileMarks> known;
  if (!HistoryStore::ReadFileNotes(keywords_.KeywordValue(kHistoryBase), &known) || known.empty()) return;
  const std::int64_t last_day = LastDayForStore();
  const std::uint64_t kinds = AreaKindsDigest(*declared_areas_);
  for (std::size_t i = 0; i < tosser_files_.size(); ++i) {
    const LogFile& file = tosser_files_[i];
    if (!MayBeReadFromAPlace(file)) continue;
    std::optional<ResumePoint> point = FindResume(*file.file, file.size, known, last_day, kinds);
    if (!point) continue;
    // The file's first stamp, which the reading from the place does not see, from its head.
    const std::optional<std::int64_t> first = FirstStamp(*file.file, period_, point->offset + 1);
    if (!first) continue;
    point->first_stamp = *first;
    (*sources)[i].start = point->offset;
    tosser_resumed_[i] = std::move(point);
  }
}

bool Run::ResumeStands(const LogReading& reading) const {
  // No line read of a day before a place that a file, or one before it, was read from:
  // that day's lines before the place would be missed.
  std::optional<std::int64_t> least;
  for (std::size_t i = 0; i < tosser_resumed_.size(); ++i) {
    const LogFileReading& file = reading.files[i];
    if (tosser_resumed_[i]) {
      const ResumePoint& point = *tosser_resumed_[i];
      if (file.day_runs.empty() || file.day_runs.front().offset != point.offset ||
          file.day_runs.front().day != point.day) {
        return false;
      }
      least = std::max(least.value_or(point.day), point.day);
    }
    if (least && (!file.runs_noted || std::ranges::any_of(file.day_runs, [&](const DayTallies::DayRun& run) {
          return run.day < *least;
        }))) {
      return false;
    }
  }
  if (!least) return true;
  std::vector<FileStretch> stretches = StretchesOf(reading);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    if (tosser_resumed_[i] && stretches[i]) stretches[i]->first = tosser_resumed_[i]->first_stamp;
  }
  return OverlappingFiles(stretches).empty();
}

void Run::NoteTosserFiles(const LogReading& reading) {
  tosser_notes_.clear();
  const std::int64_t today = FloorDiv(LocalSeconds(period_.Now()), kSecondsPerDay);
  const std::uint64_t kinds = AreaKindsDigest(*declared_areas_);
  for (std::size_t i = 0; i < tosser_files_.size(); ++i) {
    const LogFile& file = tosser_files_[i];
    const LogFileReading& read = reading.files[i];
    if (!MayBeReadFromAPlace(file) || !read.runs_noted || !read.first_stamp) continue;
    FileMarks note;
    const ResumePoint* resumed = tosser_resumed_[i] ? &*tosser_resumed_[i] : nullptr;
    note.kinds = kinds;
    if (MarkFile(*file.file, reading.ends[i], read.day_runs, resumed, today, &note) && !note.marks.empty()) {
      tosser_notes_.push_back(std::move(note));
    }
  }
}

void Run::PrepareHistoryView(HistoryView* view) {
  if (days_ && tosser_held_) view->log_days = DaysOf(*days_, tosser_held_->first, tosser_held_->second);
  // Only days the store can hold are kept and reported by day: from kHistoryDays back to
  // today (a line with a stamp far off, junk, counts in no day).
  const std::int64_t today = FloorDiv(LocalSeconds(period_.Now()), kSecondsPerDay);
  view->first_held_day = today - kHistoryDays;
  view->last_held_day = today;
  std::erase_if(view->log_days,
                [&](const TosserDay& day) { return day.day < view->first_held_day || day.day > view->last_held_day; });
  // The windows in local time; a window that ends at 0:00 ends with the day before.
  if (period_.has_window() && period_.end() > period_.start()) {
    view->period_start = LocalSeconds(period_.start());
    view->period_end = LocalSeconds(period_.end());
  }
  if (period_.comparing() && period_.has_compared_window() && period_.compared_end() > period_.compared_start()) {
    view->compared_start = LocalSeconds(period_.compared_start());
    view->compared_end = LocalSeconds(period_.compared_end());
  }
  if (days_) {
    // The log's days are plain data now: only those cut by a window's edge are wanted in parts.
    std::vector<std::int64_t> edges;
    for (const std::int64_t at : {view->period_start, view->period_end, view->compared_start, view->compared_end}) {
      edges.push_back(FloorDiv(at, kSecondsPerDay));
      edges.push_back(FloorDiv(at - 1, kSecondsPerDay));
    }
    days_->KeepOnly(edges);
  }
}

void Run::TellCrossings(const FoldResult& fold) {
  // What the fold kept of days whose stretches crossed, once it stands.
  for (const FoldResult::Crossing& crossing : fold.crossings) {
    Print(console_, kHistoryCrossed, DayText(crossing.day),
          crossing.run_kept ? kHistoryCrossedLog : kHistoryCrossedStore);
  }
}

bool Run::ReadAgainUnlessNoted(HistoryStore& store) {
  // The notes a reading began by must still be the store's now that the run holds it: a
  // store replaced or emptied meanwhile may lack the days before the places.
  const bool noted = std::ranges::all_of(
      tosser_resumed_, [&](const std::optional<ResumePoint>& point) { return !point || store.KeepsNote(*point); });
  return noted || ReadTosserFiles(false, false);
}

bool Run::UseHistory() {
  if (!history_view_) {
    history_view_ = std::make_unique<HistoryView>();
    PrepareHistoryView(history_view_.get());
  }
  const std::string path = keywords_.KeywordValue(kHistoryBase);
  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::Open(
      path, kReportWaitBound, [&] { Print(console_, kWaitingForHistory, path); }, &error);
  if (!store) {
    Print(console_, kHistoryFailed, path, error);
    return false;
  }
  if (!ReadAgainUnlessNoted(*store)) return false;
  HistoryView& view = *history_view_;
  if (!store->unwritable().empty()) NotWritten(path, store->unwritable(), &view);
  std::optional<SessionSet> sessions;
  if (days_ && !view.unwritten && !FoldIntoHistory(*store, path, &view)) return false;
  if (!view.unwritten && sessions_ && !FoldSessionsIntoHistory(*store, path, &view, &sessions)) return false;
  if (!view.unwritten && !store->Commit(&error)) NotWritten(path, error, &view);
  if (!view.unwritten && sessions) sessions_ = std::move(sessions);
  TellCrossings(view.fold);
  if (!days_) {
    history_view_.reset();
    return true;
  }
  if (view.unwritten &&
      std::ranges::any_of(tosser_resumed_, [](const std::optional<ResumePoint>& point) { return point.has_value(); })) {
    // The figures are the logs' alone, and a file read from a place left its days before
    // it to the store: the tosser's log is read again, whole.
    store.reset();
    if (!ReadTosserFiles(false, false)) return false;
    history_view_->unwritten = true;
  }
  TakeDaysFromHistory(*history_view_, tosser_held_);
  history_view_.reset();
  tosser_files_.clear();
  if (compared_) {
    // The first line the store and the log hold.
    std::optional<std::int64_t> first = tosser_first_;
    if (history_first_) first = first ? std::min(*first, *history_first_) : history_first_;
    NoteLogStart(first);
  }
  return true;
}

void Run::NotWritten(const std::string& path, const std::string& error, HistoryView* view) {
  // A store that cannot be written is left as it was (the transaction is undone as it
  // closes), and the figures come from the logs alone.
  Print(console_, kHistoryNotWritten, path, error);
  history_failed_ = true;
  view->unwritten = true;
  view->fold = FoldResult{};
  view->stored.clear();
  view->stored_first = 1;
  view->stored_last = 0;
}

bool Run::FoldSessionsIntoHistory(HistoryStore& store, const std::string& path, HistoryView* view,
                                  std::optional<SessionSet>* sessions) {
  std::string error;
  // Sessions of days the store keeps; those that no line tells again (cut short at the
  // log's very end, say) count in this run's reports alone.
  // Today as the mailer's log was read, which may have been after midnight.
  const std::int64_t first = view->first_held_day * kSecondsPerDay;
  const std::int64_t end = (FloorDiv(LocalSeconds(period_.Now()), kSecondsPerDay) + 1) * kSecondsPerDay;
  std::deque<KeptSession>& kept = kept_sessions_.sessions;
  std::erase_if(kept, [&](const KeptSession& session) { return session.counted < first || session.counted >= end; });
  const auto is_untold = [](const KeptSession& s) { return s.start_digest == 0 && s.end_digest == 0; };
  std::vector<KeptSession> untold;
  std::copy_if(kept.begin(), kept.end(), std::back_inserter(untold), is_untold);
  std::erase_if(kept, is_untold);
  const bool folded = store.FoldSessions(kept_sessions_, LocalSeconds(period_.Now()), &error);
  std::deque<KeptSession>().swap(kept);
  if (!folded) {
    NotWritten(path, error, view);
    return true;
  }
  // The period's sessions, read a margin wider than its window for the zone's offsets, in
  // the order they count, the untold ones among them (after the store's of the same time).
  const auto before = [](bool cut_a, std::int64_t a, bool cut_b, std::int64_t b) {
    return cut_a != cut_b ? cut_b : a < b;
  };
  std::stable_sort(untold.begin(), untold.end(), [&](const KeptSession& a, const KeptSession& b) {
    return before(a.cut_at_end, a.order_at, b.cut_at_end, b.order_at);
  });
  SessionSet& set = sessions->emplace();
  const auto count = [&](const SessionOutcome& outcome, std::int64_t counted) {
    if (period_.ContainsLocal(FloorDiv(counted, 60) * 60)) set.Count(outcome, counted);
  };
  std::size_t next = 0;
  const auto count_untold_before = [&](bool cut_at_end, std::int64_t order_at) {
    for (; next < untold.size() && before(untold[next].cut_at_end, untold[next].order_at, cut_at_end, order_at);
         ++next) {
      count(kept_sessions_.Outcome(untold[next]), untold[next].counted);
    }
  };
  const auto take = [&](const SessionOutcome& outcome, std::int64_t counted, std::int64_t order_at, bool cut_at_end) {
    count_untold_before(cut_at_end, order_at);
    count(outcome, counted);
  };
  if (view->period_end > view->period_start &&
      !store.LoadSessions(std::max(view->period_start - 2 * kSecondsPerDay, first),
                          std::min(view->period_end + 2 * kSecondsPerDay, end), take, &error)) {
    Print(console_, kHistoryFailed, path, error);
    return false;
  }
  count_untold_before(true, std::numeric_limits<std::int64_t>::max());
  return true;
}

bool Run::FoldIntoHistory(HistoryStore& store, const std::string& path, HistoryView* view) {
  std::string error;
  const auto not_written = [&] {
    NotWritten(path, error, view);
    return true;
  };
  if (!store.FoldTosserDays(view->log_days, LocalSeconds(period_.Now()), &view->fold, &error) ||
      !store.FoldFileNotes(tosser_notes_, LocalSeconds(period_.Now()), &error)) {
    return not_written();
  }
  // The store's days that the windows take: their whole days that the log lacks or holds
  // less of, read a run of days at a time.
  std::vector<std::int64_t> wanted;
  for (const auto& [start, end] :
       {std::pair{view->period_start, view->period_end}, std::pair{view->compared_start, view->compared_end}}) {
    const std::int64_t last = std::min(FloorDiv(end, kSecondsPerDay) - 1, view->last_held_day);
    for (std::int64_t day = std::max(FloorDiv(start + kSecondsPerDay - 1, kSecondsPerDay), view->first_held_day);
         end > start && day <= last; ++day) {
      if (!std::ranges::binary_search(view->log_days, day, {}, &TosserDay::day) ||
          std::binary_search(view->fold.better_days.begin(), view->fold.better_days.end(), day)) {
        wanted.push_back(day);
      }
    }
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (std::size_t i = 0; i < wanted.size();) {
    std::size_t j = i;
    while (j + 1 < wanted.size() && wanted[j + 1] == wanted[j] + 1) ++j;
    if (!store.LoadTosserDays(wanted[i], wanted[j], &view->stored, &error)) {
      Print(console_, kHistoryFailed, path, error);
      return false;
    }
    i = j + 1;
  }
  if (!store.HeldStretch(&view->stored_first, &view->stored_last, &error) && !error.empty()) {
    Print(console_, kHistoryFailed, path, error);
    return false;
  }
  return true;
}

namespace {

// The days a period's figures are made of, in order: a day whole in the period from the
// store where it knows it better than the log, the rest from the log; and the days that
// are over and that neither holds.
struct DayChoice {
  std::deque<TosserDay> parts;  // of the log, for the days cut by the window's edges (stable)
  std::vector<const TosserDay*> days;
  std::vector<std::int64_t> missing;
  bool from_store = false;
};

// The days of the window [start, end) (local times; none: end <= start) that a window's
// figures are made of.
template <typename View>
DayChoice ChooseDays(const View& view, const DayTallies& log, WindowBit window, std::int64_t start, std::int64_t end,
                     std::int64_t now_local) {
  DayChoice choice;
  if (end <= start) return choice;
  const std::int64_t first_day = std::max(FloorDiv(start, kSecondsPerDay), view.first_held_day);
  const std::int64_t last_day = std::min(FloorDiv(end - 1, kSecondsPerDay), view.last_held_day);
  const auto log_day = [&](std::int64_t day) -> const TosserDay* {
    const auto it = std::ranges::lower_bound(view.log_days, day, {}, &TosserDay::day);
    return it != view.log_days.end() && it->day == day ? &*it : nullptr;
  };
  const auto better = [&](std::int64_t day) {
    return std::find(view.fold.better_days.begin(), view.fold.better_days.end(), day) != view.fold.better_days.end();
  };
  auto next_stored = std::ranges::lower_bound(view.stored, first_day, {}, &TosserDay::day);
  for (std::int64_t day = first_day; day <= last_day; ++day) {
    const auto stored_from = next_stored;
    while (next_stored != view.stored.end() && next_stored->day == day) ++next_stored;
    const TosserDay* logged = log_day(day);
    if (day * kSecondsPerDay < start || (day + 1) * kSecondsPerDay > end) {
      // A day cut by the window's edge comes from the log alone: a day the log lacks is
      // missing there, once over.
      choice.parts.push_back(PartOf(log, day, window));
      choice.days.push_back(&choice.parts.back());
      if (logged == nullptr && (day + 1) * kSecondsPerDay <= now_local) choice.missing.push_back(day);
    } else if (stored_from != next_stored && (logged == nullptr || better(day))) {
      choice.from_store = true;
      for (auto it = stored_from; it != next_stored; ++it) choice.days.push_back(&*it);
    } else if (logged != nullptr) {
      choice.days.push_back(logged);
    } else if ((day + 1) * kSecondsPerDay <= now_local) {
      choice.missing.push_back(day);
    }
  }
  return choice;
}

}  // namespace

void Run::TakeDaysFromHistory(const HistoryView& view, std::optional<std::pair<std::int64_t, std::int64_t>> held) {
  const std::int64_t now_local = LocalSeconds(period_.Now());
  const DayChoice period = ChooseDays(view, *days_, kInPeriod, view.period_start, view.period_end, now_local);
  const DayChoice compared = ChooseDays(view, *days_, kInCompared, view.compared_start, view.compared_end, now_local);
  RebuildFromDays(period.days, compared.days);
  // The log's first and last lines, as one log holding the store's lines and the log's
  // would have them: for the days that months and years say are held, and the start of
  // the compared window.
  std::optional<std::pair<std::int64_t, std::int64_t>> all = held;
  if (view.stored_first <= view.stored_last) {
    all = all ? std::pair{std::min(all->first, view.stored_first), std::max(all->second, view.stored_last)}
              : std::pair{view.stored_first, view.stored_last};
  }
  if (times_ && all) times_->SetLogStretch(all->first, all->second);
  if (all) history_first_ = all->first;
  // Days of the period outside all that the store and the log held (a day within it
  // without a line is a quiet one) are missing.
  std::vector<std::int64_t> missing;
  for (const std::int64_t day : period.missing) {
    if (!all || (day + 1) * kSecondsPerDay <= all->first || day * kSecondsPerDay > all->second) missing.push_back(day);
  }
  if (!missing.empty()) {
    std::tie(missing_days_, missing_days_row_) = MissingDaysNote(missing);
    Print(console_, "\n%s\n", missing_days_);
  }
}

void Run::RebuildFromDays(const std::vector<const TosserDay*>& days, const std::vector<const TosserDay*>& compared) {
  AreaSet areas = *declared_areas_;
  LinkSet links = *declared_links_;
  for (const TosserDay* day : days) AddDay(*day, areas, links);
  if (period_.comparing()) {
    areas.KeepCompared();
    links.KeepCompared();
    for (const TosserDay* day : compared) AddComparedDay(*day, areas, links);
  }
  areas_ = std::move(areas);
  links_ = std::move(links);
  if (!times_) return;
  TimeFigures times = times_->EmptyCopy();
  bool exact = true;
  for (const TosserDay* day : days) exact = AddDayTimes(*day, areas_, times) && exact;
  times_.emplace(times);
  if (!exact) console_.Write(kHistoryInexactHours);
}

void Run::WarnOfOverlaps(const std::vector<LogFile>& files, const std::vector<FileStretch>& stretches) {
  for (const auto& [earlier, later] : OverlappingFiles(stretches)) {
    Print(console_, kFilesOverlap, files[earlier].path, files[later].path);
  }
}

bool Run::LogFileFailed(const LogFile& file, std::string_view failure) {
  if (failure.empty()) {
    Print(console_, kCannotReadLog, file.path);
  } else {
    Print(console_, kDamagedLog, file.path, failure);
  }
  return false;
}

bool Run::OpenLog(const char* log_name, std::vector<LogFile>* files) {
  LogOpenFailure failed;
  if (log_name == nullptr || !OpenLogFiles(log_name, files, &failed)) {
    // A pattern that matches nothing is named whole; -t tells which part matched nothing.
    Print(console_, kCannotOpenLog, log_name == nullptr ? log_name : failed.no_match ? log_name : failed.path.c_str());
    return false;
  }
  for (const DroppedCopy& copy : DropCopies(files)) {
    if (copy.compressed) {
      Print(console_, kRotationUnderWay, copy.kept, copy.kept);
    } else {
      Print(console_, kCopyUnderWay, copy.kept, copy.dropped);
    }
  }
  for (const LogFile& file : *files) {
    const std::string refusal = Refusal(file);
    if (!refusal.empty()) {
      Print(console_, kRefusedLog, refusal);
      return false;
    }
  }
  return true;
}

bool Run::ReadMailerLog() {
  std::vector<LogFile> files;
  if (!OpenLog(keywords_.KeywordValue(kBinkdLog), &files)) return false;
  // The last line of each file takes its year from the run's local date.
  InitTimeZone();
  const std::int64_t now_local = LocalSeconds(period_.Now());
  OrderBinkdFiles(&files, now_local);
  sessions_.emplace();
  // With the store, every session of the log is kept on its own for the fold.
  const bool history = keywords_.KeywordValue(kHistoryBase) != nullptr;
  const BinkdReading reading =
      ReadBinkdLog(files, period_, now_local, log_threads_, &*sessions_, history ? &kept_sessions_ : nullptr);
  if (!reading.complete) return LogFileFailed(files[reading.failed_source], reading.failure);
  WarnOfOverlaps(files, StretchesOf(reading));
  return true;
}

void Run::StartComparing() {
  if (!report_files_.AnyLetterOf(kCompareReportLetters)) return;
  period_.StartComparing();
  ComparedWindow compared;
  compared.period_text = period_.ComparedDisplayText();
  compared_ = compared;
}

void Run::NoteLogStart(std::optional<std::int64_t> first_local) {
  ComparedWindow& compared = *compared_;
  // Part of the window is not in the log when its first stamp comes after the window's
  // start: the log was trimmed or rotated.
  const std::optional<std::int64_t> first = first_local ? LocalToCalendar(*first_local) : std::nullopt;
  if (first) compared.log_start = first_local;
  compared.incomplete = !first || (period_.has_compared_window() && *first > period_.compared_start());
  if (compared.incomplete) Print(console_, "\n%s\n", IncompleteComparisonText(compared));
}

void Run::OpenDebugFiles() {
  debug_ = std::make_unique<DebugFiles>();
  for (int i = 0; i < 3; ++i) {
    if (!debug_->all[i]->Open(kDebugFileNames[i], TextWriter::Mode::kTruncate)) {
      Print(console_, kCannotCreateDebug, kDebugFileNames[i]);
      debug_failed_ = true;
    }
  }
}

void Run::CloseDebugFiles() {
  if (!debug_) return;
  for (int i = 0; i < 3; ++i) {
    if (debug_->all[i]->is_open() && !debug_->all[i]->Close()) {
      Print(console_, kCannotWriteDebug, kDebugFileNames[i]);
      debug_failed_ = true;
    }
  }
  debug_.reset();
}

int Run::CleanUp(int status) {
  CloseDebugFiles();  // only open here when the run stopped early
  keywords_.FreeKeywordValues();
  if (!report_files_.CloseReportFiles(console_) && status == kExitOk) status = kExitFailure;
  return status;
}

}  // namespace kestrum
