/*
 * Edits a Path as one string of entries split at ";". Both edits walk the entries from the left
 * and compare each through sameFolder, then change a copy only around the folder, so the other
 * entries are never rebuilt.
 */
#include <windows.h>

#include <algorithm>

#include "packaging/windows/path_entries.h"

namespace pirsut {
namespace {

std::wstring_view withoutTrailingBackslash(std::wstring_view name) {
  // A lone "\" is kept, so trimming never empties a name.
  if (name.size() > 1 && name.back() == L'\\') name.remove_suffix(1);
  return name;
}

}  // namespace

bool sameFolder(std::wstring_view entry, std::wstring_view folder) {
  entry = withoutTrailingBackslash(entry);
  folder = withoutTrailingBackslash(folder);
  // Empty entries, as between the two of ";;", match nothing.
  if (entry.empty() || folder.empty()) return false;
  return CompareStringOrdinal(entry.data(), static_cast<int>(entry.size()), folder.data(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

std::optional<std::wstring> pathWith(std::wstring_view path, std::wstring_view folder,
                                     const std::function<std::wstring(std::wstring_view)>& expand) {
  // Using <= also visits the empty entry after a final ";"; the last entry sets start to
  // path.size() + 1, which ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(L';', start), path.size());
    const std::wstring_view entry = path.substr(start, end - start);
    if (sameFolder(entry, folder) || sameFolder(expand(entry), folder)) return std::nullopt;
    start = end + 1;
  }
  std::wstring result{path};
  if (path.empty()) {
    result = folder;
  } else if (path.back() == L';') {
    result += folder;
    result += L';';
  } else {
    result += L';';
    result += folder;
  }
  return result;
}

std::optional<std::wstring> pathWithout(std::wstring_view path, std::wstring_view folder) {
  std::optional<std::size_t> found;
  std::size_t foundEnd = 0;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(L';', start), path.size());
    if (sameFolder(path.substr(start, end - start), folder)) {
      // A later match overwrites an earlier one, so the last wins.
      found = start;
      foundEnd = end;
    }
    start = end + 1;
  }
  if (!found) return std::nullopt;
  std::wstring result{path};
  // In "C:\a;D:\p;C:\b" the folder D:\p gives found 5 and foundEnd 9: five characters go, leaving
  // "C:\a;C:\b".
  if (foundEnd < path.size()) {
    result.erase(*found, foundEnd + 1 - *found);  // with the ";" after it
  } else if (*found > 0) {
    result.erase(*found - 1);  // the last entry, with the ";" before it
  } else {
    result.clear();  // the only one
  }
  return result;
}

}  // namespace pirsut
