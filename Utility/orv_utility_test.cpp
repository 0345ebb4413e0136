// The library frame: the class object, the module object, and the export
// surface of libUtility.so.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "Utility/orv_utility_app.h"
#include "platform/core/clock.h"

namespace {

TEST(Frame, ObjectsAreEmptyAndAssignmentCopiesNothing) {
  COrvUtility a;
  COrvUtility b;
  EXPECT_EQ(&(a = b), &a);
  EXPECT_EQ(sizeof(COrvUtility), 1u);
}

TEST(Frame, ConstructionCapturesTheClockBase) {
  static long long counter = 0;
  static const orv::platform::ClockSource fake = {
      [](SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 5, 2, 7, 10, 0, 0, 500}; },
      [](long long* v) {
        *v = counter;
        return true;
      },
      [](long long* v) {
        *v = 1000;
        return true;
      }};
  orv::platform::SetClockSourceForTesting(&fake);
  counter = 100;
  COrvUtility utility;
  counter = 100 + 250;  // 250 ms later
  SYSTEMTIME now{};
  COrvUtility::GetCurrentLocalTime(&now);
  orv::platform::SetClockSourceForTesting(nullptr);
  EXPECT_EQ(now.wMilliseconds, 750);
}

TEST(Frame, ModuleObjectIsTheApplicationAndInitialisesToOne) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(theApp.m_pszAppName, nullptr);
  EXPECT_EQ(theApp.InitInstance(), 1);
}

// Reads the names of the defined dynamic symbols of an ELF64 shared object.
std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    std::memcpy(&sections[i], image.data() + header.e_shoff + i * sizeof(Elf64_Shdr),
                sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + offset, sizeof symbol);
      if (symbol.st_name == 0 || symbol.st_shndx == SHN_UNDEF) continue;
      names.emplace_back(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(Export, LibraryExportsTheMembersOfTheClassAndNothingElse) {
  std::vector<std::string> symbols = DefinedDynamicSymbols(ORV_UTILITY_SHARED_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "cannot read " << ORV_UTILITY_SHARED_LIBRARY;
  std::set<std::string> members;
  for (const std::string& name : symbols) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string readable = status == 0 ? demangled : name;
    std::free(demangled);
    if (readable.rfind("COrvUtility::", 0) == 0) {
      members.insert(readable);
    } else {
      ADD_FAILURE() << "exported: " << readable;
    }
  }
  // 118 static members, the constructor, the destructor and the assignment.
  EXPECT_EQ(members.size(), 121u);
}

}  // namespace
