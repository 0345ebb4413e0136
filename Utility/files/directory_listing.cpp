// Listing a folder's subfolders and the files whose extension matches, into
// the caller's arrays, optionally through every subfolder (pre-order).
#include "Utility/OrvUtility.h"
#include "platform/core/unit_length.h"
#include "platform/files/find_file.h"
#include "platform/files/scoped_find.h"

namespace {

// The text from the last '.' of `text` when that dot is not its first
// character; otherwise empty (a file name) or the whole text (a pattern).
CString ExtensionOf(const CString& text, bool is_pattern) {
  int dot = text.ReverseFind('.');
  if (dot > 0) return text.Mid(dot);
  return is_pattern ? text : CString();
}

struct Listing {
  bool every_file;    // the pattern is exactly "*.*"
  CString extension;  // otherwise the extension that selects files
  CStringArray* folders;
  CStringArray* files;
  bool recurse;
};

bool IsDotOrDotDot(const unsigned short* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Lists `folder` (no trailing backslash). A link to a folder is listed but
// never entered, so links cannot lead the listing round in circles.
void ListFolder(const CString& folder, const Listing& listing) {
  CString search = folder + u"\\*.*";
  WIN32_FIND_DATAW entry;
  HANDLE handle = FindFirstFileExW(search.GetString(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_ENTRY_TYPE_ONLY);
  if (handle == INVALID_HANDLE_VALUE) return;
  orv::platform::ScopedFind closer(handle);
  CString prefix = folder + u"\\";
  do {
    const unsigned short* name = entry.cFileName;
    int length = static_cast<int>(orv::platform::UnitLength(name));
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (IsDotOrDotDot(name)) continue;
      CString path(prefix);
      path.Append(name, length);
      listing.folders->Add(path);
      if (listing.recurse && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        ListFolder(path, listing);
      }
    } else if (listing.every_file ||
               ExtensionOf(CString(name, length), false).CompareNoCase(listing.extension) == 0) {
      CString path(prefix);
      path.Append(name, length);
      listing.files->Add(path);
    }
  } while (FindNextFileW(handle, &entry));
}

}  // namespace

void COrvUtility::GetDirInfo(CString folder, CString pattern, CStringArray& folders,
                             CStringArray& files, int recurse) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\') {
    folder = folder.Left(folder.GetLength() - 1);
  }
  Listing listing{pattern.Compare(u"*.*") == 0, ExtensionOf(pattern, true), &folders, &files,
                  recurse != 0};
  ListFolder(folder, listing);
}
