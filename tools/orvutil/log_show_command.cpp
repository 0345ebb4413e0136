// log show: the records of a track log in UTF-8, as text or JSON Lines, once
// or as the file grows.
//
// `log FILE TEXT` appends a record; `log show FILE ...` reads. A first
// argument `show` always means reading: a log file named "show" in the
// current folder is appended to as `./show`.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/orvutil/cli_support.h"
#include "tools/orvutil/track_log_reader.h"

namespace orvutil {
namespace {

constexpr int kPollMilliseconds = 200;
// A tail that stays cut this many polls (one second) was left by a writer
// that died.
constexpr int kIdlePollsForTorn = 5;
constexpr size_t kTimeWidth = 23;

struct ShowOptions {
  std::string file;
  std::string since;
  bool follow = false;
  bool json = false;
};

// Text for a terminal: control characters other than tab in caret notation,
// so that a record cannot drive the terminal.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0x7F) {
      out += "^?";
    } else if (u < 0x20 && c != '\t') {
      out += '^';
      out += static_cast<char>(u + '@');
    } else {
      out += c;
    }
  }
  return out;
}

void PrintPlain(const TrackLogRecord& record) {
  std::string time = record.time.empty() ? "(no time stamp)" : record.time;
  time.resize(kTimeWidth, ' ');
  std::string out = time + "  ";
  if (record.torn) out += "[torn] ";
  size_t begin = 0;
  for (;;) {
    size_t end = record.text.find('\n', begin);
    out += Visible(record.text.substr(begin, end - begin));
    out += '\n';
    if (end == std::string::npos) break;
    out.append(kTimeWidth + 2, ' ');
    begin = end + 1;
  }
  std::cout << out;
}

void PrintJson(const TrackLogRecord& record) {
  std::string time = record.time;
  for (char& c : time) {
    if (c == '/') c = '-';
  }
  std::cout << "{\"time\":" << (time.empty() ? "null" : JsonString(time))
            << ",\"text\":" << JsonString(record.text)
            << ",\"torn\":" << (record.torn ? "true" : "false") << "}\n";
}

int Show(const ShowOptions& options) {
  std::optional<TrackLogTime> since;
  if (!options.since.empty()) {
    since = ParseTrackLogTime(options.since);
    if (!since) {
      std::cerr << "orvutil: --since: not a time: " << options.since
                << " (use YYYY/MM/DD HH:MM:SS.mmm or YYYY-MM-DD[THH:MM[:SS]]) (see --help)\n";
      return kExitUsage;
    }
  }
  bool failed_output = false;
  auto sink = [&](const TrackLogRecord& record) {
    if (since) {
      std::optional<TrackLogTime> time = ParseTrackLogTime(record.time);
      if (!time || *time < *since) return;
    }
    if (options.json) {
      PrintJson(record);
    } else {
      PrintPlain(record);
    }
    if (options.follow) std::cout.flush();
    if (!std::cout) failed_output = true;
  };

  TrackLogFollower log(options.file);
  unsigned long error = 0;
  if (!log.Open(error)) {
    std::cerr << "orvutil: " << options.file << ": " << ErrorText(static_cast<long>(error)) << "\n";
    return kExitNo;
  }
  if (!options.follow) {
    log.Finish(sink);
    return failed_output || !std::cout.flush() ? kExitNo : kExitOk;
  }
  while (!failed_output) {  // until interrupted, or the reader of our output goes
    log.Poll(kIdlePollsForTorn, sink);
    usleep(kPollMilliseconds * 1000);
  }
  return kExitNo;
}

}  // namespace

// `args` is the whole command line after the program name. Runs the command
// when it is `[--json] log show ...` and returns its exit status; none for
// every other command line.
std::optional<int> RunLogShowIfAsked(const std::vector<std::string>& args) {
  size_t at = 0;
  ShowOptions options;
  while (at < args.size() && args[at] == "--json") {
    options.json = true;
    ++at;
  }
  if (args.size() < at + 2 || args[at] != "log" || args[at + 1] != "show") return std::nullopt;

  CLI::App app{"show the records of the track log FILE in UTF-8, one entry per record: its "
               "time stamp and its text; a record a dying writer cut short is marked torn",
               "orvutil log show"};
  app.add_option("FILE", options.file, "the log file")->required();
  app.add_flag("--follow,-f", options.follow,
               "keep reading as records are added, also after the file is replaced");
  app.add_option("--since", options.since,
                 "only records from TIME on: YYYY/MM/DD HH:MM:SS.mmm as the log writes it, or "
                 "YYYY-MM-DD[THH:MM[:SS[.mmm]]]");
  app.add_flag("--json", options.json,
               "JSON Lines: {\"time\":\"YYYY-MM-DD HH:MM:SS.mmm\",\"text\":...,\"torn\":...}");
  std::vector<std::string> rest(args.rbegin(), args.rend() - static_cast<long>(at + 2));
  try {
    app.parse(rest);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      app.exit(error);
      return kExitOk;
    }
    std::cerr << "orvutil: " << error.what() << " (see --help)\n";
    return kExitUsage;
  }
  return Show(options);
}

}  // namespace orvutil
