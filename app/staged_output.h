// The output of a pass over the schedule file, held back until the pass is known to stand: a pass
// during which the file was written to is read again, and what it found is dropped unwritten.
#ifndef PIRSUT_APP_STAGED_OUTPUT_H_
#define PIRSUT_APP_STAGED_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/temporary_file.h"
#include "text/encoding.h"

namespace pirsut {

/// Bytes for standard output, held in memory up to kHeldInMemory and in a temporary file past
/// that, so that memory stays bounded at any size of output. What is held is a run of frames,
/// each written as `writeText` in an encoding or as `writeBytes` writes; `writeOut` writes the
/// frames listed for output in the order they were listed, so that bytes held aside (a long
/// line's text, found before what goes ahead of it) can be listed later, and more than once.
class StagedOutput {
 public:
  /// How a frame is written: as the console's own text, as text of a file in UTF-8, or as it is.
  enum class Kind : std::uint8_t { kShiftJisText, kUtf8Text, kBytes };

  /// The most bytes held in memory.
  static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;

  /// The kind of text in `encoding`.
  static Kind textIn(TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8 ? Kind::kUtf8Text : Kind::kShiftJisText;
  }

  /// Holds `bytes` as a frame of `kind` and lists it for output.
  void add(std::string_view bytes, Kind kind);

  /// Holds `bytes` as a frame of `kind`, not listed for output: see `list`.
  void addAside(std::string_view bytes, Kind kind);

  /// The end of what is held so far.
  std::uint64_t end() const { return spill_.size() + tail_.size(); }

  /// Lists for output, after what is listed, the frames held from `from` to `to` (ends of what
  /// was held at two moments).
  void list(std::uint64_t from, std::uint64_t to);

  /// Forgets what was held from `from` on, none of which is listed.
  void dropFrom(std::uint64_t from);

  /// Drops everything, for a pass read again.
  void clear();

  /// Whether the temporary file could not be made or written: what was held is lost, and
  /// `failure` says why in the system's words.
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

  /// Writes the listed frames to standard output and drops everything. False when what went to
  /// the temporary file cannot be read back.
  [[nodiscard]] bool writeOut();

 private:
  struct Range {
    std::uint64_t from;
    std::uint64_t to;
  };
  void hold(std::string_view bytes, Kind kind);
  [[nodiscard]] bool read(std::uint64_t at, std::size_t size);

  std::string tail_;     // what is held after the temporary file's bytes
  TemporaryFile spill_;  // what came before, once memory held too much
  std::vector<Range> listed_;
  bool failed_ = false;
  std::string failure_;
  std::string window_;  // frames read back
  std::uint64_t windowStart_ = 0;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_STAGED_OUTPUT_H_
