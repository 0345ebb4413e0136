// reg and ini: values in the embedded registry store and in settings files.
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <memory>

#include "platform/core/unit_length.h"
#include "platform/profile/private_profile.h"
#include "platform/registry/registry.h"
#include "tools/orvutil/commands.h"

namespace orvutil {

// Adds the reg subcommands that exchange values with .reg files and query them; AddRegistry calls
// it before adding get, set, list and delete.
void AddRegExchange(CLI::App& reg, Context& context);  // reg_exchange_command.cpp

namespace {

struct KeyPath {
  // Stays null unless ParseKey matches a root.
  HKEY root = nullptr;
  CString sub_key;
};

// "ROOT\Sub\Key" (or with '/'), ROOT one of HKCU, HKLM, HKCR, HKU or their long names.
bool ParseKey(const std::string& text, KeyPath* key) {
  CString path = LibraryPath(text);
  // Only the first '\' splits root from sub-key: "HKCU\Software\X" gives root "HKCU" and sub_key
  // "Software\X", and text with no '\' is all root with an empty sub_key.
  int slash = path.Find('\\');
  CString root = slash < 0 ? path : path.Left(slash);
  key->sub_key = slash < 0 ? CString() : path.Mid(slash + 1);
  // Uppercasing makes the root match regardless of case ("hkcu" matches), while sub_key keeps its
  // case.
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
  // An unknown root leaves key->root null, although sub_key has already been set.
  return false;
}

CLI::Validator KeyName() {
  // The lambda returns an empty string to accept and a message to reject, so every KEY reaching a
  // callback has already parsed, and the callbacks ignore ParseKey's result.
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
  // 0 is success; any other status is printed through ErrorText and sets exit status kExitNo, and
  // the caller then emits nothing.
  if (status == 0) return true;
  std::cerr << "orvutil: " << what << ": " << ErrorText(status) << "\n";
  context.status = kExitNo;
  return false;
}

void AddRegistry(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand(
      "reg", "values in the embedded registry store (ORV_REGISTRY_DIR or the default folders)");
  // Plain "reg" without get, set, list, delete or an exchange subcommand is rejected.
  group->require_subcommand(1);
  AddRegExchange(*group, context);
  struct Options {
    std::string key, name, value;
    bool number = false;
  };

  // The option fields are bound by reference and then used by a callback that runs after this
  // function returns, so the shared_ptr captured by the lambda keeps them alive.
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
    // The type of the out-argument chooses the ReadKey overload: a DWORD for --number, a CString
    // otherwise.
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
    Emit(context, record);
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
        // Base 0 takes "1200" as decimal, "0x4B0" as hex and "010" as octal; "-1" wraps to the
        // largest unsigned long long and is rejected by the bound below.
        unsigned long long parsed = std::stoull(set->value, nullptr, 0);
        // Values above 32 bits are thrown as out_of_range so that they end in the same catch as
        // unparsable text.
        if (parsed > 0xFFFFFFFFull) throw std::out_of_range("number");
        value = static_cast<DWORD>(parsed);
      } catch (const std::exception&) {
        std::cerr << "orvutil: VALUE must be a number from 0 to 4294967295 (see --help)\n";
        // (a usage error: the VALUE was not what --number takes)
        context.status = kExitUsage;
        return;
      }
      // The DWORD and CString overloads of WriteKey pick the stored type, number or text.
      status = COrvUtility::WriteKey(key.root, key.sub_key.GetString(), name.GetString(), value);
    } else {
      status = COrvUtility::WriteKey(key.root, key.sub_key.GetString(), name.GetString(),
                                     FromUtf8(set->value));
    }
    // When the write fails, no confirmation record is emitted.
    if (!Report(context, status, set->key)) return;
    Record record;
    record.Add("key", set->key).Add("name", set->name).Add("status", "WRITTEN");
    if (set->number) {
      // This parse cannot throw, because the same text passed the checks above; the number is
      // echoed as parsed, so "0x10" is reported as 16.
      record.Add("value", static_cast<long long>(std::stoull(set->value, nullptr, 0)));
    } else {
      record.Add("value", set->value);
    }
    EmitJsonOnly(context, record);
  });

  auto list = std::make_shared<Options>();
  command = group->add_subcommand("list", "the data of every value of KEY, as text");
  command->add_option("KEY", list->key, "ROOT\\KEY")->required()->check(KeyName());
  command->callback([list, &context] {
    KeyPath key;
    ParseKey(list->key, &key);
    CStringList texts;
    // A null value name together with a CStringList collects the data of every value of the key as
    // text.
    if (!Report(context, COrvUtility::ReadKey(key.root, key.sub_key.GetString(), nullptr, texts),
                list->key)) {
      return;
    }
    // GetNext returns the element at p and advances p, and p becomes null after the last one.
    for (POSITION p = texts.GetHeadPosition(); p != nullptr;) {
      Emit(context, Record().Add("value", ToUtf8(texts.GetNext(p))));
    }
  });

  auto remove = std::make_shared<Options>();
  command = group->add_subcommand("delete", "delete the first value of KEY whose text is TEXT");
  command->add_option("KEY", remove->key, "ROOT\\KEY")->required()->check(KeyName());
  command->add_option("TEXT", remove->value, "the value's data as text")->required();
  command->callback([remove, &context] {
    KeyPath key;
    ParseKey(remove->key, &key);
    // The library's delete succeeds when nothing matches: look first, so
    // that deleting what is not there is a negative answer.
    CStringList texts;
    if (!Report(context, COrvUtility::ReadKey(key.root, key.sub_key.GetString(), nullptr, texts),
                remove->key)) {
      return;
    }
    CString wanted = FromUtf8(remove->value);
    bool found = false;
    for (POSITION p = texts.GetHeadPosition(); p != nullptr && !found;) {
      // The comparison is exact and case-sensitive, and the loop stops at the first match.
      found = texts.GetNext(p) == wanted;
    }
    if (!found) {
      Complain(remove->key, "no value whose text is " + Escaped(remove->value));
      context.Fail();
      return;
    }
    // The value is deleted by its data text with a null name, the same way it was just found.
    if (!Report(context, COrvUtility::DeleteKeyValue(key.root, key.sub_key.GetString(), nullptr,
                                                     wanted),
                remove->key)) {
      return;
    }
    EmitJsonOnly(context, Record()
                              .Add("key", remove->key)
                              .Add("value", remove->value)
                              .Add("status", "DELETED"));
  });
}

