// The links of a run: one record per FidoNet address seen, with bytes received, bytes
// sent and AreaFix requests, kept in the order first named and found by exact address text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tosser/name_index.h"

namespace kestrum {

// What the compared window's link lines added to a link. In a set that tallies both
// windows at once (a reading thread's), which windows' lines have met the link.
struct ComparedLinkFigures {
  double received = 0.0;
  double sent = 0.0;
  std::uint32_t requests = 0;
  bool only = false;             // met only in the compared window: no link of this period
  std::uint8_t windows_met = 0;  // WindowBits
};

// The compared figures are in the record, beside the figures a line adds; they count
// only once the set keeps them (LinkSet::ComparedOf).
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

  // Adds the figures to the named link, appending it when new, and answers the link.
  LinkRecord& Accumulate(std::string_view name, std::uint32_t received, std::uint32_t sent, std::uint32_t requests);

  // Adds the figures of another set's records (those from position `from` up to `to`),
  // in its order, as Accumulate does.
  void AccumulateSet(const LinkSet& part, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1));

  // Takes the figures of a set that tallied the compared window's lines as the compared
  // figures of its links; a link met only there is appended, its figures marked `only`.
  void TakeCompared(const LinkSet& compared);
  // The compared figures of a record of this set; nullptr while the set keeps none.
  const ComparedLinkFigures* ComparedOf(const LinkRecord& link) const {
    return compared_kept_ ? &link.compared : nullptr;
  }
  // From now on the set keeps compared figures, for every record: a set that tallies
  // both windows adds to them where its lines are read (LinkLine::link).
  void KeepCompared() { compared_kept_ = true; }

  // For a set that tallies both windows at once (a reading thread's, its records met in
  // either): adds the figures of its records at the given positions, in that order, as
  // AccumulateSet does; and takes the compared figures kept in its records at the given
  // positions as TakeCompared takes a compared set's records.
  void AccumulateRecords(const LinkSet& part, std::span<const std::uint32_t> positions);
  void TakeComparedOf(const LinkSet& part, std::span<const std::uint32_t> positions);
  std::size_t PositionOf(const LinkRecord& link) const { return static_cast<std::size_t>(&link - &records_[0]); }

  std::size_t count() const { return records_.size(); }
  const LinkRecord& operator[](std::size_t index) const { return records_[index]; }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  // The compared figures of the named link; a link new to the set is appended and marked
  // `only`.
  ComparedLinkFigures& FindOrAddCompared(std::string_view name);

  // Addresses are matched by their exact text.
  IndexedRecords<LinkRecord, NameIsKey> records_;
  bool compared_kept_ = false;  // whether the records' compared figures count
};

// Ignore.Link, given its value text: the whole value is the address; the link is added if
// new and marked. Never refuses a line (answers nullptr).
const char* HandleIgnoreLink(LinkSet& links, std::string_view value);

// Address texts from the log longer than this are not taken (the line is declined).
inline constexpr std::size_t kMaxAddressText = 27;

}  // namespace kestrum
