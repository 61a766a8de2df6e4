// A scratch file of the run's own: made without a name (or with its name removed at once), so
// that nothing is left of it when the run ends, however it ends.
#ifndef PIRSUT_TERMINAL_TEMPORARY_FILE_H_
#define PIRSUT_TERMINAL_TEMPORARY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pirsut {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { close(); }

  /// How the file is made where the system can make one without a name (Linux's O_TMPFILE):
  /// so, or as elsewhere, with a name that is removed at once.
  enum class Naming : unsigned char { kNoneWherePossible, kRemovedAtOnce };

  /// Makes the file, empty, readable and writable by the user alone: in the folder TMPDIR names,
  /// else in the system's folder for them. False when none can be made.
  [[nodiscard]] bool create(Naming naming = Naming::kNoneWherePossible);

  /// Appends `bytes` at the end. False when they cannot all be written (no space left, a limit
  /// on the size of files); the file is not to be used then.
  [[nodiscard]] bool append(std::string_view bytes);

  /// Appends `pieces` one after another, in as few writes as the system allows (straight from
  /// where they lie, with no copy of them put together first). False as `append` gives it.
  [[nodiscard]] bool appendAll(std::span<const std::string_view> pieces);

  /// Writes `bytes` over what lies at `offset`, the file growing where they go past its end
  /// (with nothing written, where it grows by a gap first: a gap reads as zero bytes). False as
  /// `append` gives it.
  [[nodiscard]] bool writeAt(std::uint64_t offset, std::string_view bytes);

  /// Reads exactly `size` bytes from `offset` into `into`. False when they cannot be read.
  [[nodiscard]] bool readAt(std::uint64_t offset, char* into, std::size_t size);

  /// The bytes appended or written so far: up to the end of the last of them.
  std::uint64_t size() const { return size_; }

  /// Forgets the bytes from `size` on: the next `append` writes over them.
  void dropFrom(std::uint64_t size) {
    if (size < size_) size_ = size;
  }

  /// Why the last `create` or `append` that failed did, in the system's words ("No space left on
  /// device", "File too large").
  const std::string& failure() const { return failure_; }

  bool isOpen() const { return handle_ != kNone; }

  /// Closes the file, which the system removes.
  void close();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // a descriptor, or a handle where the system has those
  std::uint64_t size_ = 0;
  std::string failure_;
};

/// Where files are descriptors (POSIX): a file made as `TemporaryFile::create` makes it, for an
/// owner of its own (the copy of a piped schedule). Its descriptor, or -1 with the reason in
/// errno.
int createTemporaryDescriptor(
    TemporaryFile::Naming naming = TemporaryFile::Naming::kNoneWherePossible);

/// The memory of a room in which a run holds what it keeps while it reads (the days' entries of
/// a window), `size` bytes at least. Where the run is to write all of it, in no order, it comes
/// (where the system gives them) in pages of 2 MiB: then all of it takes one page fault instead of
/// one for every 4 KiB, and the processor keeps track of fewer pages. Otherwise it is ordinary
/// memory, whose pages come only as they are first written.
class RoomMemory {
 public:
  RoomMemory(std::size_t size, bool filledWhole);
  RoomMemory(const RoomMemory&) = delete;
  RoomMemory& operator=(const RoomMemory&) = delete;
  ~RoomMemory();

  char* data() const { return data_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;  // what was mapped or allocated
  bool mapped_ = false;   // mapped by the system's own call, not taken from the heap
};

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_TEMPORARY_FILE_H_