// The names GetPrivateProfileStringW lists for `section` (null: the sections),
// the buffer grown until the list fits.
std::vector<CString> ProfileNames(const CString& file, const CString* section) {
  // 16-bit units, because the wide API writes into them.
  std::vector<unsigned short> buffer(4096);
  for (;;) {
    DWORD got = GetPrivateProfileStringW(section ? section->GetString() : nullptr, nullptr,
                                         nullptr, buffer.data(),
                                         static_cast<DWORD>(buffer.size()), file.GetString());
    // When the list does not fit, the API returns the size minus two, so only got + 2 < size
    // proves it is whole; otherwise the buffer grows fourfold (4096, 16384, ...) until 1<<26
    // units, after which whatever came back is used.
    if (got + 2 < buffer.size() || buffer.size() >= (1u << 26)) break;
    buffer.assign(buffer.size() * 4, 0);
  }
  std::vector<CString> names;
  // The names follow one another, each ending in a 0 unit, and an extra 0 ends the list; a list
  // with nothing in it starts with 0 and yields no names.
  for (const unsigned short* name = buffer.data(); *name != 0;) {
    int length = static_cast<int>(orv::platform::UnitLength(name));
    names.emplace_back(name, length);
    name += length + 1;
  }
  return names;
}

// The value of `key`, or false when the section or key is missing.
bool ProfileValue(const CString& file, const CString& section, const CString& key,
                  std::string* value) {
  // The marker tells a key that is missing from a key whose value is empty: an empty value reads
  // back as a 0 unit first, not as 0x1.
  const unsigned short missing[] = {0x1, 0};  // a default no file can hold
  std::vector<unsigned short> buffer(4096);
  for (;;) {
    DWORD got = GetPrivateProfileStringW(section.GetString(), key.GetString(), missing,
                                         buffer.data(), static_cast<DWORD>(buffer.size()),
                                         file.GetString());
    // For a single value a cut result returns the size minus one, hence +1 here rather than the +2
    // used for lists.
    if (got + 1 < buffer.size() || buffer.size() >= (1u << 26)) break;
    buffer.assign(buffer.size() * 4, 0);
  }
  if (buffer[0] == 0x1 && buffer[1] == 0) return false;
  *value = ToUtf8(CString(buffer.data()));
  return true;
}

