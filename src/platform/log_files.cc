#include "platform/log_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp866.h"
#include "platform/file_system.h"
#include "platform/gzip_stream.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace kestrum {

namespace {

// The magic bytes that begin each format that is recognised and not read.
struct Magic {
  LogFormat format;
  std::string_view bytes;
};
constexpr Magic kRefusedMagic[] = {
    {LogFormat::kXz, std::string_view("\xFD"
                                      "7zXZ\0",
                                      6)},
    {LogFormat::kZstd, "\x28\xB5\x2F\xFD"},
    {LogFormat::kLzip, "LZIP"},
    {LogFormat::kLz4, "\x04\x22\x4D\x18"},
    {LogFormat::kCompress, "\x1F\x9D"},
};

constexpr std::size_t kHeadSize = 16;

// Lines are compared in pieces of this many characters when telling a copy of a file's
// head: any size does, the same for both files.
constexpr std::size_t kCopyLineSize = 1024;

// "Файл NAME сжат форматом FORMAT, такие файлы не читаются".
constexpr std::string_view kRefusalFile = "Файл "_cp866;
constexpr std::string_view kRefusalFormat = " сжат форматом "_cp866;
constexpr std::string_view kRefusalNotRead = ", такие файлы не читаются"_cp866;

#if defined(_WIN32)
constexpr bool kIgnoreCase = true;
constexpr std::string_view kSeparators = "\\/:";
#else
constexpr bool kIgnoreCase = false;
constexpr std::string_view kSeparators = "/";
#endif

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the last path component begins.
std::size_t NameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of(kSeparators);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// Opens one file and tells its format by its first bytes; false when it cannot be opened
// or read.
bool OpenOne(const std::string& path, bool regular_only, std::vector<LogFile>* files) {
#if !defined(_WIN32)
  // A pattern's matches are regular files: told before opening, so that a pipe that
  // matches is never waited on. One that has gone since it was listed cannot be opened.
  struct stat status {};
  if (regular_only && ::stat(path.c_str(), &status) != 0) return false;
  if (regular_only && !S_ISREG(status.st_mode)) return true;
#endif
  LogFile log;
  log.path = path;
  log.file = std::make_unique<ReadOnlyFile>();
  if (!log.file->Open(path)) return false;
  const bool regular = log.file->Size(&log.size);
  if (regular_only && !regular) return true;  // a folder, a device: not part of the set
  if (log.file->seekable()) {
    char head[kHeadSize];
    const std::ptrdiff_t got = log.file->ReadFullyAt(0, head, kHeadSize);
    if (got < 0) return false;
    log.format = FormatOfContent(head, static_cast<std::size_t>(got));
  }
  files->push_back(std::move(log));
  return true;
}

// What a folder's listing is asked for: files (what is not a folder; the opening tells
// regular files), folders, or folders that are not links to a folder (for "**", whose
// descent must not run in a circle).
enum class Entries { kFiles, kFolders, kRealFolders };

// The names in the folder (of the pattern's path, with its separator; "" for the
// current one) that match the component, as bytes of a file name.
bool MatchingNames(const std::string& folder, std::string_view pattern, Entries entries,
                   std::vector<std::string>* names) {
#if defined(_WIN32)
  const std::optional<std::wstring> wide_folder = WideFileName(folder);
  if (!wide_folder) return false;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW((*wide_folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const bool folder_entry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder_entry != (entries != Entries::kFiles)) continue;
    if (entries == Entries::kRealFolders && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    if (std::wstring_view(found.cFileName) == L"." || std::wstring_view(found.cFileName) == L"..") continue;
    // The name in the ANSI code page, as every file name of the run is given; a name
    // that has no exact form there cannot be named in the configuration either.
    BOOL lossy = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, found.cFileName, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 1 || lossy) continue;
    std::string name(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, found.cFileName, -1, name.data(), size, nullptr, &lossy);
    name.resize(static_cast<std::size_t>(size - 1));
    if (!lossy && WildcardMatch(pattern, name, kIgnoreCase)) names->push_back(std::move(name));
  } while (::FindNextFileW(search, &found));
  // A listing cut short by an error would be a set missing files, read as if whole.
  const bool listed = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(search);
  return listed;
#else
  DIR* const dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  // readdir answers nullptr at the end and on an error alike, which only errno tells
  // apart: a listing cut short would be a set missing files, read as if whole.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != ".." && WildcardMatch(pattern, name, kIgnoreCase)) {
      bool wanted = entries == Entries::kFiles;
      if (!wanted) {
        // stat follows a link to a folder, lstat does not; either may fail on an entry
        // gone meanwhile, which is then no folder of the set.
        const std::string path = (folder.empty() ? std::string() : folder) + std::string(name);
        struct stat status {};
        const int got = entries == Entries::kFolders ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
        wanted = got == 0 && S_ISDIR(status.st_mode);
      }
      if (wanted) names->emplace_back(name);
    }
    errno = 0;
  }
  const bool listed = errno == 0;
  ::closedir(dir);
  return listed;
