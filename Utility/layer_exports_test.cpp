// The export surface of libOrvPlatform.so and libOrvFramework.so: each exports
// exactly what its installed headers declare. Every exported name is declared
// in an installed header; every function an installed header marks for export
// is exported; no test seam is exported.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/elf_symbols.h"

namespace {

using orv::test_support::Demangled;
using orv::test_support::DefinedDynamicSymbols;

// The text of every installed header.
std::string InstalledHeaderText() {
  std::ifstream list(ORV_PUBLIC_HEADER_LIST);
  std::string path, text;
  while (std::getline(list, path)) {
    std::ifstream header(path);
    std::stringstream content;
    content << header.rdbuf();
    text += content.str();
    text += '\n';
  }
  return text;
}

// The name a header declares for an exported symbol: the class of run-time
// type information and virtual tables, else the unqualified function name
// (a constructor or destructor gives its class).
std::string DeclaredName(std::string symbol) {
  for (const char* prefix : {"typeinfo name for ", "typeinfo for ", "vtable for "}) {
    if (symbol.rfind(prefix, 0) == 0) symbol = symbol.substr(std::string(prefix).size());
  }
  for (size_t tag; (tag = symbol.find("[abi:")) != std::string::npos;) {
    symbol.erase(tag, symbol.find(']', tag) + 1 - tag);
  }
  size_t open = symbol.find('(');
  if (open != std::string::npos && symbol.compare(0, 8, "operator") != 0) {
    symbol.resize(open);
  }
  // The last component of a qualified name, outside template arguments.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < symbol.size(); ++i) {
    if (symbol[i] == '<') ++depth;
    if (symbol[i] == '>') --depth;
    if (depth == 0 && symbol.compare(i, 2, "::") == 0) start = i + 2;
  }
  symbol = symbol.substr(start);
  if (!symbol.empty() && symbol[0] == '~') symbol.erase(0, 1);
  if (symbol.rfind("operator", 0) == 0) return "operator";
  return symbol;
}

// Every identifier of `text`.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::regex word(R"(\w+)");
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
    words.insert(it->str());
  }
  return words;
}

// Function names the headers mark with `macro` (declarations up to their '(').
std::set<std::string> MarkedFunctions(const std::string& text, const std::string& macro) {
  std::set<std::string> names;
  std::regex declaration(macro + R"(\s+(?:[^;{}()]*?\s)?[*&]*\s*(~?\w+)\s*\()");
  for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

struct Library {
  const char* path;
  const char* macro;
};

TEST(Export, LayerLibrariesExportWhatTheirInstalledHeadersDeclare) {
  const std::string headers = InstalledHeaderText();
  ASSERT_FALSE(headers.empty()) << "cannot read " << ORV_PUBLIC_HEADER_LIST;
  const std::set<std::string> declared = Words(headers);
  for (const Library& library : {Library{ORV_PLATFORM_SHARED_LIBRARY, "ORV_PLATFORM_API"},
                                 Library{ORV_FRAMEWORK_SHARED_LIBRARY, "ORV_FRAMEWORK_API"}}) {
    SCOPED_TRACE(library.path);
    std::vector<std::string> symbols = DefinedDynamicSymbols(library.path);
    ASSERT_FALSE(symbols.empty()) << "cannot read " << library.path;
    std::set<std::string> exported;
    for (const std::string& symbol : symbols) {
      std::string readable = Demangled(symbol);
      std::string name = DeclaredName(readable);
      exported.insert(name);
      EXPECT_EQ(readable.find("ForTesting"), std::string::npos) << "test seam exported: " << readable;
      EXPECT_EQ(declared.count(name), 1u)
          << "exported but declared in no installed header: " << readable;
    }
    for (const std::string& name : MarkedFunctions(headers, library.macro)) {
      std::string plain = name[0] == '~' ? name.substr(1) : name;
      EXPECT_TRUE(exported.count(plain) == 1)
          << "declared for export in an installed header but not exported: " << name;
    }
  }
}

}  // namespace
