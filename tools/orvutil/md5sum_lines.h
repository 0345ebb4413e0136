// The line format of md5sum lists: "DIGEST  NAME", where a name holding a
// backslash, a line feed or a carriage return is escaped (\\, \n, \r) and the
// line starts with a backslash.
#ifndef ORV_TOOLS_ORVUTIL_MD5SUM_LINES_H_
#define ORV_TOOLS_ORVUTIL_MD5SUM_LINES_H_

#include <string>

namespace orvutil {

// The list line for `digest` and `name`, without its line end.
std::string Md5sumLine(const std::string& digest, const std::string& name);

// `name` as md5sum -c shows it: escaped and prefixed with a backslash only
// when it holds a line feed or a carriage return.
std::string CheckedName(const std::string& name);

// Reads one list line ("DIGEST  NAME" or "DIGEST *NAME", either escaped).
// Returns false when the line is not in that form. The digest is returned in
// lowercase.
bool ParseMd5sumLine(const std::string& line, std::string* digest, std::string* name);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_MD5SUM_LINES_H_