#endif
}

// How deep "**" reaches below its folder, and how many folders a pattern may stand for:
// beyond either, the set would be a search of a whole tree.
constexpr int kMaxFolderDepth = 8;
constexpr std::size_t kMaxFolders = 4096;

bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// The folders (each with its separator, "" for the current one) that a pattern's folder
// part stands for, in byte order. False, naming in *unmatched the part up to the
// component that matched no folder (or that stands for too many), when there are none.
// A path of a folder and a name, and what ends it (a separator, or nothing).
std::string Joined(std::string_view folder, std::string_view name, std::string_view end) {
  std::string path;
  path.reserve(folder.size() + name.size() + end.size());
  path.append(folder).append(name).append(end);
  return path;
}

// The folders that a component with * or ? stands for below each folder given, adding
// to *next; false once they are more than kMaxFolders. A folder that cannot be listed
// has none.
bool ExpandWildcard(const std::vector<std::string>& folders, std::string_view component, std::string_view separator,
                    std::vector<std::string>* next) {
  std::vector<std::string> names;
  for (const std::string& folder : folders) {
    names.clear();
    if (!MatchingNames(folder, component, Entries::kFolders, &names)) continue;
    for (const std::string& name : names) next->push_back(Joined(folder, name, separator));
    if (next->size() > kMaxFolders) return false;
  }
  return true;
}

// The folders given and every folder below them, kMaxFolderDepth deep, breadth first,
// adding to *next; false once they are more than kMaxFolders. "**" may pass folders that
// are not the reader's: one that cannot be listed has none below it.
bool ExpandAnyDepth(const std::vector<std::string>& folders, std::string_view separator,
                    std::vector<std::string>* next) {
  std::vector<std::string> level = folders;
  std::vector<std::string> names;
  for (int depth = 0; !level.empty(); ++depth) {
    std::vector<std::string> below;
    for (const std::string& folder : level) {
      next->push_back(folder);
      names.clear();
      const bool deeper = depth < kMaxFolderDepth && MatchingNames(folder, "*", Entries::kRealFolders, &names);
      for (const std::string& name : names) {
        if (deeper) below.push_back(Joined(folder, name, separator));
      }
      if (next->size() + below.size() > kMaxFolders) return false;
    }
    level = std::move(below);
  }
  return true;
}

// The folders that one component stands for below each folder given (each ended by the
// component's separator), adding to *next; false once they are more than kMaxFolders.
bool ExpandComponent(const std::vector<std::string>& folders, std::string_view component, std::string_view separator,
                     std::vector<std::string>* next) {
  if (component == "**") return ExpandAnyDepth(folders, separator, next);
  if (component.find_first_of("*?") != std::string_view::npos) {
    return ExpandWildcard(folders, component, separator, next);
  }
  for (const std::string& folder : folders) next->push_back(Joined(folder, component, separator));
  return true;
}

bool MatchingFolders(std::string_view folder_part, std::vector<std::string>* folders, std::string* unmatched) {
  folders->assign(1, std::string());
  std::size_t at = 0;
  while (at < folder_part.size()) {
    std::size_t end = at;
    while (end < folder_part.size() && !IsSeparator(folder_part[end])) ++end;
    const std::string_view component = folder_part.substr(at, end - at);
    const std::string_view separator = folder_part.substr(end, end < folder_part.size() ? 1 : 0);
    at = end + separator.size();
    std::vector<std::string> next;
    if (!ExpandComponent(*folders, component, separator, &next) || next.empty()) {
      *unmatched = std::string(folder_part.substr(0, at));
      return false;
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    *folders = std::move(next);
  }
  return true;
}

// The first line of a file, as a reader hands it out; empty when it has none.
std::string FirstLine(const LogFile& file) {
  TextReader reader;
  file.OpenLines(&reader);
  std::string_view line;
  return reader.ReadLine(kCopyLineSize, &line) ? std::string(line) : std::string();
}

// Whether every line of `head` is the same line of `whole`, the last one perhaps cut short
// (a copy stopped inside a line): `head` is then a copy of the start of `whole`.
bool IsHeadOf(const LogFile& head, const LogFile& whole) {
  TextReader a;
  TextReader b;
  head.OpenLines(&a);
  whole.OpenLines(&b);
  std::string_view x;
  std::string_view y;
  while (a.ReadLine(kCopyLineSize, &x)) {
    if (!b.ReadLine(kCopyLineSize, &y)) return false;
    const bool ended = !x.empty() && x.back() == '\n';
    if (ended ? x != y : !y.starts_with(x)) return false;
  }
  return !a.Failed();
}

}  // namespace

