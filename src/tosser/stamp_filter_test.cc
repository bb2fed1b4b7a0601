// Tests of the reporting period and the tosser's stamp filter: building the window and
// its display text from the Period value, refused values, and the filter of log lines
// around the window's edges.
#include "common/period.h"
#include "tosser/log_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/format.h"
#include "unit_support.h"

namespace kestrum {
namespace {

using testing_support::ScopedTimeZone;

constexpr std::string_view kRefused = "Ошибка задания периода"_cp866;

// A period whose "today" is the given calendar time.
ReportPeriod PeriodAt(std::int64_t now) {
  return ReportPeriod([now] { return now; });
}

std::string Handle(ReportPeriod& period, std::string_view value) {
  const char* message = period.HandlePeriod(value);
  return message == nullptr ? std::string() : std::string(message);
}

// Noon of 5 July 2002 and of 15 January 2002 in Moscow (UT+4 in summer, UT+3 in winter).
const std::int64_t kMoscowJuly5 = CivilSeconds(2002, 6, 5, 8, 0, 0);
const std::int64_t kMoscowJanuary15 = CivilSeconds(2002, 0, 15, 9, 0, 0);

TEST(ReportPeriodTest, DisplayTextShowsTheNormalisedWindow) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJuly5);

  EXPECT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00  4/07/02 по  0:00:00  5/07/02\n"_cp866);
  EXPECT_EQ(period.DisplayText()[0], 'c');  // the Latin letter
  EXPECT_EQ(period.start(), CivilSeconds(2002, 6, 3, 20, 0, 0));
  EXPECT_EQ(period.end(), CivilSeconds(2002, 6, 4, 20, 0, 0));

  // Days back past the first of the month run into June.
  EXPECT_EQ(Handle(period, "10,12:00 0,12:00"), "");
  EXPECT_EQ(period.DisplayText(), "c 12:00:00 25/06/02 по 12:00:00  5/07/02\n"_cp866);

  // Hour 24 is midnight of the next day; white space before numbers and trailing text pass.
  EXPECT_EQ(Handle(period, " 0, 7:05\t0,24:00 and more"), "");
  EXPECT_EQ(period.DisplayText(), "c  7:05:00  5/07/02 по  0:00:00  6/07/02\n"_cp866);

  // The days back are unsigned 32-bit: the subtraction from today's day wraps.
  EXPECT_EQ(Handle(period, "4294967295,00:00 -2,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00  6/07/02 по  0:00:00  7/07/02\n"_cp866);

  // Each end takes the offset of its own date: a winter start in a summer run.
  EXPECT_EQ(Handle(period, "200,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00 17/12/01 по  0:00:00  5/07/02\n"_cp866);
  EXPECT_EQ(period.start(), CivilSeconds(2001, 11, 16, 21, 0, 0));
}

TEST(ReportPeriodTest, WindowEndsTakeTheOffsetOfTheirOwnDates) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJanuary15);
  EXPECT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00 14/01/02 по  0:00:00 15/01/02\n"_cp866);
  EXPECT_EQ(period.start(), CivilSeconds(2002, 0, 13, 21, 0, 0));

