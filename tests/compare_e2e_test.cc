// End-to-end tests of the reports that compare this period with the compared window (R,
// Q and S): whole files for one log, the note of an incomplete comparison, and on random
// logs across Berlin's clock changes the rules that hold whatever a log holds: the
// compared window's figures are those a run with that window for its period reports, and
// every other report is what the run without R, Q and S writes.
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kestrum::e2e {
namespace {

constexpr std::string_view kFooter = "\nKestrum, ver. 0.1.2/W32\n(c) The Kestrum developers\n";

class CompareTest : public E2eTest {
 protected:
  // The configuration: the period, more lines, and report files (Out.* lines).
  void Configure(std::string_view period, std::string_view files, std::string_view log) {
    WriteText("k.cfg", "Tovark.Log tosser.log\nSquish.Cfg squish.cfg\nPeriod " + std::string(period) +
                           "\nIgnore.Area SU.FLAME\nIgnore.Link 2:5020/9\nDeletedArea 1 SU.OLD\n" + std::string(files));
    WriteText("squish.cfg",
              "EchoArea SU.A C:\\A\nEchoArea SU.B C:\\B\nEchoArea SU.PASS C:\\P -0\n"
              "EchoArea SU.QUIET C:\\Q\nEchoArea SU.FLAME C:\\F\n");
    WriteText("tosser.log", log);
  }
};

// Yesterday (12 December) against the day before: a fall, a rise, a new area, areas gone
// quiet, a link gone silent; ignored areas and links are left out, and an area met only
// the day before is no dead area of yesterday.
constexpr std::string_view kLog =
    "10 Dec 26  23:00:00 SU.A: toss - 5 (5000 bytes)\n"
    "11 Dec 26  10:00:00 SU.A: toss - 10 (10000 bytes), sent - 4\n"
    "11 Dec 26  10:05:00 SU.B: toss - 8 (8000 bytes)\n"
    "11 Dec 26  11:15:00 SU.QUIET: toss - 3 (3000 bytes)\n"
    "11 Dec 26  09:15:00 SU.QUIET: dupes - 1\n"
    "11 Dec 26  12:15:00 OLD.ONLY: sent - 2\n"
    "11 Dec 26  13:00:00 SU.FLAME: toss - 50 (50000 bytes)\n"
    "11 Dec 26  13:00:00 SU.OLD: sent - 3\n"
    "11 Dec 26  12:15:00 [Inbound] 0000ABCD.PKT (4096 bytes) from 2:5020/1.0\n"
    "11 Dec 26  12:16:00 [Inbound] 0000ABCD.PKT (4096 bytes) from 2:5020/2.0\n"
    "11 Dec 26  12:16:00 [Inbound] 0000ABCD.PKT (4096 bytes) from 2:5020/9\n"
    "11 Dec 26  23:59:00 Real message from 2:5020/3.0\n"
    "12 Dec 26  01:00:00 SU.A: toss - 2 (2000 bytes)\n"
    "12 Dec 26  02:00:00 SU.B: toss - 12 (8000 bytes), dupes - 2, sent - 1\n"
    "12 Dec 26  02:00:00 su.new: toss - 1 (100 bytes)\n"
    "12 Dec 26  03:00:00 SU.PASS: sent - 7\n"
    "12 Dec 26  12:15:00 [Inbound] 0000ABCD.PKT (8192 bytes) from 2:5020/1.0\n"
    "12 Dec 26  12:15:00 Sent to 2:5020/2.0 - 1024\n";

constexpr std::string_view kNow = "2026-12-13 12:00:00";

constexpr std::string_view kHeaders =
    "                  ╔════════════════════════════════════════╗\n"
    "                  ║           Отчётный период:             ║\n"
    "                  ╠════════════════════════════════════════╣\n"
    "                  ║c  0:00:00 12/12/26 по  0:00:00 13/12/26║\n"
    "                  ╚════════════════════════════════════════╝\n"
    "\n"
    "                  ╔════════════════════════════════════════╗\n"
    "                  ║           Период сравнения:            ║\n"
    "                  ╠════════════════════════════════════════╣\n"
    "                  ║c  0:00:00 11/12/26 по  0:00:00 12/12/26║\n"
    "                  ╚════════════════════════════════════════╝\n"
    "\n";

constexpr std::string_view kTables =
    "  ╔═╦═════════════════════════════╦═════╦══════╦══════╦═════╦══════╦══════╗\n"
    "  ║ ║Сравнение с прошлым периодом:║ Imp ║ Prev ║  +-% ║ Exp ║ Prev ║  +-% ║\n"
    "  ╠═╬═════════════════════════════╬═════╬══════╬══════╬═════╬══════╬══════╣\n"
    "  ║ ║Su.A                         ║    2║    10║ -80.0║    0║     4║-100.0║\n"
    "  ║ ║Su.Quiet                     ║    0║     3║-100.0║    0║     0║  +0.0║\n"
    "  ║U║Old.Only                     ║    0║     0║  +0.0║    0║     2║-100.0║\n"
    "  ║D║Su.Old                       ║    0║     0║  +0.0║    0║     3║-100.0║\n"
    "  ║P║Su.Pass                      ║    0║     0║  +0.0║    7║     0║  нов.║\n"
    "  ║U║Su.New                       ║    1║     0║  нов.║    0║     0║  +0.0║\n"
    "  ║ ║Su.B                         ║   12║     8║ +50.0║    1║     0║  нов.║\n"
    "  ╠═╬═════════════════════════════╬═════╬══════╬══════╬═════╬══════╬══════╣\n"
    "  ║ ║Всего по 7 эхам:             ║   15║    21║ -28.6║    8║     9║ -11.1║\n"
    "  ╚═╩═════════════════════════════╩═════╩══════╩══════╩═════╩══════╩══════╝\n"
    "\n"
    "               ╔═╦════════════════╦═════╦═════╦══════════════╗\n"
    "               ║ ║Затихшие эхи:   ║ Imp ║ Exp ║         Last ║\n"
    "               ╠═╬════════════════╬═════╬═════╬══════════════╣\n"
    "               ║ ║Su.Quiet        ║    3║    0║11:15 11/12/26║\n"
    "               ║U║Old.Only        ║    0║    2║12:15 11/12/26║\n"
    "               ║D║Su.Old          ║    0║    3║13:00 11/12/26║\n"
    "               ╠═╬════════════════╬═════╬═════╬══════════════╣\n"
    "               ║ ║Всего по 3 эхам:║    3║    5║              ║\n"
    "               ╚═╩════════════════╩═════╩═════╩══════════════╝\n"
    "\n"
    "     ╔═╦══════════════════╦════════╦══════╦══════╦════════╦══════╦═════╗\n"
    "     ║ ║Сравнение линков: ║  From  ║ Prev ║  +-% ║   To   ║ Prev ║ +-% ║\n"
    "     ╠═╬══════════════════╬════════╬══════╬══════╬════════╬══════╬═════╣\n"
    "     ║ ║2:5020/1.0        ║    8.0k║  4.0k║+100.0║    0.0k║  0.0k║ +0.0║\n"
    "     ║!║2:5020/2.0        ║    0.0k║  4.0k║-100.0║    1.0k║  0.0k║ нов.║\n"
    "     ║ ║2:5020/3.0        ║    0.0k║  0.0k║  +0.0║    0.0k║  0.0k║ +0.0║\n"
    "     ╠═╬══════════════════╬════════╬══════╬══════╬════════╬══════╬═════╣\n"
    "     ║ ║Всего по 3 линкам:║    8.0k║  8.0k║  +0.0║    1.0k║  0.0k║ нов.║\n"
    "     ╚═╩══════════════════╩════════╩══════╩══════╩════════╩══════╩═════╝\n"
    "\n";

TEST_F(CompareTest, YesterdayAgainstTheDayBefore) {
  Configure("1,00:00 0,00:00",
            "Out.File.Name r.rep RQS\nOut.File.Name d.rep Dd\nOut.Html.Name r.html QS\nOut.Html.Name p.html A\n", kLog);
  const RunResult run = Run({"-c", "k.cfg"}, kNow, "Europe/Berlin");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "Parsing k.cfg... Done.\nParsing tosser.log... Done.\n"
                         "Writing output files... Done.\n");
  EXPECT_EQ(ReadRaw("r.rep"), Cp866File(std::string(kHeaders) + std::string(kTables) + std::string(kFooter)));
  // The areas met only the day before are no dead areas of yesterday.
  const std::string dead = ReadRaw("d.rep");
  EXPECT_NE(dead.find(Cp866("Su.Quiet")), std::string::npos);
  EXPECT_EQ(dead.find(Cp866("Old.Only")), std::string::npos);
  // The page names the compared window under its heading, and only a page that compares.
  const std::string page = ReadRaw("r.html");
  EXPECT_NE(page.find("</h1>\n<p>Период сравнения: c 0:00 11/12/26 по 0:00 12/12/26</p>\n</header>"),
            std::string::npos);
  // The link gone silent is marked in S, and the summary leads to its row.
  const std::size_t silent =
      page.find("\"><td class=\"l\">!</td><th scope=\"row\">2:5020/2.0</th><td>0.0k</td><td>4.0k</td>");
  ASSERT_NE(silent, std::string::npos) << page;
  const std::size_t id = page.rfind("<tr id=\"", silent) + 8;
  EXPECT_NE(page.find("<li><a href=\"#" + page.substr(id, silent - id) + "\">Линк 2:5020/2.0 замолчал</a></li>"),
            std::string::npos)
      << page;
  EXPECT_EQ(ReadRaw("p.html").find("Период сравнения"), std::string::npos);
}

TEST_F(CompareTest, AComparisonOfWhichTheLogHoldsOnlyPartIsSaidToBeIncomplete) {
  struct Case {
    const char* compare;  // a Compare.Period line, or none
    const char* log;
    const char* note;  // the note's text, or none
  };
  const Case cases[] = {
      // The log begins an hour into the day before.
      {"", "11 Dec 26  01:00:00 SU.A: toss - 1 (1 bytes)\n", "Сравнение неполное: лог начинается с  1:00 11/12/26"},
      // It begins at the very start: complete; lines without a stamp before it do not count.
      {"", "garbage\n11 Dec 26  00:00:59 SU.A: toss - 1 (1 bytes)\n", nullptr},
      {"Compare.Period 8,00:00 7,00:00\n", "04 Dec 26  23:00:00 SU.A: toss - 1 (1 bytes)\n", nullptr},
      {"", "no stamp at all\n", "Сравнение неполное: в логе нет строк с датой"},
  };
  for (const Case& c : cases) {
    Configure("1,00:00 0,00:00", std::string(c.compare) + "Out.File.Name r.rep R\nOut.Html.Name r.html S\n", c.log);
    const RunResult run = Run({"-c", "k.cfg"}, kNow, "Europe/Berlin");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string note = c.note != nullptr ? Cp866(c.note) : std::string();
    EXPECT_EQ(run.out, std::string(kBanner) + "Parsing k.cfg... Done.\nParsing tosser.log... " +
                           (c.note != nullptr ? "\n" + note + "\n" : std::string()) +
                           "Done.\nWriting output files... Done.\n")
        << c.log;
    const std::string report = ReadRaw("r.rep");
    const std::string page = ReadRaw("r.html");
    if (c.note != nullptr) {
      EXPECT_NE(report.find(Cp866("║") + note), std::string::npos) << c.log;
      EXPECT_NE(page.find("<p><strong>" + std::string(c.note) + "</strong></p>"), std::string::npos) << c.log;
    } else {
      EXPECT_EQ(report.find(Cp866("неполное")), std::string::npos) << c.log;
      EXPECT_EQ(page.find("неполное"), std::string::npos) << c.log;
    }
  }
}

// A table of a report file: its rows by their name cell (the second cell of an area
// table, the first that is not a mark), each the cells after it, and its total row's cells.
struct Table {
  std::map<std::string, std::vector<std::string>> rows;
  std::vector<std::string> total;
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  const char bar = Cp866("║")[0];
  std::size_t from = line.find(bar);
  while (from != std::string::npos) {
    const std::size_t to = line.find(bar, from + 1);
    if (to == std::string::npos) break;
    std::string cell = line.substr(from + 1, to - from - 1);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    from = to;
  }
  return cells;
}

// The table whose title cell is `title`; `marked` when its first column is a flag or mark.
// Its rows lie between its heading's border and its bottom border, the total row last.
Table TableOf(const std::string& report, std::string_view title, bool marked) {
  Table table;
  const std::size_t at = report.find(Cp866(std::string("║") + std::string(title)));
  if (at == std::string::npos) return table;
  std::vector<std::vector<std::string>> rows;
  for (std::size_t line_begin = report.find('\n', report.find(Cp866("╠"), at)) + 1;;) {
    const std::size_t line_end = report.find('\n', line_begin);
    const std::string line = report.substr(line_begin, line_end - line_begin);
    line_begin = line_end + 1;
    if (line_end == std::string::npos || line.find(Cp866("╚")) != std::string::npos) break;
    if (line.find(Cp866("╠")) != std::string::npos) continue;
    std::vector<std::string> cells = Cells(line);
    if (cells.size() < (marked ? 2U : 1U)) {
      ADD_FAILURE() << "not a row: " << line;
      return table;
    }
    if (marked) cells.erase(cells.begin());
    rows.push_back(cells);
  }
  if (rows.empty()) return table;
  table.total = rows.back();
  rows.pop_back();
  for (std::vector<std::string>& cells : rows) {
    const std::string name = cells.front();
    cells.erase(cells.begin());
    table.rows[name] = cells;
  }
  return table;
}

std::set<std::string> RowNames(const Table& table) {
  std::set<std::string> names;
  for (const auto& row : table.rows) names.insert(row.first);
  return names;
}

// A random log of every line form over six days around one of Berlin's clock changes:
// areas declared, pass-through, ignored, deleted and unknown, some of them only on the
// first days, in changing letter case; links ignored and not; stamps in the skipped or
// the repeated hour, at midnight, written loosely; lines not in time order.
std::string RandomLog(std::mt19937& random, bool spring) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char* const tags[] = {"SU.A", "su.a", "SU.B", "SU.PASS", "SU.FLAME", "SU.OLD", "XX.NEW", "Total"};
  const char* const early_tags[] = {"SU.QUIET", "YY.GONE", "yy.gone"};
  const char* const addresses[] = {"2:5020/1.0", "2:5020/2.0", "2:5020/9", "1:2/3"};
  const int first_day = spring ? 24 : 20;
  const char* const month = spring ? "Mar" : "Oct";
  std::string log;
  const std::size_t lines = 80 + pick(400);
  for (std::size_t i = 0; i < lines; ++i) {
    const int day = first_day + static_cast<int>(pick(7));
    char stamp[40];
    const std::size_t hour = pick(6) == 0 ? 2 : pick(24);
    if (pick(15) == 0) {
      std::snprintf(stamp, sizeof stamp, "%02d %s 26  %zu:%zu:0", day, month, hour, pick(60));
    } else if (pick(20) == 0) {
      std::snprintf(stamp, sizeof stamp, "%02d %s 26  00:00:15", day, month);
    } else {
      std::snprintf(stamp, sizeof stamp, "%02d %s 26  %02zu:%02zu:%02zu", day, month, hour, pick(60), pick(60));
    }
    std::string line = std::string(stamp) + (pick(5) == 0 ? " [ab] " : " ");
    const std::string tag = day < first_day + 3 && pick(3) == 0 ? early_tags[pick(3)] : tags[pick(8)];
    const std::string n = std::to_string(pick(50));
    const std::string bytes = std::to_string(pick(100000));
    const std::string address = addresses[pick(4)];
    switch (pick(10)) {
      case 0: line += tag + ": toss - " + n + " (" + bytes + " bytes), dupes - " + n + ", sent - 3"; break;
      case 1: line += tag + ": toss - " + n + " (" + bytes + " bytes)"; break;
      case 2: line += tag + ": toss - 0 (" + bytes + " bytes)"; break;
      case 3: line += tag + ": sent - " + n; break;
      case 4: line += tag + ": dupes - " + n; break;
      case 5: line += "[Inbound] ABCD1234.PKT (" + bytes + " bytes) from " + address; break;
      case 6: line += "Sent to " + address + " - " + bytes; break;
      case 7: line += "Real message from " + address; break;
      default: line += "Tossing mail..."; break;
    }
    log += line + "\n";
  }
  return log;
}

