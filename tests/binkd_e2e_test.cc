// End-to-end tests of the mailer's log: a log across New Year read alone, whole report
// files and page; the same lines as a rotated set with a gzip member, cut anywhere; both logs in one
// run; a log that cannot be opened; and logs of random and hostile lines.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kestrum::e2e {
namespace {

// Sessions of late December and New Year's Day, read on 2 January.
constexpr std::string_view kNewYearLog =
    "  28 Dec 23:59:50 [10] BEGIN, binkd/1.1a-115/Linux -s binkd.conf\n"
    "+ 28 Dec 23:59:58 [11] call to 2:5020/2@fidonet\n"
    "+ 28 Dec 23:59:59 [11] addr: 2:5020/2@fidonet\n"
    "+ 29 Dec 00:00:01 [11] sent: /out/a.pkt (10240, 5120.00 CPS, 2:5020/2@fidonet)\n"
    "+ 29 Dec 00:00:02 [11] rcvd: b.pkt (2048, 2048.00 CPS, 2:5020/2@fidonet)\n"
    "+ 29 Dec 00:00:02 [11] done (to 2:5020/2@fidonet, OK, S/R: 1/1 (10240/2048 bytes))\n"
    "+ 31 Dec 23:59:00 [12] incoming session with 127.0.0.1\n"
    "+ 31 Dec 23:59:01 [13] call to 2:5020/3@fidonet\n"
    "? 31 Dec 23:59:01 [13] connection to 2:5020/3@fidonet failed: Connection refused\n"
    "+ 31 Dec 23:59:02 [12] addr: 2:5020/1@fidonet\n"
    "? 01 Jan 00:00:03 [12] rerror: Bad password\n"
    "+ 01 Jan 00:00:03 [12] done (from 2:5020/1@fidonet, failed, S/R: 0/0 (0/0 bytes))\n"
    "+ 01 Jan 10:00:00 [14] call to 2:5020/3@fidonet\n"
    "? 01 Jan 10:00:00 [14] connection to 2:5020/3@fidonet failed: Connection refused\n"
    "+ 01 Jan 11:00:00 [15] incoming session with 127.0.0.1\n"
    "+ 01 Jan 11:00:01 [15] addr: 2:5020/2@fidonet\n"
    "+ 01 Jan 11:00:02 [15] rcvd: c.pkt (3072, 1024.00 CPS, 2:5020/2@fidonet)\n";

constexpr std::string_view kNewYearB =
    "   ╔═╦══════════════════╦═════╦═════╦══════╦══════╦════════╦═══════╦═════╗\n"
    "   ║ ║Сеансы связи:     ║Вх OK║Вх сб║Исх OK║Исх сб║Получ.kb║Отпр.kb║  CPS║\n"
    "   ╠═╬══════════════════╬═════╬═════╬══════╬══════╬════════╬═══════╬═════╣\n"
    "   ║!║2:5020/1.0        ║    0║    1║     0║     0║     0.0║    0.0║    0║\n"
    "   ║ ║2:5020/2.0        ║    0║    1║     1║     0║     2.0║   10.0║ 2560║\n"
    "   ║!║2:5020/3.0        ║    0║    0║     0║     2║     0.0║    0.0║    0║\n"
    "   ╠═╬══════════════════╬═════╬═════╬══════╬══════╬════════╬═══════╬═════╣\n"
    "   ║ ║Всего по 3 линкам:║    0║    2║     1║     2║     2.0║   10.0║ 2560║\n"
    "   ╚═╩══════════════════╩═════╩═════╩══════╩══════╩════════╩═══════╩═════╝\n\n";

constexpr std::string_view kNewYearFailures =
    "         ╔═════════════════╦══════════════════╦═══╦═════════════════╗\n"
    "         ║Неудачные сеансы:║Причина           ║Раз║Последний        ║\n"
    "         ╠═════════════════╬══════════════════╬═══╬═════════════════╣\n"
    "         ║2:5020/1.0       ║Bad password      ║  1║01/01/27 00:00:03║\n"
    "         ║2:5020/2.0       ║сеанс оборван     ║  1║01/01/27 11:00:02║\n"
    "         ║2:5020/3.0       ║Connection refused║  2║01/01/27 10:00:00║\n"
    "         ╠═════════════════╬══════════════════╬═══╬═════════════════╣\n"
    "         ║Всего неудачных: ║                  ║  4║                 ║\n"
    "         ╚═════════════════╩══════════════════╩═══╩═════════════════╝\n\n";

class BinkdLogTest : public E2eTest {
 protected:
  // A configuration of the mailer's log alone, the window from 28 December.
  void Configure(std::string_view binkd_log, std::string_view extra = "") {
    WriteText("k.cfg", "Binkd.Log " + std::string(binkd_log) +
                           "\nSquish.Cfg squish.cfg\nPeriod 5,00:00 0,24:00\nOut.File.Name r.rep Bb\n" +
                           std::string(extra));
    WriteText("squish.cfg", "");
  }
  RunResult RunOnSecondOfJanuary() const { return Run({"-c", "k.cfg"}, "2027-01-02 12:00:00"); }
  // The report file's tables, without the period header and the footer.
  std::string Tables() const {
    const std::string report = ReadRaw("r.rep");
    const std::size_t from = report.find(Cp866File("   ╔═╦"));
    const std::size_t to = report.find("\r\nKestrum");
    return from == std::string::npos || to == std::string::npos ? report : report.substr(from, to - from);
  }
};

TEST_F(BinkdLogTest, NewYearAloneWithoutTheTossersLog) {
  Configure("binkd.log", "Out.Html.Name r.html Bb\n");
  WriteText("binkd.log", kNewYearLog);
  const RunResult run = RunOnSecondOfJanuary();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "Parsing k.cfg... Done.\nParsing binkd.log... Done.\nWriting output files... Done.\n");
  // The December lines are of the year before the run's, inside the window.
  EXPECT_EQ(Tables(), Cp866File(std::string(kNewYearB) + std::string(kNewYearFailures)));
  const std::string page = ReadRaw("r.html");
  EXPECT_NE(page.find(R"(<th scope="row">2:5020/3.0</th><td class="l">Connection refused</td>)"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Сеансы связи:"), std::string::npos);
}

TEST_F(BinkdLogTest, AComparisonWithoutTheTossersLogSaysItIsIncomplete) {
  // No tosser's log holds a line of either window: the file that compares names the
  // window it compared and says so, never a comparison that looks complete.
  Configure("binkd.log", "Out.File.Name c.rep RS\n");
  WriteText("binkd.log", kNewYearLog);
  EXPECT_EQ(RunOnSecondOfJanuary().status, 0);
  const std::string report = ReadRaw("c.rep");
  EXPECT_NE(report.find(Cp866File("Период сравнения:")), std::string::npos) << report;
  EXPECT_NE(report.find(Cp866File("Сравнение неполное")), std::string::npos) << report;
}

TEST_F(BinkdLogTest, RotatedSetWithGzipReadsAsOneFile) {
  // The files of a weekly rotation, cut at every line: the older lines compressed, each
  // file with its own years, the newer file's name first. A session that runs across the
  // cut (a call and its refusal, a password failure across New Year) counts once.
  const std::string_view log = kNewYearLog;
  Configure("binkd*");
  for (std::size_t cut = log.find('\n') + 1; cut < log.size(); cut = log.find('\n', cut) + 1) {
    std::filesystem::remove(Path("binkd.1.gz"));
    WriteText("binkd", log.substr(cut));
    WriteText("binkd.1", log.substr(0, cut));
    ASSERT_EQ(std::system(("gzip -n " + Path("binkd.1").string()).c_str()), 0);
    EXPECT_EQ(RunOnSecondOfJanuary().status, 0);
    // The older file ends in December, after the run's date: its lines are of 2026.
    EXPECT_EQ(Tables(), Cp866File(std::string(kNewYearB) + std::string(kNewYearFailures)))
        << "cut before " << log.substr(cut, 24);
  }
}

TEST_F(BinkdLogTest, BothLogsAndAMissingOne) {
  WriteText("k.cfg",
            "Tovark.Log tosser.log\nBinkd.Log binkd.log\nSquish.Cfg squish.cfg\nPeriod 5,00:00 0,24:00\n"
            "Out.File.Name r.rep LB\n");
  WriteText("squish.cfg", "");
  WriteText("tosser.log", "01 Jan 27  10:00:00 Sent to 2:5020/2 - 2048\n");
  WriteText("binkd.log", kNewYearLog);
  RunResult run = RunOnSecondOfJanuary();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "Parsing k.cfg... Done.\nParsing tosser.log... Done.\nParsing binkd.log... "
                         "Done.\nWriting output files... Done.\n");
  EXPECT_NE(ReadRaw("r.rep").find(Cp866File("║2:5020/2          ║    0.0k║    2.0k║    0║")), std::string::npos);
  EXPECT_NE(ReadRaw("r.rep").find(Cp866File(std::string(kNewYearB))), std::string::npos);

  // A mailer's log that cannot be opened ends the run, the reports as they were.
  const std::string before = ReadRaw("r.rep");
  std::filesystem::remove(Path("binkd.log"));
  run = RunOnSecondOfJanuary();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(Cp866("Parsing binkd.log... Не могу открыть файл binkd.log\n")), std::string::npos) << run.out;
  EXPECT_EQ(ReadRaw("r.rep"), before);
}

