// Tests of the platform layer: CP866 literals, checked formatting, text-mode files, files
// replaced whole and their locks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/format.h"
#include "platform/text_file.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

using TextFileTest = testing_support::TempFolderTest;

// Each literal is compared byte for byte with its expected CP866 encoding; plain ASCII, format
// text included, comes through unchanged.
TEST(Cp866Test, LiteralsBecomeCp866Bytes) {
  EXPECT_EQ("по"_cp866, "\xAF\xAE");
  EXPECT_EQ("Ёё"_cp866, "\xF0\xF1");
  EXPECT_EQ("АЯапря"_cp866, "\x80\x9F\xA0\xAF\xE0\xEF");
  EXPECT_EQ("╔═╦╗║╠╬╣╚╩╝▄"_cp866, "\xC9\xCD\xCB\xBB\xBA\xCC\xCE\xB9\xC8\xCA\xBC\xDC");
  EXPECT_EQ("c %2i"_cp866, "c %2i");
  // The stored bytes are NUL-terminated, so a literal can serve as a C text.
  EXPECT_EQ("Отчётный"_cp866.data()[8], '\0');
}

// Run-time conversion must agree with the compile-time literal and convert back to the same UTF-8;
// a character that CP866 lacks, and a truncated sequence, each become one '?'.
TEST(Cp866Test, RunTimeConversionRoundTrips) {
  const std::string utf8 = "Живые эхи: ║▄ ok";
  EXPECT_EQ(Utf8ToCp866(utf8), "Живые эхи: ║▄ ok"_cp866);
  EXPECT_EQ(Cp866ToUtf8(Utf8ToCp866(utf8)), utf8);
  EXPECT_EQ(Utf8ToCp866("€"), "?");
  EXPECT_EQ(Utf8ToCp866("\xD0"), "?");  // a sequence cut short
}

// For each of the 256 bytes, going to a code point and back must return that byte, so no two bytes
// can share a code point.
TEST(Cp866Test, EveryByteHasOneCodePointBothWays) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t cp = Cp866CodePoint(static_cast<unsigned char>(byte));
    EXPECT_EQ(Cp866FromCodePoint(cp), byte) << byte;
  }
  // The upper half, whole.
  std::string upper;
  // Bytes 0x80 to 0xFF in order, so the UTF-8 below must list the upper-half characters in byte
  // order.
  for (int byte = 0x80; byte < 0x100; ++byte) upper.push_back(static_cast<char>(byte));
  EXPECT_EQ(Cp866ToUtf8(upper),
            "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
            "рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0");
}

// Each expected text is what printf writes for the same format; Format also takes a std::string
// for %s, which printf itself cannot take.
TEST(FormatTest, FollowsPrintfForTheProgramsConversions) {
  // Width 2 pads 0 and 4 to " 0" and " 4", and %02i pads 7 to "07", giving "c  0:00:00  4/07/02".
  EXPECT_EQ(Format("c %2i:%02i:00 %2i/%02i/%02i", 0, 0, 4, 7, 2), "c  0:00:00  4/07/02");
  EXPECT_EQ(Format("%c\n%s\n%lu\n%.1f\n", 'P', "Net.News", 5u, 55.55555), "P\nNet.News\n5\n55.6\n");
  EXPECT_EQ(Format("100%c", '%'), "100%");
  EXPECT_EQ(Format("[%-5s|%5s|%s]", "ab", "cd", std::string("ef")), "[ab   |   cd|ef]");
  // 1234 / 1024 is about 1.205, which %.1f rounds to "1.2".
  EXPECT_EQ(Format("%.1fk", 1234.0 / 1024), "1.2k");
  EXPECT_EQ(Format("%lu", 4294967295u), "4294967295");
  EXPECT_EQ(Format("%%"), "%");
}

