// Tests of a log's files: wildcard matching, formats told by content, the set a pattern
// opens, and gzip inflated on the fly, whole or damaged.
#include "platform/log_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::GzipMember;
using testing_support::WriteBytes;
using LogFilesTest = testing_support::TempFolderTest;

// Every line of the file, as the reader hands them out, and the failure it ended with.
struct ReadBack {
  std::string text;
  bool failed = false;
  std::string failure;
};
ReadBack ReadAll(const std::filesystem::path& path) {
  std::vector<LogFile> files;
  std::string failed;
  EXPECT_TRUE(OpenLogFiles(path.string(), &files, &failed));
  ReadBack back;
  if (files.size() != 1) return back;
  TextReader reader;
  files[0].OpenLines(&reader);
  std::string_view line;
  while (reader.ReadLine(249, &line)) back.text += line;
  back.failed = reader.Failed();
  back.failure = reader.failure();
  return back;
}

TEST(WildcardTest, MatchesAsTheTableSays) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"tosser.log*", "tosser.log", true},
      {"tosser.log*", "tosser.log.2.gz", true},
      {"tosser.log*", "tosser.lo", false},
      {"*.gz", ".gz", true},
      {"*.gz", "a.gz.1", false},
      {"log.?", "log.1", true},
      {"log.?", "log.10", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*", "", true},
      {"", "", true},
      {"?", "", false},
      {"**x", "yyx", true},
      {"LOG*", "log", false},
      {"a*?", "a", false},
      {"a*?", "ab", true},
      {"\xA0*", "\xA0\xA1", true},  // CP866 bytes are bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name, false), c.matches) << c.pattern << " " << c.name;
  }
  EXPECT_TRUE(WildcardMatch("LOG*", "log.1", true));
  EXPECT_FALSE(WildcardMatch("\x80*", "\xA0", true));  // no folding beyond ASCII
  EXPECT_TRUE(HasWildcards("/var/log/tosser.log*"));
  EXPECT_FALSE(HasWildcards("/var/l?g/tosser.log"));
}

TEST(LogFormatTest, ToldByTheFirstBytes) {
  struct Case {
    std::string_view head;
    LogFormat format;
  };
  const Case cases[] = {
      {"01 Jan 24  00:00:00 x", LogFormat::kPlain},
      {std::string_view("\x1F\x8B\x08\x00", 4), LogFormat::kGzip},
      {std::string_view("\xFD"
                        "7zXZ\0\0\x04",
                        8),
       LogFormat::kXz},
      {"\x28\xB5\x2F\xFD\x24", LogFormat::kZstd},
      {"BZh91AY&SY\x01", LogFormat::kBzip2},
      {"BZh is a word", LogFormat::kPlain},
      {"LZIP\x01", LogFormat::kLzip},
      {"\x04\x22\x4D\x18", LogFormat::kLz4},
      {"\x1F\x9D\x90", LogFormat::kCompress},
      {"\x1F", LogFormat::kPlain},
      {"", LogFormat::kPlain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatOfContent(c.head.data(), c.head.size()), c.format) << testing_support::Shown(c.head);
  }
}

TEST_F(LogFilesTest, PatternOpensMatchingRegularFilesInNameOrder) {
  for (const char* name : {"t.log", "t.log.1", "t.log.2.gz", "t.log.2", "other"}) WriteBytes(dir_ / name, name);
  WriteBytes(dir_ / "t.log.2.gz", GzipMember("x\n"));
  std::filesystem::create_directory(dir_ / "t.log.d");
  std::vector<LogFile> files;
  std::string failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "t.log*").string(), &files, &failed));
  std::vector<std::string> names;
  for (const LogFile& file : files) names.push_back(std::filesystem::path(file.path).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"t.log", "t.log.1", "t.log.2", "t.log.2.gz"}));
  EXPECT_TRUE(files[3].compressed());
  EXPECT_EQ(files[1].size, 7U);

  // The pair of a rotation under way: the plain file alone is read.
  EXPECT_EQ(DropCompressedCopies(&files), std::vector<std::string>{(dir_ / "t.log.2").string()});
  EXPECT_EQ(files.size(), 3U);

  EXPECT_FALSE(OpenLogFiles((dir_ / "none*").string(), &files, &failed));
  EXPECT_EQ(failed, (dir_ / "none*").string());
  EXPECT_FALSE(OpenLogFiles((dir_ / "no-folder" / "t*").string(), &files, &failed));
  EXPECT_FALSE(OpenLogFiles((dir_ / "missing").string(), &files, &failed));
  EXPECT_EQ(failed, (dir_ / "missing").string());
}