  // A summer start in a winter run keeps its hour.
  EXPECT_EQ(Handle(period, "200,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00 29/06/01 по  0:00:00 15/01/02\n"_cp866);
  EXPECT_EQ(period.start(), CivilSeconds(2001, 5, 28, 20, 0, 0));
}

TEST(ReportPeriodTest, WindowAcrossTheChangesOfTheClock) {
  const ScopedTimeZone zone("Europe/Berlin");
  // The day after the clocks went back: 25 hours, from summer time to winter time.
  ReportPeriod autumn = PeriodAt(CivilSeconds(2026, 9, 26, 11, 0, 0));
  EXPECT_EQ(Handle(autumn, "1,00:00 0,00:00"), "");
  EXPECT_EQ(autumn.DisplayText(), "c  0:00:00 25/10/26 по  0:00:00 26/10/26\n"_cp866);
  EXPECT_EQ(autumn.start(), CivilSeconds(2026, 9, 24, 22, 0, 0));
  EXPECT_EQ(autumn.end() - autumn.start(), 25 * 3600);
  EXPECT_TRUE(StampFilter(autumn).Contains("25 Oct 26  02:30:00"));  // the summer-time 02:30
  EXPECT_TRUE(StampFilter(autumn).Contains("25 Oct 26  23:59:59"));
  EXPECT_FALSE(StampFilter(autumn).Contains("26 Oct 26  00:00:00"));  // the end: the next day's
  EXPECT_FALSE(StampFilter(autumn).Contains("24 Oct 26  23:59:00"));

  // 02:30 does not occur on 29 March: the end lands on 03:30 summer time.
  ReportPeriod spring = PeriodAt(CivilSeconds(2026, 2, 29, 10, 0, 0));
  EXPECT_EQ(Handle(spring, "0,00:00 0,02:30"), "");
  EXPECT_EQ(spring.DisplayText(), "c  0:00:00 29/03/26 по  3:30:00 29/03/26\n"_cp866);
  EXPECT_EQ(spring.end(), CivilSeconds(2026, 2, 29, 1, 30, 0));
  EXPECT_TRUE(StampFilter(spring).Contains("29 Mar 26  03:29:00"));
  EXPECT_FALSE(StampFilter(spring).Contains("29 Mar 26  03:30:00"));  // the end
  EXPECT_FALSE(StampFilter(spring).Contains("29 Mar 26  02:30:00"));  // the same instant
  EXPECT_TRUE(StampFilter(spring).Contains("29 Mar 26  01:59:00"));
}

TEST(ReportPeriodTest, RefusedValuesLeaveWindowAndText) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod fresh = PeriodAt(kMoscowJuly5);
  EXPECT_EQ(Handle(fresh, "0,10:00 0,10:00"), kRefused);
  EXPECT_EQ(fresh.DisplayText(), "");
  EXPECT_FALSE(StampFilter(fresh).Contains("05 Jul 02  10:00:00"));

  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  const std::string text(period.DisplayText());
  for (const char* value :
       {"0,10:00 0,10:00", "0,00:00 1,00:00", "1,00:00", "1,00:00 0,00", "1.00:00 0,00:00", "", "x"}) {
    EXPECT_EQ(Handle(period, value), kRefused) << value;
    EXPECT_EQ(period.DisplayText(), text) << value;
    EXPECT_EQ(period.start(), CivilSeconds(2002, 6, 3, 20, 0, 0)) << value;
    EXPECT_EQ(period.end(), CivilSeconds(2002, 6, 4, 20, 0, 0)) << value;
  }
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  12:00:00"));

  // Why each was refused, and what an accepted value leaves unread.
  const std::pair<const char*, PeriodProblem> reasons[] = {{"0,10:00 0,10:00", PeriodProblem::kStartNotBeforeEnd},
                                                           {"0,00:00 1,00:00", PeriodProblem::kStartNotBeforeEnd},
                                                           {"1,00:00", PeriodProblem::kForm},
                                                           {"1,00:00 0,00:00", PeriodProblem::kNone}};
  for (const auto& [value, problem] : reasons) {
    Handle(period, value);
    EXPECT_EQ(period.last_problem(), problem) << value;
  }
  EXPECT_EQ(period.last_rest(), "");
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00  junk  words"), "");
  EXPECT_EQ(period.last_rest(), "junk  words");

  // The refusal is a NUL-terminated text that lives on.
  EXPECT_EQ(std::strlen(period.HandlePeriod("1,00:00")), kRefused.size());
}

TEST(ReportPeriodTest, NoPeriodCountsNothing) {
  const ScopedTimeZone zone("UTC");
  const ReportPeriod period = PeriodAt(kMoscowJuly5);
  EXPECT_EQ(period.DisplayText(), "");
  EXPECT_EQ(period.start(), 0);
  EXPECT_EQ(period.end(), 0);
  EXPECT_FALSE(StampFilter(period).Contains("05 Jul 02  00:00:00"));
  // Even a stamp whose wrapped year makes it the epoch itself.
  EXPECT_FALSE(StampFilter(period).Contains("01 Jan 4294967266  00:00:00"));
}