// Numbers are written without the C library where that is quicker; they must come out
// as printf writes them, halfway cases, signs, padding and the edges of that path included.
TEST(FormatTest, NumbersComeOutAsPrintfWritesThem) {
  // The reference comes from the C library's snprintf with the same format, so the expected text
  // is exactly what this platform's printf writes.
  const auto printed = [](const char* format, auto value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer);
  };
  // A fixed seed makes every run test the same values.
  std::mt19937_64 random(20261210);
  // Hand-picked edges: both signed zeros, values halfway between two outputs, very large and very
  // small magnitudes, both infinities and NaN, and values at and just below 2^31.
  std::vector<double> doubles = {0.0,       -0.0,       0.05,      0.25,
                                 0.35,      0.45,       2.5,       -2.5,
                                 0.125,     1e19,       -1e19,     99999999999999999999.0,
                                 1e20,      -1e20,      1e300,     5e-324,
                                 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 4294967295.0 / 1024,
                                 0.5,       1.5,        -1.5,      2147483647.5,
                                 -0.03125,  0.96875,    9.96875,   2147483648.0};
  for (int i = 0; i < 3000; ++i) {
    doubles.push_back(static_cast<double>(random() % 100000000) / 1024);      // kilobytes
    doubles.push_back(static_cast<double>(random() % 2000001) / 20 - 50000);  // halfway cases
    // Random 53-bit mantissas scaled by powers of two from -80 to 59, reaching far beyond the
    // hand-picked values.
    doubles.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 80));
  }
  for (const double value : doubles) {
    // Every value goes through every format; ASSERT stops at the first mismatch, and the streamed
    // format and value name it.
    for (const char* format : {"%.1f", "%.0f", "%.2f", "%.3f", "%.20f", "%f", "%8.1f|", "%-8.1f|", "%+.1f", "%+8.1f|",
                               "%-+8.1f|", "%08.1f"}) {
      ASSERT_EQ(Format(format, value), printed(format, value)) << format << " " << value;
    }
  }
  for (int i = 0; i < 3000; ++i) {
    // The first 20 rounds take the 20 largest unsigned 64-bit values, which are -1 to -20 as
    // signed; later rounds shift a random value right by 0 to 63 bits, so every number of digits
    // appears.
    const unsigned long long u = i < 20 ? ~0ULL - static_cast<unsigned long long>(i) : random() >> (random() % 64);
    const long long d = static_cast<long long>(u);
    // Format takes %lu and %d for 64-bit arguments, while snprintf needs the ll forms, so the
    // reference is built piece by piece with the same "|" separators.
    ASSERT_EQ(Format("%lu|%5lu|%-5lu|%.3lu", u, u, u, u),
              printed("%llu|", u) + printed("%5llu|", u) + printed("%-5llu|", u) + printed("%.3llu", u));
    ASSERT_EQ(Format("%d|%i|%7i|%-7d|%+d|%05d", d, d, d, d, d, d), printed("%lld|", d) + printed("%lli|", d) +
                                                                       printed("%7lli|", d) + printed("%-7lld|", d) +
                                                                       printed("%+lld|", d) + printed("%05lld", d));
  }
}

// A null %s prints "(null)", a conversion with no argument prints nothing, and %i given a text
// prints 0, all without crashing.
TEST(FormatTest, NullTextsAndMissingArgumentsAreSafe) {
  const char* none = nullptr;
  EXPECT_EQ(Format("Parsing %s... ", none), "Parsing (null)... ");
  EXPECT_EQ(Format("%s and %i"), " and ");
  EXPECT_EQ(Format("%i", "text"), "0");
  // 1e300 has 301 integer digits, so with the point and one decimal the result is 303 characters
  // long.
  EXPECT_EQ(Format("%.1f", 1e300).size(), 303u);
}

TEST_F(TextFileTest, ReaderDropsCarriageReturnsAndStopsAtEndOfFileMark) {
  // The length 24 drops the final newline; the text after the 0x1A mark must never appear, and the
  // lone CR in "tw\ro" is dropped too, so that line reads "two".
  WriteBytes(dir_ / "in.txt", std::string("one\r\ntw\ro\r\n\r\nlast\x1Ahidden\n", 24));
  TextReader reader;
  ASSERT_TRUE(reader.Open((dir_ / "in.txt").string()));
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(1023, &line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "\n", "last"}));
  EXPECT_FALSE(reader.Failed());
}

TEST_F(TextFileTest, ReaderCutsLongLinesIntoPiecesOfTheLimit) {
  // 600 characters and a newline: pieces of 249, 249 and 102 (the last with the newline).
  const std::string text = std::string(600, 'x') + "\n" + std::string(249, 'y') + "\n";
  WriteBytes(dir_ / "in.txt", text);
  TextReader reader;
  ASSERT_TRUE(reader.Open((dir_ / "in.txt").string()));
  std::vector<std::size_t> sizes;
  std::string_view line;
  while (reader.ReadLine(249, &line)) sizes.push_back(line.size());
  // A line of exactly the limit leaves its newline for the next read.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{249, 249, 103, 249, 1}));
}

