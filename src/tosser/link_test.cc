// Tests of the link set, the link-line parser, the Ignore.Link handler and the order
// of FidoNet addresses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/fido_address.h"
#include "tosser/link_parser.h"
#include "tosser/link_set.h"

namespace kestrum {
namespace {

// Three inbound lines for one address, with the extension in three different letter cases, all
// count into a single record.
TEST(LinkParserTest, InboundPackets) {
  LinkSet links;
  EXPECT_TRUE(CountLinkLine(links, "[Inbound] 0000ABCD.PKT (1234 bytes) from 1:2/3.0\n"));
  EXPECT_TRUE(CountLinkLine(links, "[Inbound] 0000abcd.pkt (1000 bytes) from 1:2/3.0\n"));
  EXPECT_TRUE(CountLinkLine(links, "[Inbound] 0000abcd.PkT (1 bytes) from 1:2/3.0\n"));
  ASSERT_EQ(links.count(), 1u);
  EXPECT_EQ(links[0].name, "1:2/3.0");
  // 2235 is the sum of the three packet sizes: 1234 + 1000 + 1.
  EXPECT_EQ(links[0].bytes_received, 2235.0);
  EXPECT_EQ(links[0].bytes_sent, 0.0);
  EXPECT_EQ(links[0].areafix_requests, 0u);

  // The name before the point must be eight characters, the extension PKT.
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] ABC.PKT (1234 bytes) from 1:2/3.0\n"));
  // Seven characters before the point is too short, just as nine (next line) is too long.
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] 0000ABC.PKT (1234 bytes) from 1:2/3.0\n"));
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] 0000ABCDE.PKT (1234 bytes) from 1:2/3.0\n"));
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] 0000ABCD.MSG (1234 bytes) from 1:2/3.0\n"));
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] 0000ABCD.PKT (1234 bytes) from\n"));
  // Unlike the extension, the "[Inbound]" tag must match its case exactly.
  EXPECT_FALSE(CountLinkLine(links, "[inbound] 0000ABCD.PKT (1234 bytes) from 1:2/3.0\n"));
  // A rejected line makes no record and adds nothing to an existing one.
  EXPECT_EQ(links.count(), 1u);
  EXPECT_EQ(links[0].bytes_received, 2235.0);
}

// "Sent to" adds its byte count to bytes_sent, and each "Real message from" line adds one areafix
// request.
TEST(LinkParserTest, SentAndRequestLines) {
  LinkSet links;
  EXPECT_TRUE(CountLinkLine(links, "Sent to 1:2/3.0 - 5678\n"));
  EXPECT_TRUE(CountLinkLine(links, "Real message from 1:2/3.0\n"));
  EXPECT_TRUE(CountLinkLine(links, "Real message from 1:2/3.0,x\n"));  // cut at the comma
  EXPECT_TRUE(CountLinkLine(links, "Sent to 2:5020/1.0 - 10\n"));
  // Records keep the order in which their names were first met: 1:2/3.0 first, then 2:5020/1.0.
  ASSERT_EQ(links.count(), 2u);
  EXPECT_EQ(links[0].name, "1:2/3.0");
  EXPECT_EQ(links[0].bytes_sent, 5678.0);
  // Two requests: the plain line and the line cut at the comma both name 1:2/3.0.
  EXPECT_EQ(links[0].areafix_requests, 2u);
  EXPECT_EQ(links[1].name, "2:5020/1.0");
  EXPECT_EQ(links[1].bytes_sent, 10.0);

  EXPECT_FALSE(CountLinkLine(links, "real message from 1:2/3.0\n"));
  EXPECT_FALSE(CountLinkLine(links, "sent to 1:2/3.0 - 5\n"));
  // A "Sent to" line without the " - count" part is rejected, as is one whose target is not an
  // address (next line).
  EXPECT_FALSE(CountLinkLine(links, "Sent to 1:2/3.0\n"));  // no byte count
  EXPECT_FALSE(CountLinkLine(links, "Sent to fido - 5\n"));
  EXPECT_FALSE(CountLinkLine(links, " Real message from 1:2/3.0\n"));  // not at the start
  EXPECT_FALSE(CountLinkLine(links, ""));
  EXPECT_EQ(links.count(), 2u);
}

