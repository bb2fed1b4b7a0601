// Reading the tosser log into a run's area and link sets and line counts. A long log can
// be read in chunks by several threads at once, each thread tallying its chunks into sets
// of its own that are added up once, in the file order of the chunks where each record
// was first met: the sets and counts come out exactly as reading the log line by line
// makes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/period.h"
#include "platform/log_files.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"
#include "tosser/area_parser.h"
#include "tosser/area_set.h"
#include "tosser/link_parser.h"
#include "tosser/link_set.h"
#include "tosser/log_stamp.h"
#include "tosser/time_figures.h"

namespace kestrum {

// A log read takes at most LOG_LINE_SIZE - 1 characters; a longer line is read in pieces.
inline constexpr std::size_t LOG_LINE_SIZE = 250;

// Counters of log lines; like every counter of the tosser's figures they wrap modulo 2^32.
struct LineCounts {
  std::uint32_t read = 0;
  std::uint32_t in_period = 0;
  std::uint32_t area_lines = 0;
  std::uint32_t link_lines = 0;
  std::uint32_t in_compared = 0;  // in the compared window, when a report compares

  LineCounts& operator+=(const LineCounts& other);
};

// What became of a log line.
enum class LineUse { kOutsidePeriod, kArea, kLink, kOther };

// The compared window's figures while the log is read on one thread: sets of their own,
// which count its lines as a run with that window for its period would count them
// (AreaSet::TakeCompared and LinkSet::TakeCompared then give the figures to the run's
// records). An area's compared figures keep the local time of its latest line's stamp.
struct ComparedSets {
  ComparedSets() { areas.KeepCompared(); }

  AreaSet areas;
  LinkSet links;
};

// A reading thread's tally of both windows in one area and one link set, which parses
// a line once whatever windows hold it: a record's own figures are this period's, its
// compared figures are kept in it (the sets KeepCompared), and a record met only in the
// compared window has none of its own. Which window met each record first is listed
// here, so that the run's sets can be made in the order the period alone makes them
// (the compared window met first or not), the compared window's records after them.
struct BothWindows {
  // Record positions in the order each window first met them.
  std::vector<std::uint32_t> period_areas;
  std::vector<std::uint32_t> compared_areas;
  std::vector<std::uint32_t> period_links;
  std::vector<std::uint32_t> compared_links;
  // The bytes of the compared window's lines: a record's figures that went up by them
  // and back stayed exact while the whole stays below what a double holds exactly.
  double compared_bytes = 0;

  // An area line that the given windows hold, its figures added to the area: listed if a
  // window meets the area first, and kept as the compared window's, taken back from the
  // area's own when this period does not hold it. All in the record just found.
  void Met(AreaSet& areas, const AreaLine& line, unsigned windows, std::int64_t stamp) {
    AreaRecord& area = *line.area;
    ComparedAreaFigures& compared = area.compared;
    if ((windows & ~compared.windows_met) != 0) [[unlikely]]
      MetFirst(areas.PositionOf(area), windows, &compared.windows_met, &period_areas, &compared_areas);
    if ((windows & kInCompared) == 0) return;
    const TrafficFigures& figures = line.figures;
    compared.imported += figures.imported;
    compared.exported += figures.exported;
    compared.dupes += figures.dupes;
    compared.last = std::max(compared.last, stamp);
    compared_bytes += figures.imported_bytes;
    if ((windows & kInPeriod) == 0) {
      area.imported -= figures.imported;  // unsigned: wraps back
      area.imported_bytes -= figures.imported_bytes;
      area.exported -= figures.exported;
      area.dupes -= figures.dupes;
    }
  }

