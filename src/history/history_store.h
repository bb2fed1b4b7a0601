// The history store: a SQLite database that keeps, per local day and per log source, the
// figures of every piece of a day that a run's logs held, so that months and years
// outlive the logs. A run opens it in one transaction (waiting, bounded, for another
// run's), folds every day its logs hold by the rule of stretches, loads the days its
// period needs, and commits: the store is then as before or as after the run, never in
// between. The schema is documented in kestrum(1), section HISTORY; schema_version tells
// its form, and a store of a newer form is refused, not changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mailer/binkd_sessions.h"
#include "tosser/day_figures.h"
#include "tosser/log_resume.h"

struct sqlite3;

namespace kestrum {

// The form of the store this program writes.
inline constexpr int kHistorySchemaVersion = 2;

// What folding the run's days did.
struct FoldResult {
  // Days for which the store now holds what the run's logs do not: another piece of the
  // day, or a longer stretch of it. The reports take these from the store.
  std::vector<std::int64_t> better_days;
  // Days whose stretch crossed the stored one (each held lines the other lacked), and
  // whether the run's (the one with more lines) replaced it.
  struct Crossing {
    std::int64_t day = 0;
    bool run_kept = false;
  };
  std::vector<Crossing> crossings;
};

// A piece of a day as the store keeps it.
struct KeptPiece {
  std::int64_t id = 0;
  DayStretch stretch;
  bool from_start = false;
  bool to_end = false;
};

// What folding a run's day does to the pieces kept of it.
struct FoldDecision {
  bool write_run = true;    // the run's piece is written
  bool from_start = false;  // and what it holds of the day's edges
  bool to_end = false;
  std::vector<std::int64_t> replaced;  // kept pieces it replaces
  std::vector<KeptPiece> marked;       // kept pieces whose edges the run tells, as they become
  bool better = false;                 // pieces kept beside the run's, or holding more than it
  std::vector<bool> crossings;         // for each crossing piece: whether the run's was kept
};

// The rule of stretches, for one day: the run's stretch that holds a kept one replaces
// it; one that a kept one holds is dropped; stretches apart are both kept; crossing ones,
// the one with more lines.
FoldDecision DecideFold(const TosserDay& run, const std::vector<KeptPiece>& kept);

// What a store holds, as the check shows it.
struct StoreSummary {
  bool empty = false;          // a file without tables yet, which a run makes a store
  std::int64_t first_day = 1;  // the days it holds (none: first_day > last_day)
  std::int64_t last_day = 0;
  std::string last_run;  // local time of the last run folded; empty: none
  // The mailer's sessions it holds, and the local times of the first and last counted.
  std::int64_t sessions = 0;
  std::string first_session;
  std::string last_session;
  // Of the days asked about: those it holds no piece of, and those it holds in part.
  std::vector<std::int64_t> missing;
  std::vector<std::int64_t> partial;
};

class HistoryStore {
 public:
  // How a busy store is waited for: up to `bound`, telling on_wait once.
  struct BusyWait {
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds bound{0};
    std::function<void()> on_wait;
    bool told = false;
  };

  // Reads what the store at path holds, without changing it: its days, the last run, and
  // which of the days first..last it lacks or holds in part. False, with *error, for a
  // store that cannot be read, is not a store or is of a newer form.
  static bool Describe(const std::string& path, std::int64_t first, std::int64_t last, StoreSummary* summary,
                       std::string* error);

  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Opens the store at path, creating it with its schema when missing, and begins the
  // run's transaction; while another run holds it, waits at most `bound`, calling on_wait
  // once first. nullptr, with *error saying why, for a store that cannot be opened, is
  // damaged, is not a store, or is of a newer form.
  static std::unique_ptr<HistoryStore> Open(const std::string& path, std::chrono::milliseconds bound,
                                            const std::function<void()>& on_wait, std::string* error);

