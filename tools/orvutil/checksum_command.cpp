// md5, seal, unseal, verify: digests of files and the checksum trailer of data
// files, over arguments, lists and whole folders, several files at once.
#include <fstream>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"
#include "tools/orvutil/file_checks.h"
#include "tools/orvutil/file_inputs.h"
#include "tools/orvutil/md5sum_lines.h"
#include "tools/orvutil/ordered_jobs.h"

namespace orvutil {
namespace {

// Each subcommand owns its own Options, created through make_shared, which its callback keeps
// alive after parsing.
struct Options {
  InputOptions inputs;
  int jobs = 0;  // 0: the usable processors
  bool force = false;
  bool check = false;
  bool quiet = false;
  bool status_only = false;
};

// The range check forbids 0 on the command line, so jobs is 0 only when the flag is absent.
void AddJobs(CLI::App* command, Options& options) {
  command->add_option("-j,--jobs", options.jobs,
                      "work on N files at once (default: the processors this process may use)")
      ->option_text("N")
      ->check(CLI::Range(1, 1024));
}

// Only md5 and verify get these flags; seal and unseal leave quiet and status_only false.
void AddReporting(CLI::App* command, Options& options) {
  command->add_flag("--quiet", options.quiet, "print only the files that fail");
  command->add_flag("--status", options.status_only,
                    "print nothing on standard output; the exit status tells the result");
}

// Runs `work` on every usable item in parallel and calls `show(i, outcome)` in
// item order. An item that could not be used fails with its own reason; every
// ERROR is also said on standard error.
template <typename Work, typename Show>
void RunOverItems(Context& context, const Options& options, const std::vector<InputItem>& items,
                  const std::string& label, Work work, Show show) {
  // Each item writes only its own slot. The vector is sized before the run starts, so it is never
  // resized while jobs are running.
  std::vector<Outcome> outcomes(items.size());
  long long total = 0;
  // Items that already carry an error add no bytes, because they are never read.
  for (const InputItem& item : items) total += item.error.empty() ? SizeOf(item.path) : 0;
  int jobs = options.jobs > 0 ? options.jobs : UsableProcessors();
  RunOrdered(
      items.size(), jobs, total, label,
      [&](size_t i) {
        // A pre-failed item skips work entirely and becomes an ERROR outcome carrying its own
        // reason.
        outcomes[i] = items[i].error.empty() ? work(items[i].path)
                                             : Outcome{"ERROR", items[i].error, {}};
      },
      [&](size_t i) {
        Outcome& outcome = outcomes[i];
        // Any outcome with an error fails the whole run. Only the ERROR status is also written to
        // standard error; other failed statuses are left to show.
        if (!outcome.error.empty()) context.Fail();
        if (outcome.status == "ERROR") Complain(items[i].path, outcome.error);
        show(i, outcome);
        // Clears the finished outcome so that its strings are released as soon as the item has
        // been shown.
        outcome = Outcome();  // done with it: memory stays flat on long jobs
      });
}

bool Gather(Context& context, const Options& options, std::vector<InputItem>* items) {
  std::string problem;
  // Having no inputs at all is a usage error with its own exit status. A failure while gathering
  // the inputs is an ordinary failure instead.
  if (options.inputs.paths.empty() && options.inputs.files_from.empty()) {
    std::cerr << "orvutil: FILE or --files-from is required (see --help)\n";
    context.status = kExitUsage;
    return false;
  }
  if (!GatherInputs(options.inputs, items, &problem)) {
    std::cerr << "orvutil: " << Escaped(problem) << "\n";
    context.Fail();
    return false;
  }
  return true;
}

// "STATUS  PATH" in plain text; {"path", "status", "error"} in JSON.
void ShowStatus(const Context& context, const Options& options, const std::string& path,
                const Outcome& outcome) {
  // --status hides everything; --quiet hides only outcomes without an error.
  if (options.status_only || (options.quiet && outcome.error.empty())) return;
  if (!context.json) {
    std::cout << outcome.status << "  " << CheckedName(path) << "\n";
    return;
  }
  Record record;
  record.Add("path", path).Add("status", outcome.status);
  if (!outcome.error.empty()) record.Add("error", outcome.error);
  Emit(context, record);
}

void Warn(size_t count, const char* one, const char* many) {
  if (count > 0) {
    // Chooses the singular or plural wording by count; a count of 0 prints nothing.
    std::cerr << "orvutil: WARNING: " << count << " " << (count == 1 ? one : many) << "\n";
  }
}

// md5 -c: checks lists in md5sum's format and prints what md5sum -c prints.
void CheckLists(Context& context, const Options& options) {
  std::vector<InputItem> items;
  std::vector<std::string> expected;
  size_t malformed = 0;
  std::vector<std::string> lists = options.inputs.paths;
  // With no FILE arguments, the single list is --files-from, or "-" when that is unset too.
  if (lists.empty()) lists.push_back(options.inputs.files_from.empty() ? "-"
                                                                       : options.inputs.files_from);
  for (const std::string& list : lists) {
    std::string text, problem;
    if (!ReadWholeFile(list, &text, &problem)) {
      Complain(list, problem);
      context.Fail();
      continue;
    }
    // A final newline ends the loop, because start reaches text.size(). Text without a final
    // newline still yields its last line.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      std::string digest, name;
      if (!ParseMd5sumLine(line, &digest, &name)) {
        ++malformed;
        continue;
      }
      // A name with a backslash is entered pre-failed, so it is reported as ERROR and never read.
      items.push_back({name, BackslashProblem(name).empty() ? "" : "contains a backslash"});
      // expected runs parallel to items: index i of one always belongs to index i of the other.
      expected.push_back(digest);
    }
  }
  // Failing when no line parsed covers both cases: every list unreadable, or every line malformed.
  if (items.empty()) {
    std::cerr << "orvutil: no properly formatted MD5 checksum lines found\n";
    context.Fail();
    return;
  }
  size_t mismatched = 0, unreadable = 0;
  RunOverItems(
      context, options, items, "md5 -c", [](const std::string& path) { return Md5OfFile(path); },
      [&](size_t i, const Outcome& outcome) {
        Outcome shown = outcome;
        // RunOverItems has already failed the run and complained for an ERROR. Here it is only
        // counted and renamed to md5sum's wording.
        if (shown.status == "ERROR") {
          ++unreadable;
          shown.status = "FAILED open or read";
        } else if (shown.digest != expected[i]) {
          // A mismatch comes back from Md5OfFile without an error, so it must fail the run
          // explicitly here.
          ++mismatched;
          context.Fail();
          shown = {"FAILED", "checksum does not match", {}};
        }
        // This check runs after the mismatch rewrite, so --quiet still prints mismatches, which
        // now carry an error.
        if (options.status_only || (options.quiet && shown.error.empty())) return;
        if (context.json) {
          ShowStatus(context, options, items[i].path, shown);
        } else {
          // Plain output follows md5sum -c: "NAME: OK" or "NAME: FAILED".
          std::cout << CheckedName(items[i].path) << ": " << shown.status << "\n";
        }
      });
  // As md5sum: a malformed line is warned about but fails nothing by itself;
  // --status silences the warnings (not the reasons of unreadable files).
  if (options.status_only) return;
  Warn(malformed, "line is improperly formatted", "lines are improperly formatted");
  Warn(unreadable, "listed file could not be read", "listed files could not be read");
  Warn(mismatched, "computed checksum did NOT match", "computed checksums did NOT match");
}

void AddMd5(CLI::App& app, Context& context) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "md5", "print the MD5 digest of each FILE as md5sum does (\"-\": standard input), or "
             "with -c check the digests listed in each LIST");
  AddInputOptions(command, options->inputs, true);
  AddJobs(command, *options);
  command->add_flag("-c,--check", options->check,
                    "read digests from each FILE (md5sum's format) and check them");
  AddReporting(command, *options);
  // With -c the FILE arguments are lists of digests, not files to hash.
  command->callback([options, &context] {
    if (options->check) {
      CheckLists(context, *options);
      return;
    }
    std::vector<InputItem> items;
    if (!Gather(context, *options, &items)) return;
    RunOverItems(
        context, *options, items, "md5", [](const std::string& path) { return Md5OfFile(path); },
        [&](size_t i, const Outcome& outcome) {
          const std::string& path = items[i].path;
          if (context.json) {
            Record record;
            record.Add("path", path);
            if (outcome.error.empty()) {
              record.Add("digest", outcome.digest);
            } else {
              record.Add("error", outcome.error);
            }
            Emit(context, record);
          } else if (outcome.error.empty()) {
            std::cout << Md5sumLine(outcome.digest, path) << "\n";
          }
        });
  });
}

