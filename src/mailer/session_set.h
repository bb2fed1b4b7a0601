// The mailer's sessions of a run: per link, the sessions and calls in and out, OK and
// failed, the files and bytes moved and the speed of the files; and per link and reason,
// the failures with the time of the last one. Links are kept in the order first named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrum {

struct SessionRecord {
  std::string name;  // the address as the reports write a link (LinkSpelling); empty: none given
  std::uint32_t in_ok = 0;
  std::uint32_t in_failed = 0;
  std::uint32_t out_ok = 0;
  std::uint32_t out_failed = 0;  // failed sessions, calls that never connected, cut sessions
  std::uint32_t files_received = 0;
  std::uint32_t files_sent = 0;
  double bytes_received = 0.0;
  double bytes_sent = 0.0;
  // The files moved as their own lines give them: bytes, and seconds (size over speed,
  // for files with a speed).
  double file_bytes = 0.0;
  double file_seconds = 0.0;
  std::uint32_t reasons = 0;  // distinct failure reasons kept for the link

  // The speed of the files moved, weighted by their size: bytes over seconds; 0 without.
  double AverageCps() const { return file_seconds > 0.0 ? file_bytes / file_seconds : 0.0; }
};

struct FailureRecord {
  std::string name;    // the link's address, as in SessionRecord
  std::string reason;  // in the mailer's own words
  std::uint32_t count = 0;
  std::int64_t last = 0;  // local time of the last one, CivilSeconds of its fields
};

// How one session or call ended, as counted.
struct SessionOutcome {
  std::string_view address;  // empty when the remote gave none
  bool outgoing = false;
  bool ok = false;
  std::string_view reason;  // of a failure
  std::uint32_t files_received = 0, files_sent = 0;
  double bytes_received = 0.0, bytes_sent = 0.0;
  double file_bytes = 0.0, file_seconds = 0.0;
};

class SessionSet {
 public:
  // Counts one session or call that ended at local time `local`, under its link's address
  // as the tosser's reports write it, so that binkd's 1:2/3@fidonet and 1:2/3.0 are one
  // link.
  void Count(const SessionOutcome& outcome, std::int64_t local);

  // Adds another set's figures, link by link in its order.
  void AddUp(const SessionSet& other);

  const std::vector<SessionRecord>& links() const { return links_; }
  const std::vector<FailureRecord>& failures() const { return failures_; }

  // Reasons longer than this are cut; a link keeps at most kMaxReasons of its own, and
  // counts any further one under kOtherReasons.
  static constexpr std::size_t kMaxReasonText = 40;
  static constexpr std::uint32_t kMaxReasons = 16;

 private:
  SessionRecord& Link(std::string_view address);
  void AddFailure(SessionRecord& link, std::string_view reason, std::uint32_t count, std::int64_t last);

  std::vector<SessionRecord> links_;
  std::unordered_map<std::string, std::size_t> link_index_;
  std::vector<FailureRecord> failures_;
  std::unordered_map<std::string, std::size_t> failure_index_;  // address '\n' reason
};

// The reason of a session cut short, without its end line.
extern const std::string_view kCutSessionReason;

}  // namespace kestrum
