// name check, path check, numeric: the naming rules of the suite.
#include <fstream>
#include <memory>

#include "tools/orvutil/commands.h"
#include "tools/orvutil/file_inputs.h"

namespace orvutil {
namespace {

// Code 4 is set in this file for a keyword; any code not listed reads "unknown".
const char* Meaning(int code) {
  switch (code) {
    case 0: return "acceptable";
    case 1: return "empty";
    case 2: return "contains a space";
    case 3: return "contains a character that is not allowed";
    case 4: return "reserved keyword";
    default: return "unknown";
  }
}

void AddNames(CLI::App& app, Context& context) {
  // The options sit in one shared_ptr so the callback, which runs after AddNames returns, still
  // reads what CLI11 parsed into them.
  struct NameOptions {
    std::vector<std::string> names;
    std::string keywords;
    bool allow_space = false;
    bool any_chars = false;
    std::string files_from;
    bool null_separated = false;
  };
  auto name = std::make_shared<NameOptions>();
  CLI::App* group = app.add_subcommand("name", "object names");
  group->require_subcommand(1);
  CLI::App* check = group->add_subcommand(
      "check", "check each NAME as an object name: prints its result code and meaning");
  // NAME is not required because --files-from can supply the names; the callback checks that one
  // of the two is given.
  check->add_option("NAME", name->names, "names");
  check->add_option("--files-from", name->files_from,
                    "read the names from LIST, one a line (\"-\": standard input)")
      ->option_text("LIST")
      ->check(PosixPath());
  check->add_flag("-0,--null", name->null_separated, "the --files-from list is NUL-separated");
  check->add_option("--keywords", name->keywords,
                    "keyword file to use instead of KeyWords.ini beside the tool")
      ->check(CLI::ExistingFile & PosixPath());
  check->add_flag("--allow-space", name->allow_space, "accept spaces inside the name");
  check->add_flag("--any-chars", name->any_chars,
                  "accept any characters but the forbidden punctuation");
  check->callback([name, &context] {
    // With neither source given, this is reported like a parse error: one line on standard error
    // and status kExitUsage.
    if (name->names.empty() && name->files_from.empty()) {
      std::cerr << "orvutil: NAME or --files-from is required (see --help)\n";
      context.status = kExitUsage;
      return;
    }
    if (!name->files_from.empty()) {
      std::string list, problem;
      if (!ReadWholeFile(name->files_from, &list, &problem)) {
        Complain(name->files_from, problem);
        context.Fail();
        return;
      }
      char separator = name->null_separated ? '\0' : '\n';
      // One trailing separator is dropped, so "a\nb\n" gives a and b, not a third empty name.
      if (!list.empty() && list.back() == separator) list.pop_back();
      // An empty list gives no names. start may equal the size, so an empty last item is kept:
      // "a\n\n" becomes "a\n" and then the names "a" and "".
      for (size_t start = 0; start <= list.size() && !list.empty();) {
        size_t end = list.find(separator, start);
        if (end == std::string::npos) end = list.size();
        name->names.push_back(list.substr(start, end - start));
        start = end + 1;
      }
    }
    // Names from the list follow those given as arguments, in a single pass.
    for (const std::string& text : name->names) {
      CString candidate = FromUtf8(text);
      int code = COrvUtility::CheckNameValidiy(candidate, name->any_chars, name->allow_space);
      // The keyword file is used only for a name that passed the other checks, and only when
      // --keywords is given. The name is trimmed and uppercased first, so "motor" matches a MOTOR
      // line.
      if (code == 0 && !name->keywords.empty() &&
          COrvUtility::IsKeyWords(LibraryPath(name->keywords), candidate.Trim().MakeUpper())) {
        code = 4;
      }
      Emit(context,
          Record().Add("code", code).Add("meaning", Meaning(code)).Add("name", text));
      // A failing name fails the run, but every remaining name is still checked and printed.
      if (code != 0) context.Fail();
    }
  });

  auto path = std::make_shared<std::string>();
  CLI::App* path_group = app.add_subcommand("path", "file and folder names");
  path_group->require_subcommand(1);
  CLI::App* path_check =
      path_group->add_subcommand("check", "check TEXT as a file or folder name");
  path_check->add_option("TEXT", *path, "the name")->required();
  path_check->callback([path, &context] {
    bool ok = COrvUtility::IsPathNameValid(FromUtf8(*path)) != 0;
    Emit(context, Record().Add("valid", ok).Add("name", *path));
    if (!ok) context.status = kExitNo;
  });

  struct NumericOptions {
    std::string text;
    bool decimal_point = false;
  };
  auto numeric = std::make_shared<NumericOptions>();
  CLI::App* numeric_command =
      app.add_subcommand("numeric", "check whether TEXT is a plain decimal number");
  numeric_command->add_option("TEXT", numeric->text, "the text")->required();
  numeric_command->add_flag("--decimal-point", numeric->decimal_point,
                            "accept one decimal point");
  numeric_command->callback([numeric, &context] {
    // --decimal-point is passed on to allow one point; without it, "12.5" fails, as the tests
    // expect.
    bool ok = COrvUtility::IsNumeric(FromUtf8(numeric->text), numeric->decimal_point) != 0;
    Print(context, {Record().Add("numeric", ok).Add("text", numeric->text)}, true);
    if (!ok) context.status = kExitNo;
  });
}

void Tour(TourRunner& runner) {
  // Writes the keyword file that the tour's name check reads, one keyword per CRLF line.
  std::ofstream(runner.dir() + "/KeyWords.ini") << "IF\r\nTHEN\r\nMOTOR\r\n";
  runner.Run({"name", "check", "Motor_1", "motor", "2fast", "my valve", "",
              "--keywords", "{dir}/KeyWords.ini"});
  runner.Run({"name", "check", "--allow-space", "my valve"});
  runner.Run({"path", "check", "recipe:2"});
  runner.Run({"numeric", "--decimal-point", "12.5"});
}

// Order 30 places this group before higher-ordered groups such as the addresses at 100.
const bool registered = RegisterCommands({30, AddNames, "names and keywords", Tour});

}  // namespace
}  // namespace orvutil
