#include "platform/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace kestrum {

long long FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::kSigned: return signed_;
    case Kind::kUnsigned: return static_cast<long long>(unsigned_);
    case Kind::kDouble: return static_cast<long long>(double_);
    case Kind::kChar: return static_cast<unsigned char>(char_);
    case Kind::kText: return 0;
  }
  return 0;
}

unsigned long long FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::kSigned: return static_cast<unsigned long long>(signed_);
    case Kind::kUnsigned: return unsigned_;
    case Kind::kDouble: return static_cast<unsigned long long>(double_);
    case Kind::kChar: return static_cast<unsigned char>(char_);
    case Kind::kText: return 0;
  }
  return 0;
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::kSigned: return static_cast<double>(signed_);
    case Kind::kUnsigned: return static_cast<double>(unsigned_);
    case Kind::kDouble: return double_;
    case Kind::kChar: return static_cast<unsigned char>(char_);
    case Kind::kText: return 0.0;
  }
  return 0.0;
}

namespace {

using Directive = FormatDirective;

void Pad(std::string& out, std::string_view body, const Directive& directive) {
  const int padding =
      directive.width > static_cast<int>(body.size()) ? directive.width - static_cast<int>(body.size()) : 0;
  if (!directive.left) out.append(static_cast<std::size_t>(padding), ' ');
  out.append(body);
  if (directive.left) out.append(static_cast<std::size_t>(padding), ' ');
}

// Formats one numeric conversion through the C library.
void AppendNumber(std::string& out, const Directive& directive, const FormatArg& arg) {
  std::string format(1, '%');
  format += directive.flags;
  if (directive.width >= 0) format += std::to_string(directive.width);
  if (directive.precision >= 0) {
    format += '.';
    format += std::to_string(directive.precision);
  }
  // With a length modifier that matches the value actually passed.
  const auto print = [&](char* buffer, std::size_t size) {
    switch (directive.conversion) {
      case 'd':
      case 'i': return std::snprintf(buffer, size, (format + "ll" + directive.conversion).c_str(), arg.AsSigned());
      case 'u':
      case 'x':
      case 'X':
      case 'o': return std::snprintf(buffer, size, (format + "ll" + directive.conversion).c_str(), arg.AsUnsigned());
      default: return std::snprintf(buffer, size, (format + directive.conversion).c_str(), arg.AsDouble());
    }
  };
  char buffer[512];
  const int written = print(buffer, sizeof buffer);
  if (written < 0) return;
  if (static_cast<std::size_t>(written) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(written));
    return;
  }
  // Very wide numbers (a huge double printed with %f): format again at full size.
  std::string large(static_cast<std::size_t>(written) + 1, '\0');
  print(large.data(), large.size());
  large.resize(static_cast<std::size_t>(written));
  out += large;
}

