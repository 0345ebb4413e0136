// The library frame: the class object, the module object, and the export
// surface of libUtility.so.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "Utility/orv_utility_app.h"
#include "platform/core/clock.h"
#include "platform/core/clock_internal.h"
#include "testing/elf_symbols.h"

namespace {

TEST(Frame, ObjectsAreEmptyAndAssignmentCopiesNothing) {
  COrvUtility a;
  COrvUtility b;
  // Assignment returns the left operand, and there is no data to copy.
  EXPECT_EQ(&(a = b), &a);
  // An empty class has size 1 in C++, so this holds only while COrvUtility has no data members.
  EXPECT_EQ(sizeof(COrvUtility), 1u);
}

TEST(Frame, ConstructionCapturesTheClockBase) {
  // Static, so the lambdas, which capture nothing, can read and change it.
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
  // The real source is restored before the expectation, so the fake stays installed only for this
  // test.
  orv::platform::SetClockSourceForTesting(nullptr);
  // The fake wall time carries 500 ms. The counter advances 250 between construction and the read,
  // which at the 1000 the third source gives adds 250 ms, for 750 in all.
  EXPECT_EQ(now.wMilliseconds, 750);
}

TEST(Frame, ModuleObjectIsTheApplicationAndInitialisesToOne) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(theApp.m_pszAppName, nullptr);
  EXPECT_EQ(theApp.InitInstance(), 1);
}

TEST(Export, LibraryExportsTheMembersOfTheClassAndNothingElse) {
  std::vector<std::string> symbols =
      orv::test_support::DefinedDynamicSymbols(ORV_UTILITY_SHARED_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "cannot read " << ORV_UTILITY_SHARED_LIBRARY;
  std::set<std::string> members;
  for (const std::string& name : symbols) {
    std::string readable = orv::test_support::Demangled(name);
    // rfind from position 0 is a prefix test, so only names that begin with "COrvUtility::" count
    // as members.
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
