#include "common/fido_address.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/scan.h"

namespace kestrum {

namespace {

// The parts of an address written as addresses are, "Z:N/F" with or without ".P" and
// anything after the point: decimal numbers of one to nine digits without a leading 0
// (or a lone 0), read here at once, as the scanner would read them. False for any other
// text, which the scanner then reads. Sorting a report's links compares every address
// many times over.
bool PlainAddressParts(std::string_view address, std::array<std::int32_t, 4>* parts) {
  constexpr char kSeparators[] = {':', '/', '.'};
  const auto digit = [&](std::size_t at) { return at < address.size() && address[at] >= '0' && address[at] <= '9'; };
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const std::size_t start = at;
    std::uint32_t value = 0;
    while (digit(at) && at - start < 9) value = value * 10 + static_cast<std::uint32_t>(address[at++] - '0');
    if (at == start || digit(at)) return false;
    // Octal, or hex after "0x".
    if (address[start] == '0' && (at - start > 1 || (at < address.size() && (address[at] | 0x20) == 'x'))) return false;
    (*parts)[i] = static_cast<std::int32_t>(value);
    if (i + 1 == parts->size()) return true;  // what follows the point is not read
    if (at == address.size() || address[at] != kSeparators[i]) return i == 2 && at == address.size();
    ++at;
  }
  return true;
}

}  // namespace

std::array<std::int32_t, 4> AddressParts(std::string_view address) {
  std::array<std::int32_t, 4> parts{};
  if (PlainAddressParts(address, &parts)) return parts;
  parts = {};
  Scanner scan(address);
  if (!scan.Integer(&parts[0]) || !scan.Char(':')) return parts;
  if (!scan.Integer(&parts[1]) || !scan.Char('/')) return parts;
  if (!scan.Integer(&parts[2]) || !scan.Char('.')) return parts;
  scan.Integer(&parts[3]);
  return parts;
}

std::string LinkSpelling(std::string_view address) {
  const std::size_t at = address.find('@');
  const std::string_view parts = address.substr(0, at);
  const std::string_view domain = at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
  // Z:N/F and .P: runs of digits between the separators, and nothing else.
  constexpr char kSeparators[] = {':', '/', '.'};
  std::size_t i = 0;
  std::size_t separators = 0;
  while (i < parts.size()) {
    const std::size_t start = i;
    while (i < parts.size() && parts[i] >= '0' && parts[i] <= '9') ++i;
    if (i == start) return std::string(address);
    if (i == parts.size()) break;
    if (separators == 3 || parts[i] != kSeparators[separators]) return std::string(address);
    ++separators;
    ++i;
  }
  if (i == 0 || parts.back() < '0' || parts.back() > '9' || separators < 2) return std::string(address);
  std::string spelling(parts);
  if (separators == 2) spelling += ".0";
  constexpr std::string_view kFidonet = "fidonet";
  const bool fidonet = domain.size() == kFidonet.size() &&
                       std::equal(domain.begin(), domain.end(), kFidonet.begin(),
                                  [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == b; });
  if (!domain.empty() && !fidonet) {
    spelling += '@';
    spelling += domain;
  }
  return spelling;
}

int CompareAddresses(std::string_view a, std::string_view b) {
  const auto x = AddressParts(a);
  const auto y = AddressParts(b);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Compared, not subtracted: the difference of two 32-bit parts may not fit.
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace kestrum
