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
    : file_(file), inflater_(std::make_unique<Inflater>()), input_(std::make_unique<unsigned char[]>(kInputSize)) {}

GzipStream::~GzipStream() = default;

std::ptrdiff_t GzipStream::Fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
  finished_ = true;
  return -1;
}

bool GzipStream::FillInput() {
  z_stream& stream = inflater_->stream;
  const std::ptrdiff_t got = file_.ReadAt(input_offset_, reinterpret_cast<char*>(input_.get()), kInputSize);
  if (got < 0) return false;
  input_offset_ += static_cast<std::uint64_t>(got);
  input_at_end_ = got == 0;
  stream.next_in = input_.get();
  stream.avail_in = static_cast<uInt>(got);
  return true;
}

std::ptrdiff_t GzipStream::Read(char* buffer, std::size_t count) {
  if (!error_.empty()) return -1;
  if (finished_ || count == 0) return 0;
  z_stream& stream = inflater_->stream;
  if (!inflater_->ready) {
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return Fail(std::string(kNoMemory));
    inflater_->ready = true;
  }
  count = std::min<std::size_t>(count, std::numeric_limits<uInt>::max());
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(count);
  // Inflate until the buffer is full or the last member ends: zlib hands out what it has
  // whenever input runs dry, and every return code is looked at.
  while (stream.avail_out != 0) {
    if (stream.avail_in == 0 && !input_at_end_ && !FillInput()) return Fail(std::string(kReadFailed));
    if (member_done_) {
      if (stream.avail_in == 0) {
        finished_ = true;  // the file ends right after a member
        break;
      }
      // Another member must begin here, with both magic bytes; a lone last byte that
      // could begin one is a member cut short.
      if (stream.next_in[0] != 0x1F) return Fail(std::string(kTrailing));
      if (stream.avail_in == 1) {
        if (!input_at_end_) {
          // The second magic byte is in the next block: keep this one ahead of it.
          input_[0] = stream.next_in[0];
          const std::ptrdiff_t got = file_.ReadAt(input_offset_, reinterpret_cast<char*>(input_.get()) + 1,
                                                  kInputSize - 1);
          if (got < 0) return Fail(std::string(kReadFailed));
          input_offset_ += static_cast<std::uint64_t>(got);
          input_at_end_ = got == 0;
          stream.next_in = input_.get();
          stream.avail_in = 1 + static_cast<uInt>(got);
          continue;
        }
        return Fail(std::string(kTruncated));
      }
      if (stream.next_in[1] != 0x8B) return Fail(std::string(kTrailing));
      if (inflateReset(&stream) != Z_OK) return Fail(std::string(kCorrupt));
      member_done_ = false;
    }
    if (stream.avail_in == 0 && input_at_end_) return Fail(std::string(kTruncated));
    const int result = inflate(&stream, Z_NO_FLUSH);
    switch (result) {
      case Z_OK: break;
      case Z_STREAM_END: member_done_ = true; break;
      case Z_BUF_ERROR:
        // No progress possible: more input is needed, and there is none.
        if (stream.avail_in == 0 && input_at_end_) return Fail(std::string(kTruncated));
        break;
      case Z_MEM_ERROR: return Fail(std::string(kNoMemory));
      case Z_DATA_ERROR:
        return Fail(std::string(stream.msg != nullptr && std::strstr(stream.msg, "check") != nullptr ? kBadCheck
                                                                                                     : kCorrupt));
      default: return Fail(std::string(kCorrupt));  // Z_NEED_DICT, Z_STREAM_ERROR: not a gzip file's
    }
  }
  return static_cast<std::ptrdiff_t>(count - stream.avail_out);
}

}  // namespace kestrum