TEST_F(CompareTest, OnRandomLogsTheComparedWindowIsWhatARunForItReports) {
  struct Window {
    const char* period;
    const char* compare;                  // a Compare.Period value, or none for the window before
    const char* compared_as_period;       // in spring
    const char* compared_as_period_fall;  // in autumn
  };
  const Window windows[] = {
      // Whole days: the day of the change against the day before; two days against two.
      {"1,00:00 0,00:00", nullptr, "2,00:00 1,00:00", "2,00:00 1,00:00"},
      {"2,00:00 0,00:00", nullptr, "4,00:00 2,00:00", "4,00:00 2,00:00"},
      // Not whole days: moved back by its own length, 29 hours over the spring change and
      // 31 over the autumn one.
      {"1,00:00 0,06:00", nullptr, "3,19:00 1,00:00", "3,17:00 1,00:00"},
      // Another window, overlapping this one.
      {"2,00:00 0,00:00", "3,12:00 1,12:00", "3,12:00 1,12:00", "3,12:00 1,12:00"},
  };
  const char* const others = "AIiEDdPLFTXCH";
  std::size_t quiet_rows = 0;  // the logs do bring areas gone quiet
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    const bool spring = seed % 2 == 0;
    const Window& w = windows[(seed / 2) % 4];
    const std::string shows = std::string("Show.Deleted.Area ") + (random() % 2 ? "Yes" : "No") +
                              "\nShow.Unknown.Area " + (random() % 2 ? "Yes" : "No") + "\n";
    const std::string log = RandomLog(random, spring);
    const std::string now = spring ? "2026-03-30 12:00:00" : "2026-10-26 12:00:00";
    const std::string compare = w.compare != nullptr ? "Compare.Period " + std::string(w.compare) + "\n" : "";
    const auto run = [&](std::string_view period, const std::string& files) {
      Configure(period, shows + files, log);
      const RunResult result = Run({"-c", "k.cfg"}, now, "Europe/Berlin");
      EXPECT_EQ(result.status, 0) << result.out;
    };
    const std::string trace = "seed " + std::to_string(seed) + ", " + w.period;

    run(w.period, compare + "Out.File.Name o.rep " + others + "\nOut.File.Name c.rep RQS\n");
    const std::string with_compare = ReadRaw("o.rep");
    const std::string compared = ReadRaw("c.rep");
    run(w.period, "Out.File.Name o.rep " + std::string(others) + "\n");
    const std::string alone = ReadRaw("o.rep");
    run(spring ? w.compared_as_period : w.compared_as_period_fall, "Out.File.Name o.rep AL\n");
    const std::string before = ReadRaw("o.rep");

    // Every other report is what the run without R, Q and S writes.
    EXPECT_EQ(with_compare, alone) << trace;

    // R: the areas of report A in either window, with A's figures of each window.
    const Table areas_now = TableOf(alone, "Живые эхи:", true);
    const Table areas_before = TableOf(before, "Живые эхи:", true);
    const Table r = TableOf(compared, "Сравнение с прошлым периодом:", true);
    std::set<std::string> either = RowNames(areas_now);
    for (const std::string& name : RowNames(areas_before)) either.insert(name);
    EXPECT_EQ(RowNames(r), either) << trace;
    const auto area_figures = [](const Table& table, const std::string& name) {
      const auto row = table.rows.find(name);
      return row == table.rows.end() ? std::vector<std::string>{"0", "0"}
                                     : std::vector<std::string>{row->second[0], row->second[2]};
    };
    for (const auto& [name, cells] : r.rows) {
      ASSERT_EQ(cells.size(), 6U) << trace;
      EXPECT_EQ((std::vector<std::string>{cells[0], cells[3]}), area_figures(areas_now, name)) << trace << name;
      EXPECT_EQ((std::vector<std::string>{cells[1], cells[4]}), area_figures(areas_before, name)) << trace << name;
    }
    ASSERT_EQ(r.total.size(), 7U) << trace;
    EXPECT_EQ(r.total[0], Cp866("Всего по " + std::to_string(r.rows.size()) + " эхам:")) << trace;
    ASSERT_EQ(areas_before.total.size(), 5U) << trace;
    EXPECT_EQ(r.total[2], areas_before.total[1]) << trace;
    EXPECT_EQ(r.total[5], areas_before.total[3]) << trace;

    // Q: the areas of the compared window's report A that this period's does not list.
    const Table q = TableOf(compared, "Затихшие эхи:", true);
    std::set<std::string> quiet;
    for (const std::string& name : RowNames(areas_before)) {
      if (areas_now.rows.count(name) == 0) quiet.insert(name);
    }
    EXPECT_EQ(RowNames(q), quiet) << trace;
    quiet_rows += quiet.size();
    for (const auto& [name, cells] : q.rows) {
      EXPECT_EQ((std::vector<std::string>{cells[0], cells[1]}), area_figures(areas_before, name)) << trace << name;
    }

    // S: the links of report L in either window, with L's figures of each window.
    const Table links_now = TableOf(alone, "Живые линки:", false);
    const Table links_before = TableOf(before, "Живые линки:", false);
    const Table s = TableOf(compared, "Сравнение линков:", true);
    std::set<std::string> either_links = RowNames(links_now);
    for (const std::string& name : RowNames(links_before)) either_links.insert(name);
    EXPECT_EQ(RowNames(s), either_links) << trace;
    const auto link_figures = [](const Table& table, const std::string& name) {
      const auto row = table.rows.find(name);
      return row == table.rows.end() ? std::vector<std::string>{"0.0k", "0.0k"}
                                     : std::vector<std::string>{row->second[0], row->second[1]};
    };
    for (const auto& [name, cells] : s.rows) {
      ASSERT_EQ(cells.size(), 6U) << trace;
      EXPECT_EQ((std::vector<std::string>{cells[0], cells[3]}), link_figures(links_now, name)) << trace << name;
      EXPECT_EQ((std::vector<std::string>{cells[1], cells[4]}), link_figures(links_before, name)) << trace << name;
    }
    ASSERT_EQ(s.total.size(), 7U) << trace;
    EXPECT_EQ(s.total[2], links_before.total[1]) << trace;
    EXPECT_EQ(s.total[5], links_before.total[2]) << trace;
  }
  EXPECT_GE(quiet_rows, 8U);
}

}  // namespace
}  // namespace kestrum::e2e
