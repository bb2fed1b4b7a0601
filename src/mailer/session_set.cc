/*
 * Counts a run's mailer sessions per link and per link-and-reason failure. Each table is a vector
 * in first-seen order, with a hash map from its key to the vector index. Count finds or adds the
 * link through Link, raises one of four counters, adds the transfer totals and sends a cleaned
 * failure reason to AddFailure. AddUp merges another set by replaying its links and then its
 * failures through the same two methods, so the limit on reasons applies again. A reference
 * returned by Link lasts only until the next new link is added, because push_back may move the
 * vector.
 */
#include "mailer/session_set.h"

#include <utility>

#include "common/fido_address.h"
#include "platform/cp866.h"

namespace kestrum {

const std::string_view kCutSessionReason = "сеанс оборван"_cp866;

namespace {

constexpr std::string_view kOtherReasons = "другие причины"_cp866;
constexpr std::string_view kNoReason = "failed";

// A reason as the reports show it: cut to its limit, control bytes as '?', never empty.
std::string CleanReason(std::string_view reason) {
  // Only trailing blanks, CRs and LFs are trimmed, so "timeout \r\n" becomes "timeout". A reason
  // that is nothing but these becomes kNoReason.
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\n' || reason.back() == '\r')) {
    reason.remove_suffix(1);
  }
  if (reason.empty()) reason = kNoReason;
  std::string clean(reason.substr(0, SessionSet::kMaxReasonText));
  for (char& c : clean) {
    // The cast to unsigned char leaves bytes from 0x80 up as they are. Only 0x00–0x1F and 0x7F
    // become '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return clean;
}

}  // namespace

SessionRecord& SessionSet::Link(std::string_view address) {
  // links_.size() is the index the push_back below will give a new link. For an address already
  // seen, try_emplace keeps the existing index and nothing is added.
  const auto [it, added] = link_index_.try_emplace(std::string(address), links_.size());
  if (added) {
    SessionRecord record;
    record.name = address;
    links_.push_back(std::move(record));
  }
  return links_[it->second];
}

void SessionSet::AddFailure(SessionRecord& link, std::string_view reason, std::uint32_t count, std::int64_t last) {
  std::string key = link.name;
  key += '\n';
  key += reason;
  auto it = failure_index_.find(key);
  if (it == failure_index_.end()) {
    // Once a link holds kMaxReasons reasons, a new reason is redirected to kOtherReasons. The
    // inequality stops the recursion and lets that bucket be added as the link's kMaxReasons+1st
    // record.
    if (link.reasons >= kMaxReasons && reason != kOtherReasons) {
      AddFailure(link, kOtherReasons, count, last);
      return;
    }
    ++link.reasons;
    it = failure_index_.emplace(std::move(key), failures_.size()).first;
    // The count starts at 0 so that a new record and an existing one both go through the same
    // update below.
    failures_.push_back(FailureRecord{link.name, std::string(reason), 0, last});
  }
  FailureRecord& failure = failures_[it->second];
  failure.count += count;
  // Keeps the latest time whatever order the failures come in.
  if (last > failure.last) failure.last = last;
}

void SessionSet::Count(const SessionOutcome& outcome, std::int64_t local) {
  SessionRecord& link = Link(LinkSpelling(outcome.address));
  std::uint32_t& counter =
      outcome.outgoing ? (outcome.ok ? link.out_ok : link.out_failed) : (outcome.ok ? link.in_ok : link.in_failed);
  ++counter;
  link.files_received += outcome.files_received;
  link.files_sent += outcome.files_sent;
  link.bytes_received += outcome.bytes_received;
  link.bytes_sent += outcome.bytes_sent;
  link.file_bytes += outcome.file_bytes;
  link.file_seconds += outcome.file_seconds;
  if (!outcome.ok) AddFailure(link, CleanReason(outcome.reason), 1, local);
}

void SessionSet::AddUp(const SessionSet& other) {
  for (const SessionRecord& from : other.links_) {
    SessionRecord& link = Link(from.name);
    link.in_ok += from.in_ok;
    link.in_failed += from.in_failed;
    link.out_ok += from.out_ok;
    link.out_failed += from.out_failed;
    link.files_received += from.files_received;
    link.files_sent += from.files_sent;
    link.bytes_received += from.bytes_received;
    link.bytes_sent += from.bytes_sent;
    link.file_bytes += from.file_bytes;
    link.file_seconds += from.file_seconds;
  }
  // Each failure is replayed with its full count against this set's own reason limit. A reason
  // that is new here beyond the limit is merged into kOtherReasons.
  for (const FailureRecord& from : other.failures_) AddFailure(Link(from.name), from.reason, from.count, from.last);
}

}  // namespace kestrum