  // The same for a link line.
  void Met(LinkSet& links, const LinkLine& line, unsigned windows) {
    LinkRecord& link = *line.link;
    ComparedLinkFigures& compared = link.compared;
    if ((windows & ~compared.windows_met) != 0) [[unlikely]]
      MetFirst(links.PositionOf(link), windows, &compared.windows_met, &period_links, &compared_links);
    if ((windows & kInCompared) == 0) return;
    const auto received = static_cast<double>(line.received);
    const auto sent = static_cast<double>(line.sent);
    compared.received += received;
    compared.sent += sent;
    compared.requests += line.requests;
    compared_bytes += received + sent;
    if ((windows & kInPeriod) == 0) {
      link.bytes_received -= received;
      link.bytes_sent -= sent;
      link.areafix_requests -= line.requests;  // unsigned: wraps back
    }
  }

  // A record at position `at` met by a window for the first time: listed for it.
  static void MetFirst(std::size_t at, unsigned windows, std::uint8_t* met, std::vector<std::uint32_t>* period_order,
                       std::vector<std::uint32_t>* compared_order) {
    const unsigned fresh = windows & ~unsigned{*met};
    if ((fresh & kInPeriod) != 0) period_order->push_back(static_cast<std::uint32_t>(at));
    if ((fresh & kInCompared) != 0) compared_order->push_back(static_cast<std::uint32_t>(at));
    *met = static_cast<std::uint8_t>(*met | windows);
  }
};

// How a tally reads the compared window: not at all, into compared sets apart, or into
// its own sets beside this period's figures (BothWindows).
enum class Comparing { kNo, kApart, kBeside };

// Where a line's figures go: the period filters, the sets and counts take the figures,
// the day and hour figures, when a report shows them, the shown areas' figures, and the
// compared sets, when a report compares, those of the compared window's lines.
struct LogTally {
  const ReportPeriod& period;
  AreaSet& areas;
  LinkSet& links;
  LineCounts& counts;
  TimeFigures* times;                // nullptr when no report shows days or hours
  ComparedSets* compared = nullptr;  // nullptr when no report compares
  BothWindows* both = nullptr;       // instead of compared, for a reading thread's sets

  // Takes one line (a piece of at most LOG_LINE_SIZE - 1 characters) as read: counts it,
  // and parses it when its stamp lies inside the period, adding an area line's figures
  // to its day and hour when kTimed (times must then be set). When kComparing is kApart
  // (compared must then be set), a line inside the compared window is parsed into the
  // compared sets too; when kBeside (both must then be set), a line inside either window
  // is parsed once, into the sets, and both keeps its windows' figures apart. Either way
  // it is outside the period unless it also lies in this one. A NUL ends the
  // line for anything but the reading, so a line holding one is cut there; *text is set
  // to what the area and link parsers were given. Inline, with the parsers' first tests:
  // it runs for every line of the log, and most lines go no further than those tests.
  template <bool kTimed, Comparing kComparing = Comparing::kNo>
  [[gnu::always_inline]] LineUse Take(std::string_view& line, bool has_nul, std::string_view* text) {
    if (has_nul) line = line.substr(0, line.find('\0'));
    ++counts.read;
    if constexpr (kComparing == Comparing::kBeside) {
      return TakeBeside<kTimed>(line, text);
    } else if constexpr (kComparing == Comparing::kApart) {
      const unsigned windows = period.Windows(line);
      if ((windows & kInCompared) != 0) {
        ++counts.in_compared;
        TakeCompared(LineText(line));
      }
      if ((windows & kInPeriod) == 0) return LineUse::kOutsidePeriod;
    } else {
      if (!period.Contains(line)) return LineUse::kOutsidePeriod;
    }
    ++counts.in_period;
    *text = LineText(line);
    AreaLine area_line;
    if constexpr (kTimed) times->Stamp(period.last_stamp_local());
    if (ParseAreaLine(areas, *text, kTimed ? &area_line : nullptr)) {
      ++counts.area_lines;
      if constexpr (kTimed) times->Add(area_line.area->flags, area_line.figures);
      return LineUse::kArea;
    }
    if (ParseLinkLine(links, *text)) {
      ++counts.link_lines;
      return LineUse::kLink;
    }
    return LineUse::kOther;
  }

