// Small helpers shared by the tests: whole-file reads and writes, a gzip member, a temporary folder per
// test, a time zone set for one test, and texts shown with escapes in failure messages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/local_time.h"

namespace kestrum::testing_support {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One gzip member of the bytes, as zlib's deflate writes it.
inline std::string GzipMember(std::string_view bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A fixture with a fresh folder of its own for each test, removed afterwards unless the
// test failed (so that what it left can be looked at). The path is short, as report
// paths in a configuration may hold only 79 characters.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrum-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
};

// Sets TZ for one test and puts the previous setting back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    InitTimeZone();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    InitTimeZone();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A text in quotes with every byte outside printable ASCII written as an escape.
inline std::string Shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += Format("\\x%02X", static_cast<unsigned>(byte));
    }
  }
  return out + "\"";
}

// A log with every line form and the odd things a log holds, stamps inside and outside
// the window, tags in changing letter case so that the first spelling met counts.
inline std::string MakeLog(std::size_t lines, unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char* const tags[] = {"SU.GENERAL", "su.general", "Ru.Linux", "RU.LINUX", "N5020.TALK", "fido7.soft", "X"};
  const char* const addresses[] = {"2:5020/1", "2:5020/1.0", "1:2/3", "2:5030/40.7"};
  const char* const days[] = {"08 Dec 26  23:59:59 ", "09 Dec 26  00:00:00 ", "09 Dec 26  12:34:56 ",
                              "10 Dec 26  00:00:00 ", "10 Dec 26  00:01:00 ", "09 Dec 26  7:5:0 "};
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = days[pick(6)];
    if (pick(5) == 0) line += "[" + std::to_string(10 + pick(90)) + "] ";
    const std::string tag = tags[pick(7)];
    const std::string address = addresses[pick(4)];
    const std::string figure = pick(20) == 0 ? "4294967295" : std::to_string(pick(100000));
    switch (pick(12)) {
      case 0: line += tag + ": toss - " + figure + " (" + figure + " bytes), dupes - 3, sent - " + figure; break;
      case 1: line += tag + ": toss - 2 (" + figure + " bytes)"; break;
      case 2: line += tag + ": sent - " + figure; break;
      case 3: line += tag + ": dupes - " + figure; break;
      case 4: line += "[Inbound] ABCD1234.PKT (" + figure + " bytes) from " + address; break;
      case 5: line += "Sent to " + address + " - " + figure; break;
      case 6: line += "Real message from " + address; break;
      case 7: line += std::string(200 + pick(600), 'x') + "SU.LONG: sent - 1"; break;  // read in pieces
      case 8: line += tag + ": sent\r - 5"; break;                                     // a stray CR
      case 9: line += tag + std::string(1, '\0') + ": sent - 7"; break;                // a NUL
      case 10: line = std::string(pick(30), ' '); break;                               // no stamp at all
      default: line += "Tossing mail..."; break;
    }
    log += line + (pick(4) == 0 ? "\n" : "\r\n");
  }
  return log;
}

}  // namespace kestrum::testing_support
