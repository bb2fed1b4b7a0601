#include "platform/gzip_stream.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "platform/cp866.h"

namespace kestrum {

namespace {

// The input block: large enough that reading is never the slow part.
constexpr std::size_t kInputSize = std::size_t{1} << 16;
// zlib's largest window, and 16 more for the gzip wrapper alone.
constexpr int kGzipWindowBits = 15 + 16;

constexpr std::string_view kTruncated = "сжатые данные оборваны"_cp866;
constexpr std::string_view kCorrupt = "сжатые данные повреждены"_cp866;
constexpr std::string_view kBadCheck = "неверная контрольная сумма"_cp866;
constexpr std::string_view kTrailing = "после сжатых данных лишние байты"_cp866;
constexpr std::string_view kNoMemory = "не хватает памяти"_cp866;
constexpr std::string_view kReadFailed = "ошибка чтения"_cp866;

}  // namespace

struct GzipStream::Inflater {
  z_stream stream{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

bool LooksLikeGzip(const char* head, std::size_t size) {
  return size >= 2 && static_cast<unsigned char>(head[0]) == 0x1F && static_cast<unsigned char>(head[1]) == 0x8B;
}

GzipStream::GzipStream(const ReadOnlyFile& file)
    : file_(file), inflater_(std::make_unique<Inflater>()), input_(std::make_unique<unsigned char[]>(kInputSize)) {
  if (inflateInit2(&inflater_->stream, kGzipWindowBits) == Z_OK) {
    inflater_->ready = true;
  } else {
    error_ = kNoMemory;
  }
}

GzipStream::~GzipStream() = default;

std::ptrdiff_t GzipStream::Fail(std::string reason, bool damage) {
  if (error_.empty()) {
    error_ = std::move(reason);
    damaged_ = damage;
  }
  finished_ = true;
  return -1;
}

bool GzipStream::FillInput() {
  z_stream& stream = inflater_->stream;
  const std::size_t kept = stream.avail_in;
  if (kept != 0) std::memmove(input_.get(), stream.next_in, kept);
  const std::ptrdiff_t got =
      file_.ReadAt(input_offset_, reinterpret_cast<char*>(input_.get()) + kept, kInputSize - kept);
  if (got < 0) return false;
  input_offset_ += static_cast<std::uint64_t>(got);
  input_at_end_ = got == 0;
  stream.next_in = input_.get();
  stream.avail_in = static_cast<uInt>(kept + static_cast<std::size_t>(got));
  return true;
}

int GzipStream::NextMember() {
  z_stream& stream = inflater_->stream;
  std::string_view failure;
  if (stream.avail_in < 2 && !input_at_end_ && !FillInput()) {
    failure = kReadFailed;
  } else if (stream.avail_in == 0) {
    return 0;  // the file ends right after a member
  } else if (stream.next_in[0] != 0x1F || (stream.avail_in >= 2 && stream.next_in[1] != 0x8B)) {
    failure = kTrailing;  // another member must begin here, with both magic bytes
  } else if (stream.avail_in < 2) {
    failure = kTruncated;  // a lone last byte that could begin one: a member cut short
  } else if (inflateReset(&stream) != Z_OK) {
    failure = kCorrupt;
  } else {
    return 1;
  }
  Fail(std::string(failure), failure != kReadFailed);
  return -1;
}

bool GzipStream::Inflate() {
  z_stream& stream = inflater_->stream;
  switch (inflate(&stream, Z_NO_FLUSH)) {
    case Z_OK: return true;
    case Z_STREAM_END: member_done_ = true; return true;
    case Z_BUF_ERROR:
      // No progress possible: more input is needed, and there may be none.
      if (stream.avail_in != 0 || !input_at_end_) return true;
      Fail(std::string(kTruncated));
      return false;
    case Z_MEM_ERROR: Fail(std::string(kNoMemory), false); return false;
    case Z_DATA_ERROR: {
      const bool check = stream.msg != nullptr && std::strstr(stream.msg, "check") != nullptr;
      Fail(std::string(check ? kBadCheck : kCorrupt));
      return false;
    }
    default: Fail(std::string(kCorrupt)); return false;  // Z_NEED_DICT, Z_STREAM_ERROR: not a gzip file's
  }
}

std::ptrdiff_t GzipStream::Read(char* buffer, std::size_t count) {
  if (!error_.empty()) return -1;
  if (finished_ || count == 0) return 0;
  z_stream& stream = inflater_->stream;
  count = std::min<std::size_t>(count, std::numeric_limits<uInt>::max());
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(count);
  // Inflate until the buffer is full or the last member ends: zlib hands out what it has
  // whenever input runs dry, and every return code is looked at.
  while (stream.avail_out != 0) {
    if (member_done_) {
      const int next = NextMember();
      if (next < 0) return -1;
      if (next == 0) {
        finished_ = true;
        break;
      }
      member_done_ = false;
    }
    if (stream.avail_in == 0) {
      if (!input_at_end_ && !FillInput()) return Fail(std::string(kReadFailed), false);
      if (stream.avail_in == 0) return Fail(std::string(kTruncated));
    }
    if (!Inflate()) return -1;
  }
  return static_cast<std::ptrdiff_t>(count - stream.avail_out);
}

bool GzipStream::Verify() {
  if (!error_.empty()) return false;
  if (finished_) return true;
  const auto scratch = std::make_unique_for_overwrite<char[]>(kInputSize);
  std::ptrdiff_t got = 0;
  while ((got = Read(scratch.get(), kInputSize)) > 0) {
  }
  return got == 0;
}

}  // namespace kestrum
