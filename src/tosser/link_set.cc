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

LinkRecord& LinkSet::Accumulate(std::string_view name, std::uint32_t received, std::uint32_t sent,
                                std::uint32_t requests) {
  LinkRecord* link = records_.Find(name);
  if (link == nullptr) link = &Add(name);
  link->bytes_received += static_cast<double>(received);
  link->bytes_sent += static_cast<double>(sent);
  link->areafix_requests += requests;  // unsigned: wraps modulo 2^32
  return *link;
}

void LinkSet::AccumulateSet(const LinkSet& part, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < part.count(); ++i) {
    const LinkRecord& figures = part[i];
    LinkRecord* link = Find(figures.name);
    if (link == nullptr) link = &Add(figures.name);
    link->bytes_received += figures.bytes_received;
    link->bytes_sent += figures.bytes_sent;
    link->areafix_requests += figures.areafix_requests;
  }
}

ComparedLinkFigures& LinkSet::FindOrAddCompared(std::string_view name) {
  LinkRecord* link = Find(name);
  const bool only = link == nullptr;
  if (only) link = &Add(name);
  compared_kept_ = true;
  ComparedLinkFigures& mine = link->compared;
  mine.only = mine.only || only;
  return mine;
}

void LinkSet::TakeCompared(const LinkSet& compared) {
  for (const LinkRecord& figures : compared) {
    ComparedLinkFigures& mine = FindOrAddCompared(figures.name);
    mine.received += figures.bytes_received;
    mine.sent += figures.bytes_sent;
    mine.requests += figures.areafix_requests;
  }
  compared_kept_ = true;  // every record has compared figures, those without any too
}

void LinkSet::AccumulateRecords(const LinkSet& part, std::span<const std::uint32_t> positions) {
  for (const std::uint32_t i : positions) {
    const LinkRecord& figures = part[i];
    LinkRecord* link = Find(figures.name);
    if (link == nullptr) link = &Add(figures.name);
    link->bytes_received += figures.bytes_received;
    link->bytes_sent += figures.bytes_sent;
    link->areafix_requests += figures.areafix_requests;
  }
}

void LinkSet::TakeComparedOf(const LinkSet& part, std::span<const std::uint32_t> positions) {
  for (const std::uint32_t i : positions) {
    const ComparedLinkFigures& figures = part[i].compared;
    ComparedLinkFigures& mine = FindOrAddCompared(part[i].name);
    mine.received += figures.received;
    mine.sent += figures.sent;
    mine.requests += figures.requests;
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
