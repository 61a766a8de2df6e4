// A pass over the schedule file that may have read parts of two versions of it, read again.
#ifndef PIRSUT_APP_REREADS_H_
#define PIRSUT_APP_REREADS_H_

#include <cstdint>
#include <string>

namespace pirsut {

class ScheduleFile;

/// A pass during which the open file was written to, or that began so soon after a change that a
/// write then under way may not have ended (ScheduleFile::rewrittenSinceLoad), is read again, up
/// to kMostRereads times: from the open file, once it has stood still for the settle time (or a
/// wait of kMostSettleWaits settle times has passed). Then the run goes on with what was read
/// last, and says so once on standard error. A file renamed over the one being read changes
/// nothing of what the pass reads, and is read after the next key wait; the open one, which
/// those who write to the path no longer reach, comes to stand still. A pass that is to be read
/// again has written nothing yet: what it found is dropped.
class Rereads {
 public:
  static constexpr int kMostRereads = 3;
  static constexpr std::int64_t kMostSettleWaits = 2;

  enum class Next : std::uint8_t { kGoOn, kReadAgain, kFailed };

  /// After a pass: whether to read it again, the file loaded anew for it. kFailed, with the line
  /// for standard error in `failure`, when the file can no longer be read.
  [[nodiscard]] Next afterPass(ScheduleFile& file, std::string& failure);

  /// After a pass whose output went out as it was read, which cannot be read again: when the file
  /// changed meanwhile, the run says so, once as above.
  void afterOutputPass(const ScheduleFile& file);

 private:
  void warn(const ScheduleFile& file);

  int rereads_ = 0;
  bool warned_ = false;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_REREADS_H_
