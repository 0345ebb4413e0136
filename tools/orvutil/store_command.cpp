// reg and ini: values in the embedded registry store and in settings files.
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"
#include "platform/profile/private_profile.h"
#include "platform/registry/registry.h"

namespace orvutil {

void AddRegExchange(CLI::App& reg, Context& context);  // reg_exchange_command.cpp

namespace {

struct KeyPath {
  HKEY root = nullptr;
  CString sub_key;
};

// "ROOT\Sub\Key" (or with '/'), ROOT one of HKCU, HKLM, HKCR, HKU or their long names.
bool ParseKey(const std::string& text, KeyPath* key) {
  CString path = LibraryPath(text);
  int slash = path.Find('\\');
  CString root = slash < 0 ? path : path.Left(slash);
  key->sub_key = slash < 0 ? CString() : path.Mid(slash + 1);
  root.MakeUpper();
  struct Root {
    const char16_t* short_name;
    const char16_t* long_name;
    HKEY key;
  } roots[] = {{u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
               {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
               {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
               {u"HKU", u"HKEY_USERS", HKEY_USERS}};
  for (const Root& r : roots) {
    if (root == r.short_name || root == r.long_name) {
      key->root = r.key;
      return true;
    }
  }
  return false;
}

CLI::Validator KeyName() {
  return CLI::Validator(
      [](std::string& text) {
        KeyPath key;
        return ParseKey(text, &key) ? std::string()
                                    : "KEY must start with HKCU, HKLM, HKCR or HKU: " + text;
      },
      "ROOT\\KEY");
}

// Reports a registry status; returns true for success.
bool Report(Context& context, long status, const std::string& what) {
  if (status == 0) return true;
  std::cerr << "orvutil: " << what << ": " << ErrorText(status) << "\n";
  context.status = kExitNo;
  return false;
}

void AddRegistry(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand(
      "reg", "values in the embedded registry store (ORV_REGISTRY_DIR or the default folders)");
  group->require_subcommand(1);
  AddRegExchange(*group, context);
  struct Options {
    std::string key, name, value;
    bool number = false;
  };

  auto get = std::make_shared<Options>();
  CLI::App* command = group->add_subcommand("get", "read value NAME of KEY");
  command->add_option("KEY", get->key, "ROOT\\KEY")->required()->check(KeyName());
  command->add_option("NAME", get->name, "value name (empty: the default value)");
  command->add_flag("--number", get->number, "read a 32-bit number");
  command->callback([get, &context] {
    KeyPath key;
    ParseKey(get->key, &key);
    CString name = FromUtf8(get->name);
    Record record;
    record.Add("name", get->name);
    if (get->number) {
      DWORD value = 0;
      if (!Report(context, COrvUtility::ReadKey(key.root, key.sub_key.GetString(),
                                                name.GetString(), value), get->key)) {
        return;
      }
      record.Add("value", static_cast<long long>(value));
    } else {
      CString text;
      if (!Report(context, COrvUtility::ReadKey(key.root, key.sub_key.GetString(),
                                                name.GetString(), text), get->key)) {
        return;
      }
      record.Add("value", ToUtf8(text));
    }
    Print(context, {record}, true);
  });

  auto set = std::make_shared<Options>();
  command = group->add_subcommand("set", "write VALUE as value NAME of KEY (creating the key)");
  command->add_option("KEY", set->key, "ROOT\\KEY")->required()->check(KeyName());
  command->add_option("NAME", set->name, "value name")->required();
  command->add_option("VALUE", set->value, "the text, or a number with --number")->required();
  command->add_flag("--number", set->number, "write a 32-bit number");
  command->callback([set, &context] {
    KeyPath key;
    ParseKey(set->key, &key);
    CString name = FromUtf8(set->name);
    long status;
    if (set->number) {
      DWORD value = 0;
      try {
        unsigned long long parsed = std::stoull(set->value, nullptr, 0);
        if (parsed > 0xFFFFFFFFull) throw std::out_of_range("number");
        value = static_cast<DWORD>(parsed);
      } catch (const std::exception&) {
        std::cerr << "orvutil: VALUE must be a number from 0 to 4294967295 (see --help)\n";
        context.status = kExitUsage;
        return;
      }
      status = COrvUtility::WriteKey(key.root, key.sub_key.GetString(), name.GetString(), value);
    } else {
      status = COrvUtility::WriteKey(key.root, key.sub_key.GetString(), name.GetString(),
                                     FromUtf8(set->value));
    }
    Report(context, status, set->key);
  });

  auto list = std::make_shared<Options>();
  command = group->add_subcommand("list", "the data of every value of KEY, as text");
  command->add_option("KEY", list->key, "ROOT\\KEY")->required()->check(KeyName());
  command->callback([list, &context] {
    KeyPath key;
    ParseKey(list->key, &key);
    CStringList texts;
    if (!Report(context, COrvUtility::ReadKey(key.root, key.sub_key.GetString(), nullptr, texts),
                list->key)) {
      return;
    }
    std::vector<Record> records;
    for (POSITION p = texts.GetHeadPosition(); p != nullptr;) {
      records.push_back(Record().Add("value", ToUtf8(texts.GetNext(p))));
    }
    Print(context, records);
  });

  auto remove = std::make_shared<Options>();
  command = group->add_subcommand("delete", "delete the first value of KEY whose text is TEXT");
  command->add_option("KEY", remove->key, "ROOT\\KEY")->required()->check(KeyName());
  command->add_option("TEXT", remove->value, "the value's data as text")->required();
  command->callback([remove, &context] {
    KeyPath key;
    ParseKey(remove->key, &key);
    Report(context, COrvUtility::DeleteKeyValue(key.root, key.sub_key.GetString(), nullptr,
                                                FromUtf8(remove->value)),
           remove->key);
  });
}

void AddIni(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand("ini", "keys of a settings (INI) file");
  group->require_subcommand(1);
  struct Options {
    std::string file, section, key, value;
  };
  auto get = std::make_shared<Options>();
  CLI::App* command = group->add_subcommand("get", "read KEY of SECTION");
  command->add_option("FILE", get->file, "settings file")->required();
  command->add_option("SECTION", get->section, "section")->required();
  command->add_option("KEY", get->key, "key")->required();
  command->callback([get, &context] {
    unsigned short buffer[4096] = {};
    const unsigned short missing[] = {0x1, 0};  // a default no file can hold
    CString file = LibraryPath(get->file), section = FromUtf8(get->section),
            key = FromUtf8(get->key);
    GetPrivateProfileStringW(section.GetString(), key.GetString(), missing, buffer, 4096,
                             file.GetString());
    if (buffer[0] == 0x1 && buffer[1] == 0) {
      std::cerr << "orvutil: no key " << get->key << " in [" << get->section << "]\n";
      context.status = kExitNo;
      return;
    }
    Print(context, {Record().Add("value", ToUtf8(CString(buffer)))}, true);
  });

  auto set = std::make_shared<Options>();
  command = group->add_subcommand("set", "write VALUE as KEY of SECTION");
  command->add_option("FILE", set->file, "settings file")->required();
  command->add_option("SECTION", set->section, "section")->required();
  command->add_option("KEY", set->key, "key")->required();
  command->add_option("VALUE", set->value, "value")->required();
  command->callback([set, &context] {
    CString file = LibraryPath(set->file), section = FromUtf8(set->section),
            key = FromUtf8(set->key), value = FromUtf8(set->value);
    if (!WritePrivateProfileStringW(section.GetString(), key.GetString(), value.GetString(),
                                    file.GetString())) {
      std::cerr << "orvutil: " << set->file << ": " << ErrorText(static_cast<long>(GetLastError()))
                << "\n";
      context.status = kExitNo;
    }
  });
}

void AddStores(CLI::App& app, Context& context) {
  AddRegistry(app, context);
  AddIni(app, context);
}

void Tour(TourRunner& runner) {
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour", "Speed", "1200", "--number"});
  runner.Run({"reg", "get", "HKCU\\Software\\Orv\\Tour", "Speed", "--number"});
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour\\Lines", "First", "Line 3"});
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour\\Lines", "Second", "Line 4"});
  runner.Say("list gives the values' data, the newest enumeration position first");
  runner.Run({"reg", "list", "HKCU\\Software\\Orv\\Tour\\Lines"});
  runner.Run({"ini", "set", "{dir}/station.ini", "Station", "Name", "Press 7"});
  runner.Run({"ini", "get", "{dir}/station.ini", "Station", "Name"});
}

const bool registered =
    RegisterCommands({70, AddStores, "registry values and settings files", Tour});

}  // namespace
}  // namespace orvutil
