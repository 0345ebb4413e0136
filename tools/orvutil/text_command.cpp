// replace and log: whole-word renames in expressions, and the track log.
#include <sys/stat.h>

#include <cerrno>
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
  // ReplaceEx rewrites text in place, and the result is printed as one "text" record.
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
  command->add_option("FILE", log->file, "the log file")->required()->check(PosixPath());
  command->add_option("TEXT", log->text, "the record's text")->required();
  command->add_flag("--fresh", log->fresh, "start the file anew");
  command->footer("To read a log: orvutil log show FILE [--follow] [--since TIME] [--json]");
  command->callback([log, &context] {
    // The library writes the log silently: the file growing (or, with
    // --fresh, being written anew) is the proof that the record was written.
    struct stat before{};
    // The state before writing is taken so that the comparison below can tell whether the file
    // changed.
    bool existed = stat(log->file.c_str(), &before) == 0;
    try {
      COrvUtility::SaveTrackLog(LibraryPath(log->file), FromUtf8(log->text), log->fresh);
    } catch (const CFileException& error) {
      // m_lOsError carries the operating-system error that made the write fail.
      Complain(log->file, ReasonText(error.m_lOsError));
      context.Fail();
      return;
    }
    struct stat after{};
    if (stat(log->file.c_str(), &after) != 0) {
      Complain(log->file, "record not written: " + ErrnoText(errno));
      context.Fail();
      return;
    }
    // The file counts as written anew when it did not exist, was replaced by another inode, or has
    // a different modification time.
    bool rewritten = !existed || after.st_ino != before.st_ino ||
                     after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                     after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    // With --fresh the new size may equal the old one, so a nonzero size plus a rewrite is
    // required; otherwise the size must grow, for example from 120 bytes to more than 120, and a
    // file that did not exist counts as 0 bytes.
    bool written = S_ISREG(after.st_mode) &&
                   (log->fresh ? after.st_size > 0 && rewritten
                               : after.st_size > (existed ? before.st_size : 0));
    if (!written) {
      // A directory at the path is reported as EISDIR.
      Complain(log->file, S_ISDIR(after.st_mode) ? ErrnoText(EISDIR) : "record not written");
      context.Fail();
      return;
    }
    EmitJsonOnly(context, Record()
                              .Add("path", log->file)
                              .Add("status", "WRITTEN")
                              .Add("size", static_cast<long long>(after.st_size)));
  });
}

void Tour(TourRunner& runner) {
  // Speed2 differs from Speed as a whole word, so only the two standalone Speed names are
  // replaced.
  runner.Run({"replace", "Speed+Speed2*(Speed-1)", "--delimiters", "+-*/() ", "--old", "Speed",
              "--new", "Velocity"});
  // --fresh starts the log anew, so the listing below shows only this tour's two records.
  runner.Run({"log", "{dir}/track.log", "tour started", "--fresh"});
  runner.Run({"log", "{dir}/track.log", "recipe sealed"});
  std::ifstream in(runner.dir() + "/track.log", std::ios::binary);
  std::string line;
  runner.Say("track.log now holds:");
  while (std::getline(in, line)) {
    // Drops the '\r' that getline leaves when lines end in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << "  " << line << "\n";
  }
}

const bool registered = RegisterCommands({50, AddText, "expressions and the track log", Tour});

}  // namespace
}  // namespace orvutil