// The limit counts characters after CRs are dropped: the three CRs in "ab\r\r\rcd" use none of the
// limit of 4, so "abcd" fills one piece and its newline comes alone.
TEST_F(TextFileTest, ReaderCountsCharactersAfterCarriageReturnsAreDropped) {
  WriteBytes(dir_ / "in.txt", "ab\r\r\rcd\r\nef");
  TextReader reader;
  ASSERT_TRUE(reader.Open((dir_ / "in.txt").string()));
  std::string_view line;
  ASSERT_TRUE(reader.ReadLine(4, &line));
  EXPECT_EQ(line, "abcd");
  ASSERT_TRUE(reader.ReadLine(4, &line));
  EXPECT_EQ(line, "\n");
  ASSERT_TRUE(reader.ReadLine(4, &line));
  EXPECT_EQ(line, "ef");
  EXPECT_FALSE(reader.ReadLine(4, &line));
}

TEST_F(TextFileTest, ReaderKeepsLinesWholeAcrossItsBlocks) {
  // Lines of varying length with CR LF ends over several read blocks.
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 40000; ++i) {
    // Body lengths cycle through 0 to 96, so empty lines appear and the CR LF text comes to
    // roughly 2 MB.
    std::string body(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    text += body + "\r\n";
    expected.push_back(body + "\n");
  }
  WriteBytes(dir_ / "in.txt", text);
  TextReader reader;
  ASSERT_TRUE(reader.Open((dir_ / "in.txt").string()));
  std::string_view line;
  std::size_t index = 0;
  while (reader.ReadLine(249, &line)) {
    // Checked before expected[index] is read, so extra lines from the reader fail the test instead
    // of reading past the vector.
    ASSERT_LT(index, expected.size());
    ASSERT_EQ(line, expected[index]) << "line " << index;
    ++index;
  }
  EXPECT_EQ(index, expected.size());
}

