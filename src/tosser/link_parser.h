// The link lines of the tosser log: inbound packets ("[Inbound] XXXXXXXX.PKT (N bytes)
// from ADDR"), "Sent to ADDR - N" and "Real message from ADDR", counted into the link set.
#pragma once

#include <cstdint>
#include <string_view>

#include "tosser/link_set.h"

namespace kestrum {

// CountLinkLine past its first test: for a text that begins with '[', 'S' or 'R' (any
// other text is declined all the same).
bool CountLinkLineFromWord(LinkSet& links, std::string_view text, unsigned windows);

// The text of a log line after its time stamp. Answers true when it was a link line and
// its figures were counted into its link (LinkSet::Count) for the windows (WindowBits)
// that hold the line. Each form begins with a word of its own at the very first
// character: "[Inbound]", "Sent" or "Real". Inline, as most other lines are declined by
// that first character.
[[gnu::always_inline]] inline bool CountLinkLine(LinkSet& links, std::string_view text, unsigned windows = kInPeriod) {
  if (text.empty() || (text[0] != '[' && text[0] != 'S' && text[0] != 'R')) return false;
  return CountLinkLineFromWord(links, text, windows);
}

}  // namespace kestrum