TEST(LinkParserTest, AddressLengthLimit) {
  LinkSet links;
  // longest has exactly kMaxAddressText characters: the four of "1:2/" plus kMaxAddressText - 4
  // digits.
  const std::string longest = "1:2/" + std::string(kMaxAddressText - 4, '3');
  const std::string too_long = longest + "4";
  // One character past the limit is rejected by all three line kinds, so no record is made.
  EXPECT_FALSE(CountLinkLine(links, "Real message from " + too_long + "\n"));
  EXPECT_FALSE(CountLinkLine(links, "Sent to " + too_long + " - 5\n"));
  EXPECT_FALSE(CountLinkLine(links, "[Inbound] 0000ABCD.PKT (1 bytes) from " + too_long + "\n"));
  EXPECT_EQ(links.count(), 0u);
  EXPECT_TRUE(CountLinkLine(links, "Real message from " + longest + "\n"));
  ASSERT_EQ(links.count(), 1u);
  EXPECT_EQ(links[0].name, longest);
}

// HandleIgnoreLink answers nullptr when it succeeds. Marking the same name twice leaves one record
// with ignored set to 1.
TEST(LinkSetTest, IgnoreLinkMarksBeforeTheLogAndStillCounts) {
  LinkSet links;
  EXPECT_EQ(HandleIgnoreLink(links, "1:2/3.0"), nullptr);
  EXPECT_EQ(HandleIgnoreLink(links, "1:2/3.0"), nullptr);
  ASSERT_EQ(links.count(), 1u);
  EXPECT_EQ(links[0].ignored, 1);
  // An ignored link still has its bytes counted.
  EXPECT_TRUE(CountLinkLine(links, "Sent to 1:2/3.0 - 100\n"));
  // Names are exact: 1:2/3 is another link, and it is not ignored.
  EXPECT_TRUE(CountLinkLine(links, "Sent to 1:2/3 - 7\n"));
  ASSERT_EQ(links.count(), 2u);
  EXPECT_EQ(links[0].bytes_sent, 100.0);
  EXPECT_EQ(links[0].ignored, 1);
  EXPECT_EQ(links[1].ignored, 0);
}

// Accumulate adds received bytes, sent bytes and requests to the named record. Requests are 32-bit
// and wrap: UINT32_MAX + 2 gives 1.
TEST(LinkSetTest, AccumulateWrapsRequestsAndInsertAtOrders) {
  LinkSet links;
  links.Accumulate("1:2/3.0", 0, 0, std::numeric_limits<std::uint32_t>::max());
  links.Accumulate("1:2/3.0", 0, 0, 2);
  EXPECT_EQ(links[0].areafix_requests, 1u);

  // The 25 new names are appended after 1:2/3.0, so index 11 holds i = 10: "2:10/1", with 10 bytes
  // received.
  for (int i = 0; i < 25; ++i) links.Accumulate("2:" + std::to_string(i) + "/1", static_cast<std::uint32_t>(i), 0, 0);
  ASSERT_EQ(links.count(), 26u);
  EXPECT_EQ(links[11].name, "2:10/1");
  EXPECT_EQ(links[11].bytes_received, 10.0);

  // Each InsertAt at 0 puts its copy in front, so inserting links[2], then [1], then [0] leaves
  // them in the original order.
  LinkSet ordered;
  ordered.InsertAt(links[2], 0);
  ordered.InsertAt(links[1], 0);
  LinkRecord& first = ordered.InsertAt(links[0], 0);
  EXPECT_EQ(first.name, "1:2/3.0");
  ASSERT_EQ(ordered.count(), 3u);
  EXPECT_EQ(ordered[1].name, "2:0/1");
  EXPECT_EQ(ordered[2].name, "2:1/1");
  EXPECT_EQ(ordered[2].bytes_received, 1.0);
  // Find must still reach each record at its new place after the inserts have shifted the earlier
  // ones.
  for (std::size_t i = 0; i < ordered.count(); ++i) EXPECT_EQ(ordered.Find(ordered[i].name), &ordered[i]);

  LinkRecord again = links[1];
  again.bytes_received = 1e9;
  // Inserting a name already present returns the existing record and leaves it as it was. Its
  // bytes stay 0, not 1e9, the count stays 3, and position 3 is not used.
  EXPECT_EQ(&ordered.InsertAt(again, 3), &ordered[1]);
  EXPECT_EQ(ordered[1].bytes_received, 0.0);
  EXPECT_EQ(ordered.count(), 3u);
}