// The text-mode reading by its definition: everything from the first 0x1A on is gone,
// every CR is dropped, and the rest is cut after each newline and into pieces of at most
// max_chars characters.
std::vector<std::string> PlainLines(std::string text, std::size_t max_chars) {
  // find gives npos when there is no mark, and substr(0, npos) keeps the whole text; the mark is
  // cut before CRs are dropped.
  text = text.substr(0, text.find('\x1A'));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    line += c;
    // A piece ends after a newline or on reaching max_chars; std::exchange pushes it and leaves
    // line empty for the next piece.
    if (c == '\n' || line.size() == max_chars) lines.push_back(std::exchange(line, std::string()));
  }
  // A last piece with no newline is kept, like "last" in the first reader test.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST_F(TextFileTest, QuickReadingAgreesWithThePlainDefinitionOnRandomText) {
  // Usual lines with CR LF and LF ends among lines holding tabs, other control bytes,
  // stray CRs and NULs, long lines, and now and then an end-of-file mark; over several
  // read blocks, so that lines cross the blocks' ends. Both ways of reading must cut the
  // same lines, and say which hold a NUL.
  std::mt19937 random(1223);
  // The explicit length keeps the NUL and the bytes after it in the view; a bare literal would end
  // at the NUL.
  constexpr std::string_view kOdd("\t\x0B\x0C\x01\r\x00\x0E\x1F", 8);
  for (int round = 0; round < 6; ++round) {
    std::string text;
    // Rounds 2 and 5 cover three and a half blocks and the others one and a half, so every text
    // crosses at least one block end.
    const std::size_t size = (round % 3 == 2 ? 3 : 1) * TextReader::kBlockSize + TextReader::kBlockSize / 2;
    while (text.size() < size) {
      std::string line(random() % 90, 'x');
      for (char& c : line) c = static_cast<char>('a' + random() % 26);
      // About one line in four gets one odd byte, which can be a CR, a NUL or a tab among others.
      if (random() % 4 == 0 && !line.empty()) line[random() % line.size()] = kOdd[random() % kOdd.size()];
      // About one line in fifty gets 300 to 599 more characters, longer than either limit below
      // 1023 only sometimes and always longer than 249.
      if (random() % 50 == 0) line += std::string(300 + random() % 300, 'L');
      text += line + (random() % 3 == 0 ? "\n" : "\r\n");
    }
    // Odd rounds overwrite one byte within 1000 bytes after the middle with an end-of-file mark.
    if (round % 2 == 1) text[text.size() / 2 + random() % 1000] = '\x1A';
    WriteBytes(dir_ / "in.txt", text);
    for (const std::size_t max_chars : {std::size_t{249}, std::size_t{1023}}) {
      const std::vector<std::string> expected = PlainLines(text, max_chars);
      TextReader reader;
      ASSERT_TRUE(reader.Open((dir_ / "in.txt").string()));
      std::vector<std::string> quick;
      bool nul_flags_right = true;
      // The largest offset sets no stop, so this reads to the end of the file or the mark.
      reader.ReadLinesUntil(max_chars, std::numeric_limits<std::uint64_t>::max(),
                            [&](std::string_view line, bool has_nul) {
                              quick.emplace_back(line);
                              // The flag must be true exactly when the delivered line holds a NUL
                              // byte.
                              nul_flags_right = nul_flags_right && has_nul == (line.find('\0') != line.npos);
                            });
      EXPECT_FALSE(reader.Failed());
      EXPECT_TRUE(nul_flags_right) << "round " << round;
      ASSERT_EQ(quick.size(), expected.size()) << "round " << round << ", limit " << max_chars;
      for (std::size_t i = 0; i < quick.size(); ++i) {
        ASSERT_EQ(quick[i], expected[i]) << "round " << round << ", limit " << max_chars << ", line " << i;
      }

      // Stopping at a byte of the file and going on from there reads the same lines, and
      // so does reading them one by one.
      TextReader halves;
      ASSERT_TRUE(halves.Open((dir_ / "in.txt").string()));
      std::vector<std::string> parts;
      const auto collect = [&](std::string_view line, bool) { parts.emplace_back(line); };
      // A random stop byte, then a second call with no stop; together the two calls must give the
      // same lines as one full read.
      halves.ReadLinesUntil(max_chars, random() % text.size(), collect);
      halves.ReadLinesUntil(max_chars, std::numeric_limits<std::uint64_t>::max(), collect);
      EXPECT_EQ(parts, expected) << "round " << round << ", limit " << max_chars;
      TextReader single;
      ASSERT_TRUE(single.Open((dir_ / "in.txt").string()));
      std::vector<std::string> one_by_one;
      std::string_view line;
      while (single.ReadLine(max_chars, &line)) one_by_one.emplace_back(line);
      EXPECT_EQ(one_by_one, expected) << "round " << round << ", limit " << max_chars;
    }
  }
}

// Two readers on one ReadOnlyFile keep separate positions, so interleaved reads on one do not move
// the other; the size is 17 from 5 + 5 + 7 bytes.
TEST_F(TextFileTest, ReadersSharingOneOpenFileEachReadTheirOwnPart) {
  WriteBytes(dir_ / "in.txt", "one\r\ntwo\r\nthree\r\n");
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open((dir_ / "in.txt").string()));
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, 17u);
  TextReader first;
  TextReader second;
  first.Open(file);
  second.Open(file);
  // Offset 5 is just past "one\r\n", so this reader starts at "two".
  ASSERT_TRUE(second.Seek(5));
  std::string_view line;
  ASSERT_TRUE(second.ReadLine(249, &line));
  EXPECT_EQ(line, "two\n");
  ASSERT_TRUE(first.ReadLine(249, &line));
  EXPECT_EQ(line, "one\n");
  ASSERT_TRUE(second.ReadLine(249, &line));
  EXPECT_EQ(line, "three\n");
  EXPECT_FALSE(second.ReadLine(249, &line));
  ASSERT_TRUE(first.ReadLine(249, &line));
  EXPECT_EQ(line, "two\n");
  EXPECT_FALSE(first.Failed() || second.Failed());
}

TEST_F(TextFileTest, APipeIsReadOnInOrderAndCannotBePositioned) {
  const std::string path = (dir_ / "pipe").string();
  // Opening a FIFO for reading blocks until a writer opens it, so the writer runs on its own
  // thread.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    for (int i = 0; i < 3000; ++i) std::fprintf(out, "line %d\r\n", i);
    std::fclose(out);
  });
  TextReader reader;
  ASSERT_TRUE(reader.Open(path));
  std::string_view line;
  int count = 0;
  bool in_order = true;
  while (reader.ReadLine(249, &line)) in_order = in_order && line == "line " + std::to_string(count++) + "\n";
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(count, 3000);
  EXPECT_FALSE(reader.Failed());
  // A pipe cannot be positioned, so Seek fails even back to the start.
  EXPECT_FALSE(reader.Seek(0));
}

