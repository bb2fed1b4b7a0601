#include "common/line_digest.h"

#include <bit>
#include <cstring>

namespace kestrum {

namespace {

std::uint64_t Digest(std::string_view line) {
  // Eight bytes at a time, read as a little-endian number on every machine, each mixed in
  // by a multiplication; never 0, which stands for no digest. Kept in the store: the
  // digest of a line must never change.
  const auto word = [&](std::size_t at, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t b = 0; b < n; ++b) w |= std::uint64_t{static_cast<unsigned char>(line[at + b])} << (8 * b);
    return w;
  };
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ line.size();
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, line.data() + at, 8);
    } else {
      w = word(at, 8);
    }
    hash = (hash ^ w) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 32;
  }
  hash = (hash ^ word(at, line.size() - at)) * 0xFF51AFD7ED558CCDULL;
  hash ^= hash >> 29;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 32;
  return hash == 0 ? 1 : hash;
}

}  // namespace

std::uint64_t LineDigest(std::string_view line) {
  if (line.empty() || line.back() != '\n') return 0;
  line.remove_suffix(1);
  return Digest(line);
}

std::uint64_t BytesDigest(std::string_view bytes) { return Digest(bytes); }

}  // namespace kestrum
