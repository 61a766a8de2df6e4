// The exit statuses of a run.
#ifndef PIRSUT_APP_EXIT_STATUS_H_
#define PIRSUT_APP_EXIT_STATUS_H_

namespace pirsut {

inline constexpr int kStatusOk = 0;            ///< a listing, the usage text, Escape at a prompt
inline constexpr int kStatusNoFile = 1;        ///< the schedule file cannot be opened
inline constexpr int kStatusInterrupted = 1;   ///< interrupted, or the output could not be written
inline constexpr int kStatusReadFailed = 1;    ///< a read of the schedule file failed on the way
inline constexpr int kStatusOutOfMemory = 1;   ///< the system gave no more memory
inline constexpr int kStatusNoCopy = 1;        ///< a piped schedule cannot be copied to keep
inline constexpr int kStatusBadOption = 2;     ///< a word that is not an option
inline constexpr int kStatusBadDate = 3;       ///< a /D date that does not exist
inline constexpr int kStatusNeverShows = 4;    ///< --check: a line of the schedule file never shows
inline constexpr int kStatusCloseFailed = -1;  ///< closing the schedule file failed (255)

}  // namespace pirsut

#endif  // PIRSUT_APP_EXIT_STATUS_H_