TEST_F(BinkdLogTest, HostileLinesNeverFailTheRun) {
  // Real lines cut and mixed at random, with NULs, long lines, bytes of every value,
  // months and times out of range; then the New Year log, whose report must come out
  // as it does alone: no earlier line leaves a session open in its way.
  std::mt19937 random(25);
  const std::vector<std::string> pieces = {"+ 15 Dec 23:59:01 [",
                                           "13] ",
                                           "call to 2:5020/",
                                           "done (to 2:5020/2@fidonet, OK, S/R: 1/1 (",
                                           "10240/2048 bytes))",
                                           "rcvd: x (",
                                           "5000, 5000.00 CPS, ",
                                           "? 32 Foo 25:61:61 [",
                                           "incoming session with ",
                                           "addr: ",
                                           std::string(1, '\0'),
                                           "\n",
                                           std::string(10000, 'x'),
                                           "\x1b[31m<b>&amp;",
                                           "]",
                                           " ",
                                           "\xFF\x80"};
  std::string log;
  for (int i = 0; i < 20000; ++i) log += pieces[random() % pieces.size()];
  log += "\n";
  // Every session the noise opened (its lines of 15 December, outside the window) ends
  // before the New Year's lines.
  log += "+ 15 Dec 23:59:59 [13] done (to 9:9/9@fidonet, OK, S/R: 0/0 (0/0 bytes))\n";
  WriteRaw("binkd.log", log + std::string(kNewYearLog));
  Configure("binkd.log");
  const RunResult run = RunOnSecondOfJanuary();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Tables(), Cp866File(std::string(kNewYearB) + std::string(kNewYearFailures)));
}

}  // namespace
}  // namespace kestrum::e2e
