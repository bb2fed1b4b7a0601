// End-to-end tests of a log kept as several files: split and compressed by gzip itself,
// named in every order, the set gives the reports of the one file holding all its lines;
// damaged and refused files end the run with the reports kept; a rotation under way (a
// compressed copy, or a copy of the head before the truncation) is read once; files that
// overlap are named; a decompression bomb is read in bounded memory.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kestrum::e2e {
namespace {

constexpr std::string_view kDate = "2002-07-05 12:00:00";
constexpr std::array<std::string_view, 4> kRotatedNames = {"tosser.log.3.gz", "tosser.log.2.gz", "tosser.log.1",
                                                           "tosser.log"};

class LogSetsTest : public E2eTest {
 protected:
  // Four days of a tosser's log in time order, cut into four parts at day boundaries.
  // Areas first met in later parts tie with earlier ones, so that the order in which the
  // parts are read shows in the reports.
  void SetUp() override {
    E2eTest::SetUp();
    const std::array<std::string_view, 4> areas = {"SU.GENERAL", "RU.LINUX", "N5020.TALK", "FIDO7.SOFT"};
    for (int day = 1; day <= 4; ++day) {
      std::string part;
      for (int minute = 0; minute < 300; minute += 7) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d Jul 02  %02d:%02d:%02d ", day, 8 + minute / 60, minute % 60,
                      minute % 50);
        const std::string_view area = areas[static_cast<std::size_t>((day + minute / 7) % day)];
        part += std::string(stamp) + std::string(area) + ": toss - 3 (" + std::to_string(100 * (minute % 4)) +
                " bytes), dupes - 1, sent - 2\n";
        part += std::string(stamp) + "[Inbound] 0000ABCD.PKT (" + std::to_string(minute * 13) + " bytes) from 2:5020/" +
                std::to_string(day) + ".0\n";
        part += std::string(stamp) + "Sent to 2:5030/" + std::to_string(5 - day) + " - 500\n";
        part += std::string(stamp) + "Tossing mail...\n";
      }
      parts_.push_back(part);
    }
    WriteText("squish.cfg", "EchoArea SU.GENERAL C:\\Squish\\SuGen\nEchoArea RU.LINUX C:\\Squish\\Linux\n");
  }

  // Runs with the log named; answers the console with the log's name taken out, and the
  // report's bytes.
  RunResult RunWith(std::string_view log_name, bool debug = false) {
    WriteText("k.cfg", "Tovark.Log " + std::string(log_name) +
                           "\nSquish.Cfg squish.cfg\nPeriod 7,00:00 0,00:00\nOut.File.Name r.lst AIiEDdPTFXLCH\n" +
                           (debug ? "Debug Yes\n" : ""));
    RunResult run = Run({"-c", "k.cfg"}, kDate, "UTC");
    const std::size_t at = run.out.find(log_name);
    if (at != std::string::npos) run.out.replace(at, log_name.size(), "LOG");
    return run;
  }

  // Runs a shell command in the test's folder.
  void Shell(const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + command).c_str()), 0) << command;
  }

  std::vector<std::string> parts_;
};

