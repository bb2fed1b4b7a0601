// Differential tests of the hand-written log parsers and configuration-value handlers:
// many seeded random texts, built from every form the parsers know and then mutated, go
// both to the parser and to a plain sscanf model of it (fuzz/scanf_reference.h). Both
// must answer alike: accepted or not, and every figure that reaches the sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/fido_address.h"
#include "common/period.h"
#include "config/keyword_table.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/random_text.h"
#include "fuzz/scanf_reference.h"
#include "platform/format.h"
#include "platform/local_time.h"
#include "tosser/area_parser.h"
#include "tosser/area_set.h"
#include "tosser/link_parser.h"
#include "tosser/link_set.h"
#include "tosser/log_stamp.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ScopedTimeZone;
using testing_support::Shown;

using fuzzing::Mutated;
using fuzzing::Random;

// Counts disagreements and reports the first few in full; a test ends with
// EXPECT_EQ(mismatches.count(), 0) so that one fault does not print a thousand lines.
class Mismatches {
 public:
  // Every disagreement raises the count, but only the first eight go out through ADD_FAILURE,
  // which marks the test failed and lets it run on; later ones show only in the final count.
  void Add(const std::string& what) {
    if (++count_ <= 8) ADD_FAILURE() << what;
  }
  int count() const { return count_; }

 private:
  // Each test makes its own Mismatches, so a count never carries from one test into another.
  int count_ = 0;
};

// Prints every figure that the comparison of two area records looks at, so a failure message shows
// both sides in full; a null record, which is what Find gives for an unknown or declined tag,
// prints as "(none)". The byte figure is printed with no decimals.
std::string Describe(const AreaRecord* area) {
  if (area == nullptr) return "(none)";
  return Format("%s imported=%u bytes=%.0f exported=%u dupes=%u flags=%u", Shown(area->name), area->imported,
                area->imported_bytes, area->exported, area->dupes, area->flags);
}

// The link counterpart: the byte figures print with no decimals and the ignored field as a signed
// integer.
std::string Describe(const LinkRecord* link) {
  if (link == nullptr) return "(none)";
  return Format("%s received=%.0f sent=%.0f requests=%u ignored=%i", Shown(link->name), link->bytes_received,
                link->bytes_sent, link->areafix_requests, link->ignored);
}

// Both absent, or both present and alike.
template <typename Record>
bool Same(const Record* a, const Record* b) {
  // Two nulls agree and a null against a record disagrees; only when both records exist does
  // fuzzing::Same compare their contents.
  return a == nullptr || b == nullptr ? a == b : fuzzing::Same(*a, *b);
}

// One line per record, in the order the set iterates them, so two sets give equal strings only if
// their records match one for one in that order.
template <typename Set>
std::string DescribeAll(const Set& set) {
  std::string out;
  for (const auto& record : set) out += Describe(&record) + "\n";
  return out;
}

// Adds what the model says a text adds, and answers it: none for a text that is no
// area line.
std::optional<model::AreaFigures> ModelAreaLine(AreaSet& areas, const std::string& text) {
  // The model reads the text first and the set changes only when it accepts; the figures are
  // handed back so the caller can look up the same tag in both sets.
  std::optional<model::AreaFigures> figures = model::AreaLine(text);
  if (figures) areas.Accumulate(figures->tag, figures->imported, figures->bytes, figures->exported, figures->dupes);
  return figures;
}

// As ModelAreaLine, with the model's link reading and the address as the key.
std::optional<model::LinkFigures> ModelLinkLine(LinkSet& links, const std::string& text) {
  std::optional<model::LinkFigures> figures = model::LinkLine(text);
  if (figures) links.Accumulate(figures->address, figures->received, figures->sent, figures->requests);
  return figures;
}

