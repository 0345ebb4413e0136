// value format, value parse, value limits: controller values and their text.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"
#include "platform/dates/ole_date.h"

namespace orvutil {
namespace {

// The type codes the catalogue names, looked up by their display name.
bool TypeFromName(const std::string& name, VARENUM* vt) {
  // Names are compared case-insensitively, in this order, and the first match wins. On no match
  // *vt is left as it was, which is why callers set it to VT_EMPTY first.
  static const VARENUM kCodes[] = {VT_I2,  VT_I4,  VT_R4,  VT_R8,  VT_DATE, VT_BSTR, VT_BOOL,
                                   VT_I1,  VT_UI1, VT_UI2, VT_UI4, VT_I8,   VT_UI8};
  CString wanted = FromUtf8(name);
  for (VARENUM code : kCodes) {
    CString display;
    COrvUtility::StringFromVartype(code, display);
    if (display.CompareNoCase(wanted) == 0) {
      *vt = code;
      return true;
    }
  }
  return false;
}

// Why `text` is not wholly a value of `vt`; empty when it is. Numbers must be
// nothing but a number (an integer for the integer types) inside the type's
// range; dates must be real dates.
std::string StrictProblem(std::string text, VARENUM vt) {
  const char* blanks = " \t\r\n";
  // On all-blank text, find_first_not_of gives npos and the whole string is erased; the next
  // line's npos + 1 then wraps to 0, which is harmless on an empty string.
  text.erase(0, text.find_first_not_of(blanks));
  text.erase(text.find_last_not_of(blanks) + 1);
  if (vt == VT_BSTR) return std::string();
  if (vt == VT_DATE) {
    DATE date = 0;
    // VarDateFromStr reads with LOCALE_USER_DEFAULT, so which dates are accepted follows the
    // user's locale.
    CString wide = FromUtf8(text);
    return SUCCEEDED(VarDateFromStr(wide.GetString(), LOCALE_USER_DEFAULT, 0, &date))
               ? std::string()
               : "not a valid date";
  }
  if (text.empty()) return "not a number";
  // errno is cleared so that an ERANGE seen below comes from this conversion.
  errno = 0;
  char* end = nullptr;
  if (vt == VT_R4 || vt == VT_R8) {
    double value = std::strtod(text.c_str(), &end);
    // strtod also takes hex floats, "inf" and "nan". Rejecting any x, X, n or N excludes all of
    // these, and *end catches any trailing text.
    if (*end != '\0' || text.find_first_of("xXnN") != std::string::npos) return "not a number";
    double low = 0, high = 0;
    if (!std::isfinite(value) || errno == ERANGE ||
        (COrvUtility::GetVarTypeLimit(vt, low, high) && std::fabs(value) > high)) {
      return "out of range";
    }
    return std::string();
  }
  // One leading sign is allowed. A lone "-" or "+" leaves no digits, and "1.0" fails on the '.'.
  size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size() ||
      text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return "not a whole number";
  }
  if (vt == VT_UI8) {
    // strtoull would quietly negate a negative number, so only a string of zeros such as "-0" or
    // "-000" may carry a minus sign.
    if (text[0] == '-' && text.find_first_not_of('0', 1) != std::string::npos) {
      return "out of range";
    }
    std::strtoull(text.c_str(), &end, 10);
    return errno == ERANGE ? "out of range" : std::string();
  }
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE) return "out of range";
  double low = 0, high = 0;
  // VT_I8 is skipped because strtoll's ERANGE check already marks the edges of long long. For
  // other types, UINT16 "70000" parses as 70000, lies above the type's limit, and is out of range.
  if (vt != VT_I8 && COrvUtility::GetVarTypeLimit(vt, low, high) &&
      (static_cast<double>(value) < low || static_cast<double>(value) > high)) {
    return "out of range";
  }
  return std::string();
}

CLI::Validator TypeName() {
  return CLI::Validator(
      [](std::string& name) {
        VARENUM vt;
        // An empty string tells CLI11 to accept the name; any other string is the error shown to
        // the user.
        return TypeFromName(name, &vt) ? std::string()
                                       : "unknown type " + name +
                                             " (INT16, INT32, UINT16, UINT32, Long64, ULong64, "
                                             "char, Uchar, BOOL, Float32, Double64, Date, String)";
      },
      "TYPE");
}

