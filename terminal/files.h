// Files of the system, open for reading in binary mode: carriage returns, byte 26 and zero bytes
// are data like any other byte.
#ifndef PIRSUT_TERMINAL_FILES_H_
#define PIRSUT_TERMINAL_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pirsut {

/// What tells one version of a file from another: which file it is, its size, the time of the
/// last change to its bytes and the time of the last change to it at all (its bytes, or its
/// times set back by a program that copies them), in seconds since 1970 and the nanoseconds
/// within that second (kept apart, so that no time a system can give overflows). No program can
/// set the second time: a write followed by the first time set back is still seen.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  /// No bytes, but blocks on the disk still: a file being cut to nothing, whose times some file
  /// systems (ext4) stamp only once the cut has ended. False where the system does not tell.
  bool cutUnderWay = false;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// A moment as the times of files are told: seconds since 1970 and the nanoseconds within that
/// second.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

/// The identity of the file that `path` names now; all zero when there is none or the system
/// cannot tell it. Compared with an open file's, it tells whether the name was given to another
/// file meanwhile (an editor that saves by renaming a new file over the old one).
FileIdentity pathIdentity(const std::string& path);

/// The folder that temporary files are made in: the one TMPDIR names, else /tmp (on Windows, the
/// one the system gives, from TMP or TEMP), as the program names it in a message.
std::string temporaryFolder();

/// One open file. Closed when it goes out of scope.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  /// Opens `path` for reading. False when it cannot be opened, or names a directory (an empty
  /// name is a file that does not exist); `failure` then says why.
  [[nodiscard]] bool open(const std::string& path);

  /// Opens a new file for reading and writing that has no name, so that the system removes it
  /// when it is closed, in `temporaryFolder()`. False when none can be made.
  [[nodiscard]] bool openTemporary();

  /// Reads up to `size` bytes into `into`: how many were read, 0 at the end, -1 when the read
  /// fails.
  [[nodiscard]] std::ptrdiff_t read(char* into, std::size_t size);

  /// Reads up to `size` bytes of a regular file from `offset` into `into`, leaving alone where
  /// `read` goes on: how many were read, 0 at the end, -1 when the read fails (its failure is not
  /// noted). Reads of different threads may go on at once.
  [[nodiscard]] std::ptrdiff_t readAt(std::uint64_t offset, char* into, std::size_t size) const;

  /// Appends all of `bytes`. False when they cannot all be written.
  [[nodiscard]] bool write(std::string_view bytes);

  /// Goes back to the first byte. False for a file that cannot go back (a pipe, a terminal).
  [[nodiscard]] bool rewind();

  /// Why the last open, read, write or rewind that failed did, in the system's words: "No such
  /// file or directory", "Is a directory", "Permission denied". Empty while nothing has failed.
  const std::string& failure() const { return failure_; }

  /// Whether the file is a regular file on disk, whose content can change under the reader.
  bool isRegular() const;

  /// The file's identity now; all zero when the system cannot tell it.
  FileIdentity identity() const;

  /// Closes the file: 0 when that succeeds or it was not open, -1 when closing fails.
  [[nodiscard]] int close();

  bool isOpen() const { return descriptor_ >= 0; }

 private:
  void noteFailure();
  void noteFailure(int error);

  int descriptor_ = -1;
  bool mayWait_ = true;  // a read may wait for data (not a regular file)
  std::string failure_;
};

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_FILES_H_
