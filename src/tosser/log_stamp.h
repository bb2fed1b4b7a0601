// The order of log stamps: a line's "DD Mon YY  HH:MM:SS", as the tosser writes it at
// fixed places, read as one number that sorts as the moments it writes. It places the
// files of a log in the order of their lines (a rotated log's oldest file first).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrum {

// The local date and time the line's stamp writes, as a number that grows with it; none
// for a line that does not begin with a stamp at the fixed places.
std::optional<std::int64_t> StampOrder(std::string_view line);

}  // namespace kestrum
