// The links of a run: one record per FidoNet address seen, with bytes received, bytes
// sent and AreaFix requests, kept in the order first named and found by exact address text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/period.h"
#include "tosser/first_meetings.h"
#include "tosser/name_index.h"

namespace kestrum {

// What the compared window's link lines added to a link, and which windows' lines have
// met the link in the set that counts them.
struct ComparedLinkFigures {
  double received = 0.0;
  double sent = 0.0;
  std::uint32_t requests = 0;
  bool only = false;             // met only in the compared window: no link of this period
  std::uint8_t windows_met = 0;  // WindowBits
};

// The compared figures are in the record; they count only once the set keeps them
// (LinkSet::ComparedOf).
struct LinkRecord {
  std::string_view name;  // the address text exactly as written, kept by its set
  double bytes_received = 0.0;
  double bytes_sent = 0.0;
  std::uint32_t areafix_requests = 0;  // wraps modulo 2^32
  std::int32_t ignored = 0;
  ComparedLinkFigures compared;
};

class LinkSet {
 public:
  LinkRecord* Find(std::string_view name);
  const LinkRecord* Find(std::string_view name) const;

  // Appends a record with an unchanged copy of the name (no check for an existing one).
  LinkRecord& Add(std::string_view name);

  // Stores a copy at position (0..count); an existing name is answered unchanged.
  LinkRecord& InsertAt(const LinkRecord& record, std::size_t position);

  // The named link, appended when new.
  LinkRecord& Meet(std::string_view name);

  // Adds a link line's figures to the windows that hold it (WindowBits), as
  // AreaSet::Count does. Inline: every link line of either window comes here.
  void Count(LinkRecord& link, std::uint32_t received, std::uint32_t sent, std::uint32_t requests, unsigned windows) {
    ComparedLinkFigures& compared = link.compared;
    if (windows != kInPeriod || (compared.windows_met & kInPeriod) == 0) [[unlikely]] {
      if ((windows & ~unsigned{compared.windows_met}) != 0) ListFirstMeeting(link, windows);
    }
    if ((windows & kInPeriod) != 0) [[likely]] {
      link.bytes_received += static_cast<double>(received);
      link.bytes_sent += static_cast<double>(sent);
      link.areafix_requests += requests;  // unsigned: wraps modulo 2^32
    }
    if ((windows & kInCompared) != 0) [[unlikely]] {
      compared.received += static_cast<double>(received);
      compared.sent += static_cast<double>(sent);
      compared.requests += requests;
    }
  }

  // Meet and Count for this period alone: the figures of one line of it.
  LinkRecord& Accumulate(std::string_view name, std::uint32_t received, std::uint32_t sent, std::uint32_t requests);

  // As AreaSet's: how many links each window has met so far, and the adding up of what
  // another set counted of one window between two marks (a link met only in the
  // compared window appended marked `only`).
  using Mark = FirstMeetings::Mark;
  Mark mark() const { return met_.mark(records_.size()); }
  void AddUp(const LinkSet& part, WindowBit window, Mark from, Mark to);

  // The compared figures of a record of this set; nullptr while the set keeps none.
  const ComparedLinkFigures* ComparedOf(const LinkRecord& link) const {
    return compared_kept_ ? &link.compared : nullptr;
  }
  // From now on the set's records have compared figures, also those without any.
  void KeepCompared() { compared_kept_ = true; }

  std::size_t count() const { return records_.size(); }
  const LinkRecord& operator[](std::size_t index) const { return records_[index]; }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  // Lists a link for each window that meets it for the first time.
  void ListFirstMeeting(LinkRecord& link, unsigned windows);

  // Addresses are matched by their exact text.
  IndexedRecords<LinkRecord, NameIsKey> records_;
  FirstMeetings met_;
  bool compared_kept_ = false;  // whether the records' compared figures count
};

// Ignore.Link, given its value text: the whole value is the address; the link is added if
// new and marked. Never refuses a line (answers nullptr).
const char* HandleIgnoreLink(LinkSet& links, std::string_view value);

// Address texts from the log longer than this are not taken (the line is declined).
inline constexpr std::size_t kMaxAddressText = 27;

}  // namespace kestrum
