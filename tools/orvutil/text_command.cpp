// replace and log: whole-word renames in expressions, and the track log.
#include <fstream>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

void AddText(CLI::App& app, Context& context) {
  struct ReplaceOptions {
    std::string text, delimiters, old_name, new_name;
  };
  auto replace = std::make_shared<ReplaceOptions>();
  CLI::App* command =
      app.add_subcommand("replace", "rename OLD to NEW wherever it stands as a whole word in TEXT");
  command->add_option("TEXT", replace->text, "the expression")->required();
  command->add_option("--delimiters", replace->delimiters, "characters between words")
      ->required();
  command->add_option("--old", replace->old_name, "the name to replace")->required();
  command->add_option("--new", replace->new_name, "the new name")->required();
  command->callback([replace, &context] {
    CString text = FromUtf8(replace->text);
    COrvUtility::ReplaceEx(text, FromUtf8(replace->delimiters), FromUtf8(replace->old_name),
                           FromUtf8(replace->new_name));
    Print(context, {Record().Add("text", ToUtf8(text))}, true);
  });

  struct LogOptions {
    std::string file, text;
    bool fresh = false;
  };
  auto log = std::make_shared<LogOptions>();
  command = app.add_subcommand("log", "append a time-stamped record to the track log FILE");
  command->add_option("FILE", log->file, "the log file")->required();
  command->add_option("TEXT", log->text, "the record's text")->required();
  command->add_flag("--fresh", log->fresh, "start the file anew");
  command->footer("To read a log: orvutil log show FILE [--follow] [--since TIME] [--json]");
  command->callback([log, &context] {
    try {
      COrvUtility::SaveTrackLog(LibraryPath(log->file), FromUtf8(log->text), log->fresh);
    } catch (const CFileException& error) {
      std::cerr << "orvutil: " << log->file << ": " << ErrorText(error.m_lOsError) << "\n";
      context.status = kExitNo;
    }
  });
}

void Tour(TourRunner& runner) {
  runner.Run({"replace", "Speed+Speed2*(Speed-1)", "--delimiters", "+-*/() ", "--old", "Speed",
              "--new", "Velocity"});
  runner.Run({"log", "{dir}/track.log", "tour started", "--fresh"});
  runner.Run({"log", "{dir}/track.log", "recipe sealed"});
  std::ifstream in(runner.dir() + "/track.log", std::ios::binary);
  std::string line;
  runner.Say("track.log now holds:");
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << "  " << line << "\n";
  }
}

const bool registered = RegisterCommands({50, AddText, "expressions and the track log", Tour});

}  // namespace
}  // namespace orvutil
