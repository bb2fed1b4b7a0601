// Files by name, the same on every platform. A file name is the bytes given in the
// configuration or on the command line. POSIX systems take them as they are; on Windows
// they are read in the system's ANSI code page (the code page of programs that are not
// Unicode), and a name whose bytes are not text in that code page names no file at all,
// rather than the file of some other name that a lossy conversion would give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kestrum {

// std::fopen by a file name as above, mode "rb", "wb" or "ab"; null when the file cannot
// be opened or the name is no name. On Windows the file stays open to being renamed or
// removed by others, as a POSIX file does.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The size in bytes of the regular file that path names; none for anything else or when
// it cannot be told.
std::optional<std::uint64_t> FileSize(const std::string& path);

// What a path names, told without opening it.
enum class PathKind {
  kMissing,  // nothing (also when a folder on its way is missing)
  kFile,     // a regular file
  kFolder,
  kOther,    // a device, a pipe or another special file
  kUnknown,  // cannot be told (no right to look into its folder, a name that is no name)
};
PathKind KindOfPath(const std::string& path);

// Whether this process may write the file or folder (a new file in a folder) that path
// names, by its rights; on Windows, a file not marked read-only and any folder.
bool MayWrite(const std::string& path);

// The folder part of a path without its last separator: "." for a bare name, "/" for a
// name in the root ("C:" for "C:name" on Windows).
std::string FolderOfPath(const std::string& path);

// The current folder, or empty when it cannot be told.
std::string CurrentFolder();

#if defined(_WIN32)
// The name as Windows' file functions take it; none when its bytes are not text in the
// ANSI code page.
std::optional<std::wstring> WideFileName(const std::string& path);

// The final path of the file that path names, symbolic links and junctions followed; the
// name itself when it names nothing (yet).
std::wstring FinalPathOf(const std::wstring& path);

// The folder part of a path, with its separator (L"" for a bare name or a drive's
// current folder, "C:name", which keeps its "C:").
std::wstring FolderOf(const std::wstring& path);
#endif

}  // namespace kestrum
