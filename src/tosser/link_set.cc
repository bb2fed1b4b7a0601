/*
 * Keeps the link set's records: found by exact address text, appended when new, and counted
 * through Count. AddUp copies another set's figures in the order that set's windows first met its
 * links. Ignore.Link marks a link, adding it first when new.
 */
#include "tosser/link_set.h"

namespace kestrum {

LinkRecord* LinkSet::Find(std::string_view name) { return records_.Find(name); }

const LinkRecord* LinkSet::Find(std::string_view name) const { return records_.Find(name); }

LinkRecord& LinkSet::Add(std::string_view name) {
  LinkRecord record;
  record.name = name;
  return records_.Append(record);
}

LinkRecord& LinkSet::InsertAt(const LinkRecord& record, std::size_t position) {
  return records_.InsertAt(record, position);
}

LinkRecord& LinkSet::Meet(std::string_view name) {
  LinkRecord* link = records_.Find(name);
  return link != nullptr ? *link : Add(name);
}

LinkRecord& LinkSet::Accumulate(std::string_view name, std::uint32_t received, std::uint32_t sent,
                                std::uint32_t requests) {
  LinkRecord& link = Meet(name);
  Count(link, received, sent, requests, kInPeriod);
  return link;
}

void LinkSet::ListFirstMeeting(LinkRecord& link, unsigned windows) {
  met_.Meet(records_, static_cast<std::uint32_t>(&link - &records_[0]), link.compared.windows_met, windows);
}

// w picks each mark's entry for the window, so k walks the part's k-th first meetings. For
// example, from {2,0} to {5,1} with kInPeriod adds the part's records listed at k = 2, 3 and 4.
void LinkSet::AddUp(const LinkSet& part, WindowBit window, Mark from, Mark to) {
  const std::size_t w = window == kInPeriod ? 0 : 1;
  for (std::size_t k = from[w]; k < to[w]; ++k) {
    const LinkRecord& figures = part[part.met_.At(window, k)];
    LinkRecord* link = Find(figures.name);
    const bool new_here = link == nullptr;
    if (new_here) link = &Add(figures.name);
    if (window == kInPeriod) {
      link->bytes_received += figures.bytes_received;
      link->bytes_sent += figures.bytes_sent;
      link->areafix_requests += figures.areafix_requests;
      continue;
    }
    ComparedLinkFigures& mine = link->compared;
    // A link already here keeps its flag; only one appended by this call in the compared window is
    // set as met only there.
    mine.only = mine.only || new_here;
    mine.received += figures.compared.received;
    mine.sent += figures.compared.sent;
    mine.requests += figures.compared.requests;
  }
}

const char* HandleIgnoreLink(LinkSet& links, std::string_view value) {
  // The whole value is the address, written exactly as the log writes it.
  LinkRecord* link = links.Find(value);
  if (link == nullptr) link = &links.Add(value);
  link->ignored = 1;
  return nullptr;
}

}  // namespace kestrum
