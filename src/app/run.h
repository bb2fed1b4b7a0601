// One run of the program from start to end: the banner, the command line, both
// configuration files, the tosser log, the reports and the clean-up. The run object owns
// all of a run's state, so a test can build a fresh run in a line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/period.h"
#include "config/keyword_table.h"
#include "history/history_store.h"
#include "mailer/binkd_reading.h"
#include "mailer/session_set.h"
#include "platform/local_time.h"
#include "platform/sink.h"
#include "report/report_files.h"
#include "tosser/area_set.h"
#include "tosser/day_figures.h"
#include "tosser/link_set.h"
#include "tosser/log_reading.h"
#include "tosser/time_figures.h"

namespace kestrum {

// Exit statuses: a scheduler must be able to tell a complete run from a failed one.
enum ExitStatus : int {
  kExitOk = 0,
  kExitFailure = 1,  // configuration refused, log not opened, a file could not be written
  kExitUsage = 2,    // refused command line
};

class Run {
 public:
  Run(Sink& console, Clock clock = SystemNow);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs with the arguments after the program name; answers the exit status. With -t
  // first, checks instead (Check).
  int Main(const std::vector<std::string>& args);

  // How many threads may read a long log at once (at least one); by default as many as
  // the machine has cores, up to four. The results are the same for any number.
  void set_log_threads(unsigned threads) { log_threads_ = threads; }

  // A log is read in chunks of sixteen read blocks (4 MiB), less a little: the line that
  // crosses a chunk's end is then mostly within the blocks already read for the chunk.
  // Without Debug, logs of two chunks or more are read by several threads when the run
  // may use more than one.
  static constexpr std::uint64_t kLogChunkSize = 16 * TextReader::kBlockSize - 4096;

  // Whether the last Main read the log in chunks on several threads to its end (false
  // for a run that ended before reading it).
  bool read_log_in_chunks() const { return read_log_in_chunks_; }

