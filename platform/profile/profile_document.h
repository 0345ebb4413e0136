// The text of a private profile (INI) file, read and edited line by line.
//
// A profile file is lines of text in one of the encodings ProfileCodec
// reads (profile_document_codec.h); the document holds it as UTF-8 and gives
// names and values in UTF-8. Lines end with CR LF, LF or CR alone. "[name]" opens a section; "key=value" inside a section
// holds a value; a line that starts with ';' is a comment; a line without '='
// is a key with an empty value; lines before the first section belong to no
// section. Section and key names compare without regard to ASCII case; white
// space (space, tab, CR, VT, FF) around names and values is dropped, and one
// pair of matching surrounding quotes (' or ") is dropped from a value. The
// first matching section, and the first matching key in it, win.
//
// Edits change only the lines they concern; every other byte of the file is
// kept as it stands. New lines take the file's own line end (that of its
// first line; a file without one takes the codec's default).
//
// A ProfileDocument owns its copy of the text. Not thread-safe for concurrent
// edits of one object; distinct objects are independent.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_H_
#define ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile_document_codec.h"

namespace orv::platform {

class ProfileDocument {
 public:
  // Decodes the file's `bytes`.
  explicit ProfileDocument(std::string bytes);

  // The decoded text, without a byte-order mark.
  const std::string& text() const { return text_; }
  // The file's encoding as it was read.
  const ProfileCodec& codec() const { return codec_; }
  // Puts the file's bytes after the edits into `bytes`, in the encoding it was
  // read in, mark included. Returns false, with `bytes` unchanged, when the
  // file's code page cannot represent a character of an edited line.
  bool ToBytes(std::string& bytes) const { return codec_.Encode(text_, bytes); }

  // The value of `key` in `section` (already trimmed and unquoted), or none
  // when the section or the key is missing. The view points into text().
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  // Every section name in file order (duplicates included).
  std::vector<std::string_view> SectionNames() const;
  // The key names of the first matching section in file order, or none when
  // the section is missing.
  std::optional<std::vector<std::string_view>> KeyNames(std::string_view section) const;

  // Sets key=value, adding the section at the end of the file and the key at
  // the end of its section when missing. Returns whether the text changed.
  // The caller has checked that the names and the value are storable
  // (IsStorableSection / IsStorableKey / IsStorableValue).
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the line of the first matching key; false when there is none.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes the first matching section, its header and all its lines up to
  // the next section; false when there is none.
  bool DeleteSection(std::string_view section);

  // Whether a name or value written into a file reads back as itself and
  // cannot break the file's structure: no CR or LF anywhere, no ']' in a
  // section name, no '=' in a key, and a key that does not start with '[' or
  // ';' once trimmed.
  static bool IsStorableSection(std::string_view section);
  static bool IsStorableKey(std::string_view key);
  static bool IsStorableValue(std::string_view value);

 private:
  enum class Kind { kBlank, kComment, kSection, kKey };
  // A piece of text_ by offset, so that moving the document keeps it valid.
  struct Span {
    size_t pos = 0;
    size_t size = 0;
  };
  struct Line {
    size_t begin;  // first byte of the line
    size_t end;    // end of its content, before the line end
    size_t next;   // first byte of the next line
    Kind kind;
    Span name;   // section or key name, trimmed
    Span value;  // key value, trimmed and unquoted
  };
  struct SectionRange {
    size_t header;  // index of the header line
    size_t stop;    // index one past the section's last line
  };

  // The line that starts at byte `at`.
  Line ReadLine(size_t at) const;
  // Fills lines_ for an edit.
  void Parse();
  // Calls visit(nullptr) at the header of the first section named `section`,
  // then visit(&line) for each of its key lines, until visit returns false.
  template <typename Visit>
  void ForEachKeyOf(std::string_view section, Visit&& visit) const;
  std::string_view View(Span span) const {
    return std::string_view(text_).substr(span.pos, span.size);
  }
  Span SpanOf(std::string_view piece) const {
    return Span{static_cast<size_t>(piece.data() - text_.data()), piece.size()};
  }
  std::optional<SectionRange> FindSection(std::string_view section) const;
  std::optional<size_t> FindKey(const SectionRange& range, std::string_view key) const;
  std::string_view LineEnd() const;
  void Splice(size_t begin, size_t end, std::string_view replacement);

  std::string text_;
  ProfileCodec codec_;
  std::vector<Line> lines_;  // filled by Parse for the edits only
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_DOCUMENT_H_
