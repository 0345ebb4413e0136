// The tour: runs a few subcommands of every group on sample files in a
// temporary folder, each step printing its command line and its output.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "commands.h"

namespace orvutil {

namespace {

std::string Expand(const std::string& arg, const std::string& dir) {
  std::string out = arg;
  for (size_t at = out.find("{dir}"); at != std::string::npos; at = out.find("{dir}")) {
    out.replace(at, 5, dir);
  }
  return out;
}

}  // namespace

int RunTour() {
  char pattern[] = "/tmp/orvutil-tour-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::cerr << "orvutil: cannot make a temporary folder\n";
    return kExitNo;
  }
  std::string dir = pattern;
  // The tour's registry values live in its own store, not the user's.
  setenv("ORV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
  std::cout << "orvutil tour in " << dir << "\n";
  int failures = 0;
  for (const CommandGroup& group : RegisteredCommands()) {
    if (group.tour.empty()) continue;
    std::cout << "\n== " << group.tour_title << "\n";
    for (const auto& step : group.tour) {
      std::vector<std::string> args;
      std::string shown = "$ orvutil";
      for (const std::string& arg : step) {
        args.push_back(Expand(arg, dir));
        shown += " " + args.back();
      }
      std::cout << shown << std::endl;
      int status = RunCommandLine(args);
      std::cout.flush();
      if (status == kExitUsage) ++failures;
      std::cout << "(exit status " << status << ")" << std::endl;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::cout << "\ntour finished; temporary folder removed\n";
  return failures == 0 ? kExitOk : kExitNo;
}

}  // namespace orvutil
