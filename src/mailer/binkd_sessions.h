// The sessions of the mailer's log, file by file, counted into a session set by the
// reporting period. The mailer writes no year: it is found from the log itself. A log
// runs in time order and ends no later than the run, so its last line is of the run's
// year, or of the year before when its date lies after the run's; and reading back from
// there, a line whose month comes later in the year than the month of the line after it
// belongs to the year before that line's (unless it lies just after it: IsMonthTurn).
// Reading forward, each such turn of the months is counted, and a line's year is the last
// line's less the turns still to come. That count is known only at the end of the file,
// so each session is counted as of every year the window allows it, in figures kept apart
// by the year that this makes the file's first line's; the end of the file tells which of
// those stands. Such figures are kept only for the years of the window no later than the
// run's, and go when the turns read rule them out: memory does not grow with the log's
// length. A line more than kMaxYearsBack years before the run is never counted.
//
// The files of a rotated set are one log, read in the order of their lines: a session
// still open at the end of a file goes on in the next, its last line's year then known
// by its own file's rule, so that a session that runs across a rotation counts once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/period.h"
#include "mailer/binkd_line.h"
#include "mailer/session_set.h"

namespace kestrum {

// A line of the mailer's log that counts, read apart from the sessions (on a reading
// thread, say): its fields, its address and reason copied, how many turns of the months
// were read before it, and a digest of the line (LineDigest) that tells it again.
struct BinkdNote {
  char level = ' ';
  BinkdStamp stamp;
  std::uint64_t id = 0;
  std::uint32_t turns = 0;
  std::uint64_t digest = 0;
  BinkdEvent event;  // without its address and reason: they are the note's own texts
  std::uint8_t address_size = 0;
  std::uint8_t reason_size = 0;
  std::array<char, 40> address;  // only the first address_size bytes are set
  std::array<char, 40> reason;

  std::string_view Address() const { return {address.data(), address_size}; }
  std::string_view Reason() const { return {reason.data(), reason_size}; }
};

// A session or call on its own, as the history store keeps it: how it ended, the local
// time it counts at (CivilSeconds of its fields), and the lines that tell it from any
// other, each by its local time and digest (0: none): its start line, unless the log
// began after it, and its end line, unless it was cut short. Its address and reason are
// ids of the texts of the KeptSessions that hold it.
struct KeptSession {
  std::int64_t counted = 0;
  std::int64_t order_at = 0;  // the local time of the line at which it counted
  std::int64_t start = 0;
  std::uint64_t start_digest = 0;
  std::int64_t end = 0;
  std::uint64_t end_digest = 0;
  double bytes_received = 0.0;
  double bytes_sent = 0.0;
  double file_bytes = 0.0;
  double file_seconds = 0.0;
  std::uint32_t files_received = 0;
  std::uint32_t files_sent = 0;
  std::uint32_t address = 0;  // as the mailer wrote it; 0: none
  std::uint32_t reason = 0;
  bool cut_at_end = false;  // still open when the log ended: counted after all others
  bool outgoing = false;
  bool ok = false;
  // While its file is read: which of counted, order_at, start, end (bits 1, 2, 4, 8)
  // still wait for the year that the file's end tells.
  std::uint8_t unresolved = 0;
};

// Sessions kept on their own, with their texts each held once.
struct KeptSessions {
  std::deque<KeptSession> sessions;  // in chunks: no copy of them all as they grow
  std::vector<std::string> texts{std::string()};

  // The id of a text, added when new.
  std::uint32_t TextId(std::string_view text);
  // The outcome that a session set counts, pointing into these texts.
  SessionOutcome Outcome(const KeptSession& session) const;

 private:
  std::unordered_map<std::string, std::uint32_t> ids_{{std::string(), 0}};
};

// What the lines of one file told of its months: whether any was of the mailer's form,
// the first and the last such line's stamps, and the turns of the months between them.
struct BinkdMonths {
  bool any_line = false;
  BinkdStamp first;
  BinkdStamp last;
  std::uint32_t turns = 0;
};

// What a file of the mailer's log held, once read: its months, and its last line's year.
struct BinkdFileLines {
  BinkdMonths months;
  std::int64_t last_year = 0;  // when months.any_line
};

// Reads the lines of one file, or of one stretch of it from a line's start, into notes:
// skips the pieces after a long line's first and what is not of the mailer's form, and
// counts the turns of the months.
class BinkdLineReader {
 public:
  // Takes a line, or a piece of a long one, as the reader hands it out (the piece ends
  // with '\n' where its line ends; has_nul as the reader tells). True for a line that
  // counts, *note then filled.
  bool Read(std::string_view piece, bool has_nul, BinkdNote* note);

  const BinkdMonths& months() const { return months_; }

 private:
  bool continuation_ = false;
  BinkdMonths months_;
};

class BinkdSessions {
 public:
  // The run's local time `now_local` (CivilSeconds of its fields) sets the year of the
  // last line.
  BinkdSessions(const ReportPeriod& period, std::int64_t now_local);

  // Reads and applies a line or piece as BinkdLineReader::Read takes it. True for a line
  // of the mailer's form that counts.
  bool ReadLine(std::string_view line, bool has_nul = true);

  // Applies a note whose turns count from the file's first line, in the file's order.
  void Apply(const BinkdNote& note);

  // Ends a file: the figures of the file's years are added to `out`, and the sessions
  // still open go on into the next file, their last line's year now known. ReadLine's own
  // reading tells the file's months; notes read elsewhere give them.
  BinkdFileLines EndFile(SessionSet* out) { return EndFile(out, reader_.months()); }
  BinkdFileLines EndFile(SessionSet* out, const BinkdMonths& months);
  // Ends the log after its last file: the sessions still open count as cut short.
  void EndLog(SessionSet* out);
  // Keeps every session and call of the log from here on, whatever the period, into
  // kept_sessions() as their files end.
  void KeepSessions() { keep_ = true; }
  KeptSessions& kept_sessions() { return kept_; }

