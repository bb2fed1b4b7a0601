// The report files named by Out.File.Name lines, and the web pages named by Out.Html.Name
// lines: each is checked (and created if missing) when its line is accepted, gets the
// period header, the reports of its letters in order and the footer once the log is read,
// and is closed at the end of the run. A file without + is replaced whole, and only by a
// complete report; one with + is appended to as a whole: it gains the complete report or
// stays as it was. A page is always replaced whole. One run at a time writes a file: a
// run waits for another that writes it, up to kReportWaitBound.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mailer/session_set.h"
#include "platform/sink.h"
#include "platform/text_file.h"
#include "report/area_reports.h"
#include "report/session_reports.h"
#include "report/time_reports.h"
#include "tosser/area_set.h"
#include "tosser/link_set.h"
#include "tosser/time_figures.h"

namespace kestrum {

inline constexpr std::size_t REPORT_FILES_MAX = 10;
inline constexpr std::size_t kMaxReportPath = 79;
inline constexpr std::size_t kMaxReportLetters = 29;

// How long a run waits for a report file that another run writes before it gives up.
inline constexpr std::chrono::minutes kReportWaitBound{10};

// "ver. 0.1.2/W32": the version shown on the banner and in every report footer.
inline constexpr std::string_view VERSION_TEXT = "ver. 0.1.2/W32";
// Follows the version on the banner line, and stands alone as the footer's last line.
inline constexpr std::string_view kMakerNotice = " (c) The Kestrum developers";
inline constexpr std::string_view kMakerLine = "(c) The Kestrum developers";

// The letters of the reports that compare this period with the compared window.
inline constexpr std::string_view kCompareReportLetters = "RQS";

// The compared window, as the files that compare name it.
struct ComparedWindow {
  std::string_view period_text;  // its display text, as the period's
  // When the log begins after the window's start, so that part of the window is not in
  // it: the local time (CivilSeconds) of the log's first stamp, or none when no line of
  // the log has one.
  bool incomplete = false;
  std::optional<std::int64_t> log_start;
};

// The note that a comparison is incomplete, which the console and every file that
// compares show (CP866).
std::string IncompleteComparisonText(const ComparedWindow& compared);

// When a page was made, as it says so: local time with the zone's offset, for a reader
// ("13.12.2026 12:00 (UTC+03:00)") and for a machine ("2026-12-13T12:00+03:00").
struct PageMoment {
  std::string text;
  std::string iso;
};

// The moment of a page made at calendar time `now`, by the zone's own rules.
PageMoment PageMomentOf(std::int64_t now);

// Everything a report needs once the log has been read.
struct ReportInput {
  const AreaSet& areas;
  const LinkSet& links;
  const TimeFigures* times;  // kept when a file has a report of days or hours
  ReportOptions options;
  std::string_view period_text;              // the period's display text
  Sink& console;                             // echo of cut table cells
  const SessionSet* sessions;                // the mailer's sessions; nullptr without its log
  const ComparedWindow* compared = nullptr;  // when a file compares
  std::string_view node_name{};              // Node.Name (CP866), shown in a page's title; may be empty
  PageMoment made{};                         // when the run made its pages
  // Which days of the period no source holds (CP866), under the period on every page, and
  // as a row of at most 40 characters under it in every report file; empty when none is
  // missing or nothing could tell.
  std::string_view missing_days{};
  std::string_view missing_days_row{};
};

// True for a letter of Out.File.Name: a report's, or + (append).
bool IsReportLetter(char letter);

// Every letter of Out.File.Name, in the order of their codes.
std::string ReportLetters();

// What the report of a letter is called: its title and its column headings, as its table
// heads them (CP866); for +, what it does.
std::string ReportName(char letter);

// What a report file's path names when its line is checked without writing.
enum class ReportTarget {
  kExisting,  // a file that can be replaced
  kNew,       // none yet: it would be created
  kDevice,    // a device or pipe, written in place
};

class ReportFiles {
 public:
  // Takes the Out.File.Name value text "path letters". Answers nullptr, or the message
  // "Ошибка в имени файла или в списке ключей".
  const char* HandleOutFileName(std::string_view value) { return Accept(value, false); }
  // Takes the Out.Html.Name value text "path letters" as Out.File.Name's, in the same
  // limit of files; + is refused with the same message.
  const char* HandleOutHtmlName(std::string_view value) { return Accept(value, true); }

  // With writing off, a line is checked as when writing, but no file is opened or
  // created: the path is looked at instead.
  void set_writing(bool writing) { writing_ = writing; }
  // Why the last line refused was refused, what it expects in its place (CP866).
  const std::string& last_refusal() const { return last_refusal_; }

  // Why a file at path could not be written, as a refused Out.File.Name line says it;
  // empty when it could, *target then telling what the path names.
  static std::string WhyNotWritable(const std::string& path, ReportTarget* target);
  // The words after the letters of the last line accepted, which nothing reads.
  const std::string& last_rest() const { return last_rest_; }

  // The files accepted, in configuration order; target is known with writing off.
  struct Accepted {
    std::string_view path;
    std::string_view letters;
    bool page = false;
    ReportTarget target = ReportTarget::kExisting;
  };
  std::vector<Accepted> Files() const;

  // Writes every file in configuration order, each under its lock, and puts each in
  // place. A file that another run holds past the bound is named on the console and
  // left as it was. Write errors are kept by each file and come out when the files are
  // closed: CloseReportFiles names the file.
  void WriteReportFiles(const ReportInput& input);

  // Closes the files written in place (devices and pipes). Answers false (and names the
  // file on the console) when a file could not be written completely, so that a full
  // disk never passes for success, or was not written for waiting too long; the old
  // content of such a file then stays.
  bool CloseReportFiles(Sink& console);

  std::size_t count() const { return files_.size(); }

  // True when a file's letters hold any of the letters given.
  bool AnyLetterOf(std::string_view letters) const;

 private:
  struct ReportFile {
    std::string path;
    std::string letters;
    // Open from the line's acceptance for a device or a pipe, which is written in place;
    // a regular file is opened when its reports are written.
    std::unique_ptr<TextWriter> stream;
    bool page = false;       // a web page: the reports drawn as HTML
    bool failed = false;     // not written completely: named when closed
    bool timed_out = false;  // given up on while another run held it: named already
    ReportTarget target = ReportTarget::kExisting;
  };
  const char* Accept(std::string_view value, bool page);
  // Accept without writing: whether the path could be written, and what it names.
  bool Look(const std::string& path, ReportTarget* target);
  const char* Refuse(std::string text);

  std::vector<ReportFile> files_;
  bool writing_ = true;
  std::string last_refusal_;
  std::string last_rest_;
};

// The period header: a one-column table of the title and the period's display text.
// A note (CP866; may be empty) goes under the period, as the days no source holds.
void WritePeriodHeader(Sink& out, std::string_view period_text, Sink& console, std::string_view note = {});

// The header of the compared window, as the period header: its title, its display text,
// and the note when the comparison is incomplete.
void WriteComparedHeader(Sink& out, const ComparedWindow& compared, Sink& console);

}  // namespace kestrum