bool Contains(const std::vector<CString>& names, const CString& name) {
  // Names are compared without regard to case.
  for (const CString& candidate : names) {
    if (candidate.CompareNoCase(name) == 0) return true;
  }
  return false;
}

// Fails the command unless `path` is a readable regular file.
bool SettingsFileThere(Context& context, const std::string& path) {
  struct stat st{};
  // A failed stat gives its errno, and a directory gives EISDIR.
  int problem = stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (problem == 0) return true;
  Complain(path, ErrnoText(problem));
  context.Fail();
  return false;
}

void AddIni(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand("ini", "keys of a settings (INI) file");
  group->require_subcommand(1);
  struct Options {
    std::string file, section, key, value;
  };
  auto get = std::make_shared<Options>();
  CLI::App* command = group->add_subcommand("get", "read KEY of SECTION");
  command->add_option("FILE", get->file, "settings file")->required()->check(PosixPath());
  command->add_option("SECTION", get->section, "section")->required();
  command->add_option("KEY", get->key, "key")->required();
  command->callback([get, &context] {
    // The file is checked first; otherwise a missing file would read back the default and be
    // reported as a missing key.
    if (!SettingsFileThere(context, get->file)) return;
    std::string value;
    if (!ProfileValue(LibraryPath(get->file), FromUtf8(get->section), FromUtf8(get->key),
                      &value)) {
      Complain(get->file, "no key " + Escaped(get->key) + " in [" + Escaped(get->section) + "]");
      context.Fail();
      return;
    }
    Emit(context, Record().Add("value", value));
  });

  auto set = std::make_shared<Options>();
  command = group->add_subcommand("set", "write VALUE as KEY of SECTION");
  command->add_option("FILE", set->file, "settings file")->required()->check(PosixPath());
  command->add_option("SECTION", set->section, "section")->required();
  command->add_option("KEY", set->key, "key")->required();
  command->add_option("VALUE", set->value, "value")->required();
  // No existence check here, because writing a key may create the file.
  command->callback([set, &context] {
    CString file = LibraryPath(set->file), section = FromUtf8(set->section),
            key = FromUtf8(set->key), value = FromUtf8(set->value);
    if (!WritePrivateProfileStringW(section.GetString(), key.GetString(), value.GetString(),
                                    file.GetString())) {
      Complain(set->file, ReasonText(static_cast<long>(GetLastError())));
      context.Fail();
      return;
    }
    EmitJsonOnly(context, Record()
                              .Add("path", set->file)
                              .Add("section", set->section)
                              .Add("key", set->key)
                              .Add("value", set->value)
                              .Add("status", "WRITTEN"));
  });

  auto list = std::make_shared<Options>();
  command = group->add_subcommand(
      "list", "the sections of FILE, or the keys and values of SECTION");
  command->add_option("FILE", list->file, "settings file")->required()->check(PosixPath());
  command->add_option("SECTION", list->section, "section");
  command->callback([list, &context] {
    if (!SettingsFileThere(context, list->file)) return;
    CString file = LibraryPath(list->file);
    // The sections are read even when SECTION is given, so that its presence can be checked
    // case-insensitively before its keys are listed.
    std::vector<CString> sections = ProfileNames(file, nullptr);
    if (list->section.empty()) {
      for (const CString& section : sections) Emit(context, Record().Add("section", ToUtf8(section)));
      return;
    }
    CString section = FromUtf8(list->section);
    if (!Contains(sections, section)) {
      Complain(list->file, "no section [" + Escaped(list->section) + "]");
      context.Fail();
      return;
    }
    for (const CString& key : ProfileNames(file, &section)) {
      std::string value;
      // The result is ignored because the key has just been listed.
      ProfileValue(file, section, key, &value);
      Emit(context, Record().Add("key", ToUtf8(key)).Add("value", value));
    }
  });

  auto remove = std::make_shared<Options>();
  command = group->add_subcommand("delete", "delete KEY of SECTION, or the whole SECTION");
  command->add_option("FILE", remove->file, "settings file")->required()->check(PosixPath());
  command->add_option("SECTION", remove->section, "section")->required();
  command->add_option("KEY", remove->key, "key (none: the whole section)");
  command->callback([remove, &context] {
    if (!SettingsFileThere(context, remove->file)) return;
    CString file = LibraryPath(remove->file), section = FromUtf8(remove->section),
            key = FromUtf8(remove->key);
    bool whole = remove->key.empty();
    // Presence is checked first so that deleting what is not there fails instead of reporting
    // DELETED.
    bool there = Contains(ProfileNames(file, nullptr), section) &&
                 (whole || Contains(ProfileNames(file, &section), key));
    if (!there) {
      Complain(remove->file, whole ? "no section [" + Escaped(remove->section) + "]"
                                   : "no key " + Escaped(remove->key) + " in [" +
                                         Escaped(remove->section) + "]");
      context.Fail();
      return;
    }
    // A null value deletes the key; a null key deletes the whole section.
    if (!WritePrivateProfileStringW(section.GetString(), whole ? nullptr : key.GetString(),
                                    nullptr, file.GetString())) {
      Complain(remove->file, ReasonText(static_cast<long>(GetLastError())));
      context.Fail();
      return;
    }
    Record record;
    record.Add("path", remove->file).Add("section", remove->section);
    if (!whole) record.Add("key", remove->key);
    EmitJsonOnly(context, record.Add("status", "DELETED"));
  });
}

