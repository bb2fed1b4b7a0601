// A gzip file inflated on the fly: the members of a file opened elsewhere, read by
// offset from its start, handed out as one run of bytes. Memory is bounded whatever the
// file holds: one input block and zlib's own window, the output going straight into the
// caller's buffer. A damaged file is an error, never a silent half: a bad check value, a
// stream cut short, or bytes after a member that begin no other member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/read_only_file.h"

namespace kestrum {

class GzipStream {
 public:
  // Inflates `file` (which must stay open while it is read) from its first byte.
  explicit GzipStream(const ReadOnlyFile& file);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Inflates up to `count` bytes into buffer: the number given, 0 after the last member,
  // -1 when the file cannot be read or is damaged (see error()).
  std::ptrdiff_t Read(char* buffer, std::size_t count);

  // Inflates the rest of the file and drops it, so that damage past the last byte wanted
  // is found all the same; false when the file is damaged or cannot be read (see error()).
  bool Verify();

  // What went wrong, as a CP866 phrase ("сжатые данные оборваны"); empty while all is well.
  const std::string& error() const { return error_; }
  // True when the failure is the file's content (cut, corrupt, a bad check value, bytes
  // after its end); false while all is well and when it could not be read or inflated
  // for want of memory.
  bool damaged() const { return damaged_; }

 private:
  // Reads the next input block after the input not yet taken, which moves to the front;
  // false when the file cannot be read.
  bool FillInput();
  // After a member: 1 when another begins (the inflater reset for it), 0 at the end of
  // the file, -1 when the bytes that follow are no member or cannot be read.
  int NextMember();
  // One call of zlib's inflate, its return code handled; false on failure.
  bool Inflate();
  // Notes the failure (the first one stays), whether the content is to blame, and ends
  // the stream; answers -1.
  std::ptrdiff_t Fail(std::string reason, bool damage = true);

  struct Inflater;
  const ReadOnlyFile& file_;
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<unsigned char[]> input_;
  std::uint64_t input_offset_ = 0;  // of the next input byte to read from the file
  bool input_at_end_ = false;
  bool member_done_ = false;  // the last member ended; more input must begin a new one
  bool finished_ = false;
  bool damaged_ = false;
  std::string error_;
};

// True when the bytes begin as a gzip member does (its two magic bytes).
bool LooksLikeGzip(const char* head, std::size_t size);

}  // namespace kestrum