// kTruncate and kAppend turn each "\n" into "\r\n" across separate Write calls; kTruncate empties
// the file, and kAppend keeps what is there.
TEST_F(TextFileTest, WriterTurnsNewlinesIntoCrLfAndAppends) {
  const std::string path = (dir_ / "out.txt").string();
  {
    TextWriter writer;
    ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kTruncate));
    writer.Write("a\nb");
    writer.Write("\n\n");
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n\r\n");
  TextWriter writer;
  ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kAppend));
  writer.Write("c\n");
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n\r\nc\r\n");
  ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kTruncate));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "");
  // A page keeps its bytes, and the next opening is in text mode again.
  ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kReplace, TextWriter::LineEnds::kLf));
  // With LineEnds::kLf the "\r\n" stays as written rather than becoming "\r\r\n".
  writer.Write("d\ne\r\n");
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "d\ne\r\n");
  ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kAppend));
  writer.Write("f\n");
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "d\ne\r\nf\r\n");
}

TEST_F(TextFileTest, OpeningMissingFilesFails) {
  TextReader reader;
  EXPECT_FALSE(reader.Open((dir_ / "missing.txt").string()));
  TextWriter writer;
  EXPECT_FALSE(writer.Open((dir_ / "no-such-dir" / "out.txt").string(), TextWriter::Mode::kTruncate));
  // Close on a writer whose Open failed still reports success.
  EXPECT_TRUE(writer.Close());
}

TEST_F(TextFileTest, FileSizeIsToldForRegularFilesOnly) {
  WriteBytes(dir_ / "log", std::string(70000, 'x'));
  EXPECT_EQ(FileSize((dir_ / "log").string()), 70000U);
  WriteBytes(dir_ / "empty", "");
  EXPECT_EQ(FileSize((dir_ / "empty").string()), 0U);
  EXPECT_EQ(FileSize(dir_.string()), std::nullopt);  // a folder has no size to read
  EXPECT_EQ(FileSize((dir_ / "missing").string()), std::nullopt);
  // An empty path gives no size either.
  EXPECT_EQ(FileSize(""), std::nullopt);
}

// /dev/full can be opened, but every write to it fails for lack of space, so the writer's Close
// must report the failure.
TEST(TextWriterTest, ReportsAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TextWriter writer;
  ASSERT_TRUE(writer.Open("/dev/full", TextWriter::Mode::kTruncate));
  writer.Write("report\n");
  EXPECT_FALSE(writer.Close());
}

// The names in a folder.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Sorted so the result compares with a fixed vector whatever order the folder lists its entries
  // in.
  std::sort(names.begin(), names.end());
  return names;
}

// While writing, the new text goes to a second file in the same folder and the target keeps its
// old bytes; only Close puts the new file in its place.
TEST_F(TextFileTest, AReplacementTakesThePlaceOfTheFileOnlyWhenClosed) {
  const std::string path = (dir_ / "report.txt").string();
  WriteBytes(path, "old\r\n");
  {
    TextWriter writer;
    ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kReplace));
    writer.Write("new\n");
    EXPECT_EQ(Names(dir_).size(), 2U);  // the old file and the one beside it
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"report.txt"});

  // A writer dropped without Close() leaves the old file and nothing beside it.
  {
    TextWriter writer;
    ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kReplace));
    writer.Write("half a report\n");
  }
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"report.txt"});

  // A path that names no file yet gets one.
  TextWriter fresh;
  ASSERT_TRUE(fresh.Open((dir_ / "fresh.txt").string(), TextWriter::Mode::kReplace));
  EXPECT_TRUE(fresh.Close());
  EXPECT_EQ(ReadBytes(dir_ / "fresh.txt"), "");
}

