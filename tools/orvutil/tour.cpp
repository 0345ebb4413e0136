// The tour: runs a few subcommands of every group on sample files in a
// temporary folder, each step printing its command line and its output.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/orvutil/commands.h"

namespace orvutil {

namespace {

// `arg` as bash reads it back: kept as it is when only safe characters make it
// up, else in single quotes (a quote inside written as '\'').
std::string ShellQuoted(const std::string& arg) {
  bool safe = !arg.empty();
  for (unsigned char c : arg) {
    if (!std::isalnum(c) && std::string("/._-+=:,@%").find(static_cast<char>(c)) == std::string::npos) {
      safe = false;
    }
  }
  if (safe) return arg;
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Where this program's binary is, for the reader who wants to run it again.
std::string ProgramPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("orvutil") : path.string();
}

}  // namespace

int TourRunner::Run(const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  std::string shown = "$ orvutil";
  for (const std::string& arg : args) {
    std::string out = arg;
    for (size_t at = out.find("{dir}"); at != std::string::npos; at = out.find("{dir}")) {
      out.replace(at, 5, dir_);
    }
    expanded.push_back(out);
    shown += " " + ShellQuoted(out);
  }
  std::cout << shown << std::endl;
  int status = RunCommandLine(expanded);
  std::cout.flush();
  std::cout << "(exit status " << status << ")" << std::endl;
  if (status == kExitUsage) ++usage_errors_;
  return status;
}

void TourRunner::Say(const std::string& text) { std::cout << "# " << text << std::endl; }

int RunTour() {
  char pattern[] = "/tmp/orvutil-tour-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::cerr << "orvutil: cannot make a temporary folder\n";
    return kExitNo;
  }
  std::string dir = pattern;
  // The tour's registry values live in a store of its own, not the user's.
  setenv("ORV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
  std::cout << "orvutil tour in " << dir << "\n"
            << "the tool is " << ProgramPath() << "; each '$ orvutil ...' line can be pasted "
            << "into bash with that path in front\n";
  TourRunner runner(dir);
  for (const CommandGroup& group : RegisteredCommands()) {
    if (group.tour == nullptr) continue;
    std::cout << "\n== " << group.tour_title << "\n";
    group.tour(runner);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::cout << "\ntour finished; temporary folder removed\n";
  return runner.usage_errors() == 0 ? kExitOk : kExitNo;
}

}  // namespace orvutil