TEST(ReportPeriodTest, TheComparedWindowIsTheOneBeforeUnlessNamed) {
  struct Case {
    const char* zone;
    std::int64_t now;
    const char* period;
    const char* compare;       // a Compare.Period value, or none
    std::string_view display;  // the compared window's
  };
  // Noon of 30 March 2026 in Berlin, the day after the clock went forward.
  const std::int64_t berlin_march30 = CivilSeconds(2026, 2, 30, 10, 0, 0);
  const Case cases[] = {
      {"Europe/Moscow", kMoscowJuly5, "1,00:00 0,00:00", nullptr, "c  0:00:00  3/07/02 по  0:00:00  4/07/02\n"_cp866},
      {"Europe/Moscow", kMoscowJuly5, "7,00:00 0,00:00", nullptr, "c  0:00:00 21/06/02 по  0:00:00 28/06/02\n"_cp866},
      // 32 days, to the end of today, against the 32 days before.
      {"Europe/Moscow", kMoscowJuly5, "31,00:00 0,24:00", nullptr, "c  0:00:00  3/05/02 по  0:00:00  4/06/02\n"_cp866},
      {"Europe/Moscow", kMoscowJuly5, "0,08:00 0,20:00", nullptr, "c 20:00:00  4/07/02 по  8:00:00  5/07/02\n"_cp866},
      {"Europe/Moscow", kMoscowJuly5, "1,00:00 0,00:00", "8,00:00 7,00:00",
       "c  0:00:00 27/06/02 по  0:00:00 28/06/02\n"_cp866},
      // The day of 23 hours against the day before, one local day; a window of 29 hours
      // across the change moves back by 29 hours.
      {"Europe/Berlin", berlin_march30, "1,00:00 0,00:00", nullptr, "c  0:00:00 28/03/26 по  0:00:00 29/03/26\n"_cp866},
      {"Europe/Berlin", berlin_march30, "1,00:00 0,06:00", nullptr, "c 19:00:00 27/03/26 по  0:00:00 29/03/26\n"_cp866},
  };
  for (const Case& c : cases) {
    const ScopedTimeZone zone(c.zone);
    ReportPeriod period = PeriodAt(c.now);
    ASSERT_EQ(Handle(period, c.period), "");
    if (c.compare != nullptr) {
      ASSERT_EQ(period.HandleComparePeriod(c.compare), nullptr);
    }
    EXPECT_FALSE(period.comparing());
    period.StartComparing();
    EXPECT_EQ(period.ComparedDisplayText(), c.display) << c.period;
  }

  // A bad value is refused as Period's; without a Period there is nothing to compare with.
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  EXPECT_EQ(period.HandleComparePeriod("8,00:00"), std::string(kRefused));
  period.StartComparing();
  EXPECT_FALSE(period.has_compared_window());
  EXPECT_EQ(StampFilter(period).Windows("04 Jul 02  10:00:00"), 0U);
}