// Runs one area text through the parser and the model, each into its own set, and
// compares the answers and the sets. After a disagreement the parser's set is made
// the model's again, so that one fault is reported once.
void CompareAreaText(const std::string& text, AreaSet& parsed, AreaSet& modelled, Mismatches& mismatches) {
  // The parser adds to its own set itself; only the model's answer decides which tag is looked up
  // afterwards.
  const bool got = CountAreaLine(parsed, text);
  const std::optional<model::AreaFigures> figures = ModelAreaLine(modelled, text);
  const bool want = figures.has_value();
  // A declined text leaves the tag empty, and then the lookup comparison in the next condition is
  // skipped.
  const std::string tag = figures ? figures->tag : std::string();
  // The count check catches a parser that files its figures under another tag than the model's,
  // which a lookup by the model's tag alone would miss.
  if (got != want || parsed.count() != modelled.count() || (want && !Same(parsed.Find(tag), modelled.Find(tag)))) {
    mismatches.Add(Format("area text %s: parser %s, model %s\n  parser: %s\n  model:  %s", Shown(text),
                          got ? "accepts" : "declines", want ? "accepts" : "declines", Describe(parsed.Find(tag)),
                          Describe(modelled.Find(tag))));
    // Without this copy, one wrong figure would stay in the parser's set, and every later text for
    // that tag would add another mismatch.
    parsed = modelled;
  }
}

// The link counterpart of CompareAreaText, keyed by the address the model reads.
void CompareLinkText(const std::string& text, LinkSet& parsed, LinkSet& modelled, Mismatches& mismatches) {
  const bool got = CountLinkLine(parsed, text);
  const std::optional<model::LinkFigures> figures = ModelLinkLine(modelled, text);
  const bool want = figures.has_value();
  const std::string address = figures ? figures->address : std::string();
  if (got != want || parsed.count() != modelled.count() ||
      (want && !Same(parsed.Find(address), modelled.Find(address)))) {
    mismatches.Add(Format("link text %s: parser %s, model %s\n  parser: %s\n  model:  %s", Shown(text),
                          got ? "accepts" : "declines", want ? "accepts" : "declines", Describe(parsed.Find(address)),
                          Describe(modelled.Find(address))));
    parsed = modelled;
  }
}

