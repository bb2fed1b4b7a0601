// Tests of a log's files: wildcard matching, formats told by content, the set a pattern
// opens across folders, the copies of a rotation under way, files whose stamps overlap,
// and gzip inflated on the fly, whole or damaged.
#include "platform/log_files.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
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
  // The reader's lines are joined with nothing between them, so this equals the file's text only
  // because each line keeps its newline, while text mode drops the CR before it, as
  // GzipMembersReadAsOneText compares.
  std::string text;
  bool failed = false;
  std::string failure;
};
// Opens the path as a log name without wildcards and reads its one file to the end. If the open
// yields any other number of files, it answers an empty ReadBack.
ReadBack ReadAll(const std::filesystem::path& path) {
  std::vector<LogFile> files;
  LogOpenFailure failed;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in a function that
  // returns void.
  EXPECT_TRUE(OpenLogFiles(path.string(), &files, &failed));
  ReadBack back;
  if (files.size() != 1) return back;
  TextReader reader;
  // The header asks the LogFile to outlive the reading. Here reader is declared after files, so it
  // is destroyed first.
  files[0].OpenLines(&reader);
  std::string_view line;
  while (reader.ReadLine(249, &line)) back.text += line;
  // ReadLine answers false both at the end and on a failure. Failed() is what tells the two apart.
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
  // A few cases to note: "*" matches an empty name, and "**" inside a component acts as one star.
  // Since "?" takes exactly one byte, "a*?" needs at least two bytes. With ignore_case off, "LOG*"
  // does not match "log".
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
  // With ignore_case on, ASCII letters fold, but two distinct bytes above ASCII stay distinct.
  EXPECT_TRUE(WildcardMatch("LOG*", "log.1", true));
  EXPECT_FALSE(WildcardMatch("\x80*", "\xA0", true));  // no folding beyond ASCII
  // The whole path is searched, so a wildcard in a folder component counts too.
  EXPECT_TRUE(HasWildcards("/var/log/tosser.log*"));
  EXPECT_TRUE(HasWildcards("/var/l?g/tosser.log"));
  EXPECT_FALSE(HasWildcards("/var/log/tosser.log"));
}

TEST(LogFormatTest, ToldByTheFirstBytes) {
  struct Case {
    std::string_view head;
    LogFormat format;
  };
  // A text that starts like a signature but goes on as words, a single leading byte, and an empty
  // head are all plain. The xz case is split into two literals so that "7" is not read as part of
  // the hex escape. It is given its length because it holds NUL bytes.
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
  // This is rewritten as a real gzip member, so it is told compressed by its content and not by
  // its name.
  WriteBytes(dir_ / "t.log.2.gz", GzipMember("x\n"));
  // The folder t.log.d matches the pattern but is not a regular file, so it is left out.
  std::filesystem::create_directory(dir_ / "t.log.d");
  std::vector<LogFile> files;
  LogOpenFailure failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "t.log*").string(), &files, &failed));
  std::vector<std::string> names;
  for (const LogFile& file : files) names.push_back(std::filesystem::path(file.path).filename().string());
  // Byte order puts "t.log.2" before "t.log.2.gz", because a prefix sorts first. "other" does not
  // match the pattern.
  EXPECT_EQ(names, (std::vector<std::string>{"t.log", "t.log.1", "t.log.2", "t.log.2.gz"}));
  EXPECT_TRUE(files[3].compressed());
  EXPECT_EQ(files[1].size, 7U);

  // The pair of a rotation under way: the plain file alone is read.
  const std::vector<DroppedCopy> dropped = DropCopies(&files);
  // The gzip file beside t.log.2 is dropped as the copy, with the plain file kept, which takes the
  // set from four files to three.
  ASSERT_EQ(dropped.size(), 1U);
  EXPECT_EQ(dropped[0].kept, (dir_ / "t.log.2").string());
  EXPECT_TRUE(dropped[0].compressed);
  EXPECT_EQ(files.size(), 3U);

  EXPECT_FALSE(OpenLogFiles((dir_ / "none*").string(), &files, &failed));
  EXPECT_TRUE(failed.no_match);
  // When nothing in the folder matches, the failure path names the whole pattern.
  EXPECT_EQ(failed.path, (dir_ / "none*").string());
  EXPECT_FALSE(OpenLogFiles((dir_ / "no-folder" / "t*").string(), &files, &failed));
  EXPECT_FALSE(OpenLogFiles((dir_ / "missing").string(), &files, &failed));
  // A name without wildcards that is missing is a file that cannot be opened, not an empty match.
  EXPECT_FALSE(failed.no_match);
  EXPECT_EQ(failed.path, (dir_ / "missing").string());
}