// kAppendWhole copies the old bytes unchanged, without adding CRs or stopping at 0x1A or NUL,
// while the appended text still gets CR LF; until Close the file is as it was.
TEST_F(TextFileTest, AWholeAppendKeepsTheOldBytesAsTheyAreAndTakesPlaceWhenClosed) {
  const std::string path = (dir_ / "archive.txt").string();
  // Bytes that text mode would change or stop at, and more than one block of them.
  const std::string old = std::string("bare\nLF, CR\r, EOF \x1A and NUL ") + '\0' + std::string(70000, 'x');
  WriteBytes(path, old);
  {
    TextWriter writer;
    ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kAppendWhole));
    writer.Write("half a report\n");
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"archive.txt"});
  TextWriter writer;
  ASSERT_TRUE(writer.Open(path, TextWriter::Mode::kAppendWhole));
  writer.Write("new\n");
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), old + "new\r\n");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"archive.txt"});
}

TEST_F(TextFileTest, AProcessEndedBySignalLeavesNoTemporaryFile) {
  const std::string path = (dir_ / "report.txt").string();
  WriteBytes(path, "old\r\n");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // EXPECT_EXIT runs the block in a child process that writes and flushes part of a replacement,
    // then raises the signal; std::exit(0) is reached only if Begin fails, which fails the
    // KilledBySignal check.
    EXPECT_EXIT(
        {
          FileReplacement replacement;
          if (replacement.Begin(path)) {
            std::fputs("half a report", replacement.file());
            std::fflush(replacement.file());
            std::raise(signal_number);
          }
          std::exit(0);
        },
        ::testing::KilledBySignal(signal_number), "");
    // After each killed child the folder must hold only the old file with its old bytes, so the
    // temporary file is removed on each of these three signals.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(ReadBytes(path), "old\r\n");
  }
}

TEST_F(TextFileTest, ALockCountsOnlyOnTheFileTheNameLeadsTo) {
  using std::chrono::milliseconds;
  const std::string path = (dir_ / "report.txt").string();
  FileLock first;
  // The path names no file yet, so the lock creates it and is held at once.
  ASSERT_EQ(first.Lock(path, milliseconds(0), nullptr), FileLock::Result::kHeld);  // created, missing
  int waits = 0;
  FileLock timed_out;
  // The 50 ms wait calls the waiting callback once and then gives up with kTimedOut.
  EXPECT_EQ(timed_out.Lock(path, milliseconds(50), [&] { ++waits; }), FileLock::Result::kTimedOut);
  EXPECT_EQ(waits, 1);

  // A waiter on the old file, which the holder replaces and then lets go of, must wait
  // for whoever locked the new file meanwhile.
  std::atomic<bool> waiting = false;
  std::atomic<bool> held = false;
  FileLock late;
  // The callback sets waiting, so the main thread goes on only once the waiter is blocked on the
  // file that first holds.
  std::thread waiter(
      [&] { held = late.Lock(path, milliseconds(10000), [&] { waiting = true; }) == FileLock::Result::kHeld; });
  while (!waiting) std::this_thread::yield();
  WriteBytes(dir_ / "new.txt", "new");
  // The name now leads to a new file, while first still holds its lock on the old one.
  std::filesystem::rename(dir_ / "new.txt", path);
  FileLock second;
  ASSERT_EQ(second.Lock(path, milliseconds(0), nullptr), FileLock::Result::kHeld);
  first.Unlock();
  // After 300 ms the waiter must still lack the lock: first's release frees only the old file, and
  // second holds the one the name leads to.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(held);
  second.Unlock();
  waiter.join();
  EXPECT_TRUE(held);
  // late now holds the lock on the current file, so second cannot take it back at once.
  EXPECT_EQ(second.Lock(path, milliseconds(0), nullptr), FileLock::Result::kTimedOut);

  // What is no regular file takes no lock.
  EXPECT_EQ(second.Lock(dir_.string(), milliseconds(0), nullptr), FileLock::Result::kUnavailable);
  EXPECT_EQ(second.Lock((dir_ / "no" / "file").string(), milliseconds(0), nullptr), FileLock::Result::kUnavailable);
}

// Both ways of replacing fail to begin when the folder is missing, and Commit after a failed Begin
// reports failure.
TEST(TextWriterTest, ReplacingInAMissingFolderFails) {
  TextWriter writer;
  EXPECT_FALSE(writer.Open("/no/such/folder/report.txt", TextWriter::Mode::kReplace));
  FileReplacement replacement;
  EXPECT_FALSE(replacement.Begin("/no/such/folder/report.txt"));
  EXPECT_FALSE(replacement.Commit());
}

}  // namespace
}  // namespace kestrum
