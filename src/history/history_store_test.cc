#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "unit_support.h"

namespace kestrum {
namespace {

// A stretch from minute `first` to minute `last` of a day (minutes from its start), with
// `lines` lines, and the digests of the lines of its first and last minutes.
DayStretch Stretch(std::int64_t first, std::int64_t last, std::uint64_t lines, std::vector<std::uint64_t> first_lines,
                   std::vector<std::uint64_t> last_lines) {
  DayStretch s;
  s.first = first * 60;
  s.last = last * 60;
  s.lines = lines;
  s.first_digests = std::move(first_lines);
  s.last_digests = std::move(last_lines);
  return s;
}

struct RelateCase {
  const char* name;
  DayStretch run;
  DayStretch held;
  StretchRelation expected;
};

TEST(HistoryStoreTest, StretchesAreToldApartToTheLine) {
  const std::vector<RelateCase> cases = {
      {"the same", Stretch(0, 600, 10, {1}, {2}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kIncludes},
      {"grown since", Stretch(0, 900, 14, {1}, {3}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kIncludes},
      {"grown in its last minute", Stretch(0, 600, 11, {1}, {2, 4}), Stretch(0, 600, 10, {1}, {2}),
       StretchRelation::kIncludes},
      {"head lost", Stretch(300, 600, 5, {7}, {2}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kIncluded},
      {"head lost inside its first minute", Stretch(0, 600, 9, {1}, {2}), Stretch(0, 600, 10, {1, 5}, {2}),
       StretchRelation::kIncluded},
      {"emptied between runs", Stretch(700, 900, 4, {8}, {9}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kApart},
      {"emptied inside a minute", Stretch(600, 900, 4, {8}, {9}), Stretch(0, 600, 10, {1}, {2}),
       StretchRelation::kApart},
      {"emptied inside a minute, run first", Stretch(0, 600, 10, {1}, {2}), Stretch(600, 900, 4, {8}, {9}),
       StretchRelation::kApart},
      {"crossing", Stretch(300, 900, 12, {7}, {9}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kCross},
      {"meeting in a minute, sharing a line", Stretch(600, 900, 4, {2}, {9}), Stretch(0, 600, 10, {1}, {2}),
       StretchRelation::kCross},
      // A file between two others gone: the edges are held, the lines are not.
      {"a gap in the run's log", Stretch(0, 900, 9, {1}, {3}), Stretch(0, 600, 10, {1}, {2}), StretchRelation::kCross},
      {"nothing held before", Stretch(0, 600, 10, {1}, {2}), DayStretch{}, StretchRelation::kIncludes},
      // A piece of one minute, then the log emptied inside that minute.
      {"a minute alone, then emptied inside it", Stretch(0, 300, 2, {8}, {9}), Stretch(0, 0, 1, {1}, {1}),
       StretchRelation::kApart},
      {"a minute alone, the run of that minute alone", Stretch(0, 0, 1, {8}, {8}), Stretch(0, 0, 1, {1}, {1}),
       StretchRelation::kApart},
      // Its one line was cut short (no digest): the run that holds it whole holds the piece.
      {"a minute alone, its line cut short", Stretch(0, 300, 2, {8}, {9}), Stretch(0, 0, 1, {}, {}),
       StretchRelation::kIncludes},
  };
  for (const RelateCase& c : cases) {
    EXPECT_EQ(Relate(c.run, c.held), c.expected) << c.name;
  }
}

TosserDay Day(DayStretch stretch, bool from_start, bool to_end) {
  TosserDay day;
  day.stretch = std::move(stretch);
  day.from_start = from_start;
  day.to_end = to_end;
  return day;
}

KeptPiece Kept(std::int64_t id, DayStretch stretch, bool from_start, bool to_end) {
  return KeptPiece{id, std::move(stretch), from_start, to_end};
}

TEST(HistoryStoreTest, AFoldKeepsTheMostOfEachDay) {
  const DayStretch morning = Stretch(0, 600, 10, {1}, {2});
  const DayStretch day = Stretch(0, 1439, 30, {1}, {5});
  const DayStretch evening = Stretch(700, 1439, 8, {8}, {5});

  // A longer stretch replaces the kept one and takes over its start.
  FoldDecision d = DecideFold(Day(day, false, true), {Kept(4, morning, true, false)});
  EXPECT_TRUE(d.write_run);
  EXPECT_EQ(d.replaced, std::vector<std::int64_t>{4});
  EXPECT_TRUE(d.from_start);
  EXPECT_TRUE(d.to_end);
  EXPECT_FALSE(d.better);

  // The same stretch again is written again, as this run's areas count it, with what
  // either knew of its edges.
  d = DecideFold(Day(morning, false, true), {Kept(4, morning, true, false)});
  EXPECT_TRUE(d.write_run);
  EXPECT_EQ(d.replaced, std::vector<std::int64_t>{4});
  EXPECT_TRUE(d.from_start);
  EXPECT_TRUE(d.to_end);
  EXPECT_FALSE(d.better);

  // A log that lost its head: the store knows more.
  d = DecideFold(Day(evening, false, true), {Kept(4, day, true, true)});
  EXPECT_FALSE(d.write_run);
  EXPECT_TRUE(d.better);
  EXPECT_TRUE(d.marked.empty());

  // An emptied log: both pieces kept.
  d = DecideFold(Day(evening, false, true), {Kept(4, morning, true, false)});
  EXPECT_TRUE(d.write_run);
  EXPECT_TRUE(d.replaced.empty());
  EXPECT_TRUE(d.better);

  // Two pieces kept, the run holding both: one piece replaces them.
  d = DecideFold(Day(day, true, true), {Kept(4, morning, true, false), Kept(5, evening, false, true)});
  EXPECT_TRUE(d.write_run);
  EXPECT_EQ(d.replaced, (std::vector<std::int64_t>{4, 5}));
  EXPECT_FALSE(d.better);

  // Crossing: the one with more lines is kept, and said.
  const DayStretch crossing = Stretch(300, 900, 12, {7}, {9});
  d = DecideFold(Day(crossing, false, false), {Kept(4, morning, true, false)});
  EXPECT_TRUE(d.write_run);
  EXPECT_EQ(d.replaced, std::vector<std::int64_t>{4});
  EXPECT_EQ(d.crossings, std::vector<bool>{true});
  d = DecideFold(Day(Stretch(300, 900, 9, {7}, {9}), false, false), {Kept(4, morning, true, false)});
  EXPECT_FALSE(d.write_run);
  EXPECT_TRUE(d.replaced.empty());
  EXPECT_EQ(d.crossings, std::vector<bool>{false});
}

// The store keeps digests: a line's must be the same on every machine and in every
// version, and a line still being written (no newline yet) has none.
TEST(HistoryStoreTest, ALinesDigestNeverChanges) {
  EXPECT_EQ(LineDigest("20 Oct 26  10:00:00 SU.A: toss - 2 (100 bytes)\n"), 0x13dc9ff8d4e1775eULL);
  EXPECT_EQ(LineDigest("x\n"), 0xd6c2fe4d0c50761cULL);
  EXPECT_EQ(LineDigest("\n"), 0xfa107c13074eea72ULL);
  EXPECT_EQ(LineDigest("20 Oct 26  10:00:00 SU.A: toss - 2 (100 by"), 0U);
  EXPECT_EQ(LineDigest(""), 0U);

  // A stretch keeps the digests of its first and last minutes only, and none of a line cut
  // short.
  DayStretch s;
  s.Take(600, LineDigest("a\n"));
  s.Take(600, 0);
  s.Take(660, LineDigest("b\n"));
  s.Take(720, LineDigest("c\n"));
  s.Take(720, LineDigest("d\n"));
  s.Take(540, LineDigest("e\n"));
  EXPECT_EQ(s.lines, 6U);
  EXPECT_EQ(s.first, 540);
  EXPECT_EQ(s.last, 720);
  EXPECT_EQ(s.first_digests, std::vector<std::uint64_t>{LineDigest("e\n")});
  EXPECT_EQ(s.last_digests, (std::vector<std::uint64_t>{LineDigest("c\n"), LineDigest("d\n")}));
}

TEST(HistoryStoreTest, DaysAreWrittenAsDatesAndReadBack) {
  for (const std::int64_t day : {std::int64_t{0}, std::int64_t{20739}, std::int64_t{-1}, std::int64_t{2932896}}) {
    std::int64_t back = 7;
    EXPECT_TRUE(DayOfText(DayText(day), &back)) << DayText(day);
    EXPECT_EQ(back, day);
  }
  EXPECT_EQ(DayText(20739), "2026-10-13");
  std::int64_t day = 0;
  for (const char* text : {"2026-02-30", "2026-13-01", "2026-1-01", "20261001", "", "2026-10-0x"}) {
    EXPECT_FALSE(DayOfText(text, &day)) << text;
  }
}

class HistoryNotesTest : public testing_support::TempFolderTest {};

// The notes of the files of the tosser's log: a file read again replaces its note, the
// latest 64 are kept, a damaged place is no place, and the place a reading began by is
// found again inside the run's transaction.
TEST_F(HistoryNotesTest, NotesOfTheLatestFilesAreKeptAndDamagedPlacesSkipped) {
  const std::string path = (dir_ / "hist.db").string();
  const auto note = [](std::uint64_t head, std::uint64_t size) {
    return FileMarks{size, head, 7, {{100, 10, 1000 + head}, {101, 20, 2000 + head}}};
  };
  const auto fold = [&](const std::vector<FileMarks>& notes, std::int64_t run) {
    std::string error;
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(path, std::chrono::milliseconds(0), {}, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->FoldFileNotes(notes, run, &error)) << error;
    ASSERT_TRUE(store->Commit(&error)) << error;
  };
  std::vector<FileMarks> none;
  EXPECT_FALSE(HistoryStore::ReadFileNotes(path, &none));  // no store yet
  std::vector<FileMarks> many;
  for (std::uint64_t head = 1; head <= 70; ++head) many.push_back(note(head, 100));
  fold(many, 1);
  fold({note(70, 200), note(69, 50)}, 2);  // 70 read again, longer; 69's shorter note beside its own

  std::vector<FileMarks> read;
  ASSERT_TRUE(HistoryStore::ReadFileNotes(path, &read));
  ASSERT_EQ(read.size(), 64U);
  EXPECT_EQ(read[0].head, 69U);  // the latest run first
  EXPECT_EQ(read[0].size, 50U);
  EXPECT_EQ(read[1].head, 70U);
  EXPECT_EQ(read[1].size, 200U);
  EXPECT_EQ(read[1].kinds, 7U);
  ASSERT_EQ(read[1].marks.size(), 2U);
  EXPECT_EQ(read[1].marks[1].offset, 20U);
  EXPECT_EQ(read[1].marks[1].digest, 2070U);
  EXPECT_EQ(std::count_if(read.begin(), read.end(), [](const FileMarks& n) { return n.head == 70; }), 1);

  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::Open(path, std::chrono::milliseconds(0), {}, &error);
  ASSERT_NE(store, nullptr) << error;
  struct Case {
    ResumePoint point;
    bool kept;
  };
  const Case cases[] = {
      {{20, 101, 2070, 70, 200, {}, 0}, true},  {{20, 101, 2069, 70, 200, {}, 0}, false},  // another digest
      {{20, 101, 2070, 70, 100, {}, 0}, false},                                            // the note it replaced
      {{10, 100, 1001, 1, 100, {}, 0}, false},                                             // of a file read longest ago
      {{10, 100, 1010, 10, 100, {}, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(store->KeepsNote(c.point), c.kept) << c.point.head << ' ' << c.point.digest;
  store.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE log_marks SET offset = -5 WHERE digest = 1070; "
                         "UPDATE log_marks SET day = 'garbage' WHERE digest = 2069",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  read.clear();
  ASSERT_TRUE(HistoryStore::ReadFileNotes(path, &read));
  EXPECT_EQ(read[0].marks.size(), 1U);
  ASSERT_EQ(read[1].marks.size(), 1U);
  EXPECT_EQ(read[1].marks[0].offset, 20U);
}

}  // namespace
}  // namespace kestrum