// seal, unseal and verify share their inputs, jobs and output.
void AddTrailerCommand(CLI::App& app, Context& context, const char* name, const char* help,
                       Outcome (*work)(const std::string&, bool), bool with_force,
                       bool with_reporting) {
  // work is a plain function pointer, so only the captureless lambdas in AddChecksum can be
  // passed; unseal and verify ignore the force flag.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(name, help);
  AddInputOptions(command, options->inputs, true);
  AddJobs(command, *options);
  if (with_force) {
    command->add_flag("--force", options->force, "seal again a file that is already sealed");
  }
  if (with_reporting) AddReporting(command, *options);
  // Copies the name into a std::string that the callback owns.
  std::string label = name;
  command->callback([options, &context, work, label] {
    std::vector<InputItem> items;
    if (!Gather(context, *options, &items)) return;
    // Reads force once, before the run, and copies it into the work lambda that every job calls.
    bool force = options->force;
    RunOverItems(
        context, *options, items, label,
        [work, force](const std::string& path) { return work(path, force); },
        [&](size_t i, const Outcome& outcome) {
          ShowStatus(context, *options, items[i].path, outcome);
        });
  });
}

void AddChecksum(CLI::App& app, Context& context) {
  AddMd5(app, context);
  AddTrailerCommand(app, context, "seal",
                    "append the checksum trailer to each FILE (refuses a sealed file)",
                    [](const std::string& path, bool force) { return SealFile(path, force); },
                    true, false);
  AddTrailerCommand(app, context, "unseal",
                    "remove the checksum trailer of each FILE (refuses a file without one)",
                    [](const std::string& path, bool) { return UnsealFile(path); }, false,
                    false);
  AddTrailerCommand(app, context, "verify",
                    "check the checksum trailer of each FILE: OK, FAILED, NOT SEALED or ERROR",
                    [](const std::string& path, bool) { return VerifyFile(path); }, false, true);
}