TEST_F(LogFilesTest, WildcardsInFoldersSpanTheFoldersOfARotatedSet) {
  // logrotate's olddir: the live log in its folder, the rotated files in another.
  const std::filesystem::path live = dir_ / "ftn";
  std::filesystem::create_directories(live / "old" / "deeper");
  std::filesystem::create_directories(dir_ / "mail");
  for (const auto& name : {live / "t.log", live / "old" / "t.log.1", live / "old" / "t.log.2.gz",
                           live / "old" / "deeper" / "t.log.3", dir_ / "mail" / "t.log", live / "other"}) {
    WriteBytes(name, name.filename().string() + "\n");
  }
  // Answers the matched paths relative to dir_, or "no match" followed by no_match printed as 1 or
  // 0 and the failure path.
  const auto opened = [&](const std::string& pattern) {
    std::vector<LogFile> files;
    LogOpenFailure failed;
    std::string names;
    if (!OpenLogFiles(pattern, &files, &failed))
      return "no match " + std::to_string(failed.no_match) + ": " + failed.path;
    // generic_string gives '/' separators on every platform, so the expected strings hold on
    // Windows too.
    for (const LogFile& file : files) names += std::filesystem::relative(file.path, dir_).generic_string() + " ";
    return names;
  };
  const std::string d = dir_.string() + "/";
  const std::pair<std::string, std::string> cases[] = {
      {"ftn/**/t.log*", "ftn/old/deeper/t.log.3 ftn/old/t.log.1 ftn/old/t.log.2.gz ftn/t.log "},
      {"*/t.log*", "ftn/t.log mail/t.log "},
      {"ftn/o*/t.log*", "ftn/old/t.log.1 ftn/old/t.log.2.gz "},
      {"*/t.log", "ftn/t.log mail/t.log "},
      {"**/t.log.?", "ftn/old/deeper/t.log.3 ftn/old/t.log.1 "},
      {"ftn/x*/t.log*", "no match 1: " + d + "ftn/x*/"},
      {"ftn/o*/none*", "no match 1: " + d + "ftn/o*/none*"},
      {"*/*/*/*/t.log*", "no match 1: " + d + "*/*/*/*/"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(opened(d + pattern), expected) << pattern;
#if !defined(_WIN32)
  // A folder whose name holds a wildcard names itself, as it always did.
  std::filesystem::create_directories(dir_ / "a?c");
  std::filesystem::create_directories(dir_ / "abc");
  WriteBytes(dir_ / "a?c" / "t.log", "x\n");
  WriteBytes(dir_ / "abc" / "t.log", "x\n");
  EXPECT_EQ(opened(d + "a?c/t.log"), "a?c/t.log ");
  // A folder that links back above it is not descended by "**".
  std::filesystem::create_directory_symlink(live, live / "old" / "loop");
  EXPECT_EQ(opened(d + "ftn/**/t.log"), "ftn/t.log ");
#endif
}

TEST_F(LogFilesTest, ACopyOfAFilesHeadIsDroppedAndNamed) {
  const std::string log = "01 Jan 24  00:00:01 first\n01 Jan 24  00:00:02 second\n01 Jan 24  00:00:03 third\n";
  struct Case {
    const char* name;
    std::string a;  // t.log
    std::string b;  // t.log.1
    std::string dropped;
  };
  // Tracing "the live file shorter": log.substr(0, 26) is exactly the first line (25 characters
  // and its newline). t.log is then the head of t.log.1, so t.log is the one dropped. A 10-byte
  // copy holds no whole line and is kept.
  const Case cases[] = {
      {"a copy caught before the truncation", log + "01 Jan 24  00:00:04 more\n", log, "t.log.1"},
      {"a copy cut inside a line", log, log.substr(0, log.size() - 7), "t.log.1"},
      {"a copy cut inside its first line: nothing whole to count twice", log, log.substr(0, 10), ""},
      {"the copy whole, before the truncation", log, log, "t.log.1"},
      {"a copy with CR LF line ends", log, "01 Jan 24  00:00:01 first\r\n01 Jan 24  00:00:02 second\r\n", "t.log.1"},
      {"the live file shorter", log.substr(0, 26), log, "t.log"},
      {"the same first line, then apart", log, "01 Jan 24  00:00:01 first\n01 Jan 24  00:00:09 other\n", ""},
      {"rotated apart", "01 Jan 24  00:00:04 more\n", log, ""},
      {"an empty file", log, "", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, so no earlier case's files join the pattern.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    WriteBytes(dir_ / "t.log", c.a);
    WriteBytes(dir_ / "t.log.1", c.b);
    std::vector<LogFile> files;
    LogOpenFailure failed;
    ASSERT_TRUE(OpenLogFiles((dir_ / "t.log*").string(), &files, &failed));
    const std::vector<DroppedCopy> dropped = DropCopies(&files);
    const std::string name = dropped.empty() ? "" : std::filesystem::path(dropped[0].dropped).filename().string();
    EXPECT_EQ(name, c.dropped) << c.name;
    // One file is left when a copy is dropped, and both are left otherwise.
    EXPECT_EQ(files.size(), c.dropped.empty() ? 2U : 1U) << c.name;
    // Every copy here is plain, so none is reported as a compressed pair.
    EXPECT_TRUE(dropped.empty() || !dropped[0].compressed);
  }
  // A chain of copies names the file that is read.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  // a.log (30 bytes) and b.log (60 bytes) are both heads of c.log. Each dropped copy must name
  // c.log as kept, never the intermediate b.log.
  WriteBytes(dir_ / "a.log", log.substr(0, 30));
  WriteBytes(dir_ / "b.log", log.substr(0, 60));
  WriteBytes(dir_ / "c.log", log);
  {
    std::vector<LogFile> chain;
    LogOpenFailure failed;
    ASSERT_TRUE(OpenLogFiles((dir_ / "*.log").string(), &chain, &failed));
    const std::vector<DroppedCopy> dropped = DropCopies(&chain);
    ASSERT_EQ(chain.size(), 1U);
    for (const DroppedCopy& copy : dropped) EXPECT_EQ(copy.kept, chain[0].path) << copy.dropped;
  }
  // A gzip copy of the head counts as its lines.
  WriteBytes(dir_ / "t.log", log);
  // The head copy is compared by its inflated lines: 30 bytes, one whole line and the start of the
  // next.
  WriteBytes(dir_ / "t.log.1", GzipMember(log.substr(0, 30)));
  std::vector<LogFile> files;
  LogOpenFailure failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "t.log*").string(), &files, &failed));
  EXPECT_EQ(DropCopies(&files).size(), 1U);
}

