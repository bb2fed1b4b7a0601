// The sessions of one file of the mailer's log, counted into a session set by the
// reporting period. The mailer writes no year: it is found from the log itself. A log
// runs in time order and ends no later than the run, so its last line is of the run's
// year, or of the year before when its date lies after the run's; and reading back from
// there, a line whose month comes later in the year than the month of the line after it
// belongs to the year before that line's. Reading forward, each such turn of the months
// is counted, and a line's year is the last line's less the turns still to come. That
// count is known only at the end of the file, so each session is counted as of every year
// the window allows it, in figures kept apart by the year that this makes the file's
// first line's; the end of the file tells which of those stands. Such figures are kept
// only for the years of the window no later than the run's, and go when the turns read
// rule them out: memory does not grow with the log's length. A line more than
// kMaxYearsBack years before the run is never counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stats/binkd_line.h"
#include "stats/period.h"
#include "stats/session_set.h"

namespace kestrum {

class BinkdSessions {
 public:
  // The run's local time `now_local` (CivilSeconds of its fields) sets the year of the
  // last line.
  BinkdSessions(const ReportPeriod& period, std::int64_t now_local);

  // Takes a line, or a piece of a long one, as the reader hands it out (the piece ends
  // with '\n' where its line ends; has_nul as the reader tells). Answers true for a line
  // of the mailer's form; the pieces after a line's first are skipped.
  bool Take(std::string_view line, bool has_nul = true);

  // Ends the file: the sessions still open count as cut short, and the figures of the
  // file's years are added to `out`.
  void Finish(SessionSet* out);

  // The most sessions kept open at once; beyond it the one opened first counts as cut.
  static constexpr std::size_t kMaxOpen = 4096;
  static constexpr std::int64_t kMaxYearsBack = 100;

 private:
  struct Open {
    std::uint64_t order = 0;
    bool outgoing = false;
    std::string address;
    std::string reason;
    double file_bytes = 0.0;
    double file_seconds = 0.0;
    BinkdStamp last;  // of its last line that counts, with the turns counted then
    std::uint32_t turns = 0;
  };
  struct YearFigures {
    std::int64_t first_year = 0;  // the year of the file's first line that they assume
    SessionSet sessions;
  };

  void Start(std::uint64_t id, bool outgoing, std::string_view address, const BinkdStamp& stamp);
  void EndOpen(std::uint64_t id, Open& open, bool outgoing, std::string_view reason);
  void Count(const SessionOutcome& outcome, const BinkdStamp& stamp, std::uint32_t turns);
  void Erase(std::uint64_t id);

  const ReportPeriod& period_;
  std::int64_t now_year_ = 0;
  BinkdStamp now_;
  std::int64_t first_window_year_ = 0;
  std::int64_t last_window_year_ = -1;

  bool continuation_ = false;
  bool any_line_ = false;
  BinkdStamp last_;
  std::uint32_t turns_ = 0;

  std::unordered_map<std::uint64_t, Open> open_;
  // The session of the id last looked up, or none; an erase forgets it.
  std::uint64_t last_id_ = 0;
  Open* last_found_ = nullptr;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> opened_;  // id and order, oldest first
  std::uint64_t next_order_ = 0;
  std::vector<YearFigures> years_;
};

}  // namespace kestrum
