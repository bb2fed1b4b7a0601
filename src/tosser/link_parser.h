// The link lines of the tosser log: inbound packets ("[Inbound] XXXXXXXX.PKT (N bytes)
// from ADDR"), "Sent to ADDR - N" and "Real message from ADDR", counted into the link set.
#pragma once

#include <cstdint>
#include <string_view>

#include "tosser/link_set.h"

namespace kestrum {

// What a link line added, and to which link.
struct LinkLine {
  LinkRecord* link = nullptr;
  std::uint32_t received = 0;
  std::uint32_t sent = 0;
  std::uint32_t requests = 0;
};

// ParseLinkLine past its first test: for a text that begins with '[', 'S' or 'R' (any
// other text is declined all the same).
bool ParseLinkLineFromWord(LinkSet& links, std::string_view text, LinkLine* line = nullptr);

// The text of a log line after its time stamp. Answers true when it was a link line
// and its figures were added, which *line (unless null) then tells. Each form begins
// with a word of its own at the very first character: "[Inbound]", "Sent" or "Real".
// Inline, as most other lines are declined by that first character.
[[gnu::always_inline]] inline bool ParseLinkLine(LinkSet& links, std::string_view text, LinkLine* line = nullptr) {
  if (text.empty() || (text[0] != '[' && text[0] != 'S' && text[0] != 'R')) return false;
  return ParseLinkLineFromWord(links, text, line);
}

}  // namespace kestrum
