// Tests of the report files: Out.File.Name, the period header, the letters of a file
// with header and footer, and closing.
#include "report/report_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/cp866.h"
#include "report/area_reports.h"
#include "report/box_table.h"
#include "report/expected_tables.h"
#include "report/link_reports.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

using expected::Border;
using expected::Lines;

// A file's bytes as UTF-8 text with LF line ends; fails the test on a bare LF.
std::string ReadReport(const std::filesystem::path& path) {
  // Each CR that precedes an LF is dropped, so CRLF line ends become LF before the CP866 bytes are
  // turned into UTF-8.
  const std::string bytes = ReadBytes(path);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    // Only an LF with no CR right before it fails the test; a lone CR is kept as it stands.
    EXPECT_FALSE(bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) << "bare LF at " << i;
    text.push_back(bytes[i]);
  }
  return Cp866ToUtf8(text);
}

// HandleOutFileName answers this one message for every kind of refused line, so the tests compare
// whole messages.
const std::string kRefused = Utf8ToCp866("Ошибка в имени файла или в списке ключей");
// The tests expect this after the last report of a file that holds a table, and not in a file of
// bare lists alone.
const std::string kFooter = "\nKestrum, ver. 0.1.2/W32\n(c) The Kestrum developers\n";

class ReportFilesTest : public testing_support::TempFolderTest {
 protected:
  void TearDown() override {
    // Closes any file a test left open before the temporary folder is removed.
    files_.CloseReportFiles(console_);
    TempFolderTest::TearDown();
  }

  // Runs the Out.File.Name handler on a value; answers its message, or "" when accepted.
  std::string OutFileName(const std::string& value) {
    const char* message = files_.HandleOutFileName(value);
    // A null message means the line was accepted and the file counted.
    return message == nullptr ? "" : message;
  }

  // Path("") gives the folder itself with its trailing separator, which the length test below
  // builds on.
  std::string Path(std::string_view name) const { return (dir_ / name).string(); }

  bool WriteAndClose(std::string_view period_text) {
    const ReportInput input{areas_, links_, nullptr, ReportOptions{}, period_text, console_, nullptr};
    files_.WriteReportFiles(input);
    // The result is that of closing: the failed-write test expects false when a file could not be
    // written.
    return files_.CloseReportFiles(console_);
  }

  ReportFiles files_;
  AreaSet areas_;
  LinkSet links_;
  StringSink console_;
};

TEST(PeriodHeaderTest, TitleAndDisplayText) {
  const std::string period = "c 10:00:00 01/02/24 по 12:30:00 05/02/24\n";
  StringSink out;
  StringSink console;
  // The box is as wide as the longer of the title (27 characters) and the period without its
  // newline (40), so here every row is 40 wide.
  WritePeriodHeader(out, Utf8ToCp866(period), console);
  EXPECT_EQ(Cp866ToUtf8(out.text()), Lines(18, {
                                                   Border("╔", "", "╗", {40}),
                                                   "║           Отчётный период:             ║",
                                                   Border("╠", "", "╣", {40}),
                                                   "║c 10:00:00 01/02/24 по 12:30:00 05/02/24║",
                                                   Border("╚", "", "╝", {40}),
                                               }));

  // Without a Period the second row is one empty cell.
  out = StringSink();
  // With no period text the title's 27 characters set the width.
  WritePeriodHeader(out, "", console);
  EXPECT_EQ(Cp866ToUtf8(out.text()), Lines(24, {
                                                   Border("╔", "", "╗", {27}),
                                                   "║           Отчётный период:║",
                                                   Border("╠", "", "╣", {27}),
                                                   "║" + std::string(27, ' ') + "║",
                                                   Border("╚", "", "╝", {27}),
                                               }));
  // Writing the header puts nothing on the console.
  EXPECT_EQ(console.text(), "");
}

TEST_F(ReportFilesTest, OutFileNameRefusals) {
  // A path with no letters after it is refused.
  EXPECT_EQ(OutFileName(Path("only-a-path")), kRefused);
  EXPECT_EQ(OutFileName(Path("bad-letter") + " AaD"), kRefused);  // case matters
  // Each of these lines names a file that cannot be made: a missing folder, or a folder already
  // standing at that path.
  EXPECT_EQ(OutFileName(Path("no/such/folder.txt") + " A"), kRefused);
  std::filesystem::create_directory(Path("a-folder"));
  EXPECT_EQ(OutFileName(Path("a-folder") + " A"), kRefused);  // a folder in the file's place
  EXPECT_EQ(OutFileName(Path("a-folder") + " +A"), kRefused);
  // Thirty letters are one more than the 29 allowed.
  EXPECT_EQ(OutFileName(Path("too-many-letters") + " " + std::string(30, 'A')), kRefused);
  EXPECT_EQ(files_.count(), 0u);
  // Nothing was created by a refused line.
  EXPECT_FALSE(std::filesystem::exists(Path("bad-letter")));
  EXPECT_FALSE(std::filesystem::exists(Path("too-many-letters")));

  // The path may hold 79 characters, not 80; the letters 29.
  const std::string base = Path("");
  // Keeps room for the path to be padded to its 79-character limit.
  ASSERT_LT(base.size(), 70u);
  const std::string longest = base + std::string(79 - base.size(), 'p');
  // The extra x makes the path 80 characters long, one over the limit.
  EXPECT_EQ(OutFileName(longest + "x " + "A"), kRefused);
  // Words after the letters do not stop the line from being accepted.
  EXPECT_EQ(OutFileName(longest + " " + std::string(29, 'd') + " further words"), "");
  EXPECT_EQ(files_.count(), 1u);

  // Ten files in all; the eleventh is refused and not created.
  for (int i = 1; i < 10; ++i) EXPECT_EQ(OutFileName(Path("f" + std::to_string(i)) + " A"), "") << i;
  EXPECT_EQ(files_.count(), 10u);
  EXPECT_EQ(OutFileName(Path("eleventh") + " A"), kRefused);
  EXPECT_FALSE(std::filesystem::exists(Path("eleventh")));
  EXPECT_EQ(files_.count(), 10u);
}

