// value format, value parse, value limits: controller values and their text.
#include <charconv>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

// The type codes the catalogue names, looked up by their display name.
bool TypeFromName(const std::string& name, VARENUM* vt) {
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

std::string Number(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

CLI::Validator TypeName() {
  return CLI::Validator(
      [](std::string& name) {
        VARENUM vt;
        return TypeFromName(name, &vt) ? std::string()
                                       : "unknown type " + name +
                                             " (INT16, INT32, UINT16, UINT32, Long64, ULong64, "
                                             "char, Uchar, BOOL, Float32, Double64, Date, String)";
      },
      "TYPE");
}

void AddValues(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand("value", "controller values and their text");
  group->require_subcommand(1);

  struct FormatOptions {
    std::string type, value;
    bool hex = false;
    int decimals = 0;
  };
  auto format = std::make_shared<FormatOptions>();
  CLI::App* command = group->add_subcommand(
      "format", "store VALUE as TYPE and show it in decimal, fixed-point or hexadecimal form");
  command->add_option("TYPE", format->type, "type name")->required()->check(TypeName());
  command->add_option("VALUE", format->value, "the value")->required();
  command->add_flag("--hex", format->hex, "hexadecimal");
  command->add_option("--decimals", format->decimals, "digits after the decimal point");
  command->callback([format, &context] {
    VARENUM vt = VT_EMPTY;
    TypeFromName(format->type, &vt);
    COleVariant var = COrvUtility::StrToVar(FromUtf8(format->value), vt);
    Print(context,
          {Record()
               .Add("type", format->type)
               .Add("stored", ToUtf8(COrvUtility::VarToStr(var)))
               .Add("text", ToUtf8(COrvUtility::ConVarToStr(var, format->decimals, format->hex)))},
          true);
  });

  struct ParseOptions {
    std::string type, text;
  };
  auto parse = std::make_shared<ParseOptions>();
  command = group->add_subcommand("parse", "read TEXT as a value of TYPE");
  command->add_option("TYPE", parse->type, "type name")->required()->check(TypeName());
  command->add_option("TEXT", parse->text, "the text")->required();
  command->callback([parse, &context] {
    VARENUM vt = VT_EMPTY;
    TypeFromName(parse->type, &vt);
    COleVariant var = COrvUtility::StrToVar(FromUtf8(parse->text), vt);
    Record record;
    record.Add("type", parse->type).Add("stored", ToUtf8(COrvUtility::VarToStr(var)));
    if (COrvUtility::IsNumVar(var)) record.Add("number", Number(COrvUtility::VarToDouble(var)));
    Print(context, {record}, true);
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
    int ok = limits->format < 0
                 ? COrvUtility::GetVarTypeLimit(vt, low, high)
                 : COrvUtility::GetVarLimit(limits->hex ? 1 : 0, limits->format, vt, low, high);
    if (!ok) {
      std::cerr << "orvutil: " << limits->type << " has no range here\n";
      context.status = kExitNo;
      return;
    }
    Print(context,
          {Record().Add("type", limits->type).Add("min", Number(low)).Add("max", Number(high))},
          true);
  });
}

void Tour(TourRunner& runner) {
  runner.Run({"value", "format", "Float32", "3.14159", "--decimals", "2"});
  runner.Run({"value", "format", "INT16", "-2", "--hex"});
  runner.Run({"value", "parse", "UINT16", "70000"});
  runner.Run({"value", "limits", "INT32"});
}

const bool registered = RegisterCommands({40, AddValues, "controller values", Tour});

}  // namespace
}  // namespace orvutil
