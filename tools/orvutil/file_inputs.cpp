/*
 * Turns a command's path options into the ordered items it works on. AddInputOptions binds FILE,
 * --files-from, -0 and -r to an InputOptions; once parsed, GatherInputs takes the arguments, then
 * the paths read from the list through ReadWholeFile, and hands each path either to Walk (a folder
 * with -r) or to AddItem. A path that cannot be used still becomes an item that carries its
 * reason, so a command can report it for that item alone.
 */
#include "tools/orvutil/file_inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "tools/orvutil/cli_support.h"

namespace orvutil {
namespace {

void AddItem(const std::string& path, std::vector<InputItem>* items) {
  items->push_back({path, BackslashProblem(path)});
}

// Appends the regular files below `folder`, names sorted, links not followed.
void Walk(const std::string& folder, std::vector<InputItem>* items) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) {
    items->push_back({folder, ErrnoText(errno)});
    return;
  }
  std::vector<std::pair<std::string, unsigned char>> entries;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.emplace_back(std::move(name), entry->d_type);
  }
  // The folder is closed before any recursion, so a deep tree does not hold one open descriptor
  // for each level.
  dir.reset();
  // Pairs sort by name first, byte by byte, so "B.txt" comes before "a.txt".
  std::sort(entries.begin(), entries.end());
  std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (auto& [name, type] : entries) {
    std::string path = prefix + name;
    // Some file systems give no type in d_type, so lstat decides here. Links are skipped either
    // way, because they are neither DT_DIR nor DT_REG.
    if (type == DT_UNKNOWN) {
      struct stat st{};
      if (lstat(path.c_str(), &st) != 0) continue;  // gone since it was listed
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      Walk(path, items);
    } else if (type == DT_REG) {
      AddItem(path, items);
    }
  }
}

}  // namespace

void AddInputOptions(CLI::App* command, InputOptions& options, bool with_recursion) {
  command->add_option("FILE", options.paths, "files")->check(PosixPath());
  command->add_option("--files-from", options.files_from,
                      "read the paths from LIST, one a line (\"-\": standard input)")
      ->option_text("LIST")
      ->check(PosixPath());
  command->add_flag("-0,--null", options.null_separated,
                    "the --files-from list is NUL-separated");
  if (with_recursion) {
    command->add_flag("-r,--recursive", options.recursive,
                      "a folder stands for the regular files below it (links not followed)");
  }
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* problem) {
  // Standard input is read but never closed, so it stays usable afterwards.
  int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = ErrnoText(errno);
    return false;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      *problem = ErrnoText(errno);
      if (fd != STDIN_FILENO) close(fd);
      return false;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
  if (fd != STDIN_FILENO) close(fd);
  return true;
}

bool GatherInputs(const InputOptions& options, std::vector<InputItem>* items,
                  std::string* problem) {
  std::vector<std::string> paths = options.paths;
  if (!options.files_from.empty()) {
    std::string list;
    if (!ReadWholeFile(options.files_from, &list, problem)) {
      *problem = options.files_from + ": " + *problem;
      return false;
    }
    char separator = options.null_separated ? '\0' : '\n';
    size_t start = 0;
    // Empty pieces are dropped: "a\n\nb" gives a and b, and a last path without a separator still
    // counts.
    while (start < list.size()) {
      size_t end = list.find(separator, start);
      if (end == std::string::npos) end = list.size();
      if (end > start) paths.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& path : paths) {
    struct stat st{};
    // Only -r with a backslash-free name that stat finds to be a folder leads to a walk. stat
    // follows links, so a link to a folder named directly is walked. A missing path goes in as an
    // item for the command to report.
    if (options.recursive && BackslashProblem(path).empty() && stat(path.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      Walk(path, items);
    } else {
      AddItem(path, items);
    }
  }
  return true;
}

}  // namespace orvutil
