/*
 * Checks the documents-folder lookup against a temporary home and config folder, rewriting the
 * user-dirs file case by case, and checks the argument errors of both entry points.
 */
#include "platform/files/known_folders.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include "platform/core/memory.h"
#include "testing/test_text.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::U16;
using orv::test_support::TestTree;

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  // The optional keeps "unset" apart from "set to empty", so the destructor restores exactly the
  // earlier state. A null `value` unsets the variable for the test.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    if (old != nullptr) old_ = std::string(old);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::u16string Documents() {
  LPITEMIDLIST list = nullptr;
  // Failures turn into marker strings, so a mismatch shows which step failed instead of reading an
  // unset buffer.
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list) != S_OK) return u"<none>";
  unsigned short path[MAX_PATH];
  BOOL ok = SHGetPathFromIDListW(list, path);
  CoTaskMemFree(list);
  return ok ? U16(path) : u"<too long>";
}

std::u16string Wide(const std::string& text) {
  // Widens byte by byte, which matches only for ASCII paths, and flips '/' to '\' as the lookup's
  // output does.
  std::u16string out(text.begin(), text.end());
  for (char16_t& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

TEST(DocumentsFolder, FollowsTheUserDirsConfigurationElseDocuments) {
  TestTree tree;
  ScopedEnv home("HOME", tree.Path("home").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", tree.Path("config").c_str());
  // No user-dirs file exists yet, so the fallback under $HOME applies.
  EXPECT_EQ(Documents(), Wide(tree.Path("home/Documents")));

  struct Case {
    const char* file;
    std::string expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", tree.Path("home/Dokumente")},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n",
       "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
       tree.Path("home/My \"Docs\"")},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", tree.Path("home")},
      // Relative and unknown forms are not used.
      {"XDG_DOCUMENTS_DIR=\"relative\"\nXDG_DOCUMENTS_DIR=\"$HOMEX/y\"\n",
       tree.Path("home/Documents")},
  };
  // Each pass replaces the whole file, so cases do not leak into each other. The third case shows
  // the later of two assignments winning, with its escaped quotes kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tree.File("config/user-dirs.dirs", c.file);
    EXPECT_EQ(Documents(), Wide(c.expected));
  }
}

TEST(DocumentsFolder, OtherFoldersAndBadArguments) {
  // The handle is seeded non-null to prove that a refused call clears it.
  LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(&list);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x0010, &list), E_NOTIMPL);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, nullptr), E_INVALIDARG);
  // The buffer starts non-empty to prove that a failed conversion empties it.
  unsigned short path[MAX_PATH] = {'x'};
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(path[0], 0);
}

}  // namespace
