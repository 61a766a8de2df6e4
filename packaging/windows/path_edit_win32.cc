// The installer's helper that puts its folder on the user's Path and takes it off again:
//   path_edit add FOLDER        exit 0: added; 1: there already; 2: added as a new Path value
//   path_edit remove FOLDER     exit 0: taken out, or not there
//   path_edit remove FOLDER new the same, and a Path left empty is deleted: the add made it
// Any other status is a failure, with Path untouched: 3 the words, 4 the registry, 5 a Path that
// would be longer than Windows allows. The value is read and written whole, whatever its length,
// and keeps its type (a new one is REG_EXPAND_SZ, as Windows makes it); each change is announced
// to the running programs with WM_SETTINGCHANGE, so that a new console has it.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

#include "packaging/windows/path_entries.h"

namespace pirsut {
namespace {

enum Status : int {
  kChanged = 0,
  kThereAlready = 1,
  kMadeValue = 2,
  kBadWords = 3,
  kRegistryFailed = 4,
  kTooLong = 5,
};

constexpr const wchar_t* kValueName = L"Path";

struct PathValue {
  bool exists = false;
  DWORD type = REG_EXPAND_SZ;
  std::wstring text;
};

// Reads the value whole, growing the buffer until it holds it; false on a failure or a type that
// is not a string.
bool readPath(HKEY key, PathValue& value) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    auto size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(key, kValueName, nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status == ERROR_FILE_NOT_FOUND) {
      value = {};
      return true;
    }
    if (status == ERROR_MORE_DATA) {
      buffer.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    value = {true, type, std::move(text)};
    return true;
  }
}

bool writePath(HKEY key, DWORD type, const std::wstring& text) {
  const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, kValueName, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        size) == ERROR_SUCCESS;
}

std::wstring expanded(std::wstring_view entry) {
  std::wstring text{entry};
  std::wstring result(kLongestPath + 1, L'\0');
  const DWORD length =
      ExpandEnvironmentStringsW(text.c_str(), result.data(), static_cast<DWORD>(result.size()));
  if (length == 0 || length > result.size()) return text;
  result.resize(length - 1);
  return result;
}

void announceChange() {
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
}

int add(HKEY key, const std::wstring& folder) {
  PathValue value;
  if (!readPath(key, value)) return kRegistryFailed;
  const std::optional<std::wstring> edited = pathWith(value.text, folder, expanded);
  if (!edited) return kThereAlready;
  if (edited->size() > kLongestPath) return kTooLong;
  if (!writePath(key, value.type, *edited)) return kRegistryFailed;
  announceChange();
  return value.exists ? kChanged : kMadeValue;
}

int remove(HKEY key, const std::wstring& folder, bool madeValue) {
  PathValue value;
  if (!readPath(key, value)) return kRegistryFailed;
  if (!value.exists) return kChanged;
  const std::optional<std::wstring> edited = pathWithout(value.text, folder);
  if (!edited) return kChanged;
  const bool written = madeValue && edited->empty()
                           ? RegDeleteValueW(key, kValueName) == ERROR_SUCCESS
                           : writePath(key, value.type, *edited);
  if (!written) return kRegistryFailed;
  announceChange();
  return kChanged;
}

int run(const std::vector<std::wstring>& words) {
  const bool adding = words.size() == 3 && words[1] == L"add";
  const bool removing =
      (words.size() == 3 || (words.size() == 4 && words[3] == L"new")) && words[1] == L"remove";
  if ((!adding && !removing) || words[2].empty()) return kBadWords;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return kRegistryFailed;
  }
  const int status = adding ? add(key, words[2]) : remove(key, words[2], words.size() == 4);
  RegCloseKey(key);
  return status;
}

}  // namespace
}  // namespace pirsut

int main() {
  int count = 0;
  wchar_t** const list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return pirsut::kBadWords;
  const std::vector<std::wstring> words(list, list + count);
  LocalFree(static_cast<void*>(list));
  return pirsut::run(words);
}
