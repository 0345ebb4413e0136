// encode: a text in the system code page, GBK or another code page, as bytes.
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

// The options sit in a shared_ptr captured by the callback, because CLI11 fills them while parsing
// and the callback runs after AddEncode has returned.
void AddEncode(CLI::App& app, Context& context) {
  struct Options {
    std::string text;
    unsigned int code_page = 936;
    bool gbk_array = false;
  };
  auto options = std::make_shared<Options>();  // lives as long as the command
  CLI::App* command = app.add_subcommand(
      "encode", "show the bytes of TEXT in a code page (default 936, GBK)");
  command->add_option("TEXT", options->text, "the text")->required();
  command->add_option("--code-page", options->code_page, "code page number (0 = system code page)");
  command->add_flag("--gbk-array", options->gbk_array,
                    "show the two-bytes-per-unit GBK byte array instead");
  command->callback([options, &context] {
    const Options& o = *options;
    CString wide = FromUtf8(o.text);
    Record record;
    record.Add("text", o.text);
    if (o.gbk_array) {
      int length = 0;
      // The returned array passes to the caller, with its size in `length`. It is freed with
      // delete[] once its hex digits are in the record.
      unsigned char* bytes = COrvUtility::ConvertStringToGbkByteArray(&length, wide);
      record.AddHex("bytes", bytes, static_cast<size_t>(length));
      delete[] bytes;
    } else {
      int length = 0;
      char* bytes = COrvUtility::ConvertStringToANSIChar(o.code_page, wide, length);
      // A null result is taken to mean the code page cannot be used: nothing goes to standard
      // output, and the status becomes 1.
      if (bytes == nullptr) {
        std::cerr << "orvutil: code page " << o.code_page << " is not supported\n";
        context.Fail();
        return;
      }
      // The terminator is counted in `length`; it is not shown.
      record.AddHex("bytes", bytes, static_cast<size_t>(length - 1));
      delete[] bytes;
    }
    Emit(context, record);
  });
}

void Tour(TourRunner& runner) {
  runner.Run({"encode", "A中"});
  runner.Run({"encode", "--gbk-array", "A中"});
}

// The initialiser runs before main and registers this group with order 10 and the tour part "text
// encodings".
const bool registered = RegisterCommands({10, AddEncode, "text encodings", Tour});

}  // namespace
}  // namespace orvutil
