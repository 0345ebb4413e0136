/*
 * Tests the host address and adapter queries of COrvUtility. The address test checks GetLocalIP
 * and GetTheHostIP against the system resolver, asked directly for the host name's IPv4 addresses.
 * It also checks that both functions append after existing entries, in the same order, as
 * canonical dotted decimal. The adapter tests install made-up adapter facts through a testing hook
 * for the life of a FakeAdapters object. They check order, copied fields, cleared links and the
 * list's limits, and compare the machine's real adapters with /sys/class/net. Release frees the
 * records that GetLocalAdaperInfo hands to the list.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/system/adapters.h"
#include "platform/system/adapters_internal.h"

namespace {

// Keeps the low byte of each UTF-16 unit, which is enough for text made of digits and dots.
std::string Narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// What the resolver says the host name stands for, asked independently.
std::set<std::string> ResolvedHostAddresses() {
  std::set<std::string> found;
  // The extra byte leaves room for the terminating zero of a name of the longest allowed length.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name) != 0) return found;
  addrinfo hints{};
  // AF_INET limits the answers to IPv4, the only kind the tested functions list.
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0) return found;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    found.insert(text);
  }
  freeaddrinfo(list);
  return found;
}

TEST(HostAddressesTest, ListsWhatTheHostNameResolvesToAfterExistingEntries) {
  std::set<std::string> resolved = ResolvedHostAddresses();
  // An empty set means the name did not resolve, so there is nothing to compare against.
  if (resolved.empty()) GTEST_SKIP() << "the host name does not resolve here";

  CStringArray array;
  // The entry placed first shows that the functions append rather than replace.
  array.Add(CString(u"kept"));
  COrvUtility::GetLocalIP(array);
  // At least one resolved address must follow the kept entry.
  ASSERT_GE(array.GetSize(), 2);
  EXPECT_EQ(array[0], u"kept");

  CStringList list;
  list.AddTail(CString(u"kept"));
  COrvUtility::GetTheHostIP(list);
  ASSERT_EQ(list.GetCount(), array.GetSize());

  POSITION at = list.GetHeadPosition();
  for (int i = 0; i < array.GetSize(); ++i) {
    const CString& from_list = list.GetNext(at);
    EXPECT_EQ(from_list, array[i]) << "both forms list the same texts in the same order";
    // Index 0 is the kept entry, not an address.
    if (i == 0) continue;
    std::string text = Narrow(array[i]);
    SCOPED_TRACE(text);
    EXPECT_EQ(resolved.count(text), 1u);
    in_addr parsed;
    ASSERT_EQ(inet_pton(AF_INET, text.c_str(), &parsed), 1) << "plain dotted decimal";
    char canonical[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &parsed, canonical, sizeof canonical);
    EXPECT_EQ(text, canonical) << "no leading zeros";
  }
}

std::vector<orv::platform::AdapterFacts> MadeUpAdapters(size_t count) {
  std::vector<orv::platform::AdapterFacts> facts(count);
  for (size_t i = 0; i < count; ++i) {
    facts[i].name = "net" + std::to_string(i);
    facts[i].index = static_cast<DWORD>(i + 2);
    // The modulo keeps the last part between 1 and 250, even for the 1025-adapter case.
    facts[i].address = "10.0.0." + std::to_string(i % 250 + 1);
    facts[i].mask = "255.255.255.0";
  }
  return facts;
}

// Installs made-up adapters for the length of a test.
class FakeAdapters {
 public:
  // Installing in the constructor and clearing in the destructor limits the fake adapters to the
  // enclosing scope.
  explicit FakeAdapters(size_t count) : facts_(MadeUpAdapters(count)) {
    orv::platform::SetAdapterFactsForTesting(&facts_);
  }
  ~FakeAdapters() { orv::platform::SetAdapterFactsForTesting(nullptr); }

 private:
  std::vector<orv::platform::AdapterFacts> facts_;
};

using AdapterList = CList<IP_ADAPTER_INFO*, IP_ADAPTER_INFO*>;

void Release(AdapterList& list) {
  // The list holds raw pointers that it owns, so each record is deleted before the list is
  // emptied.
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) delete list.GetNext(at);
  list.RemoveAll();
}

TEST(LocalAdapterInfoTest, AppendsOneOwnedCopyPerAdapterInChainOrder) {
  FakeAdapters three(3);
  IP_ADAPTER_INFO* kept = new IP_ADAPTER_INFO{};
  AdapterList list;
  list.AddTail(kept);
  COrvUtility::GetLocalAdaperInfo(list);
  ASSERT_EQ(list.GetCount(), 4);
  POSITION at = list.GetHeadPosition();
  EXPECT_EQ(list.GetNext(at), kept);
  std::set<IP_ADAPTER_INFO*> distinct;
  for (int i = 0; i < 3; ++i) {
    IP_ADAPTER_INFO* record = list.GetNext(at);
    SCOPED_TRACE(i);
    // Distinct pointers show that each adapter received its own heap copy.
    EXPECT_TRUE(distinct.insert(record).second);
    EXPECT_EQ(std::string(record->AdapterName), "net" + std::to_string(i));
    EXPECT_EQ(record->Index, static_cast<DWORD>(i + 2));
    EXPECT_EQ(std::string(record->IpAddressList.IpAddress.String),
              "10.0.0." + std::to_string(i + 1));
    EXPECT_EQ(record->Next, nullptr) << "links into the freed query buffer are cleared";
    EXPECT_EQ(record->IpAddressList.Next, nullptr);
    EXPECT_EQ(record->CurrentIpAddress, nullptr);
  }
  Release(list);
}

TEST(LocalAdapterInfoTest, NoAdapterOrTooManyLeaveTheListAlone) {
  // One adapter beyond the 1024 records the query has room for, and no adapter at all, must both
  // leave only the null placeholder.
  for (size_t count : {size_t{0}, size_t{1025}}) {
    SCOPED_TRACE(count);
    FakeAdapters fake(count);
    AdapterList list;
    // The null entry only detects additions; Release is never called on this list.
    list.AddTail(nullptr);
    COrvUtility::GetLocalAdaperInfo(list);
    EXPECT_EQ(list.GetCount(), 1);
  }
  // Exactly 1024 adapters fill the room, and all of them are appended.
  FakeAdapters exactly_enough(1024);
  AdapterList list;
  COrvUtility::GetLocalAdaperInfo(list);
  EXPECT_EQ(list.GetCount(), 1024);
  Release(list);
}

TEST(LocalAdapterInfoTest, TheMachinesAdaptersAreInSysClassNet) {
  AdapterList list;
  COrvUtility::GetLocalAdaperInfo(list);
  if (list.IsEmpty()) GTEST_SKIP() << "no adapter but loopback";
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
    const IP_ADAPTER_INFO* record = list.GetNext(at);
    SCOPED_TRACE(record->AdapterName);
    // Linux publishes each interface's index in this file, so it is an independent source for
    // record->Index.
    std::ifstream index_file(std::string("/sys/class/net/") + record->AdapterName + "/ifindex");
    DWORD index = 0;
    ASSERT_TRUE(index_file >> index);
    EXPECT_EQ(record->Index, index);
    EXPECT_NE(record->Type, static_cast<UINT>(MIB_IF_TYPE_LOOPBACK));
  }
  Release(list);
}

}  // namespace