void AddValues(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand("value", "controller values and their text");
  // Exactly one of format, parse or limits must follow "value".
  group->require_subcommand(1);

  struct FormatOptions {
    std::string type, value;
    bool hex = false;
    int decimals = 0;
  };
  // CLI11 writes each option into these fields when the command line is parsed, after AddValues
  // has returned. The shared_ptr held by the callback keeps the fields alive until then.
  auto format = std::make_shared<FormatOptions>();
  CLI::App* command = group->add_subcommand(
      "format", "store VALUE as TYPE and show it in decimal, fixed-point or hexadecimal form");
  command->add_option("TYPE", format->type, "type name")->required()->check(TypeName());
  command->add_option("VALUE", format->value, "the value")->required();
  command->add_flag("--hex", format->hex, "hexadecimal");
  command->add_option("--decimals", format->decimals, "digits after the decimal point");
  command->callback([format, &context] {
    VARENUM vt = VT_EMPTY;
    // The TYPE check has already accepted the name, so the result is not needed here.
    TypeFromName(format->type, &vt);
    COleVariant var = COrvUtility::StrToVar(FromUtf8(format->value), vt);
    Emit(context,
         Record()
             .Add("type", format->type)
             .Add("stored", ToUtf8(COrvUtility::VarToStr(var)))
             .Add("text", ToUtf8(COrvUtility::ConVarToStr(var, format->decimals, format->hex))));
  });

  struct ParseOptions {
    std::string type, text;
  };
  auto parse = std::make_shared<ParseOptions>();
  command = group->add_subcommand(
      "parse", "read TEXT as a value of TYPE: exits 1 unless TEXT is wholly such a value");
  command->add_option("TYPE", parse->type, "type name")->required()->check(TypeName());
  command->add_option("TEXT", parse->text, "the text")->required();
  command->callback([parse, &context] {
    VARENUM vt = VT_EMPTY;
    TypeFromName(parse->type, &vt);
    // Only text that StrictProblem accepts reaches StrToVar. On a problem, JSON mode also emits a
    // record with the error so a reader of JSON sees why, and then the command fails.
    if (std::string problem = StrictProblem(parse->text, vt); !problem.empty()) {
      Complain(parse->text, problem + " (" + parse->type + ")");
      if (context.json) {
        Emit(context, Record().Add("type", parse->type).Add("text", parse->text).Add("error",
                                                                                     problem));
      }
      context.Fail();
      return;
    }
    COleVariant var = COrvUtility::StrToVar(FromUtf8(parse->text), vt);
    Record record;
    record.Add("type", parse->type).Add("text", parse->text).Add("stored", ToUtf8(COrvUtility::VarToStr(var)));
    if (COrvUtility::IsNumVar(var)) {
      // The 64-bit types are read from llVal and ullVal directly, because a double holds integers
      // exactly only up to 2^53.
      if (vt == VT_I8) {
        record.Add("number", static_cast<long long>(var.llVal));
      } else if (vt == VT_UI8) {
        record.Add("number", static_cast<unsigned long long>(var.ullVal));
      } else {
        record.Add("number", COrvUtility::VarToDouble(var));
      }
    }
    Emit(context, record);
  });

  struct LimitOptions {
    std::string type;
    int format = -1;
    bool hex = false;
  };
  auto limits = std::make_shared<LimitOptions>();
  command = group->add_subcommand("limits", "the range of TYPE, or of a display format");
  command->add_option("TYPE", limits->type, "type name")->required()->check(TypeName());
  command->add_option("--format", limits->format, "display format code 0 to 14");
  command->add_flag("--hex", limits->hex, "hexadecimal display mode (with --format)");
  command->callback([limits, &context] {
    VARENUM vt = VT_EMPTY;
    TypeFromName(limits->type, &vt);
    double low = 0, high = 0;
    // Without --format the value keeps its -1 default and the type's own range is used; with it,
    // the hex flag is passed on as 1 or 0.
    int ok = limits->format < 0
                 ? COrvUtility::GetVarTypeLimit(vt, low, high)
                 : COrvUtility::GetVarLimit(limits->hex ? 1 : 0, limits->format, vt, low, high);
    if (!ok) {
      Complain(limits->type, "no range here");
      context.Fail();
      return;
    }
    Emit(context, Record().Add("type", limits->type).Add("min", low).Add("max", high));
  });
}

void Tour(TourRunner& runner) {
  runner.Run({"value", "format", "Float32", "3.14159", "--decimals", "2"});
  runner.Run({"value", "format", "INT16", "-2", "--hex"});
  runner.Run({"value", "parse", "UINT16", "7000"});
  // 70000 is above the range of UINT16, so this step shows a failing parse.
  runner.Run({"value", "parse", "UINT16", "70000"});
  runner.Run({"value", "limits", "INT32"});
}

// The namespace-scope initializer calls RegisterCommands at startup, which is how these commands
// are added.
const bool registered = RegisterCommands({40, AddValues, "controller values", Tour});

}  // namespace
}  // namespace orvutil
