// Writes a synthetic log of the mailer (binkd's form) for benchmarks, with the
// configuration that reads it: a month of sessions with the links, several under way at
// once, each of the lines binkd writes for a session, LF ends.
//
//   make_binkd_log DIR SIZE_MB LINKS SEED YYYY-MM-DD
//
// DIR receives binkd.log, Kestrum.Cfg and an empty Squish.cfg. The stamps run over the 31
// days ending with the given run day, all inside the window (Period 31,00:00 0,24:00).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "civil_days.h"

namespace {

using bench::CivilFromDays;
using bench::DaysFromCivil;
using bench::kMonths;

// A session's lines, to be written in turns with other sessions'.
struct Session {
  std::vector<std::string> lines;
  std::size_t next = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: make_binkd_log DIR SIZE_MB LINKS SEED YYYY-MM-DD\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  const int links = std::max(1, std::atoi(argv[3]));
  std::mt19937_64 random(std::strtoull(argv[4], nullptr, 10));
  int year = 0;
  unsigned month = 0, day = 0;
  if (std::sscanf(argv[5], "%d-%u-%u", &year, &month, &day) != 3) return 2;
  const std::int64_t last_day = DaysFromCivil(year, month, day);

  FILE* log = std::fopen((dir + "/binkd.log").c_str(), "wb");
  if (log == nullptr) return 1;
  std::uint64_t written = 0;
  std::uint32_t pid = 1000;
  std::vector<Session> open;
  const auto address = [&](std::uint64_t n) {
    return "2:50" + std::to_string(n % 90 + 10) + "/" + std::to_string(n) + "@fidonet";
  };
  // The stamp of the line written next: time runs evenly over the 31 days.
  char stamp[32];
  const auto restamp = [&] {
    const std::int64_t second = static_cast<std::int64_t>(written * 31 * 86400 / size);
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(last_day - 30 + second / 86400, &y, &m, &d);
    std::snprintf(stamp, sizeof stamp, "%02u %s %02d:%02d:%02d", d, kMonths[m - 1],
                  static_cast<int>(second / 3600 % 24), static_cast<int>(second / 60 % 60),
                  static_cast<int>(second % 60));
  };
  while (written < size) {
    if (open.size() < 4) {
      Session s;
      const std::string id = "[" + std::to_string(++pid) + "] ";
      const std::string link = address(random() % static_cast<std::uint64_t>(links) + 1);
      const bool outgoing = random() % 2 == 0;
      const auto add = [&](char level, const std::string& text) {
        s.lines.push_back(std::string(1, level) + " " + id + text + "\n");
      };
      if (outgoing) {
        add('+', "call to " + link);
        add(' ', "trying 192.0.2.1 [192.0.2.1]...");
        if (random() % 10 == 0) {
          add('?', "connection to " + link + " failed: Connection refused");
          open.push_back(std::move(s));
          continue;
        }
        add(' ', "connected");
        add('+', "outgoing session with 192.0.2.1:24554");
      } else {
        add('+', "incoming session with 192.0.2.1");
      }
      for (const char* info : {"SYS Some Node", "ZYZ Some Sysop", "LOC Somewhere", "NDL 115200,TCP,BINKP",
                               "TIME Sun, 13 Dec 2026 09:23:24 +0000", "VER binkd/1.1a-115/Linux binkp/1.1"}) {
        add('-', info);
      }
      add('+', "addr: " + link);
      add('-', "OPT EXTCMD CRYPT GZ");
      add('+', "pwd protected session (MD5)");
      std::uint64_t sent = 0, received = 0, files_sent = 0, files_received = 0;
      const int files = static_cast<int>(random() % 4);
      for (int f = 0; f < files; ++f) {
        const std::uint64_t bytes = random() % 200000 + 100;
        const double cps = static_cast<double>(random() % 50000 + 500);
        char figures[96];
        std::snprintf(figures, sizeof figures, " (%llu, %.2f CPS, %s)", static_cast<unsigned long long>(bytes), cps,
                      link.c_str());
        if (random() % 2 == 0) {
          add('+', "sending /var/spool/ftn/outbound/0000ef0" + std::to_string(f) + ".pkt as 0000ef0" +
                       std::to_string(f) + ".pkt (" + std::to_string(bytes) + ")");
          add('+', "sent: /var/spool/ftn/outbound/0000ef0" + std::to_string(f) + ".pkt" + figures);
          sent += bytes;
          ++files_sent;
        } else {
          add('-', "receiving 0000ab0" + std::to_string(f) + ".pkt (" + std::to_string(bytes) + " byte(s), off 0)");
          add('+', "rcvd: 0000ab0" + std::to_string(f) + ".pkt" + figures);
          received += bytes;
          ++files_received;
        }
      }
      const bool ok = random() % 20 != 0;
      if (!ok) add('?', "recv: connection closed by foreign host");
      add('+', std::string("done (") + (outgoing ? "to " : "from ") + link + (ok ? ", OK" : ", failed") +
                   ", S/R: " + std::to_string(files_sent) + "/" + std::to_string(files_received) + " (" +
                   std::to_string(sent) + "/" + std::to_string(received) + " bytes))");
      add(' ', "session closed, quitting...");
      open.push_back(std::move(s));
      continue;
    }
    // One line of a session under way, taken at random; a finished session goes.
    const std::size_t k = random() % open.size();
    Session& s = open[k];
    // The level mark, the stamp, then the rest.
    const std::string& line = s.lines[s.next++];
    restamp();
    std::fwrite(line.data(), 1, 2, log);
    std::fputs(stamp, log);
    std::fwrite(line.data() + 1, 1, line.size() - 1, log);
    written += line.size() + 15;
    if (s.next == s.lines.size()) {
      open[k] = std::move(open.back());
      open.pop_back();
    }
  }
  std::fclose(log);

  FILE* config = std::fopen((dir + "/Kestrum.Cfg").c_str(), "wb");
  if (config == nullptr) return 1;
  std::fprintf(config,
               "Binkd.Log binkd.log\nSquish.Cfg Squish.cfg\nPeriod 31,00:00 0,24:00\nOut.File.Name sessions.rep Bb\n");
  std::fclose(config);
  FILE* squish = std::fopen((dir + "/Squish.cfg").c_str(), "wb");
  if (squish == nullptr) return 1;
  std::fclose(squish);
  return 0;
}
