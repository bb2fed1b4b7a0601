// The lines of the mailer's log, "C DD Mon HH:MM:SS [ID] text": a level mark or a blank,
// the day, the month's English abbreviation and the local time, without a year, then the
// id of the process or thread that wrote it, shared by the lines of one session. What
// the text says is told apart here; what it counts is the session tally's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrum {

// A stamp without its year, every field in range: month 0..11, day 1..31 (no more than
// the month has in a leap year), hour 0..23, minute 0..59, second 0..60.
struct BinkdStamp {
  int month = 0;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // Compares month, day and time, as within one year.
  friend bool operator<(const BinkdStamp& a, const BinkdStamp& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    if (a.hour != b.hour) return a.hour < b.hour;
    if (a.minute != b.minute) return a.minute < b.minute;
    return a.second < b.second;
  }
};

// Whether the months turn between two lines in the log's order, the later line then
// being of the next year: its month comes before the earlier line's, and it lies more
// than kTurnSlack behind it as within one year. A line just behind the one before it
// across a month's start is no turn: a clock set back, a daylight-saving hour folded
// back at midnight, or two processes writing their lines out of order leave such.
inline constexpr int kTurnSlack = 2 * 3600;
bool IsMonthTurn(const BinkdStamp& before, const BinkdStamp& after);

// The stamp of a line of the mailer's form, read on its own (for a file's first and last
// stamp, say); none for any other line.
std::optional<BinkdStamp> ParseBinkdStamp(std::string_view line);

struct BinkdLine {
  char level = ' ';  // '?' and '!' mark errors
  BinkdStamp stamp;
  std::uint64_t id = 0;
  std::string_view text;  // after "] ", without the line's end
};

// Reads a whole line of the mailer's form; false for any other line. A NUL ends the line;
// a caller that knows the line holds none may say so, sparing the search.
bool ParseBinkdLine(std::string_view line, BinkdLine* out, bool may_hold_nul = true);

// What a line's text says, of what the sessions count.
struct BinkdEvent {
  enum Kind {
    kOther,
    kCall,           // "call to ADDR": an outgoing attempt
    kIncoming,       // "incoming session with HOST"
    kAddress,        // "addr: ADDR", each address the remote presents
    kConnectFailed,  // "connection to ADDR failed: REASON", "unable to connect: REASON"
    kReceived,       // "rcvd: NAME (BYTES, CPS CPS, ADDR)"
    kSent,           // "sent: PATH (BYTES, CPS CPS, ADDR)"
    kDone,           // "done (to|from ADDR, OK|failed, S/R: FS/FR (BS/BR bytes))", or "done (?, …)"
    kUnreadDone,     // "done (" and what is not read as the rest of that form
  };
  Kind kind = kOther;
  std::string_view address;                          // kCall, kAddress, kConnectFailed (may be empty), kDone
  std::string_view reason;                           // kConnectFailed
  double bytes = 0;                                  // kReceived, kSent: the file's size
  double cps = 0;                                    // kReceived, kSent: its speed
  bool outgoing = false;                             // kDone
  bool anonymous = false;                            // kDone: "done (?, …)", no address and no direction
  bool ok = false;                                   // kDone
  std::uint32_t files_sent = 0, files_received = 0;  // kDone
  double bytes_sent = 0, bytes_received = 0;         // kDone
};

// What the text of a line says; kOther for anything not read in full.
BinkdEvent ParseBinkdEvent(std::string_view text);

// The reason an error line gives: its text after the last ": ", or the whole text.
std::string_view BinkdErrorReason(std::string_view text);

}  // namespace kestrum