TEST_F(LogFilesTest, RefusedFormatsAreNamed) {
  WriteBytes(dir_ / "t.xz", std::string_view("\xFD"
                                             "7zXZ\0\0",
                                             7));
  std::vector<LogFile> files;
  std::string failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "t.xz").string(), &files, &failed));
  EXPECT_FALSE(files[0].readable());
  EXPECT_EQ(Refusal(files[0]), std::string("Файл "_cp866) + (dir_ / "t.xz").string() +
                                   std::string(" сжат форматом xz, такие файлы не читаются"_cp866));
}

TEST_F(LogFilesTest, GzipMembersReadAsOneText) {
  // Members of any size, a line across two of them, CR LF dropped as in a plain file.
  std::mt19937 random(7);
  std::string text;
  std::string gz;
  for (int member = 0; member < 5; ++member) {
    std::string part;
    const int lines = member == 2 ? 0 : static_cast<int>(random() % 40000);
    for (int i = 0; i < lines; ++i)
      part += "01 Jan 24  00:00:" + std::to_string(i % 60) + " line " + std::to_string(i) + "\r\n";
    if (member == 3) part += "cut across ";
    gz += GzipMember(part);
    for (char c : part) {
      if (c != '\r') text += c;
    }
  }
  WriteBytes(dir_ / "log.gz", gz);
  const ReadBack back = ReadAll(dir_ / "log.gz");
  EXPECT_FALSE(back.failed) << back.failure;
  EXPECT_TRUE(back.text == text);
}

TEST_F(LogFilesTest, DamagedGzipIsAnErrorNeverAHalf) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "01 Jan 24  00:00:00 some line " + std::to_string(i * 7919) + "\n";
  const std::string gz = GzipMember(text);
  struct Case {
    std::string bytes;
    std::string_view failure;
  };
  std::string bad_crc = gz;
  bad_crc[gz.size() - 6] ^= 1;
  std::string bad_length = gz;
  bad_length[gz.size() - 2] ^= 1;
  std::string bad_data = gz;
  bad_data[gz.size() / 2] ^= 0x55;
  // A 0x1A byte ends the text, yet what follows it is still read for damage: here more
  // than a read block of it.
  std::string after_mark = text + '\x1A';
  while (after_mark.size() < 3 * TextReader::kBlockSize) after_mark += text;
  const std::string marked = GzipMember(after_mark);
  std::string marked_bad_crc = marked;
  marked_bad_crc[marked.size() - 6] ^= 1;
  const std::vector<Case> cases = {
      {bad_crc, "неверная контрольная сумма"_cp866},
      {bad_length, "неверная контрольная сумма"_cp866},
      {gz + "garbage", "после сжатых данных лишние байты"_cp866},
      {gz + std::string(1, '\0'), "после сжатых данных лишние байты"_cp866},
      {gz + "\x1F", "сжатые данные оборваны"_cp866},
      {gz + "\x1F\x8B", "сжатые данные оборваны"_cp866},
      {marked.substr(0, marked.size() - 3), "сжатые данные оборваны"_cp866},
      {marked_bad_crc, "неверная контрольная сумма"_cp866},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / "log.gz", c.bytes);
    const ReadBack back = ReadAll(dir_ / "log.gz");
    EXPECT_TRUE(back.failed);
    EXPECT_EQ(back.failure, c.failure);
  }
  WriteBytes(dir_ / "log.gz", marked);
  const ReadBack whole = ReadAll(dir_ / "log.gz");
  EXPECT_FALSE(whole.failed) << whole.failure;
  EXPECT_TRUE(whole.text == text);
  WriteBytes(dir_ / "log.gz", bad_data);
  EXPECT_TRUE(ReadAll(dir_ / "log.gz").failed);
  // A file that cannot be read is not damaged: it fails as a plain file does.
  const ReadOnlyFile never_opened;
  TextReader unread;
  unread.OpenGzip(never_opened);
  std::string_view line;
  EXPECT_FALSE(unread.ReadLine(249, &line));
  EXPECT_TRUE(unread.Failed());
  EXPECT_EQ(unread.failure(), "");
  // Cut anywhere, the file fails.
  for (std::size_t cut = 2; cut < gz.size(); cut += 1 + cut / 3) {
    WriteBytes(dir_ / "log.gz", std::string_view(gz).substr(0, cut));
    const ReadBack back = ReadAll(dir_ / "log.gz");
    EXPECT_TRUE(back.failed) << cut;
    EXPECT_EQ(back.failure, "сжатые данные оборваны"_cp866) << cut;
  }
}

}  // namespace
}  // namespace kestrum
