// Subcommand groups register themselves here; main.cpp builds the command line
// from every registered group in their order.
#ifndef ORV_TOOLS_ORVUTIL_COMMANDS_H_
#define ORV_TOOLS_ORVUTIL_COMMANDS_H_

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli_support.h"

namespace orvutil {

// Adds one group of subcommands to `app`. Callbacks set `context.status`.
using CommandAdder = void (*)(CLI::App& app, Context& context);

struct CommandGroup {
  int order;
  CommandAdder add;
  // Argument vectors (without the program name) the tour runs, in order, with
  // "{dir}" standing for the tour's temporary folder.
  std::vector<std::vector<std::string>> tour;
  const char* tour_title;
};

// Registers a group; use from a namespace-scope initialiser.
bool RegisterCommands(const CommandGroup& group);
const std::vector<CommandGroup>& RegisteredCommands();

// Parses and runs one command line; returns the exit status.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_COMMANDS_H_
