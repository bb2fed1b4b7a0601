/*
 * Reads a file opened read-only, either at a given offset or in order when the file cannot be
 * positioned. On POSIX a descriptor is kept, and ReadAt uses pread when lseek worked at open time,
 * or plain read for pipes and the like, where the offset is ignored. On Windows one stdio stream
 * is seeked and read inside a mutex on each call. Since every positioned read carries its own
 * offset, several readers can share one open file and keep separate positions. ReadFullyAt repeats
 * ReadAt until it has count bytes or the data ends.
 */
#include "platform/read_only_file.h"

#include <cerrno>
#include <limits>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <cstdio>
#include <mutex>

#include "platform/file_system.h"
#endif

namespace kestrum {

#if !defined(_WIN32)

bool ReadOnlyFile::Open(const std::string& path) {
  Close();
  do {
    // Retried while a signal interrupts the call; O_CLOEXEC keeps the descriptor from passing to
    // programs started by exec.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) return false;
  // lseek fails on pipes, FIFOs and sockets, which marks them as read in order: ReadAt then
  // ignores its offset.
  seekable_ = ::lseek(descriptor_, 0, SEEK_CUR) >= 0;
  return true;
}

void ReadOnlyFile::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  seekable_ = false;
}

bool ReadOnlyFile::is_open() const { return descriptor_ >= 0; }

bool ReadOnlyFile::Size(std::uint64_t* size) const {
  struct stat status {};
  // Only a regular file reports a size, so a pipe or a device gives false rather than a
  // meaningless st_size.
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

std::ptrdiff_t ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
  if (descriptor_ < 0) return -1;
  // Capped so that the byte count returned always fits the signed result type.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    count = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  }
  // pread cannot take an offset beyond off_t; unseekable files skip this check because their
  // offset is ignored.
  if (seekable_ && offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -1;
  while (true) {
    const ssize_t got = seekable_ ? ::pread(descriptor_, buffer, count, static_cast<off_t>(offset))
                                  : ::read(descriptor_, buffer, count);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

#else  // _WIN32: one stream, positioned and read under a lock, until a native port reads by offset.

struct ReadOnlyFile::Stream {
  std::FILE* file = nullptr;
  std::mutex mutex;
};

bool ReadOnlyFile::Open(const std::string& path) {
  Close();
  // By the same name conversion as every other file of the run.
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  stream_ = new Stream;
  stream_->file = file;
  seekable_ = _fseeki64(file, 0, SEEK_SET) == 0;
  return true;
}

void ReadOnlyFile::Close() {
  if (stream_ != nullptr) {
    std::fclose(stream_->file);
    delete stream_;
  }
  stream_ = nullptr;
  seekable_ = false;
}

bool ReadOnlyFile::is_open() const { return stream_ != nullptr; }

bool ReadOnlyFile::Size(std::uint64_t* size) const {
  // Without seeking there is no end to measure, so a pipe reports no size here either.
  if (stream_ == nullptr || !seekable_) return false;
  const std::lock_guard lock(stream_->mutex);
  const long long here = _ftelli64(stream_->file);
  if (here < 0 || _fseeki64(stream_->file, 0, SEEK_END) != 0) return false;
  const long long end = _ftelli64(stream_->file);
  // The earlier position is restored so that a read in order on an unseekable stream is not
  // disturbed.
  _fseeki64(stream_->file, here, SEEK_SET);
  if (end < 0) return false;
  *size = static_cast<std::uint64_t>(end);
  return true;
}

std::ptrdiff_t ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
  if (stream_ == nullptr) return -1;
  const std::lock_guard lock(stream_->mutex);
  if (seekable_ && (offset > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) ||
                    _fseeki64(stream_->file, static_cast<long long>(offset), SEEK_SET) != 0)) {
    return -1;
  }
  const std::size_t got = std::fread(buffer, 1, count, stream_->file);
  // Zero bytes with no error flag is end of file, returned as 0 as on POSIX.
  if (got == 0 && std::ferror(stream_->file)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

#endif

std::ptrdiff_t ReadOnlyFile::ReadFullyAt(std::uint64_t offset, char* buffer, std::size_t count) const {
  std::size_t got = 0;
  while (got < count) {
    const std::ptrdiff_t read = ReadAt(offset + got, buffer + got, count - got);
    if (read < 0) return -1;
    // Zero means the data has ended, so the result can be smaller than count; a failure anywhere
    // gives -1 even after partial reads.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace kestrum
