/*
 * Tests the two Path edits on plain strings, with no registry or environment read. The round-trip
 * tests feed what pathWith returns to pathWithout and expect the starting Path back exactly; the
 * others check when an edit returns nothing and which of several matching entries goes. Expansion
 * is passed in as a function, so each test decides what a variable stands for.
 */
#include "packaging/windows/path_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace pirsut {
namespace {

constexpr std::wstring_view kFolder = L"C:\\Users\\u\\AppData\\Local\\Programs\\Pirsut";

// Hands the entry back unchanged, so a match can come only from the name as written.
std::wstring noExpansion(std::wstring_view entry) { return std::wstring{entry}; }

// Each case: the Path before, the Path after the install, and the removal gives the first back.
struct Edit {
  std::wstring before;
  std::wstring after;
};

TEST(PathEntriesTest, TheFolderGoesAtTheEndAndComesOffLeavingTheRestAsItWas) {
  const std::wstring f{kFolder};
  // The cases ending in ";" take a different branch: the folder gets its own ";" after it, and the
  // removal cuts those two together, leaving the earlier ";" in place.
  const Edit edits[] = {
      {L"", f},
      {L"C:\\tools", L"C:\\tools;" + f},
      {L"C:\\tools;", L"C:\\tools;" + f + L";"},
      {L"C:\\tools;;", L"C:\\tools;;" + f + L";"},
      {L"%USERPROFILE%\\bin;C:\\a b;;C:\\x", L"%USERPROFILE%\\bin;C:\\a b;;C:\\x;" + f},
      {L";", L";" + f + L";"},
  };
  for (const Edit& edit : edits) {
    const std::wstring& before = edit.before;
    const auto added = pathWith(before, kFolder, noExpansion);
    ASSERT_TRUE(added.has_value()) << before.size();
    EXPECT_EQ(*added, edit.after);
    const auto removed = pathWithout(*added, kFolder);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, before);
  }
}

TEST(PathEntriesTest, AFolderThereAlreadyIsNotAddedAgain) {
  const std::wstring f{kFolder};
  const std::wstring paths[] = {
      f,
      L"C:\\a;" + f,
      L"C:\\a;" + f + L"\\;C:\\b",
      L"c:\\users\\U\\appdata\\local\\programs\\PIRSUT;C:\\a",
  };
  for (const std::wstring& path : paths) {
    EXPECT_FALSE(pathWith(path, kFolder, noExpansion).has_value()) << path.size();
  }
  // Under a variable, as the user may have written it.
  const auto expand = [](std::wstring_view entry) {
    return entry == L"%LOCALAPPDATA%\\Programs\\Pirsut"
               ? std::wstring{L"C:\\Users\\u\\AppData\\Local\\Programs\\Pirsut"}
               : std::wstring{entry};
  };
  // By name this entry differs from the folder, so only the result of expand can make pathWith
  // return nothing.
  EXPECT_FALSE(pathWith(L"C:\\a;%LOCALAPPDATA%\\Programs\\Pirsut", kFolder, expand).has_value());
}

TEST(PathEntriesTest, OnlyTheLastEntryNamedSoComesOff) {
  const std::wstring f{kFolder};
  struct Case {
    std::wstring path;
    std::wstring without;
  };
  // In the third case the folder stands twice and the first one stays, since one call takes out
  // one entry.
  const Case cases[] = {
      {f + L";C:\\a", L"C:\\a"},
      {L"C:\\a;" + f + L";C:\\b", L"C:\\a;C:\\b"},
      {f + L";C:\\a;" + f, f + L";C:\\a"},
      {L"C:\\a;" + f + L"\\", L"C:\\a"},
      // An entry that only expands to the folder is the user's own.
      {L"%LOCALAPPDATA%\\Programs\\Pirsut;" + f, L"%LOCALAPPDATA%\\Programs\\Pirsut"},
  };
  for (const Case& c : cases) {
    const auto removed = pathWithout(c.path, kFolder);
    ASSERT_TRUE(removed.has_value()) << c.path.size();
    EXPECT_EQ(*removed, c.without);
  }
  EXPECT_FALSE(pathWithout(L"C:\\a;C:\\Users\\u\\AppData\\Local\\Programs", kFolder).has_value());
  // Whole entries are compared: neither the parent folder above nor a longer name that begins with
  // the folder counts as a match.
  EXPECT_FALSE(pathWithout(L"C:\\a;" + f + L"2", kFolder).has_value());
  EXPECT_FALSE(pathWithout(L"", kFolder).has_value());
}

TEST(PathEntriesTest, APathOfAnyLengthKeepsEveryByte) {
  std::wstring path;
  while (path.size() < kLongestPath - 100) path += L"%SystemRoot%\\Tools\\é漢字;";
  // Without its last ";" the Path takes the branch that puts a ";" before the folder.
  path.pop_back();
  const auto added = pathWith(path, kFolder, noExpansion);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->substr(0, path.size()), path);
  const auto removed = pathWithout(*added, kFolder);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, path);
}

}  // namespace
}  // namespace pirsut
