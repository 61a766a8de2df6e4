// Reads and writes the user's Path (HKCU\Environment\Path) exactly, for the installer's test:
// the value's own UTF-16 text in UTF-8, whatever its length.
//   pirsut_user_path read         standard output: the type (REG_SZ, REG_EXPAND_SZ or none),
//                                 a line feed, then the value
//   pirsut_user_path write FILE   the value becomes FILE's UTF-8 text, as REG_EXPAND_SZ
//   pirsut_user_path delete       no value
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts in two calls: the first, given no buffer, only returns the byte count, and the second
// fills a string of that size. Empty text returns early because the API treats a length of 0 as an
// error.
std::string utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// The reverse of utf8Of, with the same two calls and the same early return for empty input.
std::wstring wideOf(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

// Returns 2 so that a caller can report an error and hand back the exit status in one statement.
int fail(const char* what, long error) {
  std::fprintf(stderr, "pirsut_user_path: %s: error %ld\n", what, error);
  return 2;
}

int readValue(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer this call yields only the type and the size, which is in bytes. A missing
  // value is a normal result here, not a failure.
  LSTATUS status = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size);
  std::string out;
  if (status == ERROR_FILE_NOT_FOUND) {
    out = "none\n";
  } else if (status != ERROR_SUCCESS) {
    return fail("RegQueryValueExW", status);
  } else {
    // The extra element covers an odd byte count and keeps the buffer non-empty when the size is
    // 0.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    status = RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                              &size);
    if (status != ERROR_SUCCESS) return fail("RegQueryValueExW", status);
    // The stored size counts a terminating null if one was written: "C:\a" with its null is 10
    // bytes, so 5 characters, and the loop cuts them to 4.
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    out = type == REG_EXPAND_SZ ? "REG_EXPAND_SZ\n" : type == REG_SZ ? "REG_SZ\n" : "other\n";
    out += utf8Of(text);
  }
  DWORD written = 0;
  // WriteFile goes past the C runtime's text mode, which would turn each line feed into CR LF.
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
            nullptr);
  return written == out.size() ? 0 : fail("WriteFile", static_cast<long>(GetLastError()));
}

int writeValue(HKEY key, const char* file) {
  // Binary mode keeps the file's line ends as they are.
  std::FILE* const in = std::fopen(file, "rb");
  if (in == nullptr) return fail(file, 0);
  std::string bytes;
  char chunk[4096];
  for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(in);
  const std::wstring text = wideOf(bytes);
  // The size is in bytes and includes the null: 4 characters give 10. An empty file therefore
  // stores an empty value, which differs from having none.
  const LSTATUS status =
      RegSetValueExW(key, L"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  return status == ERROR_SUCCESS ? 0 : fail("RegSetValueExW", status);
}

}  // namespace

int main(int argc, char** argv) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail("RegCreateKeyExW", status);
  int result = 2;
  if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
    result = readValue(key);
  } else if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    result = writeValue(key, argv[2]);
  } else if (argc == 2 && std::strcmp(argv[1], "delete") == 0) {
    // A value that is already absent counts as success, so delete can be repeated.
    const LSTATUS deleted = RegDeleteValueW(key, L"Path");
    result =
        deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND ? 0 : fail("delete", deleted);
  } else {
    std::fprintf(stderr, "usage: pirsut_user_path read | write FILE | delete\n");
  }
  RegCloseKey(key);
  return result;
}
