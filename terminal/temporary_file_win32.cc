// The scratch file on Windows: a file the system deletes when its last handle closes, which
// happens too when the process is ended.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// One call moves at most this much.
constexpr std::size_t kLargestMove = std::size_t{1} << 30;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// The C library's words for why a scratch file could not be made or written.
const char* failureOf(DWORD error) {
  return std::strerror(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO);
}

}  // namespace

bool TemporaryFile::create(Naming /*naming*/) {
  close();
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  wchar_t name[MAX_PATH];
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"prs", 0, name) == 0) {
    failure_ = failureOf(GetLastError());
    return false;
  }
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failure_ = failureOf(GetLastError());
    DeleteFileW(name);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  size_ = 0;
  return true;
}

bool TemporaryFile::append(std::string_view bytes) { return writeAt(size_, bytes); }

bool TemporaryFile::appendAll(std::span<const std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    if (!append(piece)) return false;
  }
  return true;
}

bool TemporaryFile::writeAt(std::uint64_t offset, std::string_view bytes) {
  if (handle_ == kNone) return false;
  while (!bytes.empty()) {
    const DWORD count =
        static_cast<DWORD>(bytes.size() < kLargestMove ? bytes.size() : kLargestMove);
    OVERLAPPED position = at(offset);
    DWORD written = 0;
    if (WriteFile(handleOf(handle_), bytes.data(), count, &written, &position) == 0 ||
        written == 0) {
      failure_ = failureOf(GetLastError());
      return false;
    }
    bytes.remove_prefix(written);
    offset += written;
    if (offset > size_) size_ = offset;  // what was written counts, should a later write fail
  }
  return true;
}

bool TemporaryFile::readAt(std::uint64_t offset, char* into, std::size_t size) {
  if (handle_ == kNone) return false;
  while (size > 0) {
    const DWORD count = static_cast<DWORD>(size < kLargestMove ? size : kLargestMove);
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    if (ReadFile(handleOf(handle_), into, count, &got, &position) == 0 || got == 0) return false;
    into += got;
    size -= got;
    offset += got;
  }
  return true;
}

void TemporaryFile::close() {
  if (handle_ == kNone) return;
  CloseHandle(handleOf(handle_));
  handle_ = kNone;
  size_ = 0;
}

// Ordinary memory: large pages here need a privilege that users are seldom given.
RoomMemory::RoomMemory(std::size_t size, bool /*filledWhole*/)
    : data_(new char[size]), size_(size) {}

RoomMemory::~RoomMemory() { delete[] data_; }

}  // namespace pirsut