std::string_view FormatName(LogFormat format) {
  switch (format) {
    case LogFormat::kPlain: return "";
    case LogFormat::kGzip: return "gzip";
    case LogFormat::kXz: return "xz";
    case LogFormat::kZstd: return "zstd";
    case LogFormat::kBzip2: return "bzip2";
    case LogFormat::kLzip: return "lzip";
    case LogFormat::kLz4: return "lz4";
    case LogFormat::kCompress: return "compress";
  }
  return "";
}

LogFormat FormatOfContent(const char* head, std::size_t size) {
  const std::string_view bytes(head, size);
  if (LooksLikeGzip(head, size)) return LogFormat::kGzip;
  for (const Magic& magic : kRefusedMagic) {
    if (bytes.starts_with(magic.bytes)) return magic.format;
  }
  // "BZh", the block size as a digit, then a block's magic or the stream's end.
  if (size >= 10 && bytes.starts_with("BZh") && head[3] >= '1' && head[3] <= '9' &&
      (bytes.substr(4, 6) == "\x31\x41\x59\x26\x53\x59" || bytes.substr(4, 6) == "\x17\x72\x45\x38\x50\x90")) {
    return LogFormat::kBzip2;
  }
  return LogFormat::kPlain;
}

void LogFile::OpenLines(TextReader* reader) const {
  if (format == LogFormat::kGzip) {
    reader->OpenGzip(*file);
  } else {
    reader->Open(*file);
  }
}

bool HasWildcards(std::string_view path) {
#if defined(_WIN32)
  // "\\?\" before a path is a prefix of Windows' own, no wildcard.
  if (path.starts_with("\\\\?\\")) path.remove_prefix(4);
#endif
  return path.find_first_of("*?") != std::string_view::npos;
}

bool NamesASet(const std::string& name) {
  return HasWildcards(name) &&
         (HasWildcards(std::string_view(name).substr(NameStart(name))) || KindOfPath(name) == PathKind::kMissing);
}

bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignore_case) {
  // Greedy matching with one point to come back to: the last star and where its run
  // of bytes ended; linear in practice, at worst the product of the two lengths.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  const auto same = [ignore_case](char a, char b) { return a == b || (ignore_case && FoldAscii(a) == FoldAscii(b)); };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// The paths of the files that a set's last component stands for in each of its folders,
// in byte order; false when a folder cannot be listed (a set missing files would be read
// as if whole), *failure then naming the pattern when its one folder is missing, else
// the folder.
bool MatchingFiles(const std::string& name, const std::vector<std::string>& folders, std::vector<std::string>* paths,
                   LogOpenFailure* failure) {
  const std::string_view last = std::string_view(name).substr(NameStart(name));
  const bool pattern = HasWildcards(last);
  std::vector<std::string> names;
  for (const std::string& folder : folders) {
    if (!pattern) {
      std::string path = Joined(folder, last, "");
      if (KindOfPath(path) != PathKind::kMissing) paths->push_back(std::move(path));
      continue;
    }
    names.clear();
    if (!MatchingNames(folder, last, Entries::kFiles, &names)) {
      const std::string listed = folder.empty() ? std::string(".") : folder;
      failure->no_match = folders.size() == 1 && KindOfPath(listed) == PathKind::kMissing;
      failure->path = failure->no_match ? name : listed;
      return false;
    }
    for (const std::string& match : names) paths->push_back(Joined(folder, match, ""));
  }
  std::sort(paths->begin(), paths->end());
  return true;
}

}  // namespace

bool OpenLogFiles(const std::string& name, std::vector<LogFile>* files, LogOpenFailure* failure) {
  files->clear();
  *failure = LogOpenFailure{};
  // A name without wildcards is the one file it names; so is a name with them in a folder
  // that exists under that very name, as such a name always was.
  if (!NamesASet(name)) {
    if (OpenOne(name, false, files)) return true;
    failure->path = name;
    return false;
  }
  std::vector<std::string> folders;
  if (!MatchingFolders(std::string_view(name).substr(0, NameStart(name)), &folders, &failure->path)) {
    failure->no_match = true;
    return false;
  }
  std::vector<std::string> paths;
  if (!MatchingFiles(name, folders, &paths, failure)) return false;
  for (const std::string& path : paths) {
    if (!OpenOne(path, true, files)) {
      files->clear();
      failure->path = path;
      return false;
    }
  }
  if (files->empty()) {
    failure->path = name;
    failure->no_match = true;
    return false;
  }
  return true;
}

