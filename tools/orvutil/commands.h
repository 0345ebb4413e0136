// Subcommand groups register themselves here; main.cpp builds the command line
// from every registered group in their order.
#ifndef ORV_TOOLS_ORVUTIL_COMMANDS_H_
#define ORV_TOOLS_ORVUTIL_COMMANDS_H_

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "tools/orvutil/cli_support.h"

namespace orvutil {

// Adds one group of subcommands to `app`. Callbacks set `context.status`.
using CommandAdder = void (*)(CLI::App& app, Context& context);

// Runs tour steps: prints each command line, runs it, prints its exit status.
class TourRunner {
 public:
  explicit TourRunner(std::string dir) : dir_(std::move(dir)) {}
  // The tour's temporary folder.
  const std::string& dir() const { return dir_; }
  // `args` without the program name; "{dir}" stands for the folder.
  int Run(const std::vector<std::string>& args);
  // Prints a line of commentary.
  void Say(const std::string& text);
  int usage_errors() const { return usage_errors_; }

 private:
  std::string dir_;
  int usage_errors_ = 0;
};

struct CommandGroup {
  int order;
  CommandAdder add;
  const char* tour_title;                 // null: no tour part
  void (*tour)(TourRunner& runner);        // the group's part of the tour
};

// Registers a group; use from a namespace-scope initialiser.
bool RegisterCommands(const CommandGroup& group);
const std::vector<CommandGroup>& RegisteredCommands();

// Parses and runs one command line; returns the exit status.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_COMMANDS_H_