  // Take's rest for a line when the sets keep both windows.
  template <bool kTimed>
  [[gnu::always_inline]] LineUse TakeBeside(std::string_view line, std::string_view* text) {
    const unsigned windows = period.Windows(line);
    if (windows == 0) return LineUse::kOutsidePeriod;
    const bool in_period = (windows & kInPeriod) != 0;
    if (in_period) ++counts.in_period;
    *text = LineText(line);
    if constexpr (kTimed) {
      if (in_period) times->Stamp(period.last_stamp_local());
    }
    AreaLine area_line;
    if (ParseAreaLine(areas, *text, &area_line)) {
      both->Met(areas, area_line, windows, period.last_stamp_local());
      if (!in_period) return LineUse::kOutsidePeriod;
      ++counts.area_lines;
      if constexpr (kTimed) times->Add(area_line.area->flags, area_line.figures);
      return LineUse::kArea;
    }
    LinkLine link_line;
    if (ParseLinkLine(links, *text, &link_line)) {
      both->Met(links, link_line, windows);
      if (!in_period) return LineUse::kOutsidePeriod;
      ++counts.link_lines;
      return LineUse::kLink;
    }
    return in_period ? LineUse::kOther : LineUse::kOutsidePeriod;
  }

  // A line of the compared window, its text after the stamp: counted into the compared
  // sets, an area line with its stamp.
  void TakeCompared(std::string_view text) {
    AreaLine area_line;
    if (ParseAreaLine(compared->areas, text, &area_line)) {
      std::int64_t& last = area_line.area->compared.last;
      last = std::max(last, period.last_stamp_local());
      return;
    }
    ParseLinkLine(compared->links, text);
  }

  // The Take of one instance as a callable, for a reading loop.
  template <bool kTimed, Comparing kComparing>
  auto TakeOf() {
    return [this](std::string_view& line, bool has_nul, std::string_view* text) {
      return Take<kTimed, kComparing>(line, has_nul, text);
    };
  }

  // TakeOf for sets that keep both windows, inline in the reading loop as the others
  // are: left to itself, the compiler calls it for every line.
  template <bool kTimed>
  auto TakeBesideOf() {
    // The formatter reads the & before an attribute as an operator.
    // clang-format off
    return [this](std::string_view& line, bool has_nul, std::string_view* text) __attribute__((always_inline)) {
      return Take<kTimed, Comparing::kBeside>(line, has_nul, text);
    };
    // clang-format on
  }

  // Calls read(take) with take(line, has_nul, text) the Take for this tally, with or
  // without day and hour figures and the compared window (apart or beside): a reading
  // loop of its own for each, in which it stays inline.
  template <typename Read>
  auto WithTake(Read&& read) {
    if (both != nullptr) return WithTakeBeside(read);
    if (compared != nullptr) {
      if (times != nullptr) return read(TakeOf<true, Comparing::kApart>());
      return read(TakeOf<false, Comparing::kApart>());
    }
    if (times != nullptr) return read(TakeOf<true, Comparing::kNo>());
    return read(TakeOf<false, Comparing::kNo>());
  }

  // WithTake's loops for sets that keep both windows, in a function of their own: in
  // the caller's, they would leave the compiler less room to inline the others.
  template <typename Read>
  [[gnu::noinline]] auto WithTakeBeside(Read& read) {
    if (times != nullptr) return read(TakeBesideOf<true>());
    return read(TakeBesideOf<false>());
  }