TEST(ReportPeriodTest, CalendarPeriodsAreLocalMonthsAndYears) {
  struct Case {
    std::int64_t now;
    const char* value;
    std::string_view display;
    std::string_view compared;  // the default compared window: the month or year before
  };
  // Noon of 13 December 2026, and of 1 January 2027 (a run on the 1st reports the month
  // before), in Berlin; March holds the clock's change forward.
  const std::int64_t december13 = CivilSeconds(2026, 11, 13, 11, 0, 0);
  const std::int64_t january1 = CivilSeconds(2027, 0, 1, 11, 0, 0);
  const std::int64_t april2 = CivilSeconds(2026, 3, 2, 10, 0, 0);
  const Case cases[] = {
      {december13, "LastMonth", "c  0:00:00  1/11/26 по  0:00:00  1/12/26\n"_cp866,
       "c  0:00:00  1/10/26 по  0:00:00  1/11/26\n"_cp866},
      {december13, "thismonth", "c  0:00:00  1/12/26 по  0:00:00  1/01/27\n"_cp866,
       "c  0:00:00  1/11/26 по  0:00:00  1/12/26\n"_cp866},
      {december13, " LASTYEAR", "c  0:00:00  1/01/25 по  0:00:00  1/01/26\n"_cp866,
       "c  0:00:00  1/01/24 по  0:00:00  1/01/25\n"_cp866},
      {december13, "ThisYear words after", "c  0:00:00  1/01/26 по  0:00:00  1/01/27\n"_cp866,
       "c  0:00:00  1/01/25 по  0:00:00  1/01/26\n"_cp866},
      {january1, "LastMonth", "c  0:00:00  1/12/26 по  0:00:00  1/01/27\n"_cp866,
       "c  0:00:00  1/11/26 по  0:00:00  1/12/26\n"_cp866},
      {january1, "LastYear", "c  0:00:00  1/01/26 по  0:00:00  1/01/27\n"_cp866,
       "c  0:00:00  1/01/25 по  0:00:00  1/01/26\n"_cp866},
      {april2, "LastMonth", "c  0:00:00  1/03/26 по  0:00:00  1/04/26\n"_cp866,
       "c  0:00:00  1/02/26 по  0:00:00  1/03/26\n"_cp866},
  };
  const ScopedTimeZone zone("Europe/Berlin");
  for (const Case& c : cases) {
    ReportPeriod period = PeriodAt(c.now);
    ASSERT_EQ(Handle(period, c.value), "") << c.value;
    EXPECT_EQ(period.DisplayText(), c.display) << c.value;
    period.StartComparing();
    EXPECT_EQ(period.ComparedDisplayText(), c.compared) << c.value;
  }
  // March has 31 days of 24 hours but one of 23: its window is 743 hours long.
  ReportPeriod march = PeriodAt(april2);
  ASSERT_EQ(Handle(march, "LastMonth"), "");
  EXPECT_EQ(march.end() - march.start(), 743 * 3600);
  EXPECT_EQ(march.last_rest(), "");
  // Compare.Period takes them too; other words are refused and leave the window.
  ASSERT_EQ(march.HandleComparePeriod("LastYear"), nullptr);
  for (const char* refused : {"LastMonths", "Last Month", "Month", "Прошлый месяц"}) {
    EXPECT_EQ(Handle(march, refused), std::string(kRefused)) << refused;
    EXPECT_EQ(march.DisplayText(), "c  0:00:00  1/03/26 по  0:00:00  1/04/26\n"_cp866);
  }
  ASSERT_EQ(Handle(march, "ThisYear 2026"), "");
  EXPECT_EQ(march.last_rest(), "2026");
}

TEST(ReportPeriodTest, OneReadingOfAStampTellsBothWindows) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  // Before comparing, the compared window holds nothing.
  EXPECT_EQ(StampFilter(period).Windows("03 Jul 02  10:00:00"), 0U);
  period.StartComparing();
  const struct {
    const char* line;
    unsigned windows;
  } lines[] = {
      {"03 Jul 02  10:00:00", kInCompared},
      {"04 Jul 02  00:00:30", kInPeriod},  // where one ends and the other starts: the later's
      {"03 Jul 02  23:59:59", kInCompared},
      {"04 Jul 02  00:01:00", kInPeriod},
      {"05 Jul 02  00:01:00", 0},
      {"02 Jul 02  23:59:00", 0},
      {" 3 Jul 2  10:0:0", kInCompared},  // written loosely
      {"03 Jul 02  10:00:59 same minute", kInCompared},
  };
  for (const auto& l : lines) EXPECT_EQ(StampFilter(period).Windows(l.line), l.windows) << l.line;
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  00:00:30"));
  EXPECT_FALSE(StampFilter(period).Contains("03 Jul 02  10:00:00"));

  // The stamps a stretch of lines read: their local times, which stand for calendar times
  // by the zone (UT+4 in July); lines without a stamp leave none.
  StampFilter filter(period);
  filter.StartStretch();
  filter.Windows("03 Jux 02  10:00:00");
  filter.Windows("Tossing");
  EXPECT_FALSE(filter.stretch_first().has_value());
  filter.Windows("03 Jul 02  10:00:59 SU.A: sent - 1");
  filter.Windows("Tossing");
  ASSERT_TRUE(filter.stretch_first().has_value());
  EXPECT_EQ(*filter.stretch_first(), CivilSeconds(2002, 6, 3, 10, 0, 0));
  EXPECT_EQ(*filter.stretch_last(), CivilSeconds(2002, 6, 3, 10, 0, 0));
  EXPECT_EQ(LocalToCalendar(*filter.stretch_first()), CivilSeconds(2002, 6, 3, 6, 0, 0));
  EXPECT_EQ(StampText(*filter.stretch_first()), "10:00  3/07/02");
}

