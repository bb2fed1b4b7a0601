#include "mailer/binkd_sessions.h"

#include <algorithm>

#include "common/line_digest.h"
#include "platform/local_time.h"

namespace kestrum {

namespace {

// More than any zone's offset from UT, as the period's window test allows.
constexpr std::int64_t kOffsetBound = std::int64_t{7} * 24 * 3600;
std::int64_t YearOf(std::int64_t t) { return SplitLocal(t).date.year; }

BinkdStamp StampOf(std::int64_t local) {
  const LocalMoment moment = SplitLocal(local);
  BinkdStamp stamp;
  stamp.month = moment.date.month - 1;
  stamp.day = moment.date.day;
  stamp.hour = moment.hour;
  stamp.minute = moment.minute;
  stamp.second = moment.second;
  return stamp;
}

// An address of the mailer's form begins with its zone's digits; anything else ("?" for
// a remote that gave none) is no address.
bool IsAddress(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

}  // namespace

BinkdSessions::BinkdSessions(const ReportPeriod& period, std::int64_t now_local)
    : period_(period), now_local_(now_local) {
  now_year_ = YearOf(now_local);
  if (period.has_window()) {
    first_window_year_ = std::max(YearOf(period.start() - kOffsetBound), now_year_ - kMaxYearsBack);
    last_window_year_ = std::min(YearOf(period.end() + kOffsetBound), now_year_);
  }
}

bool BinkdLineReader::Read(std::string_view piece, bool has_nul, BinkdNote* note) {
  const bool continuation = continuation_;
  continuation_ = piece.empty() || piece.back() != '\n';
  BinkdLine parsed;
  if (continuation || !ParseBinkdLine(piece, &parsed, has_nul)) return false;
  if (!months_.any_line) months_.first = parsed.stamp;
  if (months_.any_line && IsMonthTurn(months_.last, parsed.stamp)) ++months_.turns;
  months_.any_line = true;
  months_.last = parsed.stamp;

  // Most lines say nothing that counts.
  const BinkdEvent event = ParseBinkdEvent(parsed.text);
  const bool error = parsed.level == '?' || parsed.level == '!';
  if (event.kind == BinkdEvent::kOther && !error) return false;
  note->level = parsed.level;
  note->stamp = parsed.stamp;
  note->id = parsed.id;
  note->turns = months_.turns;
  note->event = event;
  // The lines that start and end a session tell it from any other in the history store.
  const bool bounds = event.kind == BinkdEvent::kCall || event.kind == BinkdEvent::kIncoming ||
                      event.kind == BinkdEvent::kDone || event.kind == BinkdEvent::kConnectFailed ||
                      event.kind == BinkdEvent::kUnreadDone;
  note->digest = bounds ? LineDigest(piece) : 0;
  const auto keep = [](std::string_view text, std::array<char, 40>& to, std::uint8_t& size) {
    text = text.substr(0, to.size());
    std::copy(text.begin(), text.end(), to.begin());
    size = static_cast<std::uint8_t>(text.size());
  };
  keep(event.address, note->address, note->address_size);
  // The first error of a session is why it failed.
  keep(event.kind == BinkdEvent::kConnectFailed ? event.reason
       : error                                  ? BinkdErrorReason(parsed.text)
                                                : "",
       note->reason, note->reason_size);
  // The texts are the note's: Apply points at them.
  note->event.address = {};
  note->event.reason = {};
  return true;
}

bool BinkdSessions::ReadLine(std::string_view line, bool has_nul) {
  BinkdNote note;
  if (!reader_.Read(line, has_nul, &note)) return false;
  Apply(note);
  return true;
}

namespace {

// How a session or call ends by its end line: a call that never connected, or a session's
// "done" line, with what its open session gathered, if any.
SessionOutcome EndOutcome(const BinkdEvent& event, const std::string_view open_address,
                          const BinkdSessions::SessionSoFar* open) {
  SessionOutcome outcome;
  outcome.address = IsAddress(event.address) ? event.address : std::string_view();
  if (outcome.address.empty()) outcome.address = open_address;
  if (event.kind == BinkdEvent::kConnectFailed) {
    outcome.outgoing = true;
    outcome.reason = event.reason;
    return outcome;
  }
  outcome.outgoing = event.outgoing;
  outcome.ok = event.ok;
  outcome.files_received = event.files_received;
  outcome.files_sent = event.files_sent;
  outcome.bytes_received = event.bytes_received;
  outcome.bytes_sent = event.bytes_sent;
  if (open != nullptr) {
    // A session that ends without an address was dropped by the last error it met (an
    // address busy in another session, a connection closed before any).
    outcome.reason = event.anonymous ? open->last_reason : open->reason;
    outcome.file_bytes = open->file_bytes;
    outcome.file_seconds = open->file_seconds;
  }
  return outcome;
}

}  // namespace

BinkdSessions::OpenSession* BinkdSessions::Find(std::uint64_t id) {
  // The lines of one session mostly follow each other: the last one found is tried first.
  if (!last_found_ || last_id_ != id) {
    const auto found = open_.find(id);
    last_id_ = id;
    last_found_ = found == open_.end() ? nullptr : &found->second;
  }
  return last_found_;
}

std::uint64_t BinkdSessions::Told(const BinkdNote& note) {
  // A digest covers the line's stamp: the same digest is the same line, met again among
  // the last few that told sessions (a line of another second may come between).
  std::uint32_t before = 0;
  const auto same = std::find_if(recent_.begin(), recent_.end(), [&](const std::pair<std::uint64_t, std::uint32_t>& d) {
    return d.first == note.digest;
  });
  if (same != recent_.end()) {
    before = same->second++;
  } else if (recent_.size() < kRecentDigests) {
    recent_.emplace_back(note.digest, 1);
  } else {
    recent_[next_recent_] = {note.digest, 1};
    next_recent_ = (next_recent_ + 1) % kRecentDigests;
  }
  if (before == 0) return note.digest;
  const std::uint64_t told = note.digest ^ (before * 0x9E3779B97F4A7C15ULL);
  return told == 0 ? 1 : told;
}

void BinkdSessions::Apply(const BinkdNote& note) {
  // A line that tells a session apart, written more than once in one second, is told by
  // how many of its like came before it.
  if (keep_ && note.digest != 0) {
    BinkdNote told = note;
    told.digest = Told(note);
    ApplyNote(told);
  } else {
    ApplyNote(note);
  }
}

void BinkdSessions::ApplyNote(const BinkdNote& note) {
  // The turns of the months read: every figure kept for a year of the first line that
  // they now leave too late is dropped.
  if (note.turns > turns_) {
    turns_ = note.turns;
    std::erase_if(years_, [&](const YearFigures& y) { return y.first_year > now_year_ - turns_; });
  }
  BinkdEvent event = note.event;
  event.address = note.Address();
  event.reason = note.Reason();
  const std::uint64_t id = note.id;
  OpenSession* open = Find(id);
  const bool starts = event.kind == BinkdEvent::kCall || event.kind == BinkdEvent::kIncoming;
  if (open != nullptr && !starts) {
    open->last = note.stamp;
    open->turns = note.turns;
    open->year.reset();
    open->untold = false;
  }
  switch (event.kind) {
    case BinkdEvent::kCall:
    case BinkdEvent::kIncoming:
      // An id taken again ends the session it had, cut short.
      if (open != nullptr) EndOpen(id, *open, open->outgoing, kCutSessionReason, &note);
      Start(id, event.kind == BinkdEvent::kCall, event.address, note);
      break;
    case BinkdEvent::kDone:
    case BinkdEvent::kConnectFailed:
    case BinkdEvent::kUnreadDone: End(id, note, event, open); break;
    default:
      if (open != nullptr) Gather(*open, event);
      break;
  }
}

void BinkdSessions::Gather(OpenSession& open, const BinkdEvent& event) {
  switch (event.kind) {
    case BinkdEvent::kAddress:
      if (open.address.empty()) open.address = event.address;
      break;
    case BinkdEvent::kReceived:
    case BinkdEvent::kSent:
      open.file_bytes += event.bytes;
      if (event.cps > 0.0) open.file_seconds += event.bytes / event.cps;
      break;
    default:
      // An error: the first is why a session failed; the last, why one without an
      // address ended.
      if (open.reason.empty()) open.reason = event.reason;
      open.last_reason = event.reason;
      break;
  }
}

void BinkdSessions::End(std::uint64_t id, const BinkdNote& note, BinkdEvent event, OpenSession* open) {
  if (event.kind == BinkdEvent::kUnreadDone) {
    // An end line not of the form read still ends its session: failed, as its errors
    // say. Without a session open it tells nothing to count.
    if (open != nullptr) EndOpen(id, *open, open->outgoing, open->reason, &note, true);
    return;
  }
  // "done (?, …)" names no direction: the session's start line told it.
  if (event.kind == BinkdEvent::kDone && event.anonymous) event.outgoing = open != nullptr && open->outgoing;
  const SessionOutcome outcome =
      EndOutcome(event, open != nullptr ? std::string_view(open->address) : std::string_view(), open);
  Count(outcome, note.stamp, note.turns);
  const Moment at{note.stamp, note.turns, std::nullopt};
  Keep(outcome, at, at, open, &note, false);
  if (open != nullptr) Erase(id);
}

void BinkdSessions::Start(std::uint64_t id, bool outgoing, std::string_view address, const BinkdNote& note) {
  // Too many sessions open at once: the oldest still open ends, cut short.
  while (open_.size() >= kMaxOpen && !opened_.empty()) {
    const auto [old_id, order] = opened_.front();
    opened_.pop_front();
    const auto old = open_.find(old_id);
    if (old != open_.end() && old->second.order == order)
      EndOpen(old_id, old->second, old->second.outgoing, kCutSessionReason, &note);
  }
  OpenSession open;
  open.order = next_order_++;
  open.outgoing = outgoing;
  open.address = IsAddress(address) ? address : std::string_view();
  open.last = note.stamp;
  open.turns = turns_;
  open.start = note.stamp;
  open.start_turns = note.turns;
  open.start_digest = note.digest;
  opened_.emplace_back(id, open.order);
  last_id_ = id;
  last_found_ = &(open_[id] = std::move(open));
  // Ids of sessions ended meanwhile leave the queue of those opened, even behind one
  // that stays open for good: the queue holds at most 2 * kMaxOpen ids, of which no more
  // than kMaxOpen are open.
  if (opened_.size() > 2 * kMaxOpen) {
    std::erase_if(opened_, [&](const std::pair<std::uint64_t, std::uint64_t>& entry) {
      const auto it = open_.find(entry.first);
      return it == open_.end() || it->second.order != entry.second;
    });
  }
}

void BinkdSessions::EndOpen(std::uint64_t id, OpenSession& open, bool outgoing, std::string_view reason,
                            const BinkdNote* by, bool by_its_end) {
  SessionOutcome outcome;
  outcome.outgoing = outgoing;
  outcome.address = open.address;
  outcome.reason = reason;
  outcome.file_bytes = open.file_bytes;
  outcome.file_seconds = open.file_seconds;
  Moment counted{open.last, open.turns, std::nullopt};
  if (open.year) {
    CountInYear(outcome, open.last, *open.year);
    counted = Moment{
        open.last, 0,
        CivilSeconds(*open.year, open.last.month, open.last.day, open.last.hour, open.last.minute, open.last.second)};
  } else {
    Count(outcome, open.last, open.turns);
  }
  // Counted in the order of the line that ended it, or after all others at the log's end.
  const Moment trigger = by != nullptr ? Moment{by->stamp, by->turns, std::nullopt} : counted;
  Keep(outcome, counted, trigger, &open, by_its_end ? by : nullptr, by == nullptr);
  // Counted at a last line whose year a file ahead of the run told: not to be kept.
  if (keep_ && open.untold) {
    kept_.sessions.back().start_digest = 0;
    kept_.sessions.back().end_digest = 0;
  }
  Erase(id);
}

std::uint32_t KeptSessions::TextId(std::string_view text) {
  const auto [it, added] = ids_.try_emplace(std::string(text), static_cast<std::uint32_t>(texts.size()));
  if (added) texts.emplace_back(text);
  return it->second;
}

SessionOutcome KeptSessions::Outcome(const KeptSession& session) const {
  SessionOutcome outcome;
  outcome.address = texts[session.address];
  outcome.outgoing = session.outgoing;
  outcome.ok = session.ok;
  outcome.reason = texts[session.reason];
  outcome.files_received = session.files_received;
  outcome.files_sent = session.files_sent;
  outcome.bytes_received = session.bytes_received;
  outcome.bytes_sent = session.bytes_sent;
  outcome.file_bytes = session.file_bytes;
  outcome.file_seconds = session.file_seconds;
  return outcome;
}

namespace {

// A moment whose year its file's end tells, packed into the field it will be resolved in:
// turns, month, day and time of day.
std::int64_t Packed(const BinkdStamp& stamp, std::uint32_t turns) {
  return static_cast<std::int64_t>((std::uint64_t{turns} << 32) | (std::uint64_t(stamp.month & 0xF) << 26) |
                                   (std::uint64_t(stamp.day & 0x1F) << 21) | (std::uint64_t(stamp.hour & 0x1F) << 16) |
                                   (std::uint64_t(stamp.minute & 0x3F) << 10) |
                                   (std::uint64_t(stamp.second & 0x3F) << 4));
}

std::int64_t Unpacked(std::int64_t packed, std::int64_t first_year) {
  const auto bits = static_cast<std::uint64_t>(packed);
  const auto field = [bits](int at, std::uint64_t mask) { return static_cast<int>((bits >> at) & mask); };
  return CivilSeconds(first_year + static_cast<std::int64_t>(bits >> 32), field(26, 0xF), field(21, 0x1F),
                      field(16, 0x1F), field(10, 0x3F), field(4, 0x3F));
}

}  // namespace

void BinkdSessions::Keep(const SessionOutcome& outcome, const Moment& counted, const Moment& trigger,
                         const OpenSession* open, const BinkdNote* end, bool at_log_end) {
  if (!keep_) return;
  KeptSession& kept = kept_.sessions.emplace_back();
  kept.address = kept_.TextId(outcome.address);
  kept.reason = kept_.TextId(outcome.reason);
  kept.outgoing = outcome.outgoing;
  kept.ok = outcome.ok;
  kept.files_received = outcome.files_received;
  kept.files_sent = outcome.files_sent;
  kept.bytes_received = outcome.bytes_received;
  kept.bytes_sent = outcome.bytes_sent;
  kept.file_bytes = outcome.file_bytes;
  kept.file_seconds = outcome.file_seconds;
  kept.cut_at_end = at_log_end;
  // Each moment is its local time when known, else packed until its file ends.
  const auto set = [&kept](std::int64_t& field, const Moment& moment, std::uint8_t bit) {
    if (moment.local) {
      field = *moment.local;
    } else {
      field = Packed(moment.stamp, moment.turns);
      kept.unresolved |= bit;
    }
  };
  set(kept.counted, counted, 1);
  set(kept.order_at, trigger, 2);
  if (open != nullptr && open->start_digest != 0) {
    kept.start_digest = open->start_digest;
    set(kept.start, Moment{open->start, open->start_turns, open->start_local}, 4);
  }
  if (end != nullptr && end->digest != 0) {
    kept.end_digest = end->digest;
    set(kept.end, Moment{end->stamp, end->turns, std::nullopt}, 8);
  }
}

void BinkdSessions::Untell() {
  // Those of its sessions with a moment in this file; one counted at a line of a file
  // before (cut short here) keeps its lines.
  for (std::size_t i = resolved_; i < kept_.sessions.size(); ++i) {
    if ((kept_.sessions[i].unresolved & 1) == 0) continue;
    kept_.sessions[i].start_digest = 0;
    kept_.sessions[i].end_digest = 0;
  }
  // Those still open: a start in this file is a year off, and so is a last line here,
  // should the session end without another.
  for (auto& [id, open] : open_) {
    if (!open.start_local) open.start_digest = 0;
    if (!open.year) open.untold = true;
  }
}

void BinkdSessions::ResolvePending(std::int64_t first_year) {
  for (std::size_t i = resolved_; i < kept_.sessions.size(); ++i) {
    KeptSession& kept = kept_.sessions[i];
    for (const auto& [field, bit] : {std::pair{&kept.counted, 1}, std::pair{&kept.order_at, 2},
                                     std::pair{&kept.start, 4}, std::pair{&kept.end, 8}}) {
      if ((kept.unresolved & bit) != 0) *field = Unpacked(*field, first_year);
    }
    kept.unresolved = 0;
  }
  resolved_ = kept_.sessions.size();
}

void BinkdSessions::Erase(std::uint64_t id) {
  open_.erase(id);
  last_found_ = nullptr;
}

void BinkdSessions::Count(const SessionOutcome& outcome, const BinkdStamp& stamp, std::uint32_t turns) {
  for (std::int64_t year = first_window_year_; year <= last_window_year_; ++year) {
    const std::int64_t minute = CivilSeconds(year, stamp.month, stamp.day, stamp.hour, stamp.minute, 0);
    if (!period_.ContainsLocal(minute)) continue;
    const std::int64_t first_year = year - turns;
    auto it =
        std::find_if(years_.begin(), years_.end(), [&](const YearFigures& y) { return y.first_year == first_year; });
    if (it == years_.end()) {
      years_.push_back(YearFigures{first_year, {}});
      it = years_.end() - 1;
    }
    it->sessions.Count(outcome, minute + stamp.second);
  }
}

void BinkdSessions::CountInYear(const SessionOutcome& outcome, const BinkdStamp& stamp, std::int64_t year) {
  if (year < first_window_year_ || year > last_window_year_) return;
  const std::int64_t minute = CivilSeconds(year, stamp.month, stamp.day, stamp.hour, stamp.minute, 0);
  if (period_.ContainsLocal(minute)) of_known_year_.Count(outcome, minute + stamp.second);
}

BinkdFileLines BinkdSessions::EndFile(SessionSet* out, const BinkdMonths& months) {
  BinkdFileLines end{months};
  if (months.any_line) {
    end.last_year = LastLineYear(months.last, now_local_);
    const std::int64_t first_year = end.last_year - months.turns;
    for (const YearFigures& y : years_) {
      if (y.first_year == first_year) out->AddUp(y.sessions);
    }
    // A last line a little after the run (written while it read, or by a clock ahead of
    // the run's; a run begun just before New Year alike) is taken for a year back, as the
    // rule says: the sessions whose times this file tells count in this run, but are not
    // kept to be told again, under a year a later run would not give them.
    if (keep_) {
      const std::int64_t ahead = CivilSeconds(end.last_year + 1, months.last.month, months.last.day, months.last.hour,
                                              months.last.minute, months.last.second) -
                                 now_local_;
      if (ahead > 0 && ahead <= kYearSlack) Untell();
    }
    // The sessions still open go on into the next file with their year.
    for (auto& [id, open] : open_) {
      if (!open.year) open.year = first_year + open.turns;
      if (!open.start_local) {
        open.start_local = CivilSeconds(first_year + open.start_turns, open.start.month, open.start.day,
                                        open.start.hour, open.start.minute, open.start.second);
      }
    }
    ResolvePending(first_year);
  }
  years_.clear();
  turns_ = 0;
  reader_ = BinkdLineReader();
  return end;
}

void BinkdSessions::EndLog(SessionSet* out) {
  // In the order they were opened, so that the figures never hang on how ids hash.
  for (const auto& [id, order] : opened_) {
    const auto open = open_.find(id);
    if (open != open_.end() && open->second.order == order)
      EndOpen(id, open->second, open->second.outgoing, kCutSessionReason);
  }
  opened_.clear();
  ResolvePending(0);  // every moment is known by now
  out->AddUp(of_known_year_);
  of_known_year_ = SessionSet();
}

std::int64_t LastLineYear(const BinkdStamp& stamp, std::int64_t now_local) {
  const BinkdStamp now = StampOf(now_local);
  const bool after_run = stamp.month != now.month ? stamp.month > now.month : stamp.day > now.day;
  return YearOf(now_local) - (after_run ? 1 : 0);
}

std::optional<std::int64_t> BinkdStampOrder(std::string_view line, std::int64_t now_local) {
  const std::optional<BinkdStamp> stamp = ParseBinkdStamp(line);
  if (!stamp) return std::nullopt;
  return CivilSeconds(LastLineYear(*stamp, now_local), stamp->month, stamp->day, stamp->hour, stamp->minute,
                      stamp->second);
}

}  // namespace kestrum
