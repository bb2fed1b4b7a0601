// The order of FidoNet addresses zone:net/node.point: numeric, part by part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

// Negative when a comes before b, zero when equal in the order, positive after. Each part
// is read as %i reads it (a leading 0 means octal). A part that is missing (1:2/3 has no
// point) compares as 0, so 1:2/3 and 1:2/3.0 are equal in the order.
int CompareAddresses(std::string_view a, std::string_view b);

// zone, net, node and point as "%i:%i/%i.%i" reads them: the reading stops at the first
// part that does not match, and the parts not read stay 0.
std::array<std::int32_t, 4> AddressParts(std::string_view address);

// An address as every report writes a link, "zone:net/node.point": the point written
// even when 0, and a domain dropped when it is fidonet (in any case) and kept after '@'
// otherwise. A text not of the form Z:N/F[.P][@DOMAIN] in decimal digits stays as it is.
std::string LinkSpelling(std::string_view address);

}  // namespace kestrum
