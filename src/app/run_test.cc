// Tests of the run as a whole that look inside it: a log long enough to be read in chunks
// by the program itself writes the same reports whatever the number of reading threads.
#include "app/run.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/local_time.h"
#include "platform/sink.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::MakeLog;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Noon of 10 December 2026; with "Period 1,00:00 0,00:00" the window is 9 December.
const std::int64_t kNow = CivilSeconds(2026, 11, 10, 12, 0, 0);

class RunTest : public testing_support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = (dir_ / "tosser.log").string();
  }

  const testing_support::ScopedTimeZone zone_{"UTC"};
  std::string path_;
};

TEST_F(RunTest, WritesTheSameReportsWithAnyNumberOfThreads) {
  // A log long enough to be read in chunks by the program itself: two chunks and more.
  const std::string block = MakeLog(20000, 4);
  std::string log;
  while (log.size() < 2 * kestrum::Run::kLogChunkSize + TextReader::kBlockSize) log += block;
  WriteBytes(path_, log);
  WriteBytes(dir_ / "Squish.cfg", "EchoArea RU.LINUX d:\\msg\\linux\r\nEchoArea OLD.AREA d:\\msg\\old -0\r\n");
  // Yesterday, and the three days of the log with the days and hours of each, each against
  // the window before; areas ignored, deleted and unknown, the unknown ones shown or not:
  // the days and hours count the areas that the run's configuration shows, whichever
  // thread meets them first.
  const auto run_with = [&](unsigned threads, const char* period, const char* show_unknown) {
    const std::string report = (dir_ / ("r" + std::to_string(threads))).string();
    WriteBytes(dir_ / "k.cfg", "Tovark.Log " + path_ + "\r\nSquish.Cfg " + (dir_ / "Squish.cfg").string() +
                                   "\r\nPeriod " + period + "\r\nIgnore.Area SU.GENERAL\r\nDeletedArea 3 N5020.TALK" +
                                   "\r\nShow.Unknown.Area " + show_unknown + "\r\nOut.File.Name " + report +
                                   " AIiEPDdLFTXCHRQS\r\n");
    StringSink console;
    kestrum::Run run(console, [] { return kNow; });
    run.set_log_threads(threads);
    EXPECT_EQ(run.Main({"-c", (dir_ / "k.cfg").string()}), kExitOk) << console.text();
    EXPECT_EQ(run.read_log_in_chunks(), threads > 1) << threads << " threads";
    return ReadBytes(report);
  };
  for (const char* period : {"1,00:00 0,00:00", "2,00:00 0,24:00"}) {
    for (const char* show_unknown : {"Yes", "No"}) {
      const std::string alone = run_with(1, period, show_unknown);
      EXPECT_NE(alone.find("Ru.Linux"), std::string::npos);
      EXPECT_EQ(run_with(2, period, show_unknown), alone) << period << ", unknown areas shown: " << show_unknown;
    }
  }
}

}  // namespace
}  // namespace kestrum
