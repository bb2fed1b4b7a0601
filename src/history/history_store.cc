#include "history/history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/local_time.h"

namespace kestrum {

namespace {

// The schema, version 2. Days and times are local, as text a person can read; counters
// are whole numbers; a piece is a stretch of one day that one run's logs held; a session
// is one of the mailer's, told by its start and end lines.
constexpr const char* kSchema = R"sql(
CREATE TABLE kestrum (key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  days INTEGER NOT NULL,
  notes TEXT NOT NULL
);
CREATE TABLE pieces (
  id INTEGER PRIMARY KEY,
  source TEXT NOT NULL,
  day TEXT NOT NULL,
  first TEXT NOT NULL,
  last TEXT NOT NULL,
  lines INTEGER NOT NULL,
  from_start INTEGER NOT NULL,
  to_end INTEGER NOT NULL,
  first_digests BLOB NOT NULL,
  last_digests BLOB NOT NULL,
  run INTEGER NOT NULL
);
CREATE INDEX pieces_of_day ON pieces (source, day, first);
CREATE TABLE names (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE areas (
  piece INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  name INTEGER NOT NULL,
  imported INTEGER NOT NULL,
  exported INTEGER NOT NULL,
  dupes INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  last TEXT,
  kind TEXT NOT NULL,
  PRIMARY KEY (piece, ord)
) WITHOUT ROWID;
CREATE TABLE links (
  piece INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  name TEXT NOT NULL,
  received INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  requests INTEGER NOT NULL,
  PRIMARY KEY (piece, ord)
) WITHOUT ROWID;
CREATE TABLE hours (
  piece INTEGER NOT NULL,
  kind TEXT NOT NULL,
  hour INTEGER NOT NULL,
  imported INTEGER NOT NULL,
  exported INTEGER NOT NULL,
  dupes INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  PRIMARY KEY (piece, kind, hour)
) WITHOUT ROWID;
CREATE TABLE area_hours (
  piece INTEGER NOT NULL,
  name TEXT NOT NULL,
  hour INTEGER NOT NULL,
  imported INTEGER NOT NULL,
  exported INTEGER NOT NULL,
  dupes INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  PRIMARY KEY (piece, name, hour)
) WITHOUT ROWID;
CREATE VIEW area_days AS
  SELECT pieces.source, pieces.day, pieces.first, pieces.last, areas.ord, names.name, areas.imported,
         areas.exported, areas.dupes, areas.bytes, areas.last AS last_line, areas.kind
  FROM areas JOIN pieces ON pieces.id = areas.piece JOIN names ON names.id = areas.name;
INSERT INTO kestrum VALUES ('schema_version', 1);
)sql";

// What version 2 adds to version 1: the mailer's sessions, each on its own. Their times
// are local seconds since 1970-01-01 0:00 (SQLite's datetime(x, 'unixepoch') writes them
// as local times), their address and reason ids of names: a session takes a few dozen
// bytes, and the view session_list shows them as text.
constexpr const char* kSessionsSchema = R"sql(
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  counted INTEGER NOT NULL,
  order_at INTEGER NOT NULL,
  start INTEGER,
  start_digest INTEGER,
  end INTEGER,
  end_digest INTEGER,
  cut_at_end INTEGER NOT NULL,
  address INTEGER NOT NULL,
  outgoing INTEGER NOT NULL,
  ok INTEGER NOT NULL,
  reason INTEGER NOT NULL,
  files_received INTEGER NOT NULL,
  files_sent INTEGER NOT NULL,
  bytes_received REAL NOT NULL,
  bytes_sent REAL NOT NULL,
  file_bytes REAL NOT NULL,
  file_seconds REAL NOT NULL,
  run INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
CREATE INDEX sessions_counted ON sessions (counted);
CREATE INDEX sessions_start ON sessions (start);
CREATE INDEX sessions_end ON sessions (end);
CREATE VIEW session_list AS
  SELECT datetime(counted, 'unixepoch') AS counted, datetime(start, 'unixepoch') AS start,
         datetime(end, 'unixepoch') AS end, cut_at_end, a.name AS address, outgoing, ok, r.name AS reason,
         files_received, files_sent, bytes_received, bytes_sent, file_bytes, file_seconds, run
  FROM sessions JOIN names a ON a.id = sessions.address JOIN names r ON r.id = sessions.reason;
UPDATE kestrum SET value = 2 WHERE key = 'schema_version';
)sql";

// Where a later run may begin reading each plain file of the tosser's log that runs read
// (tosser/log_resume.h): a file told by the digest of its head, and its places. Tables
// that a store of form 2 gets on its first run by a program that keeps them; one that
// does not leaves them alone, and they stay true: a fold only ever knows more of a day.
constexpr const char* kFileNotesSchema = R"sql(
CREATE TABLE IF NOT EXISTS log_files (
  id INTEGER PRIMARY KEY,
  head INTEGER NOT NULL,
  size INTEGER NOT NULL,
  kinds INTEGER NOT NULL,
  run INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS log_marks (
  file INTEGER NOT NULL,
  day TEXT NOT NULL,
  offset INTEGER NOT NULL,
  digest INTEGER NOT NULL,
  PRIMARY KEY (file, offset)
) WITHOUT ROWID;
)sql";

// The files of the tosser's log a store keeps notes of at most: those read last.
constexpr int kMaxFileNotes = 64;

constexpr std::string_view kTosser = "tosser";

// The kinds of areas as the store names them, in the order of AreaKind.
constexpr std::array<std::string_view, kAreaKinds> kKindNames = {"echo", "unknown", "ignored", "deleted"};

AreaKind KindNamed(std::string_view name) {
  for (std::size_t k = 0; k < kKindNames.size(); ++k) {
    if (kKindNames[k] == name) return static_cast<AreaKind>(k);
  }
  return AreaKind::kUnknown;
}

constexpr std::string_view kNotAStore = "не хранилище истории Kestrum"_cp866;
constexpr std::string_view kNewerStore =
    "хранилище более новой версии Kestrum (schema_version %lld; эта версия знает %d)"_cp866;
constexpr std::string_view kUnknownForm = "неизвестная версия хранилища (schema_version %lld)"_cp866;
constexpr std::string_view kDamagedDay = "повреждена запись дня %s"_cp866;
constexpr std::string_view kDamagedSession = "повреждена запись сеанса %s"_cp866;
// The longest address or reason a note of the mailer's log holds.
constexpr std::size_t kMaxSessionText = 40;
constexpr std::string_view kBrokenStore = "в хранилище нет нужной таблицы или столбца"_cp866;
constexpr std::string_view kMissingTable = "в хранилище нет таблицы %s"_cp866;

// The tables a store of this form has; version 1 lacks the last.
constexpr std::array<const char*, 9> kTables = {"kestrum", "runs",  "pieces",     "names",   "areas",
                                                "links",   "hours", "area_hours", "sessions"};
constexpr std::string_view kNoBackup = "не могу сохранить копию %s перед переходом на версию %d: %s"_cp866;

// The most bytes of digests read of a minute: as many as a stretch keeps.
constexpr std::size_t kMaxDigestBytes = std::size_t{1} << 19;

// A prepared statement, finalized with its scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  Statement& Bind(int i, std::int64_t v) {
    Note(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, double v) {
    Note(sqlite3_bind_double(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, std::nullptr_t) {
    Note(sqlite3_bind_null(stmt_, i));
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    Note(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int i, const std::vector<std::uint64_t>& digests) {
    std::string bytes(digests.size() * 8, '\0');
    for (std::size_t k = 0; k < digests.size(); ++k) {
      for (std::size_t b = 0; b < 8; ++b) bytes[k * 8 + b] = static_cast<char>((digests[k] >> (8 * b)) & 0xFF);
    }
    Note(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // Runs a statement that answers no rows; false on an error.
  bool Run() {
    if (rc_ != SQLITE_OK) return false;
    rc_ = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    const bool done = rc_ == SQLITE_DONE;
    if (done) rc_ = SQLITE_OK;
    return done;
  }
  // The next row; false at the end or on an error (then !ok()).
  bool Next() {
    if (rc_ != SQLITE_OK) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) rc_ = rc;
    sqlite3_reset(stmt_);
    return false;
  }
  std::int64_t Int(int i) const { return sqlite3_column_int64(stmt_, i); }
  double Real(int i) const { return sqlite3_column_double(stmt_, i); }
  std::string_view Text(int i) const {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
                           : std::string_view();
  }
  std::vector<std::uint64_t> Digests(int i) const {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
    // No more than a stretch keeps of a minute, whatever the store says.
    const auto size = std::min<std::size_t>(static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)), kMaxDigestBytes);
    std::vector<std::uint64_t> digests;
    for (std::size_t k = 0; bytes != nullptr && k + 8 <= size; k += 8) {
      std::uint64_t d = 0;
      for (std::size_t b = 0; b < 8; ++b) d |= std::uint64_t{bytes[k + b]} << (8 * b);
      digests.push_back(d);
    }
    return digests;
  }

 private:
  void Note(int rc) {
    if (rc != SQLITE_OK && rc_ == SQLITE_OK) rc_ = rc;
  }
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool Fail(sqlite3* db, std::string* error) {
  // A statement that could not be prepared leaves no error behind once a later call
  // succeeded: the store then lacks what the statement names.
  *error = sqlite3_errcode(db) != SQLITE_OK && sqlite3_errcode(db) != SQLITE_ROW && sqlite3_errcode(db) != SQLITE_DONE
               ? std::string(sqlite3_errmsg(db))
               : std::string(kBrokenStore);
  return false;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// "YYYY-MM-DD HH:MM" of a local minute, and its time of day alone, "HH:MM".
// Writes `value` as `n` digits at `at` (a store writes many of these: no format is parsed).
void PutDigits(char* at, std::int64_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}
// "HH:MM" and, with seconds, "HH:MM:SS" of a local time of day.
std::string ClockText(std::int64_t local, bool seconds = false) {
  const std::int64_t in_day = local - FloorDiv(local, kSecondsPerDay) * kSecondsPerDay;
  std::string text = seconds ? "00:00:00" : "00:00";
  PutDigits(text.data(), in_day / 3600, 2);
  PutDigits(text.data() + 3, in_day / 60 % 60, 2);
  if (seconds) PutDigits(text.data() + 6, in_day % 60, 2);
  return text;
}
std::string MinuteText(std::int64_t local) { return DayText(FloorDiv(local, kSecondsPerDay)) + ' ' + ClockText(local); }
std::string SecondText(std::int64_t local) {
  return DayText(FloorDiv(local, kSecondsPerDay)) + ' ' + ClockText(local, true);
}
// The local minute of "HH:MM" on a day, or of "YYYY-MM-DD HH:MM"; false for another text.
bool ClockOf(std::string_view text, std::int64_t day, std::int64_t* local) {
  if (text.size() != 5 || text[2] != ':') return false;
  int h = 0;
  int m = 0;
  for (const std::size_t i : {0U, 1U, 3U, 4U}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  h = (text[0] - '0') * 10 + (text[1] - '0');
  m = (text[3] - '0') * 10 + (text[4] - '0');
  if (h > 23 || m > 59) return false;
  *local = day * kSecondsPerDay + std::int64_t{h} * 3600 + std::int64_t{m} * 60;
  return true;
}
bool MinuteOf(std::string_view text, std::int64_t* local) {
  std::int64_t day = 0;
  return text.size() == 16 && text[10] == ' ' && DayOfText(text.substr(0, 10), &day) &&
         ClockOf(text.substr(11), day, local);
}
int OnBusy(void* context, int count) {
  auto* wait = static_cast<HistoryStore::BusyWait*>(context);
  if (count == 0) wait->start = std::chrono::steady_clock::now();
  if (!wait->told) {
    wait->told = true;
    if (wait->on_wait) wait->on_wait();
  }
  if (std::chrono::steady_clock::now() - wait->start >= wait->bound) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 1;
}

}  // namespace

std::string DayText(std::int64_t day) {
  const CivilDate date = DateOfDay(day);
  if (date.year < 0 || date.year > 9999) {
    return Format("%04lld-%02d-%02d", static_cast<long long>(date.year), date.month, date.day);
  }
  std::string text = "0000-00-00";
  PutDigits(text.data(), date.year, 4);
  PutDigits(text.data() + 5, date.month, 2);
  PutDigits(text.data() + 8, date.day, 2);
  return text;
}

bool DayOfText(std::string_view text, std::int64_t* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  std::int64_t fields[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (std::size_t i = 0; i < lengths[f]; ++i) {
      const char c = text[starts[f] + i];
      if (c < '0' || c > '9') return false;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31) return false;
  *day = FloorDiv(CivilSeconds(fields[0], fields[1] - 1, fields[2], 0, 0, 0), kSecondsPerDay);
  // A day past its month's end (30 February) would be another date.
  const CivilDate date = DateOfDay(*day);
  return date.month == fields[1] && date.day == fields[2];
}

namespace {

// Copies the store at `from` to the file `to` by way of a temporary file beside it, by
// SQLite's own backup through a connection of its own (the run's holds the store for
// writing, which a backup may not read through); false, with *error, leaving no file
// behind, when it cannot.
bool CopyStore(const std::string& from, const std::string& to, std::string* error) {
  const std::string temporary = to + ".tmp";
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  sqlite3* source = nullptr;
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_open_v2(temporary.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                         nullptr);
  }
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) {
      rc = sqlite3_errcode(copy);
    } else {
      rc = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      rc = rc == SQLITE_DONE ? finished : rc;
    }
  }
  if (rc != SQLITE_OK) {
    *error = copy != nullptr ? sqlite3_errmsg(copy) : source != nullptr ? sqlite3_errmsg(source) : sqlite3_errstr(rc);
  }
  sqlite3_close_v2(copy);
  sqlite3_close_v2(source);
  std::error_code failed;
  if (rc == SQLITE_OK) std::filesystem::rename(temporary, to, failed);
  if (rc == SQLITE_OK && !failed) return true;
  if (failed) *error = failed.message();
  std::filesystem::remove(temporary, ignored);
  return false;
}

}  // namespace

HistoryStore::~HistoryStore() {
  // A transaction not committed is rolled back as the connection closes.
  sqlite3_close_v2(db_);
}

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, std::chrono::milliseconds bound,
                                                 const std::function<void()>& on_wait, std::string* error) {
  sqlite3* db = nullptr;
  // The connection is this thread's alone: SQLite need not lock it against others.
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<HistoryStore> store(new HistoryStore(db));
  if (rc != SQLITE_OK) {
    *error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // Another run's transaction, or a reader's (a commit waits for readers to finish), is
  // waited for, up to the bound each time, for the whole of the run's own.
  store->busy_ = std::make_unique<BusyWait>();
  store->busy_->bound = bound;
  store->busy_->on_wait = on_wait;
  sqlite3_busy_handler(db, OnBusy, store->busy_.get());
  if (!Exec(db, "BEGIN IMMEDIATE", error)) return nullptr;
  if (!store->Prepare(path, error)) return nullptr;
  return store;
}

bool HistoryStore::Prepare(const std::string& path, std::string* error) {
  Statement tables(db_, "SELECT count(*) FROM sqlite_master");
  if (!tables.ok() || !tables.Next()) return Fail(db_, error);
  if (tables.Int(0) == 0) {
    if (!Exec(db_, kSchema, error) || !Exec(db_, kSessionsSchema, error)) return false;
  }
  if (!CheckForm(error)) return false;
  if (form_ == kHistorySchemaVersion) {
    // The notes' tables come to a store of this form on its first run by this program; a
    // store that cannot take them (a full disk) is read, not written.
    std::string why;
    if (!Exec(db_, kFileNotesSchema, &why)) unwritable_ = why;
    return true;
  }
  // An older form is brought up to this one inside the run's transaction, after a copy of
  // the store as it is (nothing of the run is written yet): a run killed meanwhile leaves
  // the store as it was, and the copy stays beside it. A copy that cannot be made leaves
  // the store unchanged and unwritten.
  const std::string backup = path + ".v" + std::to_string(form_);
  std::string why;
  if (!CopyStore(path, backup, &why)) {
    unwritable_ = Format(kNoBackup, backup, kHistorySchemaVersion, why);
    return true;
  }
  if (!Exec(db_, kSessionsSchema, error) || !Exec(db_, kFileNotesSchema, error)) return false;
  form_ = kHistorySchemaVersion;
  return true;
}

bool HistoryStore::CheckForm(std::string* error) {
  Statement version(db_, "SELECT value FROM kestrum WHERE key = 'schema_version'");
  if (!version.ok()) {
    // No such table: another program's database; else the file is not one, or damaged.
    *error = (sqlite3_errcode(db_) & 0xFF) == SQLITE_ERROR ? std::string(kNotAStore) : std::string(sqlite3_errmsg(db_));
    return false;
  }
  if (!version.Next()) {
    *error = version.ok() ? std::string(kNotAStore) : std::string(sqlite3_errmsg(db_));
    return false;
  }
  const std::int64_t form = version.Int(0);
  if (form > kHistorySchemaVersion) {
    *error = Format(kNewerStore, static_cast<long long>(form), kHistorySchemaVersion);
    return false;
  }
  if (form < 1) {
    *error = Format(kUnknownForm, static_cast<long long>(form));
    return false;
  }
  form_ = static_cast<int>(form);
  Statement table(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  for (const char* name : kTables) {
    if (form_ < 2 && std::string_view(name) == "sessions") continue;
    table.Bind(1, std::string_view(name));
    if (!table.Next()) return Fail(db_, error);
    const bool there = table.Int(0) == 1;
    while (table.Next()) {
    }
    if (!there) {
      *error = Format(kMissingTable, name);
      return false;
    }
  }
  return true;
}

FoldDecision DecideFold(const TosserDay& run, const std::vector<KeptPiece>& kept) {
  FoldDecision decision;
  decision.from_start = run.from_start;
  decision.to_end = run.to_end;
  bool others = false;  // pieces kept beside the run's
  // A piece the run replaces passes on what it knew of the day's edges, when it began
  // (ended) with the run's first (last) line.
  const auto replace = [&](const KeptPiece& piece) {
    decision.replaced.push_back(piece.id);
    decision.from_start = decision.from_start || (piece.from_start && piece.stretch.first == run.stretch.first);
    decision.to_end = decision.to_end || (piece.to_end && piece.stretch.last == run.stretch.last);
  };
  // A kept piece that holds the run's lines from the same first (to the same last) line
  // holds the day from its start (to its end) when the run's log did.
  const auto mark = [&](const KeptPiece& piece) {
    KeptPiece marked = piece;
    marked.from_start = piece.from_start || (run.from_start && run.stretch.first == piece.stretch.first);
    marked.to_end = piece.to_end || (run.to_end && run.stretch.last == piece.stretch.last);
    if (marked.from_start != piece.from_start || marked.to_end != piece.to_end) decision.marked.push_back(marked);
  };
  for (const KeptPiece& piece : kept) {
    switch (Relate(run.stretch, piece.stretch)) {
      case StretchRelation::kIncludes:
        // The same stretch too: the run's figures are those of the areas as its
        // configuration declares them, which a later run reading from a place takes.
        replace(piece);
        break;
      case StretchRelation::kIncluded:
        decision.write_run = false;
        others = true;
        mark(piece);
        break;
      case StretchRelation::kApart: others = true; break;
      case StretchRelation::kCross: {
        const bool run_kept = run.stretch.lines > piece.stretch.lines;
        decision.crossings.push_back(run_kept);
        if (run_kept) {
          replace(piece);
        } else {
          decision.write_run = false;
          others = true;
        }
        break;
      }
    }
  }
  // A run whose lines a kept piece holds, or that is kept already, changes nothing of its
  // day but what is known of its edges.
  if (!decision.write_run) decision.replaced.clear();
  decision.better = others;
  return decision;
}

// The statements of a fold, prepared once.
struct HistoryStore::FoldStatements {
  explicit FoldStatements(sqlite3* db)
      : kept(db,
             "SELECT id, first, last, lines, first_digests, last_digests, from_start, to_end FROM pieces "
             "WHERE source = ? AND day = ? ORDER BY first, id"),
        mark(db, "UPDATE pieces SET from_start = ?, to_end = ? WHERE id = ?"),
        remove_piece(db, "DELETE FROM pieces WHERE id = ?"),
        remove_areas(db, "DELETE FROM areas WHERE piece = ?"),
        remove_links(db, "DELETE FROM links WHERE piece = ?"),
        remove_hours(db, "DELETE FROM hours WHERE piece = ?"),
        remove_area_hours(db, "DELETE FROM area_hours WHERE piece = ?"),
        add_piece(db,
                  "INSERT INTO pieces (source, day, first, last, lines, from_start, to_end, first_digests, "
                  "last_digests, run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        add_area(db,
                 "INSERT INTO areas (piece, ord, name, imported, exported, dupes, bytes, last, kind) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        find_name(db, "SELECT id FROM names WHERE name = ?"),
        add_name(db, "INSERT INTO names (name) VALUES (?)"),
        add_link(db, "INSERT INTO links (piece, ord, name, received, sent, requests) VALUES (?, ?, ?, ?, ?, ?)"),
        add_hour(db,
                 "INSERT INTO hours (piece, kind, hour, imported, exported, dupes, bytes) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        add_area_hour(db,
                      "INSERT INTO area_hours (piece, name, hour, imported, exported, dupes, bytes) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)") {}
  Statement kept, mark, remove_piece, remove_areas, remove_links, remove_hours, remove_area_hours, add_piece, add_area,
      find_name, add_name, add_link, add_hour, add_area_hour;
  std::unordered_map<std::string, std::int64_t> name_ids;  // of the names looked up so far
};

namespace {

// Binds figures to four parameters from `at` on.
Statement& BindFigures(Statement& s, int at, const TrafficFigures& f) {
  return s.Bind(at, std::int64_t{f.imported})
      .Bind(at + 1, std::int64_t{f.exported})
      .Bind(at + 2, std::int64_t{f.dupes})
      .Bind(at + 3, static_cast<std::int64_t>(f.imported_bytes));
}

bool Empty(const TrafficFigures& f) {
  return f.imported == 0 && f.exported == 0 && f.dupes == 0 && f.imported_bytes == 0.0;
}

}  // namespace

bool HistoryStore::KeptPieces(FoldStatements& s, const std::string& day_text, std::vector<KeptPiece>* pieces,
                              std::string* error) {
  s.kept.Bind(1, kTosser).Bind(2, day_text);
  while (s.kept.Next()) {
    KeptPiece piece;
    piece.id = s.kept.Int(0);
    if (!MinuteOf(s.kept.Text(1), &piece.stretch.first) || !MinuteOf(s.kept.Text(2), &piece.stretch.last)) {
      *error = Format(kDamagedDay, day_text);
      return false;
    }
    piece.stretch.lines = static_cast<std::uint64_t>(s.kept.Int(3));
    piece.stretch.first_digests = s.kept.Digests(4);
    piece.stretch.last_digests = s.kept.Digests(5);
    piece.from_start = s.kept.Int(6) != 0;
    piece.to_end = s.kept.Int(7) != 0;
    pieces->push_back(std::move(piece));
  }
  return s.kept.ok() || Fail(db_, error);
}

namespace {

// The id of a text in the store's names, added when new, by the statements given and the
// ids looked up so far; 0 on an error.
std::int64_t NameIdOf(sqlite3* db, Statement& find, Statement& add, std::unordered_map<std::string, std::int64_t>& ids,
                      std::string_view name) {
  const std::string key(name);
  if (const auto it = ids.find(key); it != ids.end()) return it->second;
  std::int64_t id = 0;
  find.Bind(1, name);
  if (find.Next()) {
    id = find.Int(0);
    while (find.Next()) {
    }
  } else if (find.ok() && add.Bind(1, name).Run()) {
    id = sqlite3_last_insert_rowid(db);
  } else {
    return 0;
  }
  ids.emplace(key, id);
  return id;
}

// All the names of the store, by id.
bool ReadNames(sqlite3* db, std::unordered_map<std::int64_t, std::string>* names) {
  Statement all(db, "SELECT id, name FROM names");
  while (all.Next()) (*names)[all.Int(0)] = all.Text(1);
  return all.ok();
}

}  // namespace

std::int64_t HistoryStore::NameId(FoldStatements& s, const std::string& name) {
  return NameIdOf(db_, s.find_name, s.add_name, s.name_ids, name);
}

bool HistoryStore::WritePiece(FoldStatements& s, const TosserDay& day, const std::string& day_text,
                              const FoldDecision& decision) {
  s.add_piece.Bind(1, kTosser)
      .Bind(2, day_text)
      .Bind(3, MinuteText(day.stretch.first))
      .Bind(4, MinuteText(day.stretch.last))
      .Bind(5, static_cast<std::int64_t>(day.stretch.lines))
      .Bind(6, std::int64_t{decision.from_start ? 1 : 0})
      .Bind(7, std::int64_t{decision.to_end ? 1 : 0})
      .Bind(8, day.stretch.first_digests)
      .Bind(9, day.stretch.last_digests)
      .Bind(10, run_id_);
  if (!s.add_piece.Run()) return false;
  const std::int64_t piece = sqlite3_last_insert_rowid(db_);
  std::int64_t ord = 0;
  for (const DayArea& area : day.areas) {
    const std::int64_t name = NameId(s, area.name);
    if (name == 0) return false;
    BindFigures(s.add_area.Bind(1, piece).Bind(2, ord++).Bind(3, name), 4, area.figures);
    if (area.last != kNoStamp) s.add_area.Bind(8, ClockText(area.last));
    s.add_area.Bind(9, kKindNames[static_cast<std::size_t>(area.kind)]);
    if (!s.add_area.Run()) return false;
  }
  ord = 0;
  for (const DayLink& link : day.links) {
    s.add_link.Bind(1, piece)
        .Bind(2, ord++)
        .Bind(3, link.name)
        .Bind(4, static_cast<std::int64_t>(link.received))
        .Bind(5, static_cast<std::int64_t>(link.sent))
        .Bind(6, std::int64_t{link.requests});
    if (!s.add_link.Run()) return false;
  }
  for (std::size_t k = 0; k < kAreaKinds; ++k) {
    for (std::size_t h = 0; h < 24; ++h) {
      if (Empty(day.hours[k][h])) continue;
      s.add_hour.Bind(1, piece).Bind(2, kKindNames[k]).Bind(3, static_cast<std::int64_t>(h));
      if (!BindFigures(s.add_hour, 4, day.hours[k][h]).Run()) return false;
    }
  }
  for (const DayAreaHour& hour : day.area_hours) {
    if (!BindFigures(s.add_area_hour.Bind(1, piece).Bind(2, hour.name).Bind(3, std::int64_t{hour.hour}), 4,
                     hour.figures)
             .Run()) {
      return false;
    }
  }
  return true;
}

bool HistoryStore::ApplyFold(FoldStatements& s, const TosserDay& day, const std::string& day_text,
                             const FoldDecision& decision) {
  for (const KeptPiece& piece : decision.marked) {
    if (!s.mark.Bind(1, std::int64_t{piece.from_start ? 1 : 0})
             .Bind(2, std::int64_t{piece.to_end ? 1 : 0})
             .Bind(3, piece.id)
             .Run()) {
      return false;
    }
  }
  for (const std::int64_t id : decision.replaced) {
    for (Statement* remove :
         {&s.remove_areas, &s.remove_links, &s.remove_hours, &s.remove_area_hours, &s.remove_piece}) {
      if (!remove->Bind(1, id).Run()) return false;
    }
  }
  return !decision.write_run || WritePiece(s, day, day_text, decision);
}

bool HistoryStore::StartRun(std::int64_t run_local, std::int64_t days, std::string* error) {
  if (run_id_ != 0) return true;
  Statement run(db_, "INSERT INTO runs (at, days, notes) VALUES (?, ?, '')");
  if (!run.Bind(1, MinuteText(run_local)).Bind(2, days).Run()) return Fail(db_, error);
  run_id_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool HistoryStore::FoldTosserDays(const std::vector<TosserDay>& days, std::int64_t run_local, FoldResult* result,
                                  std::string* error) {
  if (!StartRun(run_local, static_cast<std::int64_t>(days.size()), error)) return false;
  FoldStatements statements(db_);
  std::string notes;
  for (const TosserDay& day : days) {
    if (day.stretch.empty()) continue;
    const std::string day_text = DayText(day.day);
    std::vector<KeptPiece> kept;
    if (!KeptPieces(statements, day_text, &kept, error)) return false;
    const FoldDecision decision = DecideFold(day, kept);
    for (const bool run_kept : decision.crossings) {
      result->crossings.push_back({day.day, run_kept});
      notes += Format("%s: %s; ", day_text, run_kept ? "run kept" : "store kept");
    }
    if (decision.better) result->better_days.push_back(day.day);
    if (!ApplyFold(statements, day, day_text, decision)) return Fail(db_, error);
  }
  if (!notes.empty()) {
    Statement note(db_, "UPDATE runs SET notes = ? WHERE id = ?");
    if (!note.Bind(1, notes).Bind(2, run_id_).Run()) return Fail(db_, error);
  }
  return true;
}

bool HistoryStore::FoldFileNotes(const std::vector<FileMarks>& notes, std::int64_t run_local, std::string* error) {
  // A file's note replaces those of the same head that it holds (the file read before,
  // shorter); the notes of the files read longest ago go.
  Statement older(db_, "SELECT id FROM log_files WHERE head = ? AND size <= ?");
  Statement remove_file(db_, "DELETE FROM log_files WHERE id = ?");
  Statement remove_marks(db_, "DELETE FROM log_marks WHERE file = ?");
  Statement add_file(db_, "INSERT INTO log_files (head, size, kinds, run) VALUES (?, ?, ?, ?)");
  Statement add_mark(db_, "INSERT OR REPLACE INTO log_marks (file, day, offset, digest) VALUES (?, ?, ?, ?)");
  const auto remove = [&](std::int64_t id) { return remove_marks.Bind(1, id).Run() && remove_file.Bind(1, id).Run(); };
  for (const FileMarks& note : notes) {
    std::vector<std::int64_t> ids;
    older.Bind(1, static_cast<std::int64_t>(note.head)).Bind(2, static_cast<std::int64_t>(note.size));
    while (older.Next()) ids.push_back(older.Int(0));
    if (!older.ok()) return Fail(db_, error);
    for (const std::int64_t id : ids) {
      if (!remove(id)) return Fail(db_, error);
    }
    if (!add_file.Bind(1, static_cast<std::int64_t>(note.head))
             .Bind(2, static_cast<std::int64_t>(note.size))
             .Bind(3, static_cast<std::int64_t>(note.kinds))
             .Bind(4, run_local)
             .Run()) {
      return Fail(db_, error);
    }
    const std::int64_t file = sqlite3_last_insert_rowid(db_);
    for (const FileMark& mark : note.marks) {
      if (!add_mark.Bind(1, file)
               .Bind(2, DayText(mark.day))
               .Bind(3, static_cast<std::int64_t>(mark.offset))
               .Bind(4, static_cast<std::int64_t>(mark.digest))
               .Run()) {
        return Fail(db_, error);
      }
    }
  }
  std::vector<std::int64_t> stale;
  Statement oldest(db_, "SELECT id FROM log_files ORDER BY run DESC, id DESC LIMIT -1 OFFSET ?");
  oldest.Bind(1, std::int64_t{kMaxFileNotes});
  while (oldest.Next()) stale.push_back(oldest.Int(0));
  if (!oldest.ok()) return Fail(db_, error);
  for (const std::int64_t id : stale) {
    if (!remove(id)) return Fail(db_, error);
  }
  return true;
}

bool HistoryStore::KeepsNote(const ResumePoint& point) {
  Statement note(db_,
                 "SELECT count(*) FROM log_files JOIN log_marks ON log_marks.file = log_files.id "
                 "WHERE head = ? AND size = ? AND offset = ? AND digest = ?");
  note.Bind(1, static_cast<std::int64_t>(point.head))
      .Bind(2, static_cast<std::int64_t>(point.size))
      .Bind(3, static_cast<std::int64_t>(point.offset))
      .Bind(4, static_cast<std::int64_t>(point.digest));
  const bool kept = note.Next() && note.Int(0) > 0;
  while (note.Next()) {
  }
  return kept;
}

bool HistoryStore::ReadFileNotes(const std::string& path, std::vector<FileMarks>* notes) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  HistoryStore store(db);  // closes it
  if (rc != SQLITE_OK) return false;
  sqlite3_busy_timeout(db, 2000);
  std::string error;
  if (!Exec(db, "BEGIN", &error) || !store.CheckForm(&error)) return false;
  Statement files(db, "SELECT id, head, size, kinds FROM log_files ORDER BY run DESC, id DESC LIMIT ?");
  files.Bind(1, std::int64_t{kMaxFileNotes});
  Statement marks(db, "SELECT day, offset, digest FROM log_marks WHERE file = ? ORDER BY offset LIMIT ?");
  std::vector<std::int64_t> ids;
  while (files.Next()) {
    ids.push_back(files.Int(0));
    notes->push_back({static_cast<std::uint64_t>(files.Int(2)),
                      static_cast<std::uint64_t>(files.Int(1)),
                      static_cast<std::uint64_t>(files.Int(3)),
                      {}});
  }
  if (!files.ok()) return false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    marks.Bind(1, ids[i]).Bind(2, static_cast<std::int64_t>(kMaxFileMarks));
    while (marks.Next()) {
      std::int64_t day = 0;
      const std::int64_t offset = marks.Int(1);
      // A damaged mark is no place to begin.
      if (!DayOfText(marks.Text(0), &day) || offset <= 0) continue;
      (*notes)[i].marks.push_back({day, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(marks.Int(2))});
    }
    if (!marks.ok()) return false;
  }
  return true;
}

namespace {

// The statements that read a kept piece's rows.
struct PieceRows {
  explicit PieceRows(sqlite3* db)
      : areas(db, "SELECT name, imported, exported, dupes, bytes, last, kind FROM areas WHERE piece = ? ORDER BY ord"),
        links(db, "SELECT name, received, sent, requests FROM links WHERE piece = ? ORDER BY ord"),
        hours(db, "SELECT kind, hour, imported, exported, dupes, bytes FROM hours WHERE piece = ?"),
        area_hours(db,
                   "SELECT name, hour, imported, exported, dupes, bytes FROM area_hours WHERE piece = ? "
                   "ORDER BY name, hour") {}
  Statement areas, links, hours, area_hours;
};

TrafficFigures FiguresAt(const Statement& s, int at) {
  return TrafficFigures{static_cast<std::uint32_t>(s.Int(at)), static_cast<std::uint32_t>(s.Int(at + 1)),
                        static_cast<std::uint32_t>(s.Int(at + 2)), static_cast<double>(s.Int(at + 3))};
}

// Reads the rows of piece id into the day, the areas' names by their ids; false on an
// error of the store (an unknown name is one).
bool ReadPieceRows(PieceRows& rows, const std::unordered_map<std::int64_t, std::string>& names, std::int64_t id,
                   TosserDay* day) {
  rows.areas.Bind(1, id);
  while (rows.areas.Next()) {
    const auto name = names.find(rows.areas.Int(0));
    if (name == names.end()) return false;
    DayArea area{name->second, FiguresAt(rows.areas, 1), kNoStamp, KindNamed(rows.areas.Text(6))};
    std::int64_t local = 0;
    if (ClockOf(rows.areas.Text(5), day->day, &local)) area.last = local;
    day->areas.push_back(std::move(area));
  }
  rows.links.Bind(1, id);
  while (rows.links.Next()) {
    day->links.push_back({std::string(rows.links.Text(0)), static_cast<double>(rows.links.Int(1)),
                          static_cast<double>(rows.links.Int(2)), static_cast<std::uint32_t>(rows.links.Int(3))});
  }
  rows.hours.Bind(1, id);
  while (rows.hours.Next()) {
    const std::int64_t h = rows.hours.Int(1);
    const auto k = static_cast<std::size_t>(KindNamed(rows.hours.Text(0)));
    if (h >= 0 && h < 24) day->hours[k][static_cast<std::size_t>(h)] = FiguresAt(rows.hours, 2);
  }
  rows.area_hours.Bind(1, id);
  while (rows.area_hours.Next()) {
    const std::int64_t h = rows.area_hours.Int(1);
    if (h >= 0 && h < 24) {
      day->area_hours.push_back(
          {std::string(rows.area_hours.Text(0)), static_cast<std::uint8_t>(h), FiguresAt(rows.area_hours, 2)});
    }
  }
  return rows.areas.ok() && rows.links.ok() && rows.hours.ok() && rows.area_hours.ok();
}

}  // namespace

bool HistoryStore::LoadTosserDays(std::int64_t first, std::int64_t last, std::vector<TosserDay>* pieces,
                                  std::string* error) {
  Statement select(db_,
                   "SELECT id, day, first, last, lines, from_start, to_end, first_digests, last_digests FROM pieces "
                   "WHERE source = ? AND day BETWEEN ? AND ? ORDER BY day, first, id");
  PieceRows rows(db_);
  // The names, read once.
  std::unordered_map<std::int64_t, std::string> names;
  if (!ReadNames(db_, &names)) return Fail(db_, error);
  select.Bind(1, kTosser).Bind(2, DayText(first)).Bind(3, DayText(last));
  while (select.Next()) {
    TosserDay day;
    if (!DayOfText(select.Text(1), &day.day) || !MinuteOf(select.Text(2), &day.stretch.first) ||
        !MinuteOf(select.Text(3), &day.stretch.last)) {
      *error = Format(kDamagedDay, select.Text(1));
      return false;
    }
    day.stretch.lines = static_cast<std::uint64_t>(select.Int(4));
    day.from_start = select.Int(5) != 0;
    day.to_end = select.Int(6) != 0;
    day.stretch.first_digests = select.Digests(7);
    day.stretch.last_digests = select.Digests(8);
    if (!ReadPieceRows(rows, names, select.Int(0), &day)) {
      if (sqlite3_errcode(db_) == SQLITE_OK || sqlite3_errcode(db_) == SQLITE_ROW) {
        *error = Format(kDamagedDay, select.Text(1));
        return false;
      }
      return Fail(db_, error);
    }
    pieces->push_back(std::move(day));
  }
  return select.ok() || Fail(db_, error);
}

bool HistoryStore::HeldStretch(std::int64_t* first, std::int64_t* last, std::string* error) {
  Statement select(db_, "SELECT min(first), max(last) FROM pieces WHERE source = ?");
  select.Bind(1, kTosser);
  if (!select.Next()) return select.ok() ? false : Fail(db_, error);
  if (select.Text(0).empty()) return false;
  if (!MinuteOf(select.Text(0), first) || !MinuteOf(select.Text(1), last)) {
    *error = Format(kDamagedDay, select.Text(0));
    return false;
  }
  return true;
}

namespace {

// How many of the mailer's sessions a store holds, and the first and last counted.
bool DescribeSessions(sqlite3* db, StoreSummary* summary) {
  Statement sessions(db, "SELECT count(*), min(counted), max(counted) FROM sessions");
  if (!sessions.Next()) return false;
  summary->sessions = sessions.Int(0);
  if (summary->sessions > 0) {
    summary->first_session = SecondText(sessions.Int(1));
    summary->last_session = SecondText(sessions.Int(2));
  }
  return true;
}

}  // namespace

bool HistoryStore::Describe(const std::string& path, std::int64_t first, std::int64_t last, StoreSummary* summary,
                            std::string* error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  HistoryStore store(db);  // closes it
  if (rc != SQLITE_OK) {
    *error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_busy_timeout(db, 10000);
  if (!Exec(db, "BEGIN", error)) return false;
  Statement tables(db, "SELECT count(*) FROM sqlite_master");
  if (!tables.Next()) return Fail(db, error);
  if (tables.Int(0) == 0) {
    summary->empty = true;
    return true;
  }
  if (!store.CheckForm(error)) return false;
  Statement days(db, "SELECT min(day), max(day) FROM pieces WHERE source = ?");
  days.Bind(1, kTosser);
  if (days.Next() && !days.Text(0).empty() &&
      !(DayOfText(days.Text(0), &summary->first_day) && DayOfText(days.Text(1), &summary->last_day))) {
    *error = Format(kDamagedDay, days.Text(0));
    return false;
  }
  Statement run(db, "SELECT at FROM runs ORDER BY id DESC LIMIT 1");
  if (run.Next()) summary->last_run = run.Text(0);
  if (store.form_ >= 2 && !DescribeSessions(db, summary)) return Fail(db, error);
  Statement held(db,
                 "SELECT day, max(from_start), max(to_end) FROM pieces WHERE source = ? AND day BETWEEN ? AND ? "
                 "GROUP BY day ORDER BY day");
  held.Bind(1, kTosser).Bind(2, DayText(first)).Bind(3, DayText(last));
  std::int64_t next = first;
  while (held.Next()) {
    std::int64_t day = 0;
    if (!DayOfText(held.Text(0), &day)) continue;
    for (; next < day; ++next) summary->missing.push_back(next);
    next = day + 1;
    if (held.Int(1) == 0 || held.Int(2) == 0) summary->partial.push_back(day);
  }
  for (; next <= last; ++next) summary->missing.push_back(next);
  if (!days.ok() || !run.ok() || !held.ok()) return Fail(db, error);
  return true;
}

namespace {

// How much a session's record tells: its start line, its end line, how far it went, and
// whether it ended before its log did.
struct Knowledge {
  int lines = 0;  // of its start and end lines, those known
  std::int64_t counted = 0;
  bool ended = false;
  bool operator>(const Knowledge& other) const {
    if (lines != other.lines) return lines > other.lines;
    return counted != other.counted ? counted > other.counted : ended && !other.ended;
  }
};
Knowledge KnowledgeOf(const KeptSession& session) {
  return {(session.start_digest != 0 ? 1 : 0) + (session.end_digest != 0 ? 1 : 0), session.counted,
          !session.cut_at_end};
}

}  // namespace

namespace {

// The statements of a fold of sessions, prepared once.
struct SessionStatements {
  explicit SessionStatements(sqlite3* db)
      : same(db,
             "SELECT id, start_digest, end_digest, counted, cut_at_end FROM sessions "
             "WHERE (start = ?1 AND start_digest = ?2) OR (end = ?3 AND end_digest = ?4)"),
        remove(db, "DELETE FROM sessions WHERE id = ?"),
        add(db,
            "INSERT INTO sessions (counted, start, start_digest, end, end_digest, cut_at_end, address, outgoing, "
            "ok, reason, files_received, files_sent, bytes_received, bytes_sent, file_bytes, file_seconds, run, "
            "seq, order_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        find_name(db, "SELECT id FROM names WHERE name = ?"),
        add_name(db, "INSERT INTO names (name) VALUES (?)") {}
  Statement same, remove, add, find_name, add_name;
  std::unordered_map<std::string, std::int64_t> name_ids;
};

// Binds a line that tells a session (its local time and digest) to two parameters from
// `at` on; NULL, which matches nothing, for a line not known.
void BindLine(Statement& s, int at, std::int64_t local, std::uint64_t digest) {
  if (digest == 0) {
    s.Bind(at, nullptr).Bind(at + 1, nullptr);
  } else {
    s.Bind(at, local).Bind(at + 1, static_cast<std::int64_t>(digest));
  }
}

bool AddSession(sqlite3* db, SessionStatements& s, const KeptSessions& kept, const KeptSession& session,
                std::int64_t run, std::int64_t seq) {
  const std::int64_t address = NameIdOf(db, s.find_name, s.add_name, s.name_ids, kept.texts[session.address]);
  const std::int64_t reason = NameIdOf(db, s.find_name, s.add_name, s.name_ids, kept.texts[session.reason]);
  if (address == 0 || reason == 0) return false;
  Statement& add = s.add;
  add.Bind(1, session.counted);
  BindLine(add, 2, session.start, session.start_digest);
  BindLine(add, 4, session.end, session.end_digest);
  return add.Bind(6, std::int64_t{session.cut_at_end ? 1 : 0})
      .Bind(7, address)
      .Bind(8, std::int64_t{session.outgoing ? 1 : 0})
      .Bind(9, std::int64_t{session.ok ? 1 : 0})
      .Bind(10, reason)
      .Bind(11, std::int64_t{session.files_received})
      .Bind(12, std::int64_t{session.files_sent})
      .Bind(13, session.bytes_received)
      .Bind(14, session.bytes_sent)
      .Bind(15, session.file_bytes)
      .Bind(16, session.file_seconds)
      .Bind(17, run)
      .Bind(18, seq)
      .Bind(19, session.order_at)
      .Run();
}

// Folds one session: the records of the same session (by its start or end line) that
// know less than the run's give way to it; one that knows as much or more stays, and the
// run's is dropped. False on an error of the store.
bool FoldSession(sqlite3* db, SessionStatements& s, const KeptSessions& kept, const KeptSession& session,
                 std::int64_t run, std::int64_t* seq) {
  BindLine(s.same, 1, session.start, session.start_digest);
  BindLine(s.same, 3, session.end, session.end_digest);
  const Knowledge known = KnowledgeOf(session);
  std::vector<std::int64_t> replaced;
  bool keep_stored = false;
  while (s.same.Next()) {
    const Knowledge stored{(s.same.Int(1) != 0 ? 1 : 0) + (s.same.Int(2) != 0 ? 1 : 0), s.same.Int(3),
                           s.same.Int(4) == 0};
    if (known > stored) {
      replaced.push_back(s.same.Int(0));
    } else {
      keep_stored = true;
    }
  }
  if (!s.same.ok()) return false;
  if (keep_stored) return true;
  for (const std::int64_t id : replaced) {
    if (!s.remove.Bind(1, id).Run()) return false;
  }
  return AddSession(db, s, kept, session, run, (*seq)++);
}

}  // namespace

bool HistoryStore::FoldSessions(const KeptSessions& sessions, std::int64_t run_local, std::string* error) {
  if (!StartRun(run_local, 0, error)) return false;
  SessionStatements statements(db_);
  std::int64_t seq = 0;
  for (const KeptSession& session : sessions.sessions) {
    // A session that no line tells again cannot be kept apart from itself.
    if (session.start_digest == 0 && session.end_digest == 0) continue;
    if (!FoldSession(db_, statements, sessions, session, run_id_, &seq)) return Fail(db_, error);
  }
  return true;
}

bool HistoryStore::LoadSessions(std::int64_t first, std::int64_t end, const TakeSession& take, std::string* error) {
  std::unordered_map<std::int64_t, std::string> names;
  if (!ReadNames(db_, &names)) return Fail(db_, error);
  Statement select(db_,
                   "SELECT counted, cut_at_end, address, outgoing, ok, reason, files_received, files_sent, "
                   "bytes_received, bytes_sent, file_bytes, file_seconds, order_at FROM sessions "
                   "WHERE counted >= ? AND counted < ? ORDER BY cut_at_end, order_at, run, seq");
  select.Bind(1, first).Bind(2, end);
  while (select.Next()) {
    const auto address = names.find(select.Int(2));
    const auto reason = names.find(select.Int(5));
    // An address is of the mailer's letters: a control byte would break a report's rows.
    const bool clean = address != names.end() &&
                       std::none_of(address->second.begin(), address->second.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (!clean || reason == names.end()) {
      *error = Format(kDamagedSession, SecondText(select.Int(0)));
      return false;
    }
    SessionOutcome outcome;
    // No longer than the mailer's log gives them, whatever the store says.
    outcome.address = std::string_view(address->second).substr(0, kMaxSessionText);
    outcome.outgoing = select.Int(3) != 0;
    outcome.ok = select.Int(4) != 0;
    outcome.reason = std::string_view(reason->second).substr(0, kMaxSessionText);
    outcome.files_received = static_cast<std::uint32_t>(select.Int(6));
    outcome.files_sent = static_cast<std::uint32_t>(select.Int(7));
    outcome.bytes_received = select.Real(8);
    outcome.bytes_sent = select.Real(9);
    outcome.file_bytes = select.Real(10);
    outcome.file_seconds = select.Real(11);
    take(outcome, select.Int(0), select.Int(12), select.Int(1) != 0);
  }
  return select.ok() || Fail(db_, error);
}

bool HistoryStore::Commit(std::string* error) { return Exec(db_, "COMMIT", error); }

}  // namespace kestrum