// The fixed texts run first and the random ones then go on with the same two sets, so the random
// part starts from whatever the fixed texts left in them.
TEST(ScanfEquivalenceTest, AreaLines) {
  AreaSet parsed;
  AreaSet modelled;
  Mismatches mismatches;
  // Texts at the edges of the forms, then random ones.
  const std::string tag199(199, 'T');
  const std::string tag200(200, 'T');
  for (const std::string& text : {
           std::string("SU.GENERAL: toss - 12 (34567 bytes), dupes - 1, sent - 10\n"),
           std::string("A: toss - -1 (4294967296 bytes)\n"),
           std::string("A: toss - 18446744073709551616 (-18446744073709551615 bytes)\n"),
           std::string("A:toss-1(2bytes),dupes-3,sent-4"),
           std::string("A: toss - 1 (2 bytes), dupes -"),
           std::string("A: toss - 1 (2 bytes), du"),
           std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ: toss - 1 (2"),
           std::string("A: toss - 1 (2 bytes), se\tnt - +7"),
           std::string("A: toss - 1 ( 2 bytes) sent - 0x10"),
           std::string("A: toss - 1 (2 bytes)dupes - 5 sent - 6\n"),
           std::string("A: toss - 1 (2 bytes), sent - 4, dupes - 3\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 3\n"),
           std::string("A: toss - 1 (2 bytes), sent - 4"),
           std::string("A: toss - 1 (2 bytes), sent - 4 dupes - 3\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 3 (sent - 4)\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 3\n\n"),
           std::string("A: toss - 1 (2 bytes), sent - +4, dupes -  -3, seen\n"),
           // Figures at and past nine digits, leading zeros, text after both keys.
           std::string("A: toss - 999999999 (4294967295 bytes), dupes - 1234567890, sent - 4294967296\n"),
           std::string("A: toss - 0000000001 (007 bytes), sent - 123456789, dupes - 99999999999999999999\n"),
           std::string("A: toss - 999999999 (999999999 bytes), dupes - 999999999, sent - 999999999\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 1234567890, sent - 4\n"),
           std::string("A: toss - 1 (2 bytes), sent - 99999999999999999999\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 3, sent - 4 and more\n"),
           std::string("A: toss - 1 (2 bytes), dupes - 3,  sent - 4\n"),
           std::string("A: toss - 1 (2 bytes)\r\n"),
           std::string("\xAE\xA0: sent - 007\n"),
           std::string("TOTAL: sent - 5\n"),
           std::string("total: dupes - 3\n"),
           std::string("total: toss - 5 (100 bytes)\n"),
           std::string("A : sent - 1\n"),
           std::string(":A: sent - 1\n"),
           std::string("A: sent - \n"),
           std::string("A: dupes - -\n"),
           tag199 + ": sent - 1\n",
           tag200 + ": sent - 1\n",
           tag199 + ": toss - 1 (2 bytes), dupes - 3",
           std::string(),
       }) {
    CompareAreaText(text, parsed, modelled, mismatches);
  }
  // A fixed seed gives the same texts on every run. One text in ten is a link text, so agreement
  // is also checked on texts of the other form.
  Random random(20020705);
  for (int i = 0; i < fuzzing::Cases(60000); ++i) {
    const std::string text = Mutated(random, random.OneIn(10) ? fuzzing::LinkText(random) : fuzzing::AreaText(random));
    CompareAreaText(text, parsed, modelled, mismatches);
  }
  // The lookups above compare only the tags the texts named; this compares every record of both
  // sets.
  EXPECT_EQ(DescribeAll(parsed), DescribeAll(modelled));
  // Without this check the test could pass on texts that both sides simply decline.
  EXPECT_GT(parsed.count(), 1000u);  // the texts reached far into the forms
  EXPECT_EQ(mismatches.count(), 0);
}

TEST(ScanfEquivalenceTest, LinkLines) {
  LinkSet parsed;
  LinkSet modelled;
  Mismatches mismatches;
  // "2:5020/1042." has 12 characters and the fifteen ones make 27; address28 has one more, so the
  // two sit on either side of a length boundary.
  const std::string address27 = "2:5020/1042." + std::string(15, '1');
  const std::string address28 = address27 + "1";
  for (const std::string& text : {
           std::string("[Inbound] 0000ABCD.PKT (1234 bytes) from 1:2/3.0\n"),
           std::string("[Inbound] 0000abcd.pKt (1234 bytes) from 1:2/3.0\n"),
           std::string("[Inbound] ABC.PKT (1234 bytes) from 1:2/3.0\n"),
           std::string("[Inbound] 0000ABCDE.PKT (1 bytes) from 1:2/3.0\n"),
           std::string("[Inbound] 0000ABCD.MSG (1234 bytes) from 1:2/3.0\n"),
           std::string("[Inbound]0000ABCD.PKT(1bytes)from1:2/3"),
           std::string("[Inbound] 0000ABCD.PKT (-1 bytes) from 1:2/3.0,x\n"),
           std::string("[Inbound] 0000ABCD.PKT (1 bytes) from \n"),
           std::string("[Inbound]  \t 00.0ABCD.PKT (1 bytes) from 1:2/3\n"),
           std::string("Sent to 1:2/3.0 - 5678\n"),
           std::string("Sent to 1:2/3.0 -5678"),
           std::string("Sent to 1:2/3.0 - - 5678"),
           std::string("Sent to1:2/3.0-99999999999999999999"),
           std::string("Real message from 1:2/3.0,x\n"),
           std::string("real message from 1:2/3.0\n"),
           std::string("Real message from\t\v 1:2/3.0\n"),
           "Real message from " + address27 + "\n",
           "Real message from " + address28 + "\n",
           "Sent to " + address28 + " - 1\n",
           std::string(),
       }) {
    CompareLinkText(text, parsed, modelled, mismatches);
  }
  Random random(5020);
  for (int i = 0; i < fuzzing::Cases(60000); ++i) {
    // One text in ten is an area text, so the link parser also meets text of the other form.
    const std::string text = Mutated(random, random.OneIn(10) ? fuzzing::AreaText(random) : fuzzing::LinkText(random));
    CompareLinkText(text, parsed, modelled, mismatches);
  }
  EXPECT_EQ(DescribeAll(parsed), DescribeAll(modelled));
  EXPECT_GT(parsed.count(), 1000u);
  EXPECT_EQ(mismatches.count(), 0);
}

// Only the sign of the parser's answer matters: a return of 7 counts as 1 and one of -3 as -1; the
// model's answer is compared with that sign as it stands.
TEST(ScanfEquivalenceTest, AddressOrder) {
  Mismatches mismatches;
  const auto compare = [&](const std::string& a, const std::string& b) {
    const int got = CompareAddresses(a, b);
    // For got = -5 this is 0 - 1 = -1; for got = 0 it is 0.
    const int sign = (got > 0) - (got < 0);
    const int want = model::AddressOrder(a, b);
    if (sign != want) mismatches.Add(Format("order of %s and %s: parser %i, model %i", Shown(a), Shown(b), got, want));
  };
  // The pairs probe leading zeros, a 0x prefix, numbers past 32 and 64 bits, negative zones,
  // blanks inside the address, a missing point and the empty text.
  for (const auto& [a, b] : std::initializer_list<std::pair<std::string, std::string>>{
           {"1:2/9.0", "1:2/10.0"},
           {"1:2/3", "1:2/3.0"},
           {"1:2/3", "1:2/3.1"},
           {"010:1/1.1", "8:1/1.1"},
           {"0x10:1/1.1", "16:1/1.1"},
           {"08:1/1.1", "0:1/1.1"},
           {"09:2/1.1", "0:1/1.1"},
           {"2147483648:1/1.1", "-2147483648:1/1.1"},
           {"4294967296:1/1.1", "0:1/1.1"},
           {"99999999999999999999:1/1.1", "-1:1/1.1"},
           {"-99999999999999999999:1/1.1", "0:1/1.1"},
           {"1:2/3.4", " 1: 2/ 3. 4"},
           {"1:2/3.4", "1 :2/3.4"},
           {"1:2/0x.5", "1:2/0.5"},
           {"0x:5/1.1", "0:5/1.1"},
           {"", "0:0/0.0"},
       }) {
    // Each pair is compared both ways, so an order that is not the reverse of itself the other way
    // round shows up.
    compare(a, b);
    compare(b, a);
  }
  Random random(1042);
  for (int i = 0; i < fuzzing::Cases(100000); ++i) {
    const std::string a = Mutated(random, fuzzing::Address(random));
    // Half of the second addresses are mutations of the first, so equal and nearly equal pairs are
    // common; the rest are independent addresses.
    const std::string b = random.OneIn(2) ? Mutated(random, a) : Mutated(random, fuzzing::Address(random));
    compare(a, b);
  }
  EXPECT_EQ(mismatches.count(), 0);
}

// Configuration values of the area keywords: EchoArea, NetArea / Ignore.Area and
// DeletedArea, in random order on one set.
TEST(ScanfEquivalenceTest, AreaKeywordValues) {
  AreaSet parsed;
  AreaSet modelled;
  Mismatches mismatches;
  static const char* const kPaths[] = {"C:\\Squish\\SuGen", "-0", "-$m200", "-0 -p", "D:\\Mail\\X-0", ""};
  static constexpr std::string_view kValueAlphabet = "0123456789 \t\v\f-0SUsu.;\x80\xA0";
  Random random(1500);
  for (int i = 0; i < fuzzing::Cases(30000); ++i) {
    // Picks 0 for EchoArea, 1 for Ignore.Area and 2 for DeletedArea; the same index names the
    // keyword in a mismatch message.
    const std::size_t keyword = random.Below(3);
    std::string value = fuzzing::AreaTag(random);
    // One value in three starts with blanks before the tag.
    if (random.OneIn(3)) value = std::string(fuzzing::Blanks(random)) + value;
    // Only DeletedArea values lead with a number: one in four is a NumberText, the rest are plain
    // figures from 0 to 999.
    if (keyword == 2)
      value = (random.OneIn(4) ? fuzzing::NumberText(random) : std::to_string(random.Below(1000))) + " " + value;
    // Two values in three end with a space and one of the path words, including the empty one.
    if (!random.OneIn(3)) value += std::string(" ") + random.Pick(kPaths);
    value = Mutated(random, value, kValueAlphabet);

    switch (keyword) {
      case 0:
        HandleEchoArea(parsed, value);
        model::EchoArea(modelled, value);
        break;
      case 1:
        HandleIgnoreArea(parsed, value);
        model::IgnoreArea(modelled, value);
        break;
      default:
        HandleDeletedArea(parsed, value);
        model::DeletedArea(modelled, value);
        break;
    }
    // The tag to look up comes from the model: after the leading number for DeletedArea, the first
    // word otherwise. When the model finds no tag, only the area counts are compared.
    const std::optional<std::string> tag = keyword == 2 ? model::DeletedAreaTag(value) : model::FirstWordTag(value);
    if (parsed.count() != modelled.count() || (tag && !Same(parsed.Find(*tag), modelled.Find(*tag)))) {
      static const char* const kKeywords[] = {"EchoArea", "Ignore.Area", "DeletedArea"};
      mismatches.Add(Format("%s %s:\n  handler: %s (%u areas)\n  model:   %s (%u areas)", kKeywords[keyword],
                            Shown(value), Describe(tag ? parsed.Find(*tag) : nullptr), parsed.count(),
                            Describe(tag ? modelled.Find(*tag) : nullptr), modelled.count()));
      // The handler's set is made the model's again, so that one fault is not reported again for
      // every later value.
      parsed = modelled;
    }
  }
  EXPECT_EQ(DescribeAll(parsed), DescribeAll(modelled));
  EXPECT_EQ(mismatches.count(), 0);
}

// ---- The reporting period ------------------------------------------------------------

// Noon of 5 July 2002 and of 15 January 2002 in Moscow (daylight-saving and standard time).
const std::int64_t kJuly5 = CivilSeconds(2002, 6, 5, 8, 0, 0);
const std::int64_t kJanuary15 = CivilSeconds(2002, 0, 15, 9, 0, 0);

// A log line stamped near the given day (month 0..11 of 2002), then some text.
std::string StampedLine(Random& random, int month, int day, std::string_view text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kOddMonths[] = {"jul", "JUL", "Ju", "July", "Xyz", "J", "jan", "DEC"};
  static const char* const kYears[] = {"02", "02", "02", "02", "2", "002", "01", "03", "102", "-98", "4294967198"};
  // One stamp in six shows a neighbouring month: (month + 11 + 0..2) % 12 gives the month before,
  // the same or the one after, so for month 0 with 0 added it gives (0 + 11) % 12 = 11, December.
  const int shown_month = random.OneIn(6) ? (month + 11 + static_cast<int>(random.Below(3))) % 12 : month;
  // One in twenty uses a month word with the wrong case, length or spelling.
  const char* month_name = random.OneIn(20) ? random.Pick(kOddMonths) : kMonths[shown_month];
  // One number in five is written without the leading zero.
  const auto field = [&](long value) { return Format(random.OneIn(5) ? "%ld" : "%02ld", value); };
  const auto gap = [&]() { return random.OneIn(5) ? std::string(fuzzing::Blanks(random)) : std::string(" "); };
  // The day runs from three before to two after the given one, the hour from 0 to 24 and the
  // minutes and seconds from 0 to 60, so values out of range appear too; two spaces separate the
  // year from the time unless a random gap replaces them.
  return field(day - 3 + static_cast<long>(random.Below(6))) + gap() + month_name + gap() + random.Pick(kYears) +
         (random.OneIn(5) ? gap() : std::string("  ")) + field(static_cast<long>(random.Below(25))) + ":" +
         field(static_cast<long>(random.Below(61))) + ":" + field(static_cast<long>(random.Below(61))) + " " +
         std::string(text);
}

// A zone, a fixed "now" in it, and the month (0..11) and day around which stamped lines are made.
struct Today {
  const char* zone;
  std::int64_t now;
  int month;
  int day;
};

// UTC and Moscow in July and Moscow in January, so stamps are read under daylight-saving and
// standard time.
const Today kDays[] = {{"UTC", kJuly5, 6, 5}, {"Europe/Moscow", kJuly5, 6, 5}, {"Europe/Moscow", kJanuary15, 0, 15}};

TEST(ScanfEquivalenceTest, LogLineStampFilter) {
  Mismatches mismatches;
  for (const Today& today : kDays) {
    const ScopedTimeZone zone(today.zone);
    for (const char* window : {"1,00:00 0,00:00", "3,06:30 0,18:00"}) {
      // The clock always answers the fixed "now", so the window does not depend on the day the
      // test runs.
      ReportPeriod period([&] { return today.now; });
      ASSERT_EQ(period.HandlePeriod(window), nullptr);
      // The seed adds the window's first character to "now", so each zone and window pair gets its
      // own texts.
      Random random(static_cast<std::uint64_t>(today.now) + window[0]);
      int inside = 0;
      // One filter reads every line, so anything it keeps from one line to the next is part of
      // what is compared.
      StampFilter filter(period);
      for (int i = 0; i < fuzzing::Cases(3000); ++i) {
        const std::string line = Mutated(random, StampedLine(random, today.month, today.day, "text\n"));
        const bool got = filter.Contains(line);
        const bool want = model::StampInside(line, period.start(), period.end());
        // The model's answer counts, so the check after the loop is about the texts reaching the
        // window, not about the filter.
        inside += want;
        if (got != want) {
          mismatches.Add(Format("%s, %s, window %s: %s is %s for the filter, %s for the model", today.zone,
                                Shown(period.DisplayText()), window, Shown(line), got ? "inside" : "outside",
                                want ? "inside" : "outside"));
        }
      }
      // The stamps lie around the window.
      EXPECT_GT(inside, fuzzing::Cases(3000) / 60) << today.zone << " " << window;
    }
  }
  EXPECT_EQ(mismatches.count(), 0);
}

TEST(ScanfEquivalenceTest, PeriodValues) {
  Mismatches mismatches;
  static constexpr std::string_view kPeriodAlphabet = "0123456789 \t,:,:-+x";
  static const char* const kDaysBack[] = {"0", "1", "2", "5", "10", "31", "40", "400"};
  for (const Today& today : kDays) {
    const ScopedTimeZone zone(today.zone);
    // One period per zone takes every value in turn, so each value is handled on the window the
    // previous one left.
    ReportPeriod period([&] { return today.now; });
    Random random(static_cast<std::uint64_t>(today.now));
    for (int i = 0; i < fuzzing::Cases(1000); ++i) {
      // One number in eight is a NumberText; the rest are figures below the given bound.
      const auto number = [&](std::size_t below) {
        return random.OneIn(8) ? fuzzing::NumberText(random) : std::to_string(random.Below(below));
      };
      // The days back come from the list or from 0..2; the hours run to 25 and the minutes to 61,
      // past the clock's range.
      const auto end = [&] {
        return (random.OneIn(2) ? std::string(random.Pick(kDaysBack)) : number(3)) + "," + number(26) + ":" +
               number(62);
      };
      const std::string value = Mutated(random, end() + std::string(fuzzing::Blanks(random)) + end(), kPeriodAlphabet);

      // The window and its text before the value, which a refused value must leave in place.
      const std::int64_t old_start = period.start();
      const std::int64_t old_end = period.end();
      const std::string old_display(period.DisplayText());
      // HandlePeriod answers null for an accepted value and a message for a refused one.
      const bool accepted = period.HandlePeriod(value) == nullptr;
      const std::optional<model::Window> want = model::PeriodWindow(value, today.now);
      // A refused value leaves the window and its text as they were.
      const model::Window expected = want ? *want : model::Window{old_start, old_end, old_display};
      if (accepted != want.has_value() || period.start() != expected.start || period.end() != expected.end ||
          period.DisplayText() != expected.display) {
        mismatches.Add(Format("%s: Period %s: handler %s %li..%li %s, model %s %li..%li %s", today.zone, Shown(value),
                              accepted ? "accepts" : "refuses", period.start(), period.end(),
                              Shown(period.DisplayText()), want ? "accepts" : "refuses", expected.start, expected.end,
                              Shown(expected.display)));
      }
    }
  }
  EXPECT_EQ(mismatches.count(), 0);
}

// Whole log lines on the driver's road: the stamp filter, the text after the stamp (at
// 20, or at 25 behind a "[xx]" tag), the area parser and then the link parser.
TEST(ScanfEquivalenceTest, WholeLogLines) {
  Mismatches mismatches;
  const ScopedTimeZone zone("Europe/Moscow");
  // The window covers the two days before 5 July, and the stamps below cluster around the 5th.
  ReportPeriod period([] { return kJuly5; });
  ASSERT_EQ(period.HandlePeriod("2,00:00 0,00:00"), nullptr);
  const auto text_of = [](const std::string& line) {
    // A stamp is 20 characters, as "05 Jul 02  12:00:00 " is; a "[xx]" tag at 20..23 moves the
    // text to 25. The size check makes sure line[23] exists, and a line no longer than the offset
    // gives no text.
    const std::size_t offset = line.size() > 23 && line[20] == '[' && line[23] == ']' ? 25 : 20;
    return offset < line.size() ? line.substr(offset) : std::string();
  };
  AreaSet parsed_areas, modelled_areas;
  LinkSet parsed_links, modelled_links;
  Random random(249);
  // Indexed by the road a line takes for the model: 0 outside the window, 1 inside but no known
  // line, 2 an area line, 3 a link line.
  int roads[4] = {0, 0, 0, 0};
  for (int i = 0; i < fuzzing::Cases(12000); ++i) {
    std::string text = random.OneIn(2) ? fuzzing::AreaText(random) : fuzzing::LinkText(random);
    // One text in four gets a four-character bracket tag and a space, made from A, B, 1 and blank,
    // in front.
    if (random.OneIn(4)) text = std::string{'[', random.CharOf("AB1 "), random.CharOf("AB1 "), ']', ' '} + text;
    // Mostly well-formed stamps, so that most lines reach the parsers.
    std::string line = StampedLine(random, 6, 5, "");
    // Half of the stamps are replaced by well-formed ones from 3 to 5 July at a random time, 20
    // characters long with the trailing space.
    if (random.OneIn(2))
      line = Format("%02u Jul 02  %02u:%02u:%02u ", 3 + static_cast<unsigned>(random.Below(3)),
                    static_cast<unsigned>(random.Below(24)), static_cast<unsigned>(random.Below(60)),
                    static_cast<unsigned>(random.Below(60)));
    // The mutation runs over the whole line, so it can hit the stamp, the tag or the text.
    line = Mutated(random, line + text);

    int got = 0;
    // A fresh filter for each line, unlike the stamp-filter test, so nothing carries from one line
    // to the next here.
    if (StampFilter(period).Contains(line)) {
      const std::string part = text_of(line);
      // The area parser is tried first and the link parser only when it declines, the same order
      // the model follows below.
      got = CountAreaLine(parsed_areas, part) ? 2 : CountLinkLine(parsed_links, part) ? 3 : 1;
    }
    int want = 0;
    if (model::StampInside(line, period.start(), period.end())) {
      const std::string part = text_of(line);
      want = ModelAreaLine(modelled_areas, part) ? 2 : ModelLinkLine(modelled_links, part) ? 3 : 1;
    }
    // The roads are counted by the model's answer, so the checks after the loop are about the
    // texts, not about the program.
    ++roads[want];
    if (got != want) {
      static const char* const kKinds[] = {"outside", "another line", "an area line", "a link line"};
      mismatches.Add(Format("%s is %s for the program, %s for the model", Shown(line), kKinds[got], kKinds[want]));
    }
  }
  EXPECT_EQ(DescribeAll(parsed_areas), DescribeAll(modelled_areas));
  EXPECT_EQ(DescribeAll(parsed_links), DescribeAll(modelled_links));
  // Every road is taken often.
  for (const int taken : roads) EXPECT_GT(taken, fuzzing::Cases(12000) / 50);
  EXPECT_EQ(mismatches.count(), 0);
}

}  // namespace
}  // namespace kestrum
