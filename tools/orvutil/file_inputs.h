// The files a command works on: its arguments, a list read from a file or
// standard input (--files-from, -0), and the regular files below folders (-r).
#ifndef ORV_TOOLS_ORVUTIL_FILE_INPUTS_H_
#define ORV_TOOLS_ORVUTIL_FILE_INPUTS_H_

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace orvutil {

struct InputOptions {
  std::vector<std::string> paths;  // the arguments
  std::string files_from;          // a list of paths ("-": standard input)
  bool null_separated = false;     // the list is NUL-separated, not by lines
  bool recursive = false;          // folders stand for the regular files below them
};

// One file to work on; `error` says why it cannot be used (a backslash in a
// listed name, an unreadable folder met on the walk) and is empty otherwise.
struct InputItem {
  std::string path;
  std::string error;
};

// Adds FILE..., --files-from, -0 and (when `with_recursion`) -r to `command`.
// FILE is optional when --files-from is given.
void AddInputOptions(CLI::App* command, InputOptions& options, bool with_recursion);

// The items in order: each argument (a folder with -r replaced by the regular
// files below it, names sorted in each folder, links not followed), then each
// listed path. Returns false with `problem` set when the list cannot be read.
bool GatherInputs(const InputOptions& options, std::vector<InputItem>* items,
                  std::string* problem);

// Reads all of `path` ("-": standard input) into `text`; false with `problem`.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* problem);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_FILE_INPUTS_H_