  // Where a log line's text begins after its time stamp: offset 20, or 25 when the
  // characters at 20 and 23 are the brackets of a "[xx]" tag. A line too short for its
  // offset has an empty text.
  static std::string_view LineText(std::string_view line) {
    std::size_t offset = 20;
    if (line.size() > 23 && line[20] == '[' && line[23] == ']') offset = 25;
    return offset < line.size() ? line.substr(offset) : std::string_view();
  }
};

// Reads the open reader to its end on this thread, calling on_line(use, line, text) for
// every line inside the period (line cut at a NUL). False when reading failed.
template <typename OnLine>
bool ReadLogAlone(TextReader& log, LogTally& tally, OnLine&& on_line) {
  std::string_view text;
  tally.WithTake([&](auto take) {
    return log.ReadLinesUntil(LOG_LINE_SIZE - 1, std::numeric_limits<std::uint64_t>::max(),
                              [&](std::string_view line, bool has_nul) {
                                const LineUse use = take(line, has_nul, &text);
                                if (use != LineUse::kOutsidePeriod) on_line(use, line, text);
                              });
  });
  if (tally.times != nullptr) tally.times->Flush();
  return !log.Failed();
}

// One file of a log as the reading takes it: plain text read by offset in chunks, or a
// gzip file inflated whole on one thread.
struct LogSource {
  const ReadOnlyFile* file = nullptr;
  bool gzip = false;
  std::uint64_t size = 0;  // of a plain file: where its chunks are cut (its size when opened)
};

// How reading a log in chunks ended.
struct ChunkedReading {
  enum Outcome {
    kComplete,  // every line has been tallied
    kFailed,    // a file of the log could not be read
    kGoOnAlone  // nothing tallied; read the whole log alone, from its start
  };
  Outcome outcome = kComplete;
  std::uint64_t end = 0;            // where reading of the (first) file stopped, when complete
  std::vector<std::uint64_t> ends;  // the same for each file of a set
  std::size_t failed_source = 0;    // which file could not be read, when failed
  std::string failure;              // what was wrong with it, when the reader can tell
};

// Reads the open log, `size` bytes long when reading starts, in chunks of about
// chunk_size bytes on `threads` threads (this one among them), every thread reading
// through that one open file by offset, and adds up the figures. Chunks begin after a
// newline, so the pieces of a long line and the text-mode reading are the same as
// reading the whole log at once. Should the byte totals reach what a double holds
// exactly, adding up the threads' totals could round otherwise than adding line by line;
// should the log end inside a chunk (a 0x1A byte) with later chunks already read: then
// nothing is added and the answer is to read the whole log alone.
ChunkedReading ReadLogInChunks(const ReadOnlyFile& log, std::uint64_t size, std::uint64_t chunk_size, unsigned threads,
                               LogTally& tally);

// The same for the files of a log, taken as one log in the order given: each plain file
// in chunks as above, each gzip file whole on the thread that takes it. No line runs
// across two files; a 0x1A byte ends its own file only.
ChunkedReading ReadLogSetInChunks(const std::vector<LogSource>& sources, std::uint64_t chunk_size, unsigned threads,
                                  LogTally& tally);

// The reading of the log's first stamp: of its first line with a stamp that can be read
// and converted, as the period's filter reads it, in the files taken in the order given;
// none when no line has one or the files cannot be read.
std::optional<StampReading> FindLogStart(const std::vector<LogFile>& files, const ReportPeriod& period);

// Takes out of the day and hour figures what was added for the shown areas that the area
// reports list nowhere for want of messages, although their lines brought bytes: which
// areas those are is known only once the whole log has been read. A tosser writes no
// bytes without messages, so such areas are rare, and only for them is the log read once
// more, up to `end`, where the first reading stopped. False when that reading failed.
bool TakeOutUnlistedAreas(const ReadOnlyFile& log, std::uint64_t end, LogTally& tally);

// The same for the files of a log, each read up to its end in `ends`; when a file cannot
// be read, false with *failed_source naming it and *failure what was wrong, if told.
bool TakeOutUnlistedAreas(const std::vector<LogSource>& sources, const std::vector<std::uint64_t>& ends,
                          LogTally& tally, std::size_t* failed_source, std::string* failure);

}  // namespace kestrum