void AddStores(CLI::App& app, Context& context) {
  AddRegistry(app, context);
  AddIni(app, context);
}

void Tour(TourRunner& runner) {
  // Each step depends on the one before it: get reads the number that set wrote, and list shows
  // the two values set just above it.
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour", "Speed", "1200", "--number"});
  runner.Run({"reg", "get", "HKCU\\Software\\Orv\\Tour", "Speed", "--number"});
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour\\Lines", "First", "Line 3"});
  runner.Run({"reg", "set", "HKCU\\Software\\Orv\\Tour\\Lines", "Second", "Line 4"});
  runner.Say("list gives the values' data, the newest enumeration position first");
  runner.Run({"reg", "list", "HKCU\\Software\\Orv\\Tour\\Lines"});
  runner.Run({"ini", "set", "{dir}/station.ini", "Station", "Name", "Press 7"});
  runner.Run({"ini", "get", "{dir}/station.ini", "Station", "Name"});
  runner.Run({"ini", "set", "{dir}/station.ini", "Station", "Line", "3"});
  runner.Run({"ini", "list", "{dir}/station.ini", "Station"});
  runner.Run({"ini", "delete", "{dir}/station.ini", "Station", "Line"});
}

// RegisterCommands runs while this variable is initialized, adding the group with AddStores and
// Tour.
const bool registered =
    RegisterCommands({70, AddStores, "registry values and settings files", Tour});

}  // namespace
}  // namespace orvutil