#if !defined(_WIN32)
TEST_F(LogFilesTest, APipeIsNeverReadBeforeItsReading) {
  // A pipe named beside a file that begins with the same line: looking for copies must
  // not take its first lines, which its reading would then miss.
  const std::string log = "01 Jan 24  00:00:01 first\n01 Jan 24  00:00:02 second\n";
  WriteBytes(dir_ / "a.log", log);
  // The fifo is opened by both threads. The writer's open blocks until OpenLogFiles opens the read
  // end, so it runs on its own thread.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::thread writer([&] { WriteBytes(dir_ / "pipe", log); });
  std::vector<LogFile> files;
  LogOpenFailure failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "pipe").string(), &files, &failed));
  std::vector<LogFile> other;
  ASSERT_TRUE(OpenLogFiles((dir_ / "a.log").string(), &other, &failed));
  files.push_back(std::move(other[0]));
  // The pipe's first lines equal a.log's, yet DropCopies must leave it alone. Consuming them would
  // lose them from the pipe's reading below.
  EXPECT_TRUE(DropCopies(&files).empty());
  ASSERT_EQ(files.size(), 2U);
  TextReader reader;
  files[0].OpenLines(&reader);
  std::string text;
  std::string_view line;
  while (reader.ReadLine(249, &line)) text += line;
  // The writer is joined only after the pipe is read to the end.
  writer.join();
  EXPECT_EQ(text, log);
}
#endif