  // Folds the run's days of the tosser log (each as DaysOf gives it) into the store, day
  // by day: the run's stretch of a day that holds the stored one replaces it; one that the
  // stored holds is dropped; stretches apart are both kept; crossing ones, the one with
  // more lines. run_local is the run's local time, for the record of runs.
  bool FoldTosserDays(const std::vector<TosserDay>& days, std::int64_t run_local, FoldResult* result,
                      std::string* error);

  // Notes the places where a later run may begin reading the plain files of the tosser's
  // log that this run read, in place of what the store noted of them before.
  bool FoldFileNotes(const std::vector<FileMarks>& notes, std::int64_t run_local, std::string* error);

  // Whether the store keeps the note of a file and the place at which a reading began.
  bool KeepsNote(const ResumePoint& point);

  // The notes of the files of the tosser's log that the store at path keeps, read
  // without changing it; false (none) for a store that cannot be read or keeps none.
  static bool ReadFileNotes(const std::string& path, std::vector<FileMarks>* notes);

  // The pieces kept of the local days first..last, in order of day and of first stamp.
  bool LoadTosserDays(std::int64_t first, std::int64_t last, std::vector<TosserDay>* pieces, std::string* error);

  // The local minutes of the first and last lines of the tosser's log that the store
  // holds; false, with *error empty, when it holds none.
  bool HeldStretch(std::int64_t* first, std::int64_t* last, std::string* error);

  // Folds the mailer's sessions, each on its own: one the store holds already (by the same
  // start or end line) is replaced by the run's when the run knows more of it (both lines
  // where the store knew one, or a later last line), else kept; a new one is added. A
  // session without a start or end line to tell it by is not kept.
  bool FoldSessions(const KeptSessions& sessions, std::int64_t run_local, std::string* error);

  // Hands `take` the outcome, the local time counted, the local time of the line at which
  // it counted, and whether it was cut at its log's end, of each session counted at local
  // times in [first, end), in the order they count: those cut at a log's end last, the
  // rest by the line at which they counted, then as the runs kept them.
  using TakeSession =
      std::function<void(const SessionOutcome&, std::int64_t counted, std::int64_t order_at, bool cut_at_end)>;
  bool LoadSessions(std::int64_t first, std::int64_t end, const TakeSession& take, std::string* error);

  // Why the store, readable, must not be written (it is of an older form that could not be
  // copied before being brought up to date); empty when it may.
  const std::string& unwritable() const { return unwritable_; }

  // Ends the run's transaction, keeping what it did; false (all undone) when it cannot.
  bool Commit(std::string* error);

 private:
  struct FoldStatements;

  explicit HistoryStore(sqlite3* db) : db_(db) {}
  // Creates the schema in an empty store, checks the form of the store, and brings an
  // older form up to this one after a copy of the store beside it (path.v1); without the
  // copy, the store is left unwritable.
  bool Prepare(const std::string& path, std::string* error);
  // Records the run in the runs table, once.
  bool StartRun(std::int64_t run_local, std::int64_t days, std::string* error);
  bool CheckForm(std::string* error);
  bool KeptPieces(FoldStatements& s, const std::string& day_text, std::vector<KeptPiece>* pieces, std::string* error);
  bool ApplyFold(FoldStatements& s, const TosserDay& day, const std::string& day_text, const FoldDecision& decision);
  // The id of a name in the store's names, added when new; 0 on an error.
  std::int64_t NameId(FoldStatements& s, const std::string& name);
  bool WritePiece(FoldStatements& s, const TosserDay& day, const std::string& day_text, const FoldDecision& decision);

  sqlite3* db_;
  int form_ = 0;  // the schema_version read
  std::string unwritable_;
  std::unique_ptr<BusyWait> busy_;  // handed to SQLite for the connection's life
  std::int64_t run_id_ = 0;
};

// "YYYY-MM-DD" of a local day (days from 1970-01-01), and back; false for another text.
std::string DayText(std::int64_t day);
bool DayOfText(std::string_view text, std::int64_t* day);

}  // namespace kestrum