TEST(ReportPeriodTest, FilterWhenTodayIsDaylightSavingTime) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_FALSE(StampFilter(period).Contains("05 Jul 02  00:00:59"));  // the seconds are dropped: the end
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  23:59:59"));
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  00:00:00"));  // equal to the start
  EXPECT_FALSE(StampFilter(period).Contains("03 Jul 02  23:59:59"));
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  13:45:10  Tossing packet\n"));
}

TEST(ReportPeriodTest, FilterWhenTodayIsStandardTime) {
  // The window's ends and the stamps are read alike, in winter as in summer.
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJanuary15);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_FALSE(StampFilter(period).Contains("15 Jan 02  00:00:59"));
  EXPECT_TRUE(StampFilter(period).Contains("14 Jan 02  23:59:00"));
  EXPECT_TRUE(StampFilter(period).Contains("14 Jan 02  00:00:00"));
  EXPECT_FALSE(StampFilter(period).Contains("13 Jan 02  23:59:00"));
}

TEST(ReportPeriodTest, FilterInUniversalTime) {
  const ScopedTimeZone zone("UTC");
  ReportPeriod period = PeriodAt(CivilSeconds(2002, 6, 5, 12, 0, 0));
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00  4/07/02 по  0:00:00  5/07/02\n"_cp866);
  EXPECT_FALSE(StampFilter(period).Contains("05 Jul 02  00:00:00"));
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  23:59:00"));
  EXPECT_FALSE(StampFilter(period).Contains("03 Jul 02  23:59:00"));
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 02  00:00:00"));
}

TEST(ReportPeriodTest, FilterNeedsTheWholeStampAndAnExactMonth) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");

  for (const char* outside : {"05 jul 02  12:00:00", "05 JUL 02  12:00:00", "05 Jux 02  12:00:00", "05 Ju 02  12:00:00",
                              "05 July 02  12:00:00", "05 Jul 02  12:00", "05 Jul 02  12 :00:00", "", "\n",
                              "   continued text of a long line\n", "Jul 05 02  12:00:00"}) {
    StampFilter filter(period);
    filter.StartStretch();
    EXPECT_FALSE(filter.Contains(outside)) << outside;
    EXPECT_FALSE(filter.stretch_first().has_value()) << outside;  // no stamp at all
  }
  // Blanks match any run of white space or none, and numbers skip white space.
  for (const char* inside : {"04Jul02 12:00:00", "4 Jul 2 12: 0: 0\n", "\t04 Jul\t02\n12:00:00", "+04 Jul 02  12:00:00",
                             "04 Jul 02  12:00:00x"}) {
    StampFilter filter(period);
    EXPECT_TRUE(filter.Contains(inside)) << inside;
    EXPECT_EQ(filter.stretch_first(), CivilSeconds(2002, 6, 4, 12, 0, 0)) << inside;
  }
}

TEST(ReportPeriodTest, FilterNeverReadsPastTheLine) {
  const ScopedTimeZone zone("Europe/Moscow");
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  // Every prefix in a buffer of exactly its size, so that a read past it is caught.
  const std::string stamp = "04 Jul 02  12:00:59";
  for (std::size_t size = 0; size <= stamp.size(); ++size) {
    const auto buffer = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::memcpy(buffer.get(), stamp.data(), size);
    const bool complete = size >= stamp.size() - 1;  // the seconds need one digit
    EXPECT_EQ(StampFilter(period).Contains(std::string_view(buffer.get(), size)), complete) << size;
  }
}

TEST(ReportPeriodTest, TwoDigitYearsAreThisCentury) {
  const ScopedTimeZone zone("UTC");
  ReportPeriod period = PeriodAt(CivilSeconds(2099, 6, 5, 12, 0, 0));
  ASSERT_EQ(Handle(period, "1,00:00 0,00:00"), "");
  EXPECT_EQ(period.DisplayText(), "c  0:00:00  4/07/99 по  0:00:00  5/07/99\n"_cp866);
  EXPECT_TRUE(StampFilter(period).Contains("04 Jul 99  12:00:00"));
  EXPECT_FALSE(StampFilter(period).Contains("04 Jul 00  12:00:00"));
}