TEST(OverlappingFilesTest, EachFileIsComparedWithTheLatestBeforeIt) {
  using S = std::pair<std::int64_t, std::int64_t>;
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  // For example, in the third case file 0's last stamp (100) stays the latest. Files 1 (first 5)
  // and 2 (first 7) both start before it, while file 3 (first 200) does not. A file without stamps
  // is skipped, so file 2 is compared with file 0. A first stamp equal to the last stamp before it
  // is no overlap.
  const std::pair<std::vector<FileStretch>, Pairs> cases[] = {
      {{S{1, 10}, S{10, 20}, S{20, 30}}, {}},  // rotated in the same second
      {{S{1, 10}, S{5, 20}}, {{0, 1}}},        // a log copied
      {{S{1, 100}, S{5, 6}, S{7, 8}, S{200, 300}}, {{0, 1}, {0, 2}}},
      {{S{1, 10}, std::nullopt, S{5, 20}}, {{0, 2}}},  // a file without stamps between
      {{std::nullopt, std::nullopt}, {}},
      {{}, {}},
  };
  for (const auto& [stretches, overlaps] : cases) EXPECT_EQ(OverlappingFiles(stretches), overlaps);
}

TEST_F(LogFilesTest, RefusedFormatsAreNamed) {
  // Seven bytes of signature suffice: the format is told by content alone, with no valid xz data
  // behind it.
  WriteBytes(dir_ / "t.xz", std::string_view("\xFD"
                                             "7zXZ\0\0",
                                             7));
  std::vector<LogFile> files;
  LogOpenFailure failed;
  ASSERT_TRUE(OpenLogFiles((dir_ / "t.xz").string(), &files, &failed));
  EXPECT_FALSE(files[0].readable());
  // The _cp866 literals give the expected message in CP866 bytes, with the path between its two
  // parts.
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
    // Member 2 is empty. Member 3 ends inside a line that member 4 completes, and each member may
    // hold up to 39999 lines.
    const int lines = member == 2 ? 0 : static_cast<int>(random() % 40000);
    for (int i = 0; i < lines; ++i)
      part += "01 Jan 24  00:00:" + std::to_string(i % 60) + " line " + std::to_string(i) + "\r\n";
    if (member == 3) part += "cut across ";
    gz += GzipMember(part);
    for (char c : part) {
      // The expected text drops every CR. Here each CR stands just before a newline, as text mode
      // drops it.
      if (c != '\r') text += c;
    }
  }
  WriteBytes(dir_ / "log.gz", gz);
  const ReadBack back = ReadAll(dir_ / "log.gz");
  EXPECT_FALSE(back.failed) << back.failure;
  // EXPECT_TRUE on == keeps a mismatch from printing texts of many thousands of lines.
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
  // Damage in the middle of the deflate data is checked only for failing, not for its message.
  bad_data[gz.size() / 2] ^= 0x55;
  // A 0x1A byte ends the text, yet what follows it is still read for damage: here more
  // than a read block of it.
  std::string after_mark = text + '\x1A';
  while (after_mark.size() < 3 * TextReader::kBlockSize) after_mark += text;
  const std::string marked = GzipMember(after_mark);
  std::string marked_bad_crc = marked;
  marked_bad_crc[marked.size() - 6] ^= 1;
  // One or two trailing bytes that the reader takes as a second member begun are reported as cut
  // short. Other bytes after the member are reported as extra.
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
  // The 0x1A mark ends the text at the first copy of text, yet the rest is inflated and checked
  // without failure.
  const ReadBack whole = ReadAll(dir_ / "log.gz");
  EXPECT_FALSE(whole.failed) << whole.failure;
  EXPECT_TRUE(whole.text == text);
  WriteBytes(dir_ / "log.gz", bad_data);
  EXPECT_TRUE(ReadAll(dir_ / "log.gz").failed);
  // A file that cannot be read is not damaged: it fails as a plain file does.
  const ReadOnlyFile never_opened;
  TextReader unread;
  // A file that was never opened fails with an empty failure(), which sets a read failure apart
  // from damaged data.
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
