// The text codec of profile (settings) files: file bytes to the UTF-8 text a
// ProfileDocument edits, and edited text back to bytes in the file's own
// encoding.
//
// A file's encoding is told by its start: a UTF-16LE or UTF-16BE byte-order
// mark means that form of UTF-16; a UTF-8 mark, or bytes that are valid UTF-8
// throughout (an empty file among them), mean UTF-8; anything else is the
// legacy code page: the system code page when that is not UTF-8, else 936.
// The mark, when there is one, is kept on the way back.
//
// Encoding back keeps the bytes of every line the edits left alone exactly as
// they were read, including bytes the code page could not decode; only the
// lines in between the first and the last change are encoded anew. A
// character those lines hold that the code page cannot represent, or holds
// only as a look-alike that reads back as another character, makes the
// encoding fail rather than turn into '?'.
//
// A ProfileCodec owns a copy of the bytes it was made from. Not thread-safe
// for concurrent use of one object; distinct objects are independent.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_CODEC_H_
#define ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_CODEC_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform {

enum class ProfileForm { kUtf8, kUtf16Le, kUtf16Be, kLegacy };

class ProfileCodec {
 public:
  // Decodes `bytes` into `text` (UTF-8, without the mark; line ends kept as
  // they are), in `legacy_code_page` when they are neither UTF-16 nor UTF-8.
  // Never fails: bytes that do not decode become U+FFFD in `text`.
  ProfileCodec(std::string bytes, std::string& text, UINT legacy_code_page = LegacyCodePage());

  ProfileForm form() const { return form_; }
  // The code page of a kLegacy file (CP_UTF8 for the other forms).
  UINT code_page() const { return code_page_; }
  bool has_mark() const { return !mark_.empty(); }

  // The line end for a file that has none yet: LF for UTF-8, CR LF for the
  // encodings of files written on the desktop platform.
  std::string_view DefaultLineEnd() const;

  // Puts into `bytes` the file as it is with `text`, which is the decoded text
  // after edits. Returns false, leaving `bytes` as it was, when an edited line
  // holds a character the file's code page cannot represent.
  bool Encode(std::string_view text, std::string& bytes) const;

  // The code page of files that are neither UTF-16 nor UTF-8.
  static UINT LegacyCodePage();

 private:
  // The start of a line in the decoded text and in the file's bytes.
  struct LineStart {
    size_t text;
    size_t byte;
  };
  // Appends `text` in the file's encoding; false when a character does not fit.
  bool EncodePiece(std::string_view text, std::string& out) const;
  // Decodes the file's bytes one line at a time into `text`, noting each
  // line's start.
  void DecodeLines(std::string_view body, std::string& text);

  ProfileForm form_ = ProfileForm::kUtf8;
  UINT code_page_ = 0;
  std::string mark_;
  // For forms other than UTF-8: the bytes read, the text they decoded to,
  // and where each line starts in both.
  std::string bytes_;
  std::string decoded_;
  std::vector<LineStart> lines_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_CODEC_H_
