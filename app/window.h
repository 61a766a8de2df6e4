// Going through the listed days of a window in order, each with its entries: what the listing
// and the JSON output share.
#ifndef PIRSUT_APP_WINDOW_H_
#define PIRSUT_APP_WINDOW_H_

#include <string_view>

#include "app/settings.h"
#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// What is done with each listed day. For every day `beginDay`, then `entry` for each of its
/// entries in file order (the record's text from byte 7 on, its line end included, valid only
/// during the call), then `endDay`. Any of them may wait for a key or end the run.
class DayVisitor {
 public:
  virtual void beginDay(const DayKey& key) = 0;
  virtual void entry(std::string_view text, TextEncoding encoding) = 0;
  virtual void endDay() = 0;

 protected:
  ~DayVisitor() = default;
};

/// Visits every day of the window of `settings`, from its start offset to its end offset. The
/// entries of a run of days are collected in one pass over `file`; a day is visited from its
/// run only while the file is the one the pass read: a file changed on the disk (edited while
/// the run waited for a key) is read again from the day it changed on.
void visitWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                 DayVisitor& visitor);

}  // namespace pirsut

#endif  // PIRSUT_APP_WINDOW_H_
