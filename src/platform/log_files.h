// The files a log's name stands for, and their lines whatever sits under them. A name may
// hold the wildcards * and ? and then stands for every regular file whose path matches,
// component by component ("**" for a folder and the folders below it): our own matching,
// the same on every platform; on Windows letters match without regard to case, as its
// file names do.
// Each file is opened once, when matched, and read through that open file to the end,
// so a file renamed by a log rotation meanwhile is still the file that was matched.
// What a file holds is told by its first bytes: plain text, gzip (inflated on the fly),
// or another compressed format that is named but not read.
//
// A second log source uses it the same way as the first: OpenLogFiles(name) for its
// files, DropCopies for a rotation under way, Refusal for each file, then a
// TextReader per file opened by OpenLines, which hands out lines of at most so many
// characters, text mode, whether the file is plain or gzip. A reader that stops short
// tells by Failed() and failure(); nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/read_only_file.h"
#include "platform/text_file.h"

namespace kestrum {

// What a file's content is, by its first bytes.
enum class LogFormat { kPlain, kGzip, kXz, kZstd, kBzip2, kLzip, kLz4, kCompress };

// The format's usual name: "gzip", "xz", ...; "" for plain text.
std::string_view FormatName(LogFormat format);

// The format of content that begins with these bytes (the first few suffice: 16 always do).
LogFormat FormatOfContent(const char* head, std::size_t size);

// One file of a log, open for reading.
struct LogFile {
  std::string path;
  std::uint64_t size = 0;  // its size on disk when matched; 0 for a pipe or a device
  LogFormat format = LogFormat::kPlain;
  std::unique_ptr<ReadOnlyFile> file;

  bool compressed() const { return format != LogFormat::kPlain; }
  // True for plain text and gzip, the formats that are read.
  bool readable() const { return format == LogFormat::kPlain || format == LogFormat::kGzip; }
  // Opens the reader on this file's lines from its start: plain text read by offset, or
  // gzip inflated on the fly. The LogFile must outlive the reading.
  void OpenLines(TextReader* reader) const;
};

// True when the path holds * or ?.
bool HasWildcards(std::string_view path);

// True when OpenLogFiles takes the name as a pattern: it has wildcards, and does not name
// an existing file as it stands (see OpenLogFiles).
bool NamesASet(const std::string& name);

// Whether a file name matches a pattern of *, ? and other bytes (a ? is one byte).
// ignore_case folds ASCII letters only.
bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignore_case);

// Why a log's files could not be opened: the file that cannot be, or nothing matched the
// pattern (path then names the whole pattern, or the part of its folders up to the one
// that matched no folder, or far too many).
struct LogOpenFailure {
  std::string path;
  bool no_match = false;
};

// Opens the files a log's name stands for: a name without wildcards is the one file it
// names, of whatever kind (as a log always was); a pattern, every regular file that
// matches, in byte order of their paths. Wildcards may stand in any component: one in a
// folder's matches the folders of that name, and a component that is "**" alone stands
// for its folder and every folder below it (a few levels deep, links to folders not
// followed), so that a set may span the folder of a live log and one of its rotated
// files. False when nothing matches or a file cannot be opened, *failure telling which.
bool OpenLogFiles(const std::string& name, std::vector<LogFile>* files, LogOpenFailure* failure);

// A copy that a rotation has left under way, dropped from a log's files: its lines are
// those of the file kept, read once.
struct DroppedCopy {
  std::string kept;
  std::string dropped;
  // NAME.gz beside NAME: the compressor has not yet removed NAME. Else a copy of the head
  // of the file kept: a copy made to truncate the file (logrotate's copytruncate) caught
  // before the truncation, the same first lines, perhaps cut short inside its last.
  bool compressed = false;
};

// Drops each copy of a rotation under way from a log's files, and answers them.
std::vector<DroppedCopy> DropCopies(std::vector<LogFile>* files);

// A file's first and last stamp, as a number that sorts as the stamps do; none for a file
// without a stamp.
using FileStretch = std::optional<std::pair<std::int64_t, std::int64_t>>;

// The files of a log, in the order of their lines, whose stamps overlap: each pair (i, j),
// i < j, where file i's last stamp lies after file j's first (the same second is no
// overlap: a rotation takes a second), i being the file before j whose last stamp is
// latest. Lines of the same time in two files are a log copied or mixed, and may count
// twice.
std::vector<std::pair<std::size_t, std::size_t>> OverlappingFiles(const std::vector<FileStretch>& stretches);

// Puts the files of a log in the order of their lines: by the first stamp each holds near
// its start, so that a rotated log's oldest file comes first whatever the files are
// called; a file without one goes last. Files of the same stamp keep their order.
// stamp_order reads a line's stamp as a number that sorts as the stamps do (each log
// source has its own).
using StampOrderOf = std::function<std::optional<std::int64_t>(std::string_view line)>;
void OrderLogFiles(std::vector<LogFile>* files, const StampOrderOf& stamp_order);

// For a file of a format that is not read, the message that says so, naming the file and
// its format (CP866); empty for a readable file.
std::string Refusal(const LogFile& file);

}  // namespace kestrum