 private:
  void InstallHandlers();
  // Reads the configuration as a run does, with writing switched off, and shows each
  // problem, what a run would read and write, and whether it would succeed (kExitOk) or
  // not (kExitFailure). Creates and writes no file. In check.cc.
  int Check(const std::string& config_file);
  // What the Show keywords let the reports show.
  ReportOptions Options() const;
  // Reads the logs the configuration names and, with History.Base, folds them into the
  // store; false, naming what, when one cannot be opened or read.
  bool ReadLogs();
  // Reads the log, counting and routing each line; false when it cannot be opened or read.
  bool ReadTosserLog();
  // Reads the tosser log's open files: with the store and `resume`, each from where the
  // store's notes let it begin, else whole; names overlapping files when `warn`. False,
  // naming the file, when one cannot be read.
  bool ReadTosserFiles(bool resume, bool warn);
  // Where each file's reading may begin, by the store's notes: sets the sources' starts.
  void PlanResume(std::vector<LogSource>* sources);
  // Whether a reading begun inside files read as the store noted them: every day from
  // each place on, and no file overlapping another.
  bool ResumeStands(const LogReading& reading) const;
  // The notes of the files read, for the store.
  void NoteTosserFiles(const LogReading& reading);
  // The last day whose lines a reading may leave to the store: the first cut by a window.
  std::int64_t LastDayForStore() const;
  // Opens the files of a log's name, naming a rotation under way on the console; false,
  // naming it, for a log that cannot be opened or a file of a format that is not read.
  bool OpenLog(const char* log_name, std::vector<LogFile>* files);
  // Reads the mailer's log, file by file, into the sessions; false when it cannot be
  // opened or read.
  bool ReadMailerLog();
  // Names a file of the log that could not be read, and what was wrong; answers false.
  bool LogFileFailed(const LogFile& file, std::string_view failure);
  // Names each two files of a log whose stamps overlap.
  void WarnOfOverlaps(const std::vector<LogFile>& files, const std::vector<FileStretch>& stretches);
  // With History.Base: folds the days the tosser's log held and the mailer's sessions into
  // the store, in one transaction, and makes the period's figures of what the store and
  // the logs hold together. False, naming the store and why, for a store that cannot be
  // opened or read; a fold that cannot be written leaves the store as it was and the
  // reports as the logs alone make them.
  bool UseHistory();
  // Reads the tosser's log again, whole, when a file was read from a place whose note the
  // store no longer keeps; false when it cannot be read.
  bool ReadAgainUnlessNoted(HistoryStore& store);
  // Says which days' stretches crossed and which the fold kept.
  void TellCrossings(const FoldResult& fold);
  // What the store and the log hold of the period's days, once folded.
  struct HistoryView;
  // The windows in local time and the log's days, before the store is opened.
  void PrepareHistoryView(HistoryView* view);
  // Folds the tosser log's days into the store and reads the windows' days from it; false,
  // naming the store, for one that cannot be read.
  bool FoldIntoHistory(HistoryStore& store, const std::string& path, HistoryView* view);
  // Folds the mailer's sessions into the store and counts the period's, of the store and
  // the log together, into *sessions; false, naming the store, for one that cannot be read.
  bool FoldSessionsIntoHistory(HistoryStore& store, const std::string& path, HistoryView* view,
                               std::optional<SessionSet>* sessions);
  // Says that the store cannot be written: the run fails, its figures the logs' alone.
  void NotWritten(const std::string& path, const std::string& error, HistoryView* view);
  // Takes the period's days from the store where it knows them better than the log, and
  // names the days that neither holds.
  void TakeDaysFromHistory(const HistoryView& view, std::optional<std::pair<std::int64_t, std::int64_t>> held);
  // Makes the period's sets and day and hour figures again from the days given, in order,
  // and the compared figures from the compared window's days.
  void RebuildFromDays(const std::vector<const TosserDay*>& days, const std::vector<const TosserDay*>& compared);
  // Starts comparing when a report compares: the compared window.
  void StartComparing();
  // Whether the log holds all of the compared window, by the local time of its first
  // stamp (none: no line had one); said on the console when it does not.
  void NoteLogStart(std::optional<std::int64_t> first_local);
  // Creates f1.txt, f2.txt and f3.txt; a file that cannot be created is named and skipped.
  void OpenDebugFiles();
  void CloseDebugFiles();
  int CleanUp(int status);

  struct DebugFiles;

  Sink& console_;
  KeywordTable keywords_;
  ReportPeriod period_;
  AreaSet areas_;
  LinkSet links_;
  std::optional<TimeFigures> times_;  // only when a report shows days or hours
  // With History.Base: the log's days, and the sets as the configuration alone made them.
  std::optional<DayTallies> days_;
  std::optional<AreaSet> declared_areas_;
  std::optional<LinkSet> declared_links_;
  std::string history_refusal_;  // why the History.Base line was refused
  bool history_failed_ = false;
  // With History.Base: the first line that the store and the log hold (local time).
  std::optional<std::int64_t> history_first_;
  // The note of the period's days that no source holds: whole, and as a header's row.
  std::string missing_days_;
  std::string missing_days_row_;
  std::optional<SessionSet> sessions_;  // only with the mailer's log
  // With History.Base: the tosser log's stretch and first stamp, and the mailer's
  // sessions each on its own, for the fold.
  std::optional<std::pair<std::int64_t, std::int64_t>> tosser_held_;
  std::optional<std::int64_t> tosser_first_;
  // The tosser log's open files, where the reading of each began, and their notes.
  std::vector<LogFile> tosser_files_;
  std::vector<std::optional<ResumePoint>> tosser_resumed_;
  std::vector<FileMarks> tosser_notes_;
  KeptSessions kept_sessions_;
  std::unique_ptr<HistoryView> history_view_;
  // Only when a report compares: the window as the reports name it.
  std::optional<ComparedWindow> compared_;
  ReportFiles report_files_;
  LineCounts counts_;
  std::unique_ptr<DebugFiles> debug_;  // only with Debug on
  bool debug_failed_ = false;
  unsigned log_threads_;
  bool read_log_in_chunks_ = false;
};

}  // namespace kestrum