// The filter remembers conversions and skips stamps far from the window; its answers
// must be those of converting every stamp afresh, also when one field alone changes
// from one line to the next.
TEST(ReportPeriodTest, FilterAgreesWithAFreshConversionOfEveryStamp) {
  static const char* const kMonths[] = {"May", "Jun", "Jul", "Aug"};
  struct Stamp {
    int year, month, day, hour, minute;
  };
  for (const char* zone_name : {"Europe/Moscow", "Pacific/Kiritimati", "Etc/GMT+12"}) {
    const ScopedTimeZone zone(zone_name);
    for (const char* window : {"1,00:00 0,00:00", "40,00:00 0,00:00"}) {
      ReportPeriod period = PeriodAt(kMoscowJuly5);
      ASSERT_EQ(Handle(period, window), "");
      int inside_count = 0;
      const auto check = [&](const Stamp& s) {
        LocalFields fields;
        fields.year = 100 + s.year;
        fields.month = s.month;
        fields.day = s.day;
        fields.hour = s.hour;
        fields.minute = s.minute;
        const std::optional<std::int64_t> t = FromLocal(&fields);
        const bool expected = t && period.start() <= *t && *t < period.end();
        const std::string line =
            Format("%02i %s %02i  %02i:%02i:59 Text\n", s.day, kMonths[s.month - 4], s.year, s.hour, s.minute);
        EXPECT_EQ(StampFilter(period).Contains(line), expected) << zone_name << ", " << window << ": " << line;
        inside_count += expected;
      };
      for (int day : {0, 3, 4, 5, 32}) {
        for (int hour : {0, 12, 24}) {
          for (int minute : {0, 59, 60}) {
            const Stamp base{2, 6, day, hour, minute};
            check(base);
            for (const Stamp& variant : {Stamp{1, 6, day, hour, minute}, Stamp{3, 6, day, hour, minute},
                                         Stamp{2, 5, day, hour, minute}, Stamp{2, 7, day, hour, minute},
                                         Stamp{2, 6, day - 1, hour, minute}, Stamp{2, 6, day + 1, hour, minute},
                                         Stamp{2, 6, day, hour - 1, minute}, Stamp{2, 6, day, hour + 1, minute},
                                         Stamp{2, 6, day, hour, minute - 1}, Stamp{2, 6, day, hour, minute + 1}}) {
              check(variant);
              check(base);
            }
          }
        }
      }
      EXPECT_GT(inside_count, 100) << zone_name << ", " << window;
    }
  }
}

// Stamps deep inside a long window are answered without converting them; around the
// changes of the clock, gaps and repeated hours included, the answers must still be
// those of converting every stamp afresh.
TEST(ReportPeriodTest, LongWindowsAgreeWithAFreshConversionAcrossTheClockChanges) {
  const ScopedTimeZone zone("Europe/Berlin");
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  ReportPeriod period = PeriodAt(kMoscowJuly5);
  ASSERT_EQ(Handle(period, "330,00:00 0,00:00"), "");  // from August 2001 on
  int inside_count = 0;
  // The days of the changes, days deep inside and outside, and the days at both ends.
  for (const auto& [month, day] : {std::pair{2, 31}, std::pair{9, 28}, std::pair{7, 20}, std::pair{5, 30},
                                   std::pair{7, 8}, std::pair{7, 9}, std::pair{6, 4}, std::pair{6, 5}}) {
    for (int year : {1, 2}) {
      for (int minute = 0; minute < 24 * 60; minute += 7) {
        LocalFields fields;
        fields.year = 100 + year;
        fields.month = month;
        fields.day = day;
        fields.hour = minute / 60;
        fields.minute = minute % 60;
        const std::optional<std::int64_t> t = FromLocal(&fields);
        const bool expected = t && period.start() <= *t && *t < period.end();
        const std::string line =
            Format("%02i %s %02i  %02i:%02i:00 Text\n", day, kMonths[month], year, minute / 60, minute % 60);
        EXPECT_EQ(StampFilter(period).Contains(line), expected) << line;
        inside_count += expected;
      }
    }
  }
  EXPECT_EQ(inside_count, 6 * 206);  // six whole days; the window's end is the next one's
}

}  // namespace
}  // namespace kestrum
