// The user's Path with one folder put at its end or taken out of it, every other byte kept: the
// installer's and the uninstaller's edit, done here because the installer's own strings hold no
// more than 1,024 characters and a Path may hold 32,767.
#ifndef PIRSUT_PACKAGING_WINDOWS_PATH_ENTRIES_H_
#define PIRSUT_PACKAGING_WINDOWS_PATH_ENTRIES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pirsut {

/// The most characters an environment variable's value may hold.
inline constexpr std::size_t kLongestPath = 32'767;

/// Whether the Path entry `entry` is `folder`: the same in any case, as Windows compares names,
/// a backslash at the end of either aside.
bool sameFolder(std::wstring_view entry, std::wstring_view folder);

/// `path` with `folder` added at its end after a ";", or the folder alone when `path` is empty.
/// A `path` that ends in ";" gets the folder and a ";" after it, so that it keeps that form and
/// `pathWithout` gives it back as it was. Nothing when an entry is the folder already, by its
/// name or by what `expand` makes of it (an entry such as %LOCALAPPDATA%\Programs\Pirsut).
std::optional<std::wstring> pathWith(std::wstring_view path, std::wstring_view folder,
                                     const std::function<std::wstring(std::wstring_view)>& expand);

/// `path` without its last entry that is `folder` by name (never by expansion: an entry the user
/// wrote with a variable is theirs), taken out with the ";" after it, or the one before it when
/// it is the last. Nothing when no entry is the folder.
std::optional<std::wstring> pathWithout(std::wstring_view path, std::wstring_view folder);

}  // namespace pirsut

#endif  // PIRSUT_PACKAGING_WINDOWS_PATH_ENTRIES_H_
