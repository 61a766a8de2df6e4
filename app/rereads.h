// A pass over the schedule file during which the file was written to, read again.
#ifndef PIRSUT_APP_REREADS_H_
#define PIRSUT_APP_REREADS_H_

#include <cstdint>
#include <string>

namespace pirsut {

class ScheduleFile;

/// A pass during which the file was written to is read again (from what its path names then),
/// up to kMostRereads times; then the run goes on with what was read last, and says so once on
/// standard error. A file renamed over the one being read changes nothing of what the pass reads.
/// A pass that is to be read again has written nothing yet: what it found is dropped.
class Rereads {
 public:
  static constexpr int kMostRereads = 3;

  enum class Next : std::uint8_t { kGoOn, kReadAgain, kFailed };

  /// After a pass: whether to read it again, the file loaded anew for it. kFailed, with the line
  /// for standard error in `failure`, when the file can no longer be read.
  [[nodiscard]] Next afterPass(ScheduleFile& file, std::string& failure);

 private:
  int rereads_ = 0;
  bool warned_ = false;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_REREADS_H_