TEST_F(LogSetsTest, RotatedAndCompressedInEveryOrderOfNamesReportsAsTheOneFile) {
  std::string whole;
  for (const std::string& part : parts_) whole += part;
  WriteText("whole.log", whole);
  const RunResult one = RunWith("whole.log");
  ASSERT_EQ(one.status, 0) << one.out;
  const std::string report = ReadRaw("r.lst");
  ASSERT_NE(report.find("Ru.Linux"), std::string::npos);
  const RunResult one_debug = RunWith("whole.log", true);
  const std::array<std::string, 3> debug_files = {ReadRaw("f1.txt"), ReadRaw("f2.txt"), ReadRaw("f3.txt")};

  // Each part plain and as gzip writes it at its default level.
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    WriteText("p" + std::to_string(k), parts_[k]);
    Shell("gzip -k p" + std::to_string(k));
  }
  std::filesystem::create_directory(Path("set"));
  std::array<std::size_t, 4> order = {0, 1, 2, 3};  // which part each rotated name holds
  int runs = 0;
  do {
    for (const auto& entry : std::filesystem::directory_iterator(Path("set"))) std::filesystem::remove(entry);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::string_view name = kRotatedNames[k];
      const std::string from = "p" + std::to_string(order[k]) + (name.ends_with(".gz") ? ".gz" : "");
      std::filesystem::copy_file(Path(from), Path("set") / std::string(name));
    }
    std::filesystem::remove(Path("r.lst"));
    const bool debug = runs % 6 == 0;
    const RunResult set = RunWith("set/tosser.log*", debug);
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, debug ? one_debug.out : one.out);
    EXPECT_EQ(ReadRaw("r.lst"), report) << "parts in the order " << order[0] << order[1] << order[2] << order[3];
    if (debug) {
      EXPECT_EQ(ReadRaw("f1.txt"), debug_files[0]);
      EXPECT_EQ(ReadRaw("f2.txt"), debug_files[1]);
      EXPECT_EQ(ReadRaw("f3.txt"), debug_files[2]);
    }
    ++runs;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(LogSetsTest, DamagedOrRefusedFilesEndTheRunAndKeepTheReports) {
  for (std::size_t k = 0; k < parts_.size(); ++k) WriteText("tosser.log." + std::to_string(k), parts_[k]);
  Shell("gzip tosser.log.1 tosser.log.2 tosser.log.3 && cp tosser.log.2.gz good.gz");
  const std::string size = std::to_string(std::filesystem::file_size(Path("good.gz")));
  struct Case {
    std::string make;  // shell command that damages or replaces tosser.log.2.gz
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"head -c " + std::to_string(std::stoul(size) / 2) + " good.gz > tosser.log.2.gz", "tosser.log.2.gz",
       "повреждён: сжатые данные оборваны"},
      {"head -c " + std::to_string(std::stoul(size) - 3) + " good.gz > tosser.log.2.gz", "tosser.log.2.gz",
       "повреждён: сжатые данные оборваны"},
      {"cp good.gz tosser.log.2.gz && printf '\\001' | dd of=tosser.log.2.gz bs=1 seek=" +
           std::to_string(std::stoul(size) - 7) + " conv=notrunc 2>/dev/null",
       "tosser.log.2.gz", "повреждён: неверная контрольная сумма"},
      {"cp good.gz tosser.log.2.gz && echo garbage >> tosser.log.2.gz", "tosser.log.2.gz",
       "повреждён: после сжатых данных лишние байты"},
      {"gunzip -c good.gz | xz > tosser.log.2.xz", "tosser.log.2.xz", "сжат форматом xz, такие файлы не читаются"},
  };
  WriteRaw("r.lst", "the report of the night before\r\n");
  for (const Case& c : cases) {
    Shell("rm -f tosser.log.2.*; " + c.make);
    const RunResult run = RunWith("tosser.log.*");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string(kBanner) + "Parsing k.cfg... Done.\nParsing LOG... " +
                           Cp866("\nФайл " + c.file + " " + c.message + "\n"));
    EXPECT_EQ(ReadRaw("r.lst"), "the report of the night before\r\n") << c.make;
  }
  const RunResult none = RunWith("nothing*");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, std::string(kBanner) + "Parsing k.cfg... Done.\nParsing LOG... " +
                          Cp866("Не могу открыть файл nothing*\n"));
}

TEST_F(LogSetsTest, ARotationUnderWayIsReadOnceAndSaidSo) {
  std::string whole;
  for (const std::string& part : parts_) whole += part;
  WriteText("whole.log", whole);
  const RunResult one = RunWith("whole.log");
  const std::string report = ReadRaw("r.lst");
  // logrotate has written tosser.log.1.gz and not yet removed tosser.log.1.
  WriteText("tosser.log.2.gz", parts_[0] + parts_[1]);
  Shell("gzip -f tosser.log.2.gz 2>/dev/null; mv tosser.log.2.gz.gz tosser.log.2.gz");
  WriteText("tosser.log.1", parts_[2]);
  Shell("gzip -k tosser.log.1");
  WriteText("tosser.log", parts_[3]);
  const RunResult set = RunWith("tosser.log*");
  EXPECT_EQ(set.status, 0);
  std::string expected = one.out;
  expected.insert(expected.find("Done.\nWriting"),
                  Cp866("\nЧитается только tosser.log.1: tosser.log.1.gz - его копия, ещё не законченная ротацией\n"));
  EXPECT_EQ(set.out, expected);
  EXPECT_EQ(ReadRaw("r.lst"), report);
}

