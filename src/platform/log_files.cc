#include "platform/log_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp866.h"
#include "platform/gzip_stream.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/file_system.h"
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
    std::size_t got = 0;
    while (got < kHeadSize) {
      const std::ptrdiff_t read = log.file->ReadAt(got, head + got, kHeadSize - got);
      if (read < 0) return false;
      if (read == 0) break;
      got += static_cast<std::size_t>(read);
    }
    log.format = FormatOfContent(head, got);
  }
  files->push_back(std::move(log));
  return true;
}

// The names in the folder (of the pattern's path, with its separator; "" for the
// current one) that match the last component, as bytes of a file name.
bool MatchingNames(const std::string& folder, std::string_view pattern, std::vector<std::string>* names) {
#if defined(_WIN32)
  const std::optional<std::wstring> wide_folder = WideFileName(folder);
  if (!wide_folder) return false;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW((*wide_folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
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
    if (name != "." && name != ".." && WildcardMatch(pattern, name, kIgnoreCase)) names->emplace_back(name);
    errno = 0;
  }
  const bool listed = errno == 0;
  ::closedir(dir);
  return listed;
#endif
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

bool HasWildcards(std::string_view path) { return path.find_first_of("*?", NameStart(path)) != std::string_view::npos; }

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

bool OpenLogFiles(const std::string& name, std::vector<LogFile>* files, std::string* failed) {
  files->clear();
  if (!HasWildcards(name)) {
    if (OpenOne(name, false, files)) return true;
    *failed = name;
    return false;
  }
  const std::size_t start = NameStart(name);
  const std::string folder = name.substr(0, start);
  std::vector<std::string> names;
  if (!MatchingNames(folder, std::string_view(name).substr(start), &names)) {
    *failed = name;
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& match : names) {
    const std::string path = folder + match;
    if (!OpenOne(path, true, files)) {
      files->clear();
      *failed = path;
      return false;
    }
  }
  if (files->empty()) {
    *failed = name;
    return false;
  }
  return true;
}

std::vector<std::string> DropCompressedCopies(std::vector<LogFile>* files) {
  std::vector<std::string> paths;
  for (const LogFile& file : *files) paths.push_back(file.path);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> kept;
  std::vector<LogFile> rest;
  for (LogFile& file : *files) {
    const std::string_view path(file.path);
    const std::string_view plain = path.substr(0, path.size() - 3);
    if (path.ends_with(".gz") && std::binary_search(paths.begin(), paths.end(), plain)) {
      kept.emplace_back(plain);
    } else {
      rest.push_back(std::move(file));
    }
  }
  *files = std::move(rest);
  return kept;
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
