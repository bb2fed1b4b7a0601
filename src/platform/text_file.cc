/*
 * Reads text in large blocks, dropping CRs and ending at the first 0x1A byte, and writes text with
 * each LF turned into CR LF. TextReader holds one block in buffer_: pos_ to end_ are the unread
 * bytes and file_offset_ is the file position of end_. ReadLine cuts usual lines in place and
 * leaves every other line to ReadLineSlowly, whose Refill slides the partial line down and reads
 * the next block, through gzip_ when it is set. TextWriter gathers output in pending_ and writes
 * it to a plain file or to a FileReplacement, which Close commits only when nothing failed.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/file_system.h"

namespace kestrum {

namespace {

// The size pending_ may reach before it is written out, and the chunk size CopyFrom copies in.
constexpr std::size_t kWriteBlock = 1 << 16;

}  // namespace

bool TextReader::Open(const std::string& path) {
  // The owned file is made once and reused; file_ is cleared first, so after a failed open Refill
  // reports the end at once.
  if (!own_file_) own_file_ = std::make_unique<ReadOnlyFile>();
  gzip_.reset();
  file_ = nullptr;
  if (!own_file_->Open(path)) return false;
  file_ = own_file_.get();
  Restart();
  return true;
}

void TextReader::Open(const ReadOnlyFile& file) {
  // file_ no longer points at the file this reader opened itself, so that file is closed.
  if (own_file_) own_file_->Close();
  gzip_.reset();
  file_ = &file;
  Restart();
}

void TextReader::OpenGzip(const ReadOnlyFile& file) {
  Open(file);
  gzip_ = std::make_unique<GzipStream>(file);
}

std::string_view TextReader::failure() const {
  return gzip_ && gzip_->damaged() ? std::string_view(gzip_->error()) : std::string_view();
}

void TextReader::Restart() {
  // The buffer is allocated once and kept across reopens.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
  pos_ = end_ = 0;
  file_offset_ = 0;
  hits_base_ = kNoHits;
  at_end_ = failed_ = verify_gzip_ = false;
}

bool TextReader::Seek(std::uint64_t offset) {
  // A gzip stream reads only forward, so it cannot be positioned. The buffer is emptied, so the
  // next Refill reads at `offset`.
  if (file_ == nullptr || gzip_ || !file_->is_open() || !file_->seekable() || offset > kMaxOffset) return false;
  pos_ = end_ = 0;
  file_offset_ = offset;
  hits_base_ = kNoHits;
  at_end_ = failed_ = false;
  return true;
}

bool TextReader::Refill(std::size_t* start, std::size_t* write) {
  if (at_end_ || file_ == nullptr) return AtEnd();
  // Keep the part of the line collected so far; it is at most one line long.
  hits_base_ = kNoHits;  // the buffer's bytes are about to move
  // Example: with start 262000 and write 262100, the 100 collected bytes move to the front and the
  // new block fills kBlockSize - 100 bytes after them.
  const std::size_t kept = *write - *start;
  if (*start != 0) std::memmove(buffer_.get(), buffer_.get() + *start, kept);
  *start = 0;
  *write = kept;
  pos_ = end_ = kept;
  // gzip reads ignore file_offset_, which then counts inflated bytes, as position() reports them.
  const std::ptrdiff_t read = gzip_ ? gzip_->Read(buffer_.get() + end_, kBlockSize - end_)
                                    : file_->ReadAt(file_offset_, buffer_.get() + end_, kBlockSize - end_);
  if (read <= 0) {
    if (read < 0) failed_ = true;
    at_end_ = true;
    return false;
  }
  const auto got = static_cast<std::size_t>(read);
  file_offset_ += got;
  // A 0x1A byte ends the file: nothing after it is ever read.
  if (const void* eof = std::memchr(buffer_.get() + end_, 0x1A, got)) {
    const std::size_t eof_at = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.get());
    // Pulls file_offset_ back to the 0x1A: with end_ 100, got 1000 and the mark at index 600, it
    // drops by 500, so it becomes the offset of the mark.
    file_offset_ -= end_ + got - eof_at;
    end_ = eof_at;
    at_end_ = true;
    verify_gzip_ = gzip_ != nullptr;
    // True only when bytes came before the mark; otherwise the end is reported, with the gzip
    // check.
    return end_ > kept || AtEnd();
  }
  end_ += got;
  return true;
}

bool TextReader::AtEnd() {
  // A gzip file that ended at a 0x1A byte is inflated to its end once it has been read up
  // to there: damage after the mark is damage all the same.
  if (verify_gzip_ && !gzip_->Verify()) failed_ = true;
  verify_gzip_ = false;
  return false;
}

std::size_t TextReader::BreakInTail(const char* data, std::size_t from, std::size_t limit) {
  return static_cast<std::size_t>(FindLineBreak(data + from, data + limit) - data);
}

bool TextReader::ReadLineSlowly(std::size_t max_chars, std::string_view* line) {
  if (max_chars == 0 || file_ == nullptr) return false;
  char* const data = buffer_.get();
  has_nul_ = false;

  std::size_t start = pos_;
  // write lags read by the number of CRs dropped so far; start stays where the line begins.
  std::size_t write = pos_;  // CRs are dropped by moving the line's bytes down in place
  std::size_t read = pos_;
  bool done = false;
  while (!done) {
    if (read == end_) {
      pos_ = read;  // Refill moves the collected bytes and tells where reading resumes
      const bool more = Refill(&start, &write);
      read = pos_;
      if (!more) break;
    }
    // Dropped CRs do not count against max_chars.
    const std::size_t room = max_chars - (write - start);
    const std::size_t limit = std::min(end_, read + room);
    const char* newline = static_cast<const char*>(std::memchr(data + read, '\n', limit - read));
    const std::size_t stop = newline != nullptr ? static_cast<std::size_t>(newline - data) + 1 : limit;
    const char* cr = static_cast<const char*>(std::memchr(data + read, '\r', stop - read));
    const std::size_t take = cr != nullptr ? static_cast<std::size_t>(cr - data) - read : stop - read;
    if (write != read && take != 0) std::memmove(data + write, data + read, take);
    write += take;
    read += take;
    if (cr != nullptr) {
      ++read;  // drop the CR; the line may now take one more character
      continue;
    }
    // When the limit is reached on a CR, that CR is left to the next call.
    done = newline != nullptr || write - start == max_chars;
  }
  pos_ = read;
  // An empty result means the end of the file or a failure; Failed() tells which.
  if (write == start) return false;
  *line = std::string_view(data + start, write - start);
  has_nul_ = std::memchr(line->data(), '\0', line->size()) != nullptr;
  return true;
}

TextWriter::~TextWriter() {
  if (replacement_) {
    // Clearing file_ first makes Close skip the commit; resetting replacement_ abandons the file
    // it owns.
    file_ = nullptr;
    replacement_.reset();
  }
  Close();
}

bool TextWriter::Open(const std::string& path, Mode mode, LineEnds line_ends) {
  Close();
  failed_ = false;
  crlf_ = line_ends == LineEnds::kCrLf;
  const bool appends = mode == Mode::kAppend || mode == Mode::kAppendWhole;
  if (mode == Mode::kReplace || mode == Mode::kAppendWhole) {
    // A missing file leaves old null, so the code falls through to "ab", which creates the file.
    std::FILE* const old = mode == Mode::kAppendWhole ? OpenFile(path, "rb") : nullptr;
    auto replacement = std::make_unique<FileReplacement>();
    if ((mode == Mode::kReplace || old != nullptr) && replacement->Begin(path)) {
      file_ = replacement->file();
      replacement_ = std::move(replacement);
    }
    if (old != nullptr) {
      if (file_ != nullptr) CopyFrom(old);
      std::fclose(old);
    }
    // No replacement could be made, so the file is written in place.
    if (file_ != nullptr) return true;
  }
  file_ = OpenFile(path, appends ? "ab" : "wb");
  return file_ != nullptr;
}

void TextWriter::CopyFrom(std::FILE* from) {
  const auto buffer = std::make_unique<char[]>(kWriteBlock);
  std::size_t got = 0;
  while ((got = std::fread(buffer.get(), 1, kWriteBlock, from)) > 0) {
    if (std::fwrite(buffer.get(), 1, got, file_) != got) {
      failed_ = true;
      return;
    }
  }
  // fread returns 0 both at the end and on an error; ferror tells the two apart.
  if (std::ferror(from) != 0) failed_ = true;
}

void TextWriter::Write(std::string_view bytes) {
  if (file_ == nullptr) return;
  if (!crlf_) {
    // With kLf the bytes are kept as they stand and the loop below is skipped.
    pending_.append(bytes);
    bytes = {};
  }
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) {
      pending_.append(bytes);
      break;
    }
    pending_.append(bytes.substr(0, newline));
    // Example: "a\nb" is buffered as "a\r\nb".
    pending_.append("\r\n");
    bytes.remove_prefix(newline + 1);
  }
  if (pending_.size() >= kWriteBlock) WritePending();
}

void TextWriter::WritePending() {
  if (file_ == nullptr || pending_.empty()) return;
  // pending_ is cleared even after a failed write; failed_ stays set until the next Open.
  if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) failed_ = true;
  pending_.clear();
}

bool TextWriter::Close() {
  if (file_ == nullptr) return !failed_;
  WritePending();
  if (replacement_) {
    // A failed writer never commits, so the old file stays.
    if (failed_ || !replacement_->Commit()) failed_ = true;
    replacement_.reset();  // abandons what was not committed
  } else {
    if (std::fflush(file_) != 0) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
  }
  file_ = nullptr;
  return !failed_;
}

}  // namespace kestrum
