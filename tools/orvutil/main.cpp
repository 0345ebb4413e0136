// orvutil: the suite's utility operations from the shell.
#include <csignal>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/orvutil/commands.h"

namespace orvutil {

namespace {

std::vector<CommandGroup>& Groups() {
  static std::vector<CommandGroup> groups;
  return groups;
}

// One-line usage errors: "orvutil: <what>" on standard error.
// Arguments inside the message are shown escaped, never raw.
std::string FailureLine(const CLI::App*, const CLI::Error& error) {
  return Escaped(error.what()) + " (see --help)\n";
}

// "help CMD..." is "CMD... --help"; a lone "help" is "--help".
std::vector<std::string> WithHelpRewritten(std::vector<std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (!args[i].empty() && args[i][0] == '-') continue;
    if (args[i] == "help") {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      args.push_back("--help");
    }
    break;
  }
  return args;
}

}  // namespace

bool RegisterCommands(const CommandGroup& group) {
  Groups().push_back(group);
  std::sort(Groups().begin(), Groups().end(),
            [](const CommandGroup& a, const CommandGroup& b) { return a.order < b.order; });
  return true;
}

const std::vector<CommandGroup>& RegisteredCommands() { return Groups(); }

int RunTour();
std::optional<int> RunLogShowIfAsked(const std::vector<std::string>& args);

int RunCommandLine(const std::vector<std::string>& given) {
  std::vector<std::string> args = WithHelpRewritten(given);
  if (std::optional<int> status = RunLogShowIfAsked(args)) return *status;  // log_show_command.cpp
  Context context;
  CLI::App app{"orvutil: checksums, names, values, settings, registry values, folders, "
               "addresses and machine identity of the suite, from the shell.\n"
               "Without arguments it runs a short tour in a temporary folder.",
               "orvutil"};
  app.set_version_flag("--version", std::string("orvutil ") + ORV_VERSION);
  app.add_flag("--json", context.json, "print records as JSON Lines: one object per line");
  app.fallthrough();
  app.require_subcommand(0, 1);
  app.failure_message(FailureLine);
  bool tour = false;
  app.add_subcommand("tour", "run the tour of the tool in a temporary folder")
      ->callback([&tour] { tour = true; });
  // Shown in the list only: "help CMD" is rewritten to "CMD --help" above.
  app.add_subcommand("help", "show the help of a subcommand: help CMD [SUBCMD]");
  for (const CommandGroup& group : Groups()) group.add(app, context);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {  // --help, --version
      app.exit(error);
      return kExitOk;
    }
    std::cerr << "orvutil: " << FailureLine(&app, error);
    return kExitUsage;
  }
  if (tour) return RunTour();
  if (app.get_subcommands().empty()) {
    std::cout << app.help();
    return kExitOk;
  }
  return context.status;
}

}  // namespace orvutil

int main(int argc, char** argv) {
  // A file-size limit makes writes fail instead of killing the tool, so that
  // the library can cut a half-written trailer back and the tool can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 1) return orvutil::RunTour();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return orvutil::RunCommandLine(args);
  } catch (const CException& error) {
    std::cerr << "orvutil: " << orvutil::ToUtf8(error.GetErrorMessage()) << "\n";
  } catch (const std::exception& error) {
    std::cerr << "orvutil: " << orvutil::Escaped(error.what()) << "\n";
  }
  return orvutil::kExitNo;
}