TEST_F(ReportFilesTest, LettersChooseReportsHeaderAndFooter) {
  // Live.Area has a message and so is live; Dead.Area has none.
  areas_.Add("Live.Area").imported = 1;
  areas_.Add("Dead.Area");
  links_.Add("2:5020/1").areafix_requests = 1;
  ASSERT_EQ(OutFileName(Path("dead-only") + " +d"), "");
  // A letter given twice writes its report twice.
  ASSERT_EQ(OutFileName(Path("twice") + " AA"), "");
  ASSERT_EQ(OutFileName(Path("mixed") + " Xd"), "");
  // A plus with no letters is accepted, and the file is created empty.
  ASSERT_EQ(OutFileName(Path("nothing") + " +"), "");
  const std::string period = Utf8ToCp866("c 10:00:00 01/02/24 по 12:30:00 05/02/24\n");
  EXPECT_TRUE(WriteAndClose(period));
  EXPECT_EQ(console_.text(), "");

  // A bare list starts with an empty line and has no period header and no footer.
  EXPECT_EQ(ReadReport(Path("dead-only")), "\nDead.Area\n");
  EXPECT_EQ(ReadReport(Path("nothing")), "");

  StringSink header;
  WritePeriodHeader(header, period, console_);
  StringSink live;
  WriteTextReport(*LayOutAreaReport('A', areas_, ReportOptions{}), live, console_);
  // The expected text is built with the same writers, so only the order and the framing of the
  // reports are tested: header, reports in letter order, footer.
  EXPECT_EQ(ReadReport(Path("twice")), Cp866ToUtf8(header.text() + live.text() + live.text()) + kFooter);

  StringSink areafix;
  WriteTextReport(*LayOutLinkReport('X', links_), areafix, console_);
  // The link report comes first and the dead list second, as the letters order them.
  EXPECT_EQ(ReadReport(Path("mixed")), Cp866ToUtf8(header.text() + areafix.text()) + "\nDead.Area\n" + kFooter);
}

TEST_F(ReportFilesTest, PlusAppendsOtherwiseReplaced) {
  const std::string before = "earlier run\r\n";
  for (const char* name : {"plus-first", "plus-last", "plain"}) WriteBytes(Path(name), before);
  ASSERT_EQ(OutFileName(Path("plus-first") + " +d"), "");
  // A plus appends the same whether it comes before or after the letters.
  ASSERT_EQ(OutFileName(Path("plus-last") + " d+"), "");
  ASSERT_EQ(OutFileName(Path("plain") + " d"), "");
  // Nothing is touched before the reports are written.
  for (const char* name : {"plus-first", "plus-last", "plain"}) EXPECT_EQ(ReadBytes(Path(name)), before) << name;
  EXPECT_TRUE(WriteAndClose(""));
  // With no areas the dead list is only its empty line, written as CRLF.
  EXPECT_EQ(ReadBytes(Path("plus-first")), before + "\r\n");
  EXPECT_EQ(ReadBytes(Path("plus-last")), before + "\r\n");
  // Without a plus the old contents are replaced.
  EXPECT_EQ(ReadBytes(Path("plain")), "\r\n");
}

TEST_F(ReportFilesTest, FailedWriteIsReported) {
  // /dev/full can be opened, but every write to it fails.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(OutFileName(Path("fine") + " d"), "");
  ASSERT_EQ(OutFileName("/dev/full A"), "");
  EXPECT_FALSE(WriteAndClose(""));
  EXPECT_EQ(console_.text(), Utf8ToCp866("\nОшибка записи в файл /dev/full\n"));
  // The failure of one file does not stop the other from being written in full.
  EXPECT_EQ(ReadBytes(Path("fine")), "\r\n");
  // Files are dropped after closing, even when a write failed.
  EXPECT_EQ(files_.count(), 0u);
  // Closing again finds nothing left to close.
  EXPECT_TRUE(files_.CloseReportFiles(console_));
}

}  // namespace
}  // namespace kestrum
