#include "mailer/binkd_line.h"

#include <array>
#include <cstring>

#include "platform/local_time.h"

namespace kestrum {

namespace {

// The months' abbreviations, each as the number its three bytes make.
constexpr std::uint32_t Packed(std::string_view m) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(m[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(m[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(m[2]));
}
constexpr std::array<std::uint32_t, 12> kMonths = [] {
  std::array<std::uint32_t, 12> packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = Packed(kMonthAbbreviations[i]);
  return packed;
}();
// Days of each month in a leap year: the year is not known when a line is read.
constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Longer addresses are not read: the line is then of no count.
constexpr std::size_t kMaxAddress = 40;
// Numbers of more digits are not read.
constexpr std::size_t kMaxDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(std::string_view s, std::size_t at) {
  if (!IsDigit(s[at]) || !IsDigit(s[at + 1])) return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// A cursor over a text that reads the pieces of the mailer's forms; every read answers
// false, and moves nothing, when the text does not go on as asked.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  // A word of the forms, compared at a size known when compiled.
  template <std::size_t N>
  bool Literal(const char (&word)[N]) {
    constexpr std::size_t n = N - 1;
    if (rest_.size() < n || std::memcmp(rest_.data(), word, n) != 0) return false;
    rest_.remove_prefix(n);
    return true;
  }
  // A whole number of 1..kMaxDigits digits.
  bool Number(std::uint64_t* value) {
    std::size_t n = 0;
    std::uint64_t v = 0;
    while (n < rest_.size() && IsDigit(rest_[n])) {
      if (n == kMaxDigits) return false;
      v = v * 10 + static_cast<std::uint64_t>(rest_[n] - '0');
      ++n;
    }
    if (n == 0) return false;
    rest_.remove_prefix(n);
    *value = v;
    return true;
  }
  // A number with an optional fraction: "5000" or "5000.00".
  bool Decimal(double* value) {
    std::uint64_t whole = 0;
    if (!Number(&whole)) return false;
    double v = static_cast<double>(whole);
    if (!rest_.empty() && rest_[0] == '.') {
      rest_.remove_prefix(1);
      double scale = 0.1;
      for (std::size_t n = 0; !rest_.empty() && IsDigit(rest_[0]) && n < kMaxDigits; ++n, scale *= 0.1) {
        v += (rest_[0] - '0') * scale;
        rest_.remove_prefix(1);
      }
    }
    *value = v;
    return true;
  }
  // An address: the characters up to a blank, a comma or a closing parenthesis, at least
  // one and at most kMaxAddress.
  bool Address(std::string_view* address) {
    std::size_t n = 0;
    while (n < rest_.size() && rest_[n] != ' ' && rest_[n] != ',' && rest_[n] != ')') ++n;
    if (n == 0 || n > kMaxAddress) return false;
    *address = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return true;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// "(BYTES, CPS CPS, ADDR)" at the end of a file's line; the name before it may hold
// blanks and parentheses, so the figures are read from the last " (".
bool ParseFileFigures(std::string_view text, BinkdEvent* event) {
  const std::size_t open = text.rfind(" (");
  if (open == std::string_view::npos) return false;
  Cursor c(text.substr(open + 2));
  std::uint64_t bytes = 0;
  std::string_view address;
  if (!c.Number(&bytes) || !c.Literal(", ") || !c.Decimal(&event->cps) || !c.Literal(" CPS, ") ||
      !c.Address(&address) || !c.Literal(")")) {
    return false;
  }
  event->bytes = static_cast<double>(bytes);
  event->address = address;
  return true;
}

// What follows "done (". binkd writes "?" without "to " or "from " for a session that
// confirmed no remote address.
bool ParseDone(Cursor c, BinkdEvent* event) {
  if (c.Literal("to ")) {
    event->outgoing = true;
  } else if (!c.Literal("from ")) {
    event->anonymous = true;
    // The "?" itself, as every text an event gives lies in its line.
    const std::string_view mark = c.rest().substr(0, 1);
    if (!c.Literal("?")) return false;
    event->address = mark;
  }
  std::uint64_t files_sent = 0, files_received = 0, bytes_sent = 0, bytes_received = 0;
  if ((!event->anonymous && !c.Address(&event->address)) || !c.Literal(", ")) return false;
  if (c.Literal("OK")) {
    event->ok = true;
  } else if (!c.Literal("failed")) {
    return false;
  }
  if (!c.Literal(", S/R: ") || !c.Number(&files_sent) || !c.Literal("/") || !c.Number(&files_received) ||
      !c.Literal(" (") || !c.Number(&bytes_sent) || !c.Literal("/") || !c.Number(&bytes_received) ||
      !c.Literal(" bytes))")) {
    return false;
  }
  event->files_sent = static_cast<std::uint32_t>(files_sent);
  event->files_received = static_cast<std::uint32_t>(files_received);
  event->bytes_sent = static_cast<double>(bytes_sent);
  event->bytes_received = static_cast<double>(bytes_received);
  return true;
}

// "call to ADDR" or "connection to ADDR failed: REASON".
BinkdEvent::Kind ParseCall(Cursor c, BinkdEvent* event) {
  if (c.Literal("call to ")) return c.Address(&event->address) ? BinkdEvent::kCall : BinkdEvent::kOther;
  if (c.Literal("connection to ") && c.Address(&event->address) && c.Literal(" failed: ")) {
    event->reason = c.rest();
    return BinkdEvent::kConnectFailed;
  }
  return BinkdEvent::kOther;
}

}  // namespace

bool IsMonthTurn(const BinkdStamp& before, const BinkdStamp& after) {
  if (after.month >= before.month) return false;
  // Seconds from the year's start, as in a leap year.
  const auto seconds = [](const BinkdStamp& s) {
    int days = s.day - 1;
    for (int m = 0; m < s.month; ++m) days += kMonthDays[static_cast<std::size_t>(m)];
    return ((days * 24 + s.hour) * 60 + s.minute) * 60 + s.second;
  };
  return seconds(before) - seconds(after) > kTurnSlack;
}

std::optional<BinkdStamp> ParseBinkdStamp(std::string_view line) {
  // "C DD Mon HH:MM:SS " at fixed places.
  if (line.size() < 18 || line[1] != ' ' || line[4] != ' ' || line[8] != ' ' || line[11] != ':' || line[14] != ':' ||
      line[17] != ' ') {
    return std::nullopt;
  }
  BinkdStamp stamp;
  int month = -1;
  const std::uint32_t packed = Packed(line.substr(5, 3));
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (packed == kMonths[i]) month = static_cast<int>(i);
  }
  stamp.day = TwoDigits(line, 2);
  stamp.hour = TwoDigits(line, 9);
  stamp.minute = TwoDigits(line, 12);
  stamp.second = TwoDigits(line, 15);
  if (month < 0 || stamp.day < 1 || stamp.day > kMonthDays[static_cast<std::size_t>(month)] || stamp.hour < 0 ||
      stamp.hour > 23 || stamp.minute < 0 || stamp.minute > 59 || stamp.second < 0 || stamp.second > 60) {
    return std::nullopt;
  }
  stamp.month = month;
  return stamp;
}

bool ParseBinkdLine(std::string_view line, BinkdLine* out, bool may_hold_nul) {
  if (line.size() < 18) return false;
  if (may_hold_nul) line = line.substr(0, line.find('\0'));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const std::optional<BinkdStamp> stamp = ParseBinkdStamp(line);
  if (!stamp) return false;
  // "[ID] " follows the stamp.
  Cursor c(line.substr(18));
  std::uint64_t id = 0;
  if (!c.Literal("[") || !c.Number(&id) || !c.Literal("]")) return false;
  std::string_view text = c.rest();
  if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  out->level = line[0];
  out->stamp = *stamp;
  out->id = id;
  out->text = text;
  return true;
}

BinkdEvent ParseBinkdEvent(std::string_view text) {
  BinkdEvent event;
  Cursor c(text);
  BinkdEvent::Kind kind = BinkdEvent::kOther;
  switch (text.empty() ? '\0' : text[0]) {
    case 'a':
      if (c.Literal("addr: ") && c.Address(&event.address)) kind = BinkdEvent::kAddress;
      break;
    case 'c': kind = ParseCall(c, &event); break;
    case 'd':
      if (c.Literal("done (")) kind = ParseDone(c, &event) ? BinkdEvent::kDone : BinkdEvent::kUnreadDone;
      break;
    case 'i':
      if (c.Literal("incoming session with ")) kind = BinkdEvent::kIncoming;
      break;
    case 'r':
      if (c.Literal("rcvd: ") && ParseFileFigures(c.rest(), &event)) kind = BinkdEvent::kReceived;
      break;
    case 's':
      if (c.Literal("sent: ") && ParseFileFigures(c.rest(), &event)) kind = BinkdEvent::kSent;
      break;
    case 'u':
      if (c.Literal("unable to connect: ")) {
        event.reason = c.rest();
        kind = BinkdEvent::kConnectFailed;
      }
      break;
    default: break;
  }
  event.kind = kind;
  return event;
}

std::string_view BinkdErrorReason(std::string_view text) {
  const std::size_t colon = text.rfind(": ");
  return colon == std::string_view::npos ? text : text.substr(colon + 2);
}

}  // namespace kestrum
