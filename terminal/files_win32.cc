// Files on Windows: opened by their wide names, read through the C library's descriptors. A
// failure is told in the system's words, in the system's language (FormatMessageW).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "terminal/files.h"
#include "terminal/system_message_win32.h"
#include "terminal/wide_names.h"

namespace pirsut {
namespace {

HANDLE handleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));  // NOLINT(performance-no-int-to-ptr)
}

// Hands the handle over to a descriptor, which closes it from then on; -1, with the handle
// closed, when there is no descriptor to be had.
int descriptorOf(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

// Shared for reading, writing and deleting, so that the user can save the schedule file from an
// editor, by any means, while the run waits for a key, as on other systems.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW-w64's headers lack: what a folder named as the
// schedule file is said to be, where the system itself would only say that access is denied.
constexpr DWORD kNotOnAFolder = 336;

// Counted in steps of 100 nanoseconds from 1601, here in seconds from 1970 and nanoseconds as
// elsewhere. The time of the last change of any kind is the system's change time where it
// tells one, else that of the last write.
FileIdentity identityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return {};
  const auto join = [](DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | std::uint64_t{low};
  };
  constexpr std::int64_t kStepsPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsBefore1970 = 11'644'473'600;
  const auto steps = static_cast<std::int64_t>(
      join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
  FILE_BASIC_INFO basic{};
  const std::int64_t changeSteps =
      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0
          ? std::int64_t{basic.ChangeTime.QuadPart}
          : steps;
  return {information.dwVolumeSerialNumber,
          join(information.nFileIndexHigh, information.nFileIndexLow),
          join(information.nFileSizeHigh, information.nFileSizeLow),
          steps / kStepsPerSecond - kSecondsBefore1970,
          steps % kStepsPerSecond * 100,
          changeSteps / kStepsPerSecond - kSecondsBefore1970,
          changeSteps % kStepsPerSecond * 100};
}

}  // namespace

FileIdentity pathIdentity(const std::string& path) {
  if (path.empty()) return {};
  // Opened for nothing but its attributes, as a folder would need to be.
  const HANDLE handle = CreateFileW(wideString(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileIdentity identity = identityOf(handle);
  CloseHandle(handle);
  return identity;
}

InputFile::~InputFile() { static_cast<void>(close()); }

// `error` is the system's (GetLastError); the C library's functions leave it set when they fail
// too. A failure that comes with none is told by the C library's number.
void InputFile::noteFailure(int error) {
  failure_ = error != 0 ? systemMessage(static_cast<DWORD>(error)) : std::strerror(errno);
}

void InputFile::noteFailure() { noteFailure(static_cast<int>(GetLastError())); }

bool InputFile::open(const std::string& path) {
  static_cast<void>(close());
  // The system would say the same of an empty name; asking it would depend on the system.
  if (path.empty()) {
    noteFailure(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::wstring name = wideString(path);
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS: access to it is denied.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
      failure_ = systemMessage(kNotOnAFolder, std::strerror(EISDIR));
    } else {
      noteFailure(static_cast<int>(error));
    }
    return false;
  }
  descriptor_ = descriptorOf(handle, _O_RDONLY | _O_BINARY);
  if (descriptor_ < 0) noteFailure();
  return descriptor_ >= 0;
}

std::string temporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  return narrowName(std::u16string(folder, folder + length));
}

bool InputFile::openTemporary() {
  static_cast<void>(close());
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  wchar_t name[MAX_PATH];
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"prs", 0, name) == 0) {
    noteFailure();
    return false;
  }
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    noteFailure();
    DeleteFileW(name);
    return false;
  }
  descriptor_ = descriptorOf(handle, _O_RDWR | _O_BINARY);
  if (descriptor_ < 0) noteFailure();
  return descriptor_ >= 0;
}

std::ptrdiff_t InputFile::read(char* into, std::size_t size) {
  const auto count = static_cast<unsigned>(size < INT_MAX ? size : INT_MAX);
  const int result = _read(descriptor_, into, count);
  if (result < 0) noteFailure();
  return result < 0 ? -1 : result;
}

// ReadFile at a position moves the handle's pointer too: `rewind` puts it back before a pass.
std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
  if (descriptor_ < 0) return -1;
  const auto count = static_cast<DWORD>(size < INT_MAX ? size : INT_MAX);
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handleOf(descriptor_), into, count, &got, &position) == 0) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool InputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<unsigned>(bytes.size() < INT_MAX ? bytes.size() : INT_MAX);
    const int written = _write(descriptor_, bytes.data(), count);
    if (written <= 0) {
      noteFailure(written < 0 ? static_cast<int>(GetLastError()) : ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Only a file on a disk goes back: moving the pointer of a pipe or a console does nothing and
// does not fail.
bool InputFile::rewind() {
  if (!isRegular()) {
    noteFailure(ERROR_SEEK_ON_DEVICE);
    return false;
  }
  if (_lseeki64(descriptor_, 0, SEEK_SET) == 0) return true;
  noteFailure();
  return false;
}

bool InputFile::isRegular() const {
  return descriptor_ >= 0 && GetFileType(handleOf(descriptor_)) == FILE_TYPE_DISK;
}

FileIdentity InputFile::identity() const {
  if (descriptor_ < 0) return {};
  return identityOf(handleOf(descriptor_));
}

int InputFile::close() {
  if (descriptor_ < 0) return 0;
  const int result = _close(descriptor_);
  descriptor_ = -1;
  return result == 0 ? 0 : -1;
}

}  // namespace pirsut
