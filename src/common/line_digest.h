// A digest of a log's line, by which a later run tells the very same line again. The
// history store keeps digests: the digest of a line must never change.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrum {

// A digest of a line as read (its newline taken off); 0 for a line without a newline.
std::uint64_t LineDigest(std::string_view line);
// A digest of bytes as they are, never 0 (as LineDigest of them with a newline after).
std::uint64_t BytesDigest(std::string_view bytes);

}  // namespace kestrum