TEST_F(LogSetsTest, ACopyOfTheLogsHeadIsReadOnceAndFilesThatOverlapAreNamed) {
  std::string whole;
  for (const std::string& part : parts_) whole += part;
  WriteText("whole.log", whole);
  const RunResult one = RunWith("whole.log");
  const std::string report = ReadRaw("r.lst");
  const auto check = [&] { return Run({"-t", "-c", "k.cfg"}, kDate, "UTC").out; };

  // logrotate's copytruncate caught between the copy, stopped inside a line, and the
  // truncation: the live log still holds every line.
  WriteText("tosser.log.1", whole.substr(0, whole.size() / 2 + 10));
  WriteText("tosser.log", whole);
  const RunResult set = RunWith("tosser.log*");
  EXPECT_EQ(set.status, 0);
  std::string expected = one.out;
  expected.insert(
      expected.find("Parsing LOG... ") + 15,
      Cp866("\nЧитается только tosser.log: tosser.log.1 - копия его начала, ещё не законченная ротацией\n"));
  EXPECT_EQ(set.out, expected);
  EXPECT_EQ(ReadRaw("r.lst"), report);
  EXPECT_NE(check().find(Cp866("Предупреждение: читается только tosser.log: tosser.log.1 - копия его начала")),
            std::string::npos);

  // Two files whose days interleave: read as they are, and named.
  WriteText("tosser.log.1", parts_[0] + parts_[2]);
  WriteText("tosser.log", parts_[1] + parts_[3]);
  const RunResult mixed = RunWith("tosser.log*");
  EXPECT_EQ(mixed.status, 0);
  const std::string overlap =
      "Записи файлов лога tosser.log.1 и tosser.log идут в одно время: строки одного времени сосчитаны дважды?";
  EXPECT_NE(mixed.out.find(Cp866("\n" + overlap + "\nDone.\nWriting")), std::string::npos) << mixed.out;
  EXPECT_NE(check().find(Cp866("Предупреждение: записи файлов лога tosser.log.1 и tosser.log идут в одно время")),
            std::string::npos);
}

TEST_F(LogSetsTest, ALineEndsWithItsFile) {
  // The older file ends without a newline: its last line ends there, in the counts and in
  // the debug files alike, and is never joined with the first line of the next file.
  WriteRaw("a.log", "04 Jul 02  10:00:00 SU.GENERAL: toss - 2 (20 bytes)\r\n04 Jul 02  10:01:00 Tossing mail...");
  WriteRaw("b.log", "04 Jul 02  11:00:00 RU.LINUX: toss - 1 (10 bytes)\r\n04 Jul 02  11:01:00 Tossing mail...");
  Shell("gzip b.log");
  const RunResult run = RunWith("?.log*", true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "Parsing k.cfg... Done.\nParsing LOG... Done.\nWriting output files... Done.\n" +
                         Cp866("Всего из лога прочитано  4 строк\nПопало в заданный период 4 строк\n"
                               "Содержали информацию об эхах  2 строк\nСодержали информацию о линках 0 строк\n"));
  EXPECT_EQ(ReadRaw("f1.txt"), "SU.GENERAL: toss - 2 (20 bytes)\r\nRU.LINUX: toss - 1 (10 bytes)\r\n");
  EXPECT_EQ(ReadRaw("f3.txt"), "04 Jul 02  10:01:00 Tossing mail...\r\n04 Jul 02  11:01:00 Tossing mail...");
}

TEST_F(LogSetsTest, ADecompressionBombIsReadInBoundedMemory) {
  KESTRUM_SKIP_ON_WINDOWS("the memory of wine's processes is not kestrum's");
  // 256 MiB of log lines, a thousandth of that compressed: memory does not follow.
  constexpr long long kLines = 256LL * 1024 * 1024 / 52;
  Shell("yes '04 Jul 02  10:00:00 SU.GENERAL: toss - 1 (10 bytes)' | head -n " + std::to_string(kLines) +
        " | gzip > bomb.gz");
  ASSERT_LT(std::filesystem::file_size(Path("bomb.gz")), 1U << 20);
  const RunResult run = RunWith("bomb.gz");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(ReadRaw("r.lst").find(std::to_string(kLines)), std::string::npos);
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 96 * 1024) << "KiB at most, of kestrum and the tools it ran beside";
}

}  // namespace
}  // namespace kestrum::e2e