// The fixed-point digits of a value below 2^31 with at most three decimals, as printf
// writes them: the exact value of the double, rounded half to even, by integer
// arithmetic. Every number of a report is such a value, and to_chars takes several times
// as long for each. ptr is nullptr for any other value (to_chars then writes it). `out`
// has room for 16 characters.
std::to_chars_result SmallFixed(char* out, double value, int precision) {
  const double magnitude = std::fabs(value);
  if (precision < 0 || precision > 3 || !(magnitude < 2147483648.0)) return {nullptr, std::errc()};
  std::uint64_t power = 1;
  for (int i = 0; i < precision; ++i) power *= 10;
  // magnitude = mantissa * 2^-shift exactly, the mantissa a whole number below 2^53, so
  // magnitude * 10^precision = mantissa * 10^precision / 2^shift, the product below 2^63.
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;  // more than 22: the magnitude is below 2^31
  std::uint64_t rounded = 0;
  if (shift < 64) {
    const std::uint64_t units = mantissa * power;
    rounded = units >> shift;
    const std::uint64_t rest = units & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
  }  // else below 2^-11, times at most 1000: less than half a unit, which rounds to 0
  char* at = out;
  if (std::signbit(value)) *at++ = '-';
  at = std::to_chars(at, out + 16, rounded / power).ptr;
  if (precision > 0) {
    *at++ = '.';
    std::uint64_t decimals = rounded % power;
    for (int i = precision - 1; i >= 0; --i) {
      at[i] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    at += precision;
  }
  return {at, std::errc()};
}

// The reports' own conversions, "%lu", "%.1f" and "%+.1f" among them: integers without
// precision and fixed-point numbers with one, signed or not, padded at most with blanks.
// std::to_chars writes the same characters as printf (for a fixed precision the exactly
// rounded digits, and the minus of a negative zero) without building a format and
// parsing it again, for every cell of every table; the '+' of a number not negative is
// put before them here. False for any other conversion, which the C library then writes.
bool AppendPlainNumber(std::string& out, const Directive& directive, const FormatArg& arg) {
  if (!directive.plain_flags) return false;
  const bool plus = directive.plus;
  char buffer[64];
  char* const digits = buffer + 1;  // room for the '+'
  std::to_chars_result result{};
  switch (directive.conversion) {
    case 'd':
    case 'i':
      if (directive.precision >= 0) return false;
      result = std::to_chars(digits, std::end(buffer), arg.AsSigned());
      break;
    case 'u':
      if (directive.precision >= 0 || plus) return false;
      result = std::to_chars(digits, std::end(buffer), arg.AsUnsigned());
      break;
    case 'f': {
      // Bounded so that the digits always fit; infinities and NaNs go the long way.
      const double value = arg.AsDouble();
      if (directive.precision < 0 || directive.precision > 20 || !(std::fabs(value) < 1e20)) return false;
      result = SmallFixed(digits, value, directive.precision);
      if (result.ptr == nullptr) {
        result = std::to_chars(digits, std::end(buffer), value, std::chars_format::fixed, directive.precision);
      }
      break;
    }
    default: return false;
  }
  if (result.ec != std::errc()) return false;
  char* first = digits;
  if (plus && *digits != '-') *--first = '+';
  Pad(out, std::string_view(first, static_cast<std::size_t>(result.ptr - first)), directive);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of the format at i, held at 4096 (wider is never meant).
int ReadCount(std::string_view format, std::size_t& i) {
  int count = 0;
  while (i < format.size() && IsDigit(format[i])) {
    count = std::min(count * 10 + (format[i++] - '0'), 4096);
  }
  return count;
}

// Reads the directive after a '%' at i: flags, width, precision, length modifiers (which
// are skipped) and the conversion. False when the format ends before a conversion.
bool ReadDirective(std::string_view format, std::size_t& i, Directive* directive) {
  while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
    if (format[i] == '-') directive->left = true;
    if (format[i] == '+') directive->plus = true;
    if (format[i] != '-' && format[i] != '+') directive->plain_flags = false;
    directive->flags.push_back(format[i++]);
  }
  if (i < format.size() && IsDigit(format[i])) directive->width = ReadCount(format, i);
  if (i < format.size() && format[i] == '.') {
    ++i;
    directive->precision = ReadCount(format, i);
  }
  while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) ++i;
  if (i >= format.size()) return false;
  directive->conversion = format[i++];
  return true;
}

// Writes one argument by its directive.
void AppendArg(std::string& out, const Directive& directive, const FormatArg& arg) {
  if (directive.conversion == 's') {
    std::string_view text = arg.kind() == FormatArg::Kind::kText ? arg.AsText() : std::string_view();
    if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision)) {
      text = text.substr(0, static_cast<std::size_t>(directive.precision));
    }
    Pad(out, text, directive);
  } else if (directive.conversion == 'c') {
    const char ch = arg.kind() == FormatArg::Kind::kChar ? arg.AsChar() : static_cast<char>(arg.AsUnsigned());
    Pad(out, std::string_view(&ch, 1), directive);
  } else if (!AppendPlainNumber(out, directive, arg)) {
    AppendNumber(out, directive, arg);
  }
}

}  // namespace

ParsedFormat::ParsedFormat(std::string_view format) {
  std::size_t i = 0;
  std::size_t literal = 0;  // where the literal text under way began
  const auto end_literal = [&](std::size_t end) {
    if (end > literal) pieces_.push_back(Piece{format.substr(literal, end - literal), {}, false});
  };
  while (i < format.size()) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    end_literal(i);
    ++i;
    if (i < format.size() && format[i] == '%') {
      literal = i++;  // the second '%' starts the next literal text
      continue;
    }
    Directive directive;
    if (!ReadDirective(format, i, &directive)) {
      literal = format.size();
      break;
    }
    literal = i;
    // An unknown conversion prints nothing and takes no argument.
    if (std::string_view("diuxXocsfFeEgG").find(directive.conversion) == std::string_view::npos) continue;
    pieces_.push_back(Piece{{}, std::move(directive), true});
  }
  end_literal(format.size());
}

void ParsedFormat::Append(std::string& out, std::span<const FormatArg> args) const {
  auto next = args.begin();
  for (const Piece& piece : pieces_) {
    if (!piece.takes_arg) {
      out.append(piece.literal);
    } else if (next != args.end()) {  // one past the last argument prints nothing
      AppendArg(out, piece.directive, *next++);
    }
  }
}

void AppendFixed(std::string& out, double value, int precision, bool plus) {
  Directive directive;
  directive.precision = precision;
  directive.conversion = 'f';
  if (plus) {
    directive.flags = "+";
    directive.plus = true;
  }
  AppendArg(out, directive, FormatArg(value));
}

void AppendFormat(std::string& out, std::string_view format, std::span<const FormatArg> args) {
  ParsedFormat(format).Append(out, args);
}

}  // namespace kestrum