  // A log of one file: EndFile, then EndLog.
  void Finish(SessionSet* out) {
    EndFile(out);
    EndLog(out);
  }

  // The most sessions kept open at once; beyond it the one opened first counts as cut.
  static constexpr std::size_t kMaxOpen = 4096;
  // How many sessions' ids are kept, open or in the order they were opened: never more
  // than 3 * kMaxOpen, whatever the log.
  std::size_t KeptIds() const { return open_.size() + opened_.size(); }
  static constexpr std::int64_t kMaxYearsBack = 100;

  // What an open session has gathered before its end.
  struct SessionSoFar {
    std::string reason;       // the first error's
    std::string last_reason;  // the last error's
    double file_bytes = 0.0;
    double file_seconds = 0.0;
  };

 private:
  struct OpenSession : SessionSoFar {
    std::uint64_t order = 0;
    bool outgoing = false;
    std::string address;
    BinkdStamp last;  // of its last line that counts, with the turns counted then
    std::uint32_t turns = 0;
    // A file before this one held its last line: of this year.
    std::optional<std::int64_t> year;
    // Its start line, when sessions are kept: its stamp and turns, and its local time
    // once its file has ended.
    BinkdStamp start;
    std::uint32_t start_turns = 0;
    std::optional<std::int64_t> start_local;
    std::uint64_t start_digest = 0;
    bool untold = false;  // its last line's year came from a file ahead of the run
  };
  // A moment of a line whose year is known once its file ends, or is known already.
  struct Moment {
    BinkdStamp stamp;
    std::uint32_t turns = 0;
    std::optional<std::int64_t> local;
  };
  struct YearFigures {
    std::int64_t first_year = 0;  // the year of the file's first line that they assume
    SessionSet sessions;
  };

  void Start(std::uint64_t id, bool outgoing, std::string_view address, const BinkdNote& note);
  // Adds what a line tells of its open session: an address, a file moved, an error.
  static void Gather(OpenSession& open, const BinkdEvent& event);
  // Ends a session or call by its end line (done, a call that failed), with its open
  // session, if any.
  void End(std::uint64_t id, const BinkdNote& note, BinkdEvent event, OpenSession* open);
  // Ends an open session without an end line that tells how, by the line `by` (none: the
  // log's end), which is its own end line when by_its_end.
  void EndOpen(std::uint64_t id, OpenSession& open, bool outgoing, std::string_view reason,
               const BinkdNote* by = nullptr, bool by_its_end = false);
  // Keeps a session counted at `counted` by the line at `trigger`, when sessions are kept.
  void Keep(const SessionOutcome& outcome, const Moment& counted, const Moment& trigger, const OpenSession* open,
            const BinkdNote* end, bool at_log_end);
  // Applies a note, its digest told apart from its like in the same second.
  void ApplyNote(const BinkdNote& note);
  // The digest that tells the note's line apart: its own, mixed with how many lines of
  // the same digest came just before it.
  std::uint64_t Told(const BinkdNote& note);
  // The kept sessions of the file just read have their moments told by the year of its
  // first line.
  void ResolvePending(std::int64_t first_year);
  // The kept sessions of the file just read, and those still open that it began, lose the
  // lines that tell them: they count, but no store keeps them.
  void Untell();
  static constexpr std::int64_t kYearSlack = std::int64_t{2} * 24 * 3600;
  void Count(const SessionOutcome& outcome, const BinkdStamp& stamp, std::uint32_t turns);
  // Counts at a stamp whose year is known.
  void CountInYear(const SessionOutcome& outcome, const BinkdStamp& stamp, std::int64_t year);
  void Erase(std::uint64_t id);
  OpenSession* Find(std::uint64_t id);

  const ReportPeriod& period_;
  std::int64_t now_local_ = 0;
  std::int64_t now_year_ = 0;
  std::int64_t first_window_year_ = 0;
  std::int64_t last_window_year_ = -1;

  BinkdLineReader reader_;
  std::uint32_t turns_ = 0;

  std::unordered_map<std::uint64_t, OpenSession> open_;
  // The session of the id last looked up, or none; an erase forgets it.
  std::uint64_t last_id_ = 0;
  OpenSession* last_found_ = nullptr;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> opened_;  // id and order, oldest first
  std::uint64_t next_order_ = 0;
  std::vector<YearFigures> years_;
  SessionSet of_known_year_;  // sessions whose last line was in a file before

  bool keep_ = false;
  std::size_t resolved_ = 0;  // kept sessions before this one have their moments told
  // The digests of the last lines that told sessions, with how many of each were met, in
  // a ring of kRecentDigests.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> recent_;
  std::size_t next_recent_ = 0;
  static constexpr std::size_t kRecentDigests = 64;
  KeptSessions kept_;
};

// The year rule: the year of a log's last line of the given stamp, a log that ends no
// later than the run: the run's year, or the year before when the stamp's date lies after
// the run's date (its time of day does not count).
std::int64_t LastLineYear(const BinkdStamp& stamp, std::int64_t now_local);

// The order of a line of the mailer's form, for putting a set's files in the order of
// their lines: its local time (CivilSeconds of its fields), the year that of the run's
// date or the latest before it; none for another line.
std::optional<std::int64_t> BinkdStampOrder(std::string_view line, std::int64_t now_local);

}  // namespace kestrum
