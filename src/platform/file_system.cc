/*
 * Implements the file helpers twice, once for Windows and once for POSIX. On Windows every name
 * first goes through WideFileName, and any name it rejects becomes null, none, kUnknown or false
 * before a system call is made. POSIX passes the bytes straight to stat, access and fopen.
 * FolderOfPath and CurrentFolder share one body and differ only in their separators and system
 * calls.
 */
#include "platform/file_system.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>

#include <cerrno>
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#endif

namespace kestrum {

#if defined(_WIN32)

std::optional<std::wstring> WideFileName(const std::string& path) {
  // An empty name is returned as an empty wide name rather than none. KindOfPath takes it as
  // missing, and MayWrite takes it as the current folder.
  if (path.empty()) return std::wstring();
  // An embedded NUL would cut the name short at c_str(). The length cap keeps the size within the
  // int passed below.
  if (path.size() > 32767 || path.find('\0') != std::string::npos) return std::nullopt;
  const int size = static_cast<int>(path.size());
  // With a null buffer the call returns the number of wide characters needed. MB_ERR_INVALID_CHARS
  // makes it fail on bytes that are not text in the code page instead of substituting characters.
  const int wide_size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), wide_size) != wide_size) {
    return std::nullopt;
  }
  return wide;
}

std::wstring FinalPathOf(const std::wstring& path) {
  // Zero access with FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as files, and
  // without needing read rights.
  const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD size = ::GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // When the buffer is too small, the call returns the size needed including the terminator. It is
  // retried once at that size.
  if (size >= final_path.size()) {
    final_path.resize(size + 1);
    size = ::GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  ::CloseHandle(file);
  // A zero result, or a path that grew again between the two calls, falls back to the name as
  // given.
  if (size == 0 || size >= final_path.size()) return path;
  final_path.resize(size);
  return final_path;
}

std::wstring FolderOf(const std::wstring& path) {
  // The colon lets "C:name" give "C:", and a bare "name" gives L"".
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::optional<std::wstring> name = WideFileName(path);
  if (!name) return nullptr;
  const std::string_view how(mode);
  // The defaults are those of "ab": write access, create if missing (OPEN_ALWAYS) and append. "wb"
  // truncates through CREATE_ALWAYS, and "rb" requires the file to exist.
  DWORD access = GENERIC_WRITE;
  DWORD disposition = OPEN_ALWAYS;
  int flags = _O_WRONLY | _O_APPEND | _O_BINARY;
  if (how == "rb") {
    access = GENERIC_READ;
    disposition = OPEN_EXISTING;
    flags = _O_RDONLY | _O_BINARY;
  } else if (how == "wb") {
    disposition = CREATE_ALWAYS;
    flags = _O_WRONLY | _O_BINARY;
  } else if (how != "ab") {
    return nullptr;
  }
  // Shared for deleting too, so that a replacement can be put in the file's place while
  // it is open here (as another run checks it). A file that another process holds
  // without sharing for a moment, as while its replacement is put in place, is tried
  // again for a second at most.
  constexpr int kBusyAttempts = 20;
  constexpr std::chrono::milliseconds kBusyPause{50};
  // Attempts 0 to 20 make 21 tries with 20 pauses of 50 ms, about one second. Only
  // ERROR_SHARING_VIOLATION is retried.
  for (int attempt = 0;; ++attempt) {
    const HANDLE file = ::CreateFileW(name->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (attempt == kBusyAttempts || ::GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
      std::this_thread::sleep_for(kBusyPause);
      continue;
    }
    // On success the descriptor owns the handle, so only a failure here needs CloseHandle. After
    // _fdopen succeeds the stream owns the descriptor, and a failed _fdopen needs _close.
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), flags);
    if (fd < 0) {
      ::CloseHandle(file);
      return nullptr;
    }
    std::FILE* const stream = ::_fdopen(fd, mode);
    if (stream == nullptr) ::_close(fd);
    return stream;
  }
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  const std::optional<std::wstring> name = WideFileName(path);
  struct _stat64 info {};
  // Folders, devices and names that fail conversion all give none.
  if (!name || ::_wstat64(name->c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

PathKind KindOfPath(const std::string& path) {
  const std::optional<std::wstring> name = WideFileName(path);
  // A name that fails conversion is kUnknown, and an empty name is kMissing.
  if (!name || name->empty()) return name ? PathKind::kMissing : PathKind::kUnknown;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing file or a missing folder on the way counts as missing. Other errors, such as
    // access denied, count as kUnknown.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing : PathKind::kUnknown;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::kOther : PathKind::kFile;
}

bool MayWrite(const std::string& path) {
  const std::optional<std::wstring> name = WideFileName(path);
  if (!name) return false;
  // The read-only attribute is checked only for files. A folder passes once its attributes can be
  // read.
  const DWORD attributes = ::GetFileAttributesW(name->empty() ? L"." : name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

#else

PathKind KindOfPath(const std::string& path) {
  struct stat info {};
  if (path.empty()) return PathKind::kMissing;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kUnknown;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  return S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

bool MayWrite(const std::string& path) {
  const bool folder = KindOfPath(path) == PathKind::kFolder;
  // Creating a file in a folder needs search (X_OK) as well as write permission on that folder.
  return ::access(path.c_str(), folder ? W_OK | X_OK : W_OK) == 0;
}

// The mode goes to fopen as given, without the check for "rb", "wb" or "ab" that the Windows
// branch makes.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

#endif

std::string FolderOfPath(const std::string& path) {
#if defined(_WIN32)
  const std::size_t separator = path.find_last_of("\\/:");
  // A drive-relative name such as "C:name" keeps "C:" as its folder.
  if (separator != std::string::npos && path[separator] == ':') return path.substr(0, separator + 1);
#else
  const std::size_t separator = path.find_last_of('/');
#endif
  if (separator == std::string::npos) return ".";
  // The root keeps its separator, also a drive's ("C:\\").
  if (separator == 0 || path[separator - 1] == ':') return path.substr(0, separator + 1);
  // For example, "a/b/c" gives "a/b".
  return path.substr(0, separator);
}

std::string CurrentFolder() {
#if defined(_WIN32)
  // With a zero-size buffer the call returns the size needed including the terminator. On success
  // it returns the length without it.
  const DWORD size = ::GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return {};
  std::string folder(size, '\0');
  const DWORD written = ::GetCurrentDirectoryA(size, folder.data());
  // A result at or above size means the folder changed to a longer one between the two calls.
  if (written == 0 || written >= size) return {};
  folder.resize(written);
  return folder;
#else
  // A folder longer than 4095 bytes makes getcwd fail and gives an empty result. Otherwise the
  // string is cut at the terminator getcwd writes.
  std::string folder(4096, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return {};
  folder.resize(folder.find('\0'));
  return folder;
#endif
}

}  // namespace kestrum