void Tour(TourRunner& runner) {
  std::ofstream(runner.dir() + "/recipe.dat") << "speed=1200\nramp=15\n";
  std::ofstream(runner.dir() + "/other.dat") << "speed=900\n";
  runner.Run({"md5", "{dir}/recipe.dat"});
  runner.Run({"seal", "{dir}/recipe.dat", "{dir}/other.dat"});
  runner.Run({"verify", "{dir}/recipe.dat", "{dir}/other.dat"});
  runner.Say("changing one byte of other.dat");
  {
    std::fstream file(runner.dir() + "/other.dat", std::ios::in | std::ios::out | std::ios::binary);
    // Offset 6 is the first digit of "speed=900", which becomes "speed=800" after the file was
    // sealed.
    file.seekp(6);
    file.put('8');
  }
  runner.Run({"verify", "{dir}/recipe.dat", "{dir}/other.dat"});
  runner.Say("a second seal is refused; unseal gives the data back");
  runner.Run({"seal", "{dir}/recipe.dat"});
  runner.Run({"unseal", "{dir}/recipe.dat"});
}

// Registration happens during static initialization, through this variable's initializer.
const bool registered =
    RegisterCommands({20, AddChecksum, "checksums: seal and verify data files", Tour});

}  // namespace
}  // namespace orvutil