// LinkSpelling adds a ".0" point when the point is missing and drops an "@fidonet" domain in any
// letter case, or an empty one. Other domains are kept after the point, and malformed texts come
// back unchanged.
TEST(FidoAddressTest, LinkSpellingIsTheTossersForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"2:5020/52@fidonet", "2:5020/52.0"},
      {"2:5020/52.3@FidoNet", "2:5020/52.3"},
      {"2:5020/52", "2:5020/52.0"},
      {"2:5020/52.0", "2:5020/52.0"},
      {"21:1/100@fsxnet", "21:1/100.0@fsxnet"},
      {"2:5020/52@", "2:5020/52.0"},
      {"", ""},
      {"?", "?"},
      {"2:5020@fidonet", "2:5020@fidonet"},
      {"2:5020/@fidonet", "2:5020/@fidonet"},
      {"2:5020/52.1.2", "2:5020/52.1.2"},
      {"2:50x0/52", "2:50x0/52"},
      {"2:5020/52.@fidonet", "2:5020/52.@fidonet"},
  };
  // Streaming the address names the failing case in the test output.
  for (const auto& [address, spelling] : cases) EXPECT_EQ(LinkSpelling(address), spelling) << address;
}

// Addresses compare numerically by zone, then net, node and point, not as text.
TEST(FidoAddressTest, NumericPartByPartOrder) {
  EXPECT_LT(CompareAddresses("1:2/9.0", "1:2/10.0"), 0);
  EXPECT_LT(CompareAddresses("1:2/10.0", "1:3/1.0"), 0);
  EXPECT_LT(CompareAddresses("1:3/1.0", "2:1/1.0"), 0);
  EXPECT_LT(CompareAddresses("1:9/1.0", "1:10/1.0"), 0);  // net 9 before net 10
  EXPECT_GT(CompareAddresses("2:1/1.0", "1:99/99.99"), 0);
  EXPECT_EQ(CompareAddresses("2:5020/1.0", "2:5020/1.0"), 0);
  EXPECT_LT(CompareAddresses("2:5020/1.1", "2:5020/1.2"), 0);
  // A leading 0 reads octal: 010 is 8.
  EXPECT_EQ(CompareAddresses("1:010/1.0", "1:8/1.0"), 0);
  EXPECT_GT(CompareAddresses("1:010/1.0", "1:7/1.0"), 0);
  // Missing parts compare as 0.
  EXPECT_EQ(CompareAddresses("1:2/3", "1:2/3.0"), 0);
  EXPECT_LT(CompareAddresses("1:2/3", "1:2/3.1"), 0);
  // An empty text reads as all parts 0.
  EXPECT_EQ(CompareAddresses("", "0:0/0.0"), 0);
  // Parts far apart give the right sign, not an overflowed difference.
  EXPECT_LT(CompareAddresses("-2147483648:0/0.0", "2147483647:0/0.0"), 0);
  EXPECT_GT(CompareAddresses("2147483647:0/0.0", "-2147483648:0/0.0"), 0);
}

// AddressParts must give exactly what sscanf reads with "%i:%i/%i.%i" into zeroed ints. Parts that
// sscanf stops short of therefore stay 0.
TEST(FidoAddressTest, PartsAreWhatScanfReadsOnRandomTexts) {
  // Texts made of numbers (with leading zeros, signs, blanks and hex among them),
  // separators in and out of place and other characters after.
  std::mt19937 random(20261213);
  const char* const pieces[] = {":", "/", ".", "@fidonet", " ", "-", "+", "0x1f", "0", "x", ""};
  // The fixed seed makes the same 20000 texts on every run, each of up to 8 parts.
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int part = 0, parts = static_cast<int>(random() % 9); part < parts; ++part) {
      if (random() % 3 != 0) {
        const int digits = 1 + static_cast<int>(random() % 9);
        // One first digit in four may be 0, which makes a leading zero and so an octal reading
        // under %i.
        for (int d = 0; d < digits; ++d)
          text += static_cast<char>('0' + (d == 0 && random() % 4 != 0 ? 1 + random() % 9 : random() % 10));
      } else {
        text += pieces[random() % std::size(pieces)];
      }
      // The separator cycles through ':', '/', '.', following the order of the format, and is left
      // out one time in four.
      if (random() % 4 != 0) text += ":/."[part % 3];
    }
    int expected[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%i:%i/%i.%i", &expected[0], &expected[1], &expected[2], &expected[3]);
    const std::array<std::int32_t, 4> parts = AddressParts(text);
    // The text is printed on failure so the case can be reproduced.
    ASSERT_EQ(std::vector<int>(parts.begin(), parts.end()), std::vector<int>(expected, expected + 4)) << text;
  }
}

}  // namespace
}  // namespace kestrum