namespace {

// The NAME.gz beside a NAME: the compressor has not yet removed NAME.
void DropCompressedTwins(std::vector<LogFile>* files, std::vector<DroppedCopy>* dropped) {
  std::vector<std::string> paths;
  for (const LogFile& file : *files) paths.push_back(file.path);
  std::sort(paths.begin(), paths.end());
  std::vector<LogFile> rest;
  for (LogFile& file : *files) {
    const std::string_view path(file.path);
    const std::string_view plain = path.substr(0, path.size() - 3);
    if (path.ends_with(".gz") && std::binary_search(paths.begin(), paths.end(), plain)) {
      dropped->push_back(DroppedCopy{std::string(plain), file.path, true});
    } else {
      rest.push_back(std::move(file));
    }
  }
  *files = std::move(rest);
}

// Which files are copies of another's head: files that begin with the same line are
// compared whole, which no two files of a rotated set do otherwise. A file that cannot be
// read again from its start (a pipe) is never looked at before its reading.
std::vector<bool> FindHeadCopies(const std::vector<LogFile>& files, std::vector<DroppedCopy>* dropped) {
  std::vector<bool> copy(files.size(), false);
  std::vector<std::string> first_lines(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].readable() && files[i].file->seekable()) first_lines[i] = FirstLine(files[i]);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size() && !copy[i]; ++j) {
      if (copy[j] || first_lines[i].empty() || first_lines[i] != first_lines[j]) continue;
      // Of two files alike, the one whose name comes first is kept.
      if (IsHeadOf(files[j], files[i])) {
        copy[j] = true;
        dropped->push_back(DroppedCopy{files[i].path, files[j].path, false});
      } else if (IsHeadOf(files[i], files[j])) {
        copy[i] = true;
        dropped->push_back(DroppedCopy{files[j].path, files[i].path, false});
      }
    }
  }
  return copy;
}

// A copy of a file that was then found a copy of another: the one read is that other. A
// file once dropped is never kept again, so the steps are at most the copies.
void NameTheFilesRead(std::vector<DroppedCopy>* dropped) {
  for (DroppedCopy& one : *dropped) {
    for (std::size_t step = 0; step < dropped->size() && !one.compressed; ++step) {
      const auto later = std::find_if(dropped->begin(), dropped->end(), [&](const DroppedCopy& other) {
        return !other.compressed && other.dropped == one.kept;
      });
      if (later == dropped->end()) break;
      one.kept = later->kept;
    }
  }
}

}  // namespace

std::vector<DroppedCopy> DropCopies(std::vector<LogFile>* files) {
  std::vector<DroppedCopy> dropped;
  DropCompressedTwins(files, &dropped);
  if (files->size() < 2) return dropped;
  const std::vector<bool> copy = FindHeadCopies(*files, &dropped);
  NameTheFilesRead(&dropped);
  std::vector<LogFile> rest;
  for (std::size_t i = 0; i < files->size(); ++i) {
    if (!copy[i]) rest.push_back(std::move((*files)[i]));
  }
  *files = std::move(rest);
  return dropped;
}

std::vector<std::pair<std::size_t, std::size_t>> OverlappingFiles(const std::vector<FileStretch>& stretches) {
  std::vector<std::pair<std::size_t, std::size_t>> overlaps;
  std::optional<std::size_t> latest;  // of the files before, the one whose last stamp is latest
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    if (!stretches[i]) continue;
    if (latest && stretches[*latest]->second > stretches[i]->first) overlaps.emplace_back(*latest, i);
    if (!latest || stretches[i]->second > stretches[*latest]->second) latest = i;
  }
  return overlaps;
}

std::string Refusal(const LogFile& file) {
  if (file.readable()) return {};
  std::string message(kRefusalFile);
  message += file.path;
  message += kRefusalFormat;
  message += FormatName(file.format);
  message += kRefusalNotRead;
  return message;
}

void OrderLogFiles(std::vector<LogFile>* files, const StampOrderOf& stamp_order) {
  if (files->size() < 2) return;
  // A log's first lines may be a rotator's notes or a long line's pieces; a stamp is
  // looked for in the first thousand.
  constexpr int kLinesSearched = 1000;
  // A stamp stands at a line's start: the first characters of a line are enough.
  constexpr std::size_t kOrderLineSize = 249;
  std::vector<std::pair<std::int64_t, std::size_t>> keys;
  for (std::size_t i = 0; i < files->size(); ++i) {
    std::int64_t key = std::numeric_limits<std::int64_t>::max();
    TextReader reader;
    (*files)[i].OpenLines(&reader);
    std::string_view line;
    for (int n = 0; n < kLinesSearched && reader.ReadLine(kOrderLineSize, &line); ++n) {
      if (const std::optional<std::int64_t> stamp = stamp_order(line)) {
        key = *stamp;
        break;
      }
    }
    keys.emplace_back(key, i);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LogFile> ordered;
  ordered.reserve(keys.size());
  for (const auto& key : keys) ordered.push_back(std::move((*files)[key.second]));
  *files = std::move(ordered);
}

}  // namespace kestrum
