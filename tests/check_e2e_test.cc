// End-to-end tests of kestrum -t: one line for each mistake, saying where and what is
// expected; what a run would read and write; the warnings on hand-made logs; an exit
// status that tells whether a run would succeed; and no file created or changed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace kestrum::e2e {
namespace {

// The fixed "now" of every check run here: with the usual Period 1,00:00 0,00:00 the period runs
// from 4 July 00:00 to 5 July 00:00, as the full listing below shows.
constexpr std::string_view kDate = "2002-07-05 12:00:00";

// Helpers shared by the check tests: Configure writes k.cfg and fills in a Squish file and a
// tosser log only where none exists yet, so a test that writes its own first keeps it.
class CheckTest : public E2eTest {
 protected:
  // Tovark.Log, Squish.Cfg and Period on lines 1 to 3, then the lines given.
  void Configure(std::string_view lines, std::string_view period = "Period 1,00:00 0,00:00\n") {
    WriteText("k.cfg", "Tovark.Log tosser.log\nSquish.Cfg squish.cfg\n" + std::string(period) + std::string(lines));
    if (!Exists("squish.cfg")) WriteText("squish.cfg", "EchoArea SU.GENERAL C:\\Q\n");
    // A log that holds the whole period: it begins the day before.
    if (!Exists("tosser.log"))
      WriteText("tosser.log", "03 Jul 02  23:00:00 Tosser started\n04 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n");
  }
  RunResult Check() const { return Run({"-t", "-c", "k.cfg"}, kDate); }
  // The output's line that begins with the text given (UTF-8), or empty.
  static std::string LineOf(const RunResult& run, std::string_view start) {
    // The program's output is in CP866, so the UTF-8 start is converted before it is compared byte
    // by byte.
    const std::string prefix = Cp866(start);
    // Walks the output line by line; a last line without a newline gives end == npos, so substr
    // takes the rest and the loop stops after it.
    for (std::size_t at = 0; at < run.out.size();) {
      const std::size_t end = run.out.find('\n', at);
      const std::string line = run.out.substr(at, end - at);
      // rfind with position 0 matches only at the line's start, so this is a starts-with test.
      if (line.rfind(prefix, 0) == 0) return line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    // An empty result makes any comparison with a non-empty expected line fail, naming the missing
    // line in the test output.
    return {};
  }
};

TEST_F(CheckTest, EachMistakeIsOneLineThatSaysWhereAndWhat) {
  struct Case {
    std::string_view line;      // line 4 of k.cfg
    std::string_view squish;    // the Squish file, when not the usual one
    std::string_view expected;  // the line -t prints (ending in a newline), or its start
    std::string_view last;      // the last line
  };
  // Every error case here has exactly one error, so one summary text serves them all.
  const std::string_view fails = "Прогон не пройдёт: ошибок: 1.";
  const std::vector<Case> cases = {
      {"Out.File.Name r.txt AZ", "", "k.cfg, строка 4: Out.File.Name: нет отчёта с буквой Z; буквы отчётов: + A ",
       fails},
      {"Out.File.Name r.txt", "",
       "k.cfg, строка 4: Out.File.Name: ожидается путь и буквы отчётов, например: report.txt AIE", fails},
      {"Out.Html.Name p.html A+", "",
       "k.cfg, строка 4: Out.Html.Name: + (дописывать) не годится для страницы: она всегда пишется целиком", fails},
      {"Out.File.Name nodir/r.txt A", "", "k.cfg, строка 4: Out.File.Name: папки nodir нет", fails},
      {"Out.File.Name r.txt A more", "",
       "k.cfg, строка 4: Out.File.Name: предупреждение: лишние слова \"more\" ничего не значат",
       "Прогон пройдёт успешно, предупреждений: 1."},
      {"Period 1,00:00 0,00:00 junk", "",
       "k.cfg, строка 4: Period: предупреждение: лишние слова \"junk\" ничего не значат",
       "Прогон пройдёт успешно, предупреждений: 1."},
      {"Period 1,00", "",
       "k.cfg, строка 4: Period: ожидается Period Д1,ЧЧ:ММ Д2,ЧЧ:ММ (дней назад, час и минута начала и конца), "
       "например Period 1,00:00 0,00:00, или LastMonth, ThisMonth, LastYear, ThisYear",
       fails},
      {"Period 0,10:00 0,10:00", "", "k.cfg, строка 4: Period: начало периода не раньше его конца", fails},
      {"Debug Da", "", "k.cfg, строка 4: Debug: Возможные значения Yes и No (значение \"Da\")", fails},
      {"Tovark.Log", "", "k.cfg, строка 4: Tovark.Log: пустое значение: нужно имя файла", fails},
      {"Scren.Wide 80", "", "k.cfg, строка 4: Scren.Wide: неизвестное ключевое слово", fails},
      {"", "EchoArea SU.GENERAL C:\\Q\nAddress 2:5020/1\n",
       "squish.cfg, строка 2: Address: не строка эхи: это ключевое слово полного конфига Squish? Файл одних строк эх "
       "делает kestrum-post -q squish.cfg -w ФАЙЛ, его и назовите в Squish.Cfg",
       fails},
      // The hint comes once.
      {"", "Address 2:5020/1\nOrigin A node\n", "squish.cfg, строка 2: Origin: не строка эхи\n",
       "Прогон не пройдёт: ошибок: 2."},
  };
  // Each case runs in the same folder, so the Squish file is restored at the end of the loop body.
  for (const Case& c : cases) {
    // Written before Configure, which keeps an existing squish.cfg, so the case's own file is the
    // one checked.
    if (!c.squish.empty()) WriteText("squish.cfg", c.squish);
    Configure(std::string(c.line) + "\nOut.File.Name ok.txt A\n");
    const RunResult run = Check();
    // Searches by the expected text up to its second ": ", e.g. "k.cfg, строка 4: Out.File.Name";
    // with only one ": " the second find is npos and the whole text is used.
    const std::string line = LineOf(run, c.expected.substr(0, c.expected.find(": ", c.expected.find(": ") + 2)));
    // An expected text that ends in a newline is the whole line, any other its start.
    EXPECT_EQ(c.expected.ends_with('\n') ? line + "\n" : line.substr(0, Cp866(c.expected).size()), Cp866(c.expected))
        << c.line << c.squish;
    // The summary must be the output's last line, and it carries the error or warning count.
    EXPECT_TRUE(run.out.ends_with(Cp866(c.last) + "\n")) << c.line << c.squish;
    // Warnings alone leave status 0; any error gives 1.
    EXPECT_EQ(run.status, c.last.starts_with("Прогон не пройдёт") ? 1 : 0) << c.line << c.squish;
    // Restores the usual one-area Squish file so the next case does not inherit a broken one.
    WriteText("squish.cfg", "EchoArea SU.GENERAL C:\\Q\n");
  }
  // A Debug file that cannot be created, where a folder has its name.
  std::filesystem::create_directory(Path("f2.txt"));
  // A folder already holds the name the Debug file would take, so creating that file must fail.
  Configure("Debug Yes\n");
  const RunResult run = Check();
  EXPECT_EQ(LineOf(run, "Ошибка: Debug"),
            Cp866("Ошибка: Debug: файл f2.txt в текущей папке нельзя создать или записать"));
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, ShowsWhatARunWouldReadAndWriteAndChangesNothing) {
  Configure("Out.File.Name new.txt AId\nOut.File.Name old.txt +X\nOut.Html.Name page.html C\n");
  // Of the four dated lines only 4 Jul 10:00 lies in 4 Jul 00:00–5 Jul 00:00; 3 Jul 23:59 is
  // before it and 5 Jul 11:00 after it, giving "строк 4, в периоде 1".
  WriteText("tosser.log",
            "garbage before the first stamp\n"
            "03 Jul 02  23:59:00 Tossing SU.GENERAL: 1 msgs\n"
            "04 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n"
            "05 Jul 02  11:00:00 Tossing SU.GENERAL: 2 msgs\n");
  // old.txt exists, so it is listed as "есть, будет дописан" rather than to be created.
  WriteText("old.txt", "kept\n");
  // A listing of the folder taken before the run, compared afterwards to prove -t writes nothing.
  const Listing before = List();
  const RunResult run = Check();
  // The 176 bytes are the 172 characters of text given plus one byte for each of its four lines.
  EXPECT_EQ(run.out, std::string(kBanner) + Cp866("Настройки: k.cfg\n"
                                                  "Файл эх (Squish.Cfg): squish.cfg\n"
                                                  "Период: c  0:00:00  4/07/02 по  0:00:00  5/07/02 (время UTC+04:00)\n"
                                                  "Лог тоссера (Tovark.Log): tosser.log\n"
                                                  "  176 байт, не сжат\n"
                                                  "  первая запись 03/07/02 23:59, последняя 05/07/02 11:00\n"
                                                  "  строк 4, в периоде 1\n"
                                                  "Файл отчётов new.txt: нет, будет создан\n"
                                                  "  A  Живые эхи: Imp kb Exp Dup\n"
                                                  "  I  Импортировано в Эхи: kb Msg %\n"
                                                  "  d  Мёртвые эхи: (список без таблицы)\n"
                                                  "Файл отчётов old.txt: есть, будет дописан\n"
                                                  "  +  дописывать, а не заменять\n"
                                                  "  X  Дёргали AreaFix: Раз %\n"
                                                  "Файл страницы page.html: нет, будет создан\n"
                                                  "  C  По дням: Imp kb Exp Dup\n"
                                                  "Прогон пройдёт успешно.\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(List(), before);  // nothing created, nothing written
}

// Each case is one log against one period; the warnings must appear in the order given and only
// those, with status 0 throughout.
TEST_F(CheckTest, WarnsOfAPeriodThatCountsNothing) {
  struct Case {
    std::string_view period;
    std::string_view log;
    std::vector<std::string_view> warnings;
  };
  // In the second case the log ends 2 Jul 10:00, and the period ends 5 Jul 00:00, more than a day
  // later, so both the empty-period warning and the stopped-log warning appear.
  const std::vector<Case> cases = {
      {"",
       "04 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n",
       {"Предупреждение: Period не задан: прогон не сосчитает ни одной строки, а отчёты выйдут с пустым периодом"}},
      // The tosser stopped writing two days ago.
      {"Period 1,00:00 0,00:00\n",
       "02 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n",
       {"Предупреждение: ни одна строка лога tosser.log не попала в период",
        "Предупреждение: последняя запись лога tosser.log (02/07/02 10:00) старше конца периода больше чем на сутки: "
        "тоссер перестал писать лог?"}},
      // The last line a day and a half before the end, inside a longer period that the
      // log begins after.
      {"Period 3,00:00 0,00:00\n",
       "03 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n",
       {"Предупреждение: лог tosser.log начинается с 03/07/02 10:00, позже начала периода: отчёты будут неполными",
        "Предупреждение: последняя запись лога tosser.log (03/07/02 10:00) старше конца периода больше чем на сутки: "
        "тоссер перестал писать лог?"}},
      // A period that ends tomorrow: the log is measured against now, and is on time.
      {"Period 2,00:00 0,24:00\n",
       "02 Jul 02  23:59:00 Tosser started\n04 Jul 02  23:00:00 Tossing SU.GENERAL: 3 msgs\n",
       {}},
      // The first line in the period's first minute: the log holds all of it.
      {"Period 1,00:00 0,00:00\n",
       "04 Jul 02  00:00:59 Tosser started\n04 Jul 02  23:00:00 Tossing SU.GENERAL: 3 msgs\n",
       {}},
      {"Period 1,00:00 0,00:00\n",
       "no stamp at all\n",
       {"Предупреждение: в логе tosser.log нет строк с датой",
        "Предупреждение: ни одна строка лога tosser.log не попала в период"}},
  };
  for (const Case& c : cases) {
    // Written before Configure, which keeps an existing tosser.log.
    WriteText("tosser.log", c.log);
    Configure("Out.File.Name r.txt A\n", c.period);
    const RunResult run = Check();
    std::string warnings;
    for (const std::string_view warning : c.warnings) warnings += Cp866(warning) + "\n";
    // The warnings form one block between the first "Предупреждение" and the summary line
    // beginning "Прогон"; with none, the block must be empty.
    const std::size_t first = run.out.find(Cp866("Предупреждение"));
    const std::size_t reports = run.out.find(Cp866("Прогон"));
    EXPECT_EQ(first == std::string::npos ? "" : run.out.substr(first, reports - first), warnings) << c.log;
    // The summary's count must equal the number of warnings, and its text changes when there are
    // none.
    EXPECT_TRUE(run.out.ends_with(c.warnings.empty() ? Cp866("Прогон пройдёт успешно.\n")
                                                     : Cp866("Прогон пройдёт успешно, предупреждений: " +
                                                             std::to_string(c.warnings.size()) + ".\n")))
        << c.log;
    EXPECT_EQ(run.status, 0);
  }
}

// Report R compares with the window before the period, here 3 Jul 00:00 to 4 Jul 00:00.
TEST_F(CheckTest, AComparisonShowsItsWindowAndWarnsOfALogThatBeginsAfterIt) {
  WriteText("tosser.log", "04 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n");
  Configure("Out.File.Name r.txt R\n");
  const RunResult run = Check();
  EXPECT_EQ(LineOf(run, "Период сравнения"),
            Cp866("Период сравнения: c  0:00:00  3/07/02 по  0:00:00  4/07/02 (время UTC+04:00)"));
  // The one line, 4 Jul 10:00, is inside the period and outside the compared window, hence 1, 1,
  // 0.
  EXPECT_EQ(LineOf(run, "  строк"), Cp866("  строк 1, в периоде 1, в периоде сравнения 0"));
  // The log begins after the compared window's start but not after the period's, so only the
  // comparison warning appears.
  EXPECT_EQ(LineOf(run, "Предупреждение"),
            Cp866("Предупреждение: лог tosser.log начинается с 04/07/02 10:00, позже начала периода сравнения: "
                  "сравнение будет неполным"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(CheckTest, APathNamedAgainWithoutPlusIsWarnedOf) {
  // The second line replaces what the first wrote; the third only appends to it.
  Configure("Out.File.Name r.txt L\nOut.File.Name r.txt A\nOut.File.Name r.txt +A\n");
  const RunResult run = Check();
  // Only the second line warns: it replaces r.txt without +, while the third's +A appends.
  EXPECT_EQ(LineOf(run, "Предупреждение"),
            Cp866("Предупреждение: r.txt назван ещё раз: отчёты прежней строки заменит более поздняя"));
  EXPECT_TRUE(run.out.ends_with(Cp866("Прогон пройдёт успешно, предупреждений: 1.\n"))) << run.out;
  EXPECT_EQ(run.status, 0);
}

TEST_F(CheckTest, AMissingLogIsNamedWithTheReasonAndTheFolder) {
  // Configure also writes the Squish file; k.cfg is then overwritten to name a log that does not
  // exist.
  Configure("Out.File.Name r.txt A\n");
  WriteText("k.cfg", "Tovark.Log nosuch.log\nSquish.Cfg squish.cfg\nPeriod 1,00:00 0,00:00\n");
  const RunResult run = Check();
  // Only the start is compared because the folder named at the end depends on where the test runs.
  EXPECT_NE(LineOf(run, "Ошибка: не могу открыть лог nosuch.log: нет такого файла (относительно папки "), "");
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, ACompressedLogIsToldByItsFirstBytes) {
  // The xz bytes hold a NUL, so their string_view is built with an explicit length of 6; a plain
  // literal would stop at the NUL.
  const std::pair<std::string_view, std::string_view> cases[] = {{"\x1F\x8B\x08\x00", "gzip"},
                                                                 {std::string_view("\xFD"
                                                                                   "7zXZ\0",
                                                                                   6),
                                                                  "xz"},
                                                                 {"BZh91AY&SY", "bzip2"}};
  for (const auto& [bytes, name] : cases) {
    // Written raw so the leading bytes reach the file unchanged; the size line is then found by
    // its byte count.
    WriteRaw("tosser.log", bytes);
    Configure("Out.File.Name r.txt A\n");
    EXPECT_EQ(LineOf(Check(), "  " + std::to_string(bytes.size()) + " байт"),
              Cp866("  " + std::to_string(bytes.size()) + " байт, сжат " + std::string(name)));
  }
}

TEST_F(CheckTest, EachFileOfALogSetIsShownAndADamagedOneIsAnError) {
  WriteText("tosser.log.2", "03 Jul 02  10:00:00 Tossing SU.GENERAL: 1 msgs\n");
  WriteText("tosser.log.1", "04 Jul 02  10:00:00 Tossing SU.GENERAL: 3 msgs\n04 Jul 02  11:00:00 x\n");
  WriteText("tosser.log", "05 Jul 02  10:00:00 x\n");
  // The shell's gzip replaces tosser.log.2 with tosser.log.2.gz in the test folder.
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && gzip tosser.log.2").c_str()), 0);
  // The compressed size is read from disk rather than fixed in the expected text.
  const std::string gz_size = std::to_string(std::filesystem::file_size(Path("tosser.log.2.gz")));
  // The later Tovark.Log line, a pattern, is the one the listing shows.
  Configure("Out.File.Name r.txt A\n", "Period 1,00:00 0,00:00\nTovark.Log tosser.log*\n");
  RunResult run = Check();
  const std::string shown = run.out.substr(run.out.find(Cp866("Лог тоссера")));
  // The files of the set are listed oldest first; only tosser.log.1's two 4 July lines fall in the
  // period, giving "в периоде 2" in all.
  EXPECT_EQ(shown.substr(0, shown.find(Cp866("Файл отчётов"))),
            Cp866("Лог тоссера (Tovark.Log): tosser.log*\n"
                  "  tosser.log.2.gz\n"
                  "    " +
                  gz_size +
                  " байт, сжат gzip\n"
                  "    первая запись 03/07/02 10:00, последняя 03/07/02 10:00\n"
                  "    строк 1, в периоде 0\n"
                  "  tosser.log.1\n"
                  "    71 байт, не сжат\n"
                  "    первая запись 04/07/02 10:00, последняя 04/07/02 11:00\n"
                  "    строк 2, в периоде 2\n"
                  "  tosser.log\n"
                  "    23 байт, не сжат\n"
                  "    первая запись 05/07/02 10:00, последняя 05/07/02 10:00\n"
                  "    строк 1, в периоде 0\n"
                  "  всего строк 4, в периоде 2\n"));
  EXPECT_EQ(run.status, 0);

  // Cut short, the gzip file is damaged: a run would fail.
  std::filesystem::resize_file(Path("tosser.log.2.gz"), 30);
  run = Check();
  EXPECT_EQ(LineOf(run, "Ошибка"), Cp866("Ошибка: файл лога tosser.log.2.gz повреждён: сжатые данные оборваны"));
  EXPECT_EQ(run.status, 1);
}

TEST_F(CheckTest, TheMailersLogIsShownWithItsSessionsInThePeriod) {
  const std::string log =
      "+ 03 Jul 23:00:00 [10] binkd started\n"
      "+ 04 Jul 10:00:00 [11] call to 2:5020/2@fidonet\n"
      "+ 04 Jul 10:00:01 [11] addr: 2:5020/2@fidonet\n"
      "+ 04 Jul 10:00:02 [11] done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))\n"
      "+ 04 Jul 11:00:00 [12] call to 2:5020/3@fidonet\n"
      "? 04 Jul 11:00:00 [12] connection to 2:5020/3@fidonet failed: Connection refused\n";
  // Written raw so the file's size equals log.size(), which the expected line uses.
  WriteRaw("binkd.log", log);
  // Only the mailer's log and report B are configured, so no tosser log is listed.
  WriteText("k.cfg", "Binkd.Log binkd.log\nSquish.Cfg squish.cfg\nPeriod 1,00:00 0,00:00\nOut.File.Name r.txt B\n");
  WriteText("squish.cfg", "");
  RunResult run = Check();
  const std::string shown = run.out.substr(run.out.find(Cp866("Лог мейлера")));
  // Sessions 11 and 12 fall in 4 Jul 00:00–5 Jul 00:00; the 3 July line is outside it, so two are
  // counted, and the dates carry no year.
  EXPECT_EQ(shown.substr(0, shown.find(Cp866("Файл отчётов"))),
            Cp866("Лог мейлера (Binkd.Log): binkd.log\n  " + std::to_string(log.size()) +
                  " байт, не сжат\n"
                  "  первая запись 03/07 23:00, последняя 04/07 11:00 (без года)\n"
                  "  сеансов и звонков в периоде 2\n"));
  EXPECT_TRUE(run.out.ends_with(Cp866("Прогон пройдёт успешно.\n")));

  // Three days old, its sessions are outside the period, and the mailer may have stopped.
  WriteRaw("binkd.log", "+ 01 Jul 10:00:00 [11] call to 2:5020/2@fidonet\n");
  run = Check();
  EXPECT_TRUE(run.out.ends_with(
      Cp866("Предупреждение: ни один сеанс лога мейлера binkd.log не попал в период\n"
            "Предупреждение: последняя запись лога мейлера binkd.log старше конца периода больше чем на сутки: "
            "мейлер перестал писать лог?\nПрогон пройдёт успешно, предупреждений: 2.\n")));

  // Begun after the period's start, its year found by the run's rule.
  WriteRaw("binkd.log", log.substr(log.find('\n') + 1));
  EXPECT_EQ(
      LineOf(Check(), "Предупреждение"),
      Cp866("Предупреждение: лог binkd.log начинается с 04/07/02 10:00, позже начала периода: отчёты будут неполными"));
}

TEST_F(CheckTest, ReportsWhoseLogIsNotGivenAreWarnedOf) {
  WriteRaw("binkd.log", "+ 04 Jul 10:00:00 [11] call to 2:5020/2@fidonet\n");
  WriteText("tosser.log", "04 Jul 02  10:00:00 Tossing...\n");
  WriteText("squish.cfg", "");
  const struct {
    const char* logs;      // the log lines of k.cfg
    const char* expected;  // the warning, or nothing
  } cases[] = {
      {"Binkd.Log binkd.log\n",
       "Предупреждение: отчёты AL берут цифры из лога тоссера, а Tovark.Log не задан: они будут пусты\n"},
      {"Tovark.Log tosser.log\n",
       "Предупреждение: отчёты B берут цифры из лога мейлера, а Binkd.Log не задан: они будут пусты\n"},
      {"Tovark.Log tosser.log\nBinkd.Log binkd.log\n", ""},
  };
  // Reports A and L read the tosser's log and B the mailer's, across two files, one appended; a
  // warning names the letters whose log is absent.
  for (const auto& c : cases) {
    WriteText("k.cfg", std::string(c.logs) +
                           "Squish.Cfg squish.cfg\nPeriod 1,00:00 0,00:00\nOut.File.Name r.txt AB\n"
                           "Out.File.Name s.txt +LB\n");
    const RunResult run = Check();
    // The phrase must appear exactly when a warning is expected, so the case with both logs checks
    // that none is printed.
    EXPECT_EQ(run.out.find(Cp866("берут цифры из лога")) != std::string::npos, *c.expected != '\0') << c.logs;
    if (*c.expected != '\0') {
      EXPECT_NE(run.out.find(Cp866(c.expected)), std::string::npos) << c.logs << run.out;
    }
    EXPECT_EQ(run.status, 0) << c.logs;
  }
}

TEST_F(CheckTest, OtherCommandLinesWithTKeepTheUsage) {
  // k.cfg exists, so the usage comes from the form of the arguments alone.
  Configure("");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-t", "-c"}, {"-t", "k.cfg"}, {"-c", "k.cfg", "-t"}, {"-t", "-t"}, {"-T"}, {"-t", "-c", "k.cfg", "x"}}) {
    const RunResult run = Run(args);
    EXPECT_EQ(run.out, std::string(kBanner) + "Usage: Kestrum [-c filename]\n") << args.size() << args.back();
    // A bad command line gives status 2, apart from 1 for a run that fails.
    EXPECT_EQ(run.status, 2);
  }
}

// The figure that follows a text in the output (UTF-8), or -1.
long FigureAfter(const std::string& out, std::string_view text) {
  const std::size_t at = out.find(Cp866(text));
  // strtol skips the spaces after the text and returns 0 when no digits follow; -1 means only that
  // the text is absent.
  return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + Cp866(text).size(), nullptr, 10);
}

// The sessions and calls of report B's total row: its four columns of sessions.
long SessionsOfB(const std::string& report) {
  // The total row is searched after the "Сеансы связи:" heading so another table's total is not
  // taken; without the heading the search starts at npos and also fails.
  const std::size_t at = report.find(Cp866("Всего по "), report.find(Cp866("Сеансы связи:")));
  if (at == std::string::npos) return -1;
  const std::string row = report.substr(at, report.find('\n', at) - at);
  long sum = 0;
  std::size_t cell = 0;
  // Each step moves just past the next bar, starting from "Всего по", so the four sums are in-OK,
  // in-failed, out-OK and out-failed; for the New Year table that is 0+2+1+2 = 5.
  for (int column = 0; column < 4; ++column) {
    cell = row.find('\xBA', cell) + 1;  // the double bar
    sum += std::strtol(row.c_str() + cell, nullptr, 10);
  }
  return sum;
}

TEST_F(CheckTest, CountsWhatTheRunCountsOnRandomLogs) {
  // A rotated tosser log with a gzip member, starting inside the compared window or
  // before it, and binkd's log across New Year and across a rotation, a session open at
  // the end of one file ending in the next: -t's lines and sessions are the run's.
  std::mt19937 random(30);
  // A number in [0, n) from the seeded generator, so every round is the same on each run.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 3; ++round) {
    // The tosser's lines, from 30 or 31 December to 2 January, in time order.
    std::string tosser;
    // Round 0 starts 30 Dec 00:00, the others 36 hours later, 31 Dec 12:00. With the run on 2 Jan
    // 12:00 the period is 1 Jan, the compared window 31 Dec, so only later rounds begin inside
    // that window.
    int minute = round == 0 ? 0 : 36 * 60;
    while (minute < 4 * 24 * 60 - 1) {
      // Days 30 to 33; beyond 31 they become 1 and 2 January of 27, e.g. minute 2900 is day 32,
      // "01 Jan 27 00:20".
      const int day = 30 + minute / (24 * 60);
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%02d %s %02d  %02d:%02d:%02d ", day > 31 ? day - 31 : day,
                    day > 31 ? "Jan" : "Dec", day > 31 ? 27 : 26, minute / 60 % 24, minute % 60, pick(60));
      // Only AREA.A is named in the Squish file written below; the other four tags are not.
      const std::string tag = std::string("AREA.") + static_cast<char>('A' + pick(5));
      switch (pick(4)) {
        case 0: tosser += stamp + tag + ": toss - 2 (" + std::to_string(pick(5000)) + " bytes)\n"; break;
        case 1: tosser += stamp + std::string("Sent to 2:5020/") + std::to_string(pick(4)) + " - 77\n"; break;
        case 2: tosser += stamp + tag + ": sent - 3\n"; break;
        default: tosser += std::string(stamp) + "Tossing...\n"; break;
      }
      // Steps of 1 to 40 minutes keep the lines in time order whatever their random seconds.
      minute += 1 + pick(40);
    }
    // Cut points just after the newline following a third and two thirds of the text, so no line
    // is split between files.
    const std::size_t third = tosser.find('\n', tosser.size() / 3) + 1;
    const std::size_t two_thirds = tosser.find('\n', 2 * tosser.size() / 3) + 1;
    // The oldest third becomes a gzip member, the middle and newest plain files.
    WriteRaw("tosser.log.2.gz", testing_support::GzipMember(tosser.substr(0, third)));
    WriteRaw("tosser.log.1", tosser.substr(third, two_thirds - third));
    WriteRaw("tosser.log", tosser.substr(two_thirds));

    // binkd's sessions, from 30 December to 2 January: ended OK or failed, ended without an
    // address (busy), or killed with no end line; the rotation comes while one is open.
    std::string binkd;
    std::string rotated;
    int id = 100;
    // Sessions start every 1 to 3 hours up to hour 93, before the end of 2 January.
    for (int hour = 0; hour < 4 * 24 - 2; hour += 1 + pick(3)) {
      const int day = 30 + hour / 24;
      char stamp[24];
      std::snprintf(stamp, sizeof stamp, "%02d %s %02d:%02d", day > 31 ? day - 31 : day, day > 31 ? "Jan" : "Dec",
                    hour % 24, pick(50));
      // A session's first line is at seconds 10 to 49 and its last at :59 of the same minute, so
      // each ends after it begins.
      const std::string at =
          std::string(stamp) + ":" + std::to_string(10 + pick(40)) + " [" + std::to_string(++id) + "] ";
      const std::string end = std::string(stamp) + ":59 [" + std::to_string(id) + "] ";
      const std::string address = "2:5020/" + std::to_string(1 + pick(3)) + "@fidonet";
      binkd += "+ " + at + "call to " + address + "\n";
      // The first session from 1 January on is cut after its call line: the older file ends with
      // it open and its end is in the newer file.
      if (hour >= 2 * 24 && rotated.empty()) {
        rotated = binkd;  // the session just begun ends in the next file
        binkd.clear();
      }
      // Cases 3 and 4 both fall to default, so about two in five sessions end OK.
      switch (pick(5)) {
        case 0: binkd += "+ " + end + "done (to " + address + ", failed, S/R: 0/0 (0/0 bytes))\n"; break;
        case 1:  // a busy address: the session ends without one
          binkd += "? " + end + "Secure AKA " + address + " busy, drop the session\n";
          binkd += "+ " + end + "done (?, failed, S/R: 0/0 (0/0 bytes))\n";
          break;
        case 2:  // killed while sending: no end line, cut when the id comes again or at the end
          binkd += "+ " + end + "sending /out/big.bin as big.bin (400000000)\n";
          break;
        default: binkd += "+ " + end + "done (to " + address + ", OK, S/R: 1/1 (100/200 bytes))\n";
      }
    }
    WriteRaw("binkd.log.1", rotated);
    WriteRaw("binkd.log", binkd);

    WriteText("squish.cfg", "EchoArea AREA.A C:\\A\n");
    WriteText("k.cfg",
              "Tovark.Log tosser.log*\nBinkd.Log binkd.log*\nSquish.Cfg squish.cfg\nPeriod 1,00:00 0,00:00\n"
              "Debug Yes\nOut.File.Name r.txt AB\nOut.File.Name c.txt R\n");
    // The real run comes first, so its output and report r.txt are the figures -t must match.
    const RunResult run = Run({"-c", "k.cfg"}, "2027-01-02 12:00:00");
    ASSERT_EQ(run.status, 0) << run.out;
    const RunResult check = Run({"-t", "-c", "k.cfg"}, "2027-01-02 12:00:00");
    const std::string report = ReadRaw("r.txt");
    EXPECT_GT(FigureAfter(run.out, "Попало в заданный период"), 0);
    // -t's total of lines read across the set must equal the run's.
    EXPECT_EQ(FigureAfter(check.out, "  всего строк"), FigureAfter(run.out, "Всего из лога прочитано")) << check.out;
    // The in-period figure is found after the exact text "  всего строк N, в периоде", N the total
    // just read.
    EXPECT_EQ(FigureAfter(check.out,
                          "  всего строк " + std::to_string(FigureAfter(check.out, "  всего строк")) + ", в периоде"),
              FigureAfter(run.out, "Попало в заданный период"));
    EXPECT_GT(SessionsOfB(report), 0);
    // -t's sessions and calls in the period must equal the four session columns of report B's
    // total row.
    EXPECT_EQ(FigureAfter(check.out, "  всего сеансов и звонков в периоде"), SessionsOfB(report)) << check.out;
    // Only the log that begins inside the compared window is warned of.
    EXPECT_EQ(check.out.find(Cp866("сравнение будет неполным")) != std::string::npos, round != 0) << check.out;
    // The mailer's log runs to 2 January, so it is never more than a day older than the period's
    // end.
    EXPECT_EQ(check.out.find(Cp866("мейлер перестал")), std::string::npos) << check.out;
  }
}

}  // namespace
}  // namespace kestrum::e2e
