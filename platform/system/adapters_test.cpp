/*
 * Tests the adapter-record layer. FillAdapterRecords turns a vector of AdapterFacts into a chain
 * of IP_ADAPTER_INFO records in a caller's buffer. GetAdaptersInfo reads installed facts once
 * SetAdapterFactsForTesting has been called. ReadNetworkdLease parses lease text into the DHCP
 * fields. A last test checks the live machine's records against /sys/class/net. ThreeAdapters
 * supplies one complete adapter and two whose fields overrun a record, so the tests reach both the
 * truncation path and the empty-field path.
 */
#include "platform/system/adapters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/adapters_internal.h"

namespace {

using orv::platform::AdapterFacts;

// eth0 has every field set, with a lease from 1000 to 4600 (3600 seconds). wlan0 has a 10-byte
// hardware address and no IP data. The tunnel's name and description are longer than a record's
// text arrays.
std::vector<AdapterFacts> ThreeAdapters() {
  std::vector<AdapterFacts> facts(3);
  facts[0].name = "eth0";
  facts[0].description = "virtio_net";
  facts[0].hardware = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
  facts[0].index = 2;
  facts[0].type = MIB_IF_TYPE_ETHERNET;
  facts[0].address = "192.168.1.20";
  facts[0].mask = "255.255.255.0";
  facts[0].gateway = "192.168.1.1";
  facts[0].dhcp_enabled = true;
  facts[0].dhcp_server = "192.168.1.1";
  facts[0].lease_obtained = 1000;
  facts[0].lease_expires = 4600;
  facts[1].name = "wlan0";
  facts[1].description = "iwlwifi";
  facts[1].hardware = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // longer than a record holds
  facts[1].index = 3;
  facts[1].type = IF_TYPE_IEEE80211;
  facts[2].name = std::string(300, 'n');  // longer than a record holds
  facts[2].description = std::string(200, 'd');
  facts[2].index = 7;
  facts[2].type = IF_TYPE_TUNNEL;
  facts[2].address = "10.0.0.5";
  facts[2].mask = "255.0.0.0";
  return facts;
}

TEST(AdapterRecordsTest, LaysOutAChainWithTheFirstEntryOfEachList) {
  std::vector<AdapterFacts> facts = ThreeAdapters();
  // The buffer has room for four records but holds three adapters, so the spare record shows that
  // the chain stops after the third.
  std::vector<IP_ADAPTER_INFO> buffer(4);
  ULONG length = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
  ASSERT_EQ(orv::platform::FillAdapterRecords(facts, buffer.data(), &length), NO_ERROR);

  // The records sit one after another in the caller's buffer. Each Next points at the following
  // element, and the last one's Next is null.
  EXPECT_EQ(buffer[0].Next, &buffer[1]);
  EXPECT_EQ(buffer[1].Next, &buffer[2]);
  EXPECT_EQ(buffer[2].Next, nullptr);

  const IP_ADAPTER_INFO& e = buffer[0];
  EXPECT_STREQ(e.AdapterName, "eth0");
  EXPECT_STREQ(e.Description, "virtio_net");
  EXPECT_EQ(e.AddressLength, 6u);
  EXPECT_EQ(std::memcmp(e.Address, facts[0].hardware.data(), 6), 0);
  EXPECT_EQ(e.Index, 2u);
  // ComboIndex is expected to carry the same value as Index.
  EXPECT_EQ(e.ComboIndex, 2u);
  EXPECT_EQ(e.Type, static_cast<UINT>(MIB_IF_TYPE_ETHERNET));
  EXPECT_STREQ(e.IpAddressList.IpAddress.String, "192.168.1.20");
  EXPECT_STREQ(e.IpAddressList.IpMask.String, "255.255.255.0");
  EXPECT_EQ(e.IpAddressList.Next, nullptr);
  EXPECT_STREQ(e.GatewayList.IpAddress.String, "192.168.1.1");
  EXPECT_EQ(e.DhcpEnabled, 1u);
  EXPECT_STREQ(e.DhcpServer.IpAddress.String, "192.168.1.1");
  EXPECT_EQ(e.LeaseObtained, 1000);
  EXPECT_EQ(e.LeaseExpires, 4600);
  EXPECT_EQ(e.HaveWins, FALSE);

  const IP_ADAPTER_INFO& w = buffer[1];
  // The 10-byte hardware address is cut to MAX_ADAPTER_ADDRESS_LENGTH bytes.
  EXPECT_EQ(w.AddressLength, static_cast<UINT>(MAX_ADAPTER_ADDRESS_LENGTH));
  EXPECT_STREQ(w.IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_STREQ(w.GatewayList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(w.DhcpEnabled, 0u);

  const IP_ADAPTER_INFO& t = buffer[2];
  // The 300-character name and 200-character description are cut to a fixed length, the _LENGTH
  // constant plus 3 characters, which is the most a record holds.
  EXPECT_EQ(std::strlen(t.AdapterName), static_cast<size_t>(MAX_ADAPTER_NAME_LENGTH + 3));
  EXPECT_EQ(std::strlen(t.Description), static_cast<size_t>(MAX_ADAPTER_DESCRIPTION_LENGTH + 3));
  EXPECT_STREQ(t.IpAddressList.IpAddress.String, "10.0.0.5");
}

// A null buffer is a size query. It returns ERROR_BUFFER_OVERFLOW and sets length to the size
// needed, here three records.
TEST(AdapterRecordsTest, ReportsSizeNoDataAndBadArguments) {
  std::vector<AdapterFacts> facts = ThreeAdapters();
  ULONG length = 0;
  EXPECT_EQ(orv::platform::FillAdapterRecords(facts, nullptr, &length), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(length, 3 * sizeof(IP_ADAPTER_INFO));

  std::vector<IP_ADAPTER_INFO> two(2);
  // The 0x5A fill makes any write visible, so the test can show that a too-small buffer is left
  // untouched.
  std::memset(two.data(), 0x5A, 2 * sizeof(IP_ADAPTER_INFO));
  length = static_cast<ULONG>(2 * sizeof(IP_ADAPTER_INFO));
  // The buffer has room for two of the three records. The call fails, reports the full size
  // needed, and writes nothing.
  EXPECT_EQ(orv::platform::FillAdapterRecords(facts, two.data(), &length), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(length, 3 * sizeof(IP_ADAPTER_INFO));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(two.data())[0], 0x5A) << "nothing written";

  // An empty fact list gives ERROR_NO_DATA even when a buffer is given. A null length pointer
  // gives ERROR_INVALID_PARAMETER.
  EXPECT_EQ(orv::platform::FillAdapterRecords({}, two.data(), &length), ERROR_NO_DATA);
  EXPECT_EQ(orv::platform::FillAdapterRecords(facts, two.data(), nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST(AdapterRecordsTest, TestSeamReplacesTheMachine) {
  std::vector<AdapterFacts> facts = ThreeAdapters();
  // The seam is process-wide. It is cleared right after the call and before the first ASSERT can
  // return early, so a failing test leaves no fake facts behind for later tests.
  orv::platform::SetAdapterFactsForTesting(&facts);
  std::vector<IP_ADAPTER_INFO> buffer(3);
  ULONG length = static_cast<ULONG>(3 * sizeof(IP_ADAPTER_INFO));
  DWORD result = GetAdaptersInfo(buffer.data(), &length);
  orv::platform::SetAdapterFactsForTesting(nullptr);
  ASSERT_EQ(result, NO_ERROR);
  EXPECT_STREQ(buffer[1].AdapterName, "wlan0");
}

TEST(NetworkdLeaseTest, ReadsServerAndLifetime) {
  AdapterFacts facts;
  // The lease starts at the passed time 1000, and LIFETIME=3600 gives lease_expires 1000 + 3600 =
  // 4600. The leading comment line does not make the parse fail.
  ASSERT_TRUE(orv::platform::ReadNetworkdLease(
      "# This is private data. Do not parse.\nADDRESS=192.168.1.20\nNETMASK=255.255.255.0\n"
      "SERVER_ADDRESS=192.168.1.1\nLIFETIME=3600\n",
      1000, facts));
  EXPECT_TRUE(facts.dhcp_enabled);
  EXPECT_EQ(facts.dhcp_server, "192.168.1.1");
  EXPECT_EQ(facts.lease_obtained, 1000);
  EXPECT_EQ(facts.lease_expires, 4600);

  AdapterFacts untouched;
  // Text without an ADDRESS line is refused, and the facts keep their default values.
  EXPECT_FALSE(orv::platform::ReadNetworkdLease("SERVER_ADDRESS=1.2.3.4\n", 5, untouched));
  EXPECT_FALSE(untouched.dhcp_enabled);
  AdapterFacts odd;
  // A LIFETIME that is not a plain number still accepts the lease, but lease_expires stays 0.
  ASSERT_TRUE(orv::platform::ReadNetworkdLease("ADDRESS=1.2.3.4\nLIFETIME=-7x\n", 5, odd));
  EXPECT_EQ(odd.lease_expires, 0);
}

std::string SysText(const std::string& name, const char* file) {
  std::ifstream in("/sys/class/net/" + name + "/" + file);
  std::string text;
  std::getline(in, text);
  return text;
}

// Compares the real machine's records with what sysfs says about the same interfaces.
TEST(MachineAdaptersTest, EveryRecordMatchesSysClassNet) {
  ULONG length = 0;
  // A null buffer asks only for the size. ERROR_NO_DATA means the machine has no adapter other
  // than loopback, so the test skips.
  DWORD result = GetAdaptersInfo(nullptr, &length);
  if (result == ERROR_NO_DATA) GTEST_SKIP() << "no adapter but loopback";
  ASSERT_EQ(result, ERROR_BUFFER_OVERFLOW);
  // Four spare records leave room for adapters that appear between the size query and the fill.
  std::vector<IP_ADAPTER_INFO> buffer(length / sizeof(IP_ADAPTER_INFO) + 4);
  length = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
  ASSERT_EQ(GetAdaptersInfo(buffer.data(), &length), NO_ERROR);
  int count = 0;
  DWORD last_index = 0;
  for (const IP_ADAPTER_INFO* a = buffer.data(); a != nullptr; a = a->Next) {
    SCOPED_TRACE(a->AdapterName);
    ++count;
    std::string index = SysText(a->AdapterName, "ifindex");
    ASSERT_FALSE(index.empty()) << "not in /sys/class/net";
    EXPECT_EQ(a->Index, std::stoul(index));
    // Records must come in rising interface-index order, and loopback must never appear.
    EXPECT_GT(a->Index, last_index);
    last_index = a->Index;
    EXPECT_NE(a->Type, static_cast<UINT>(MIB_IF_TYPE_LOOPBACK));
    std::string hardware;
    for (UINT i = 0; i < a->AddressLength; ++i) {
      char part[4];
      // Formats the hardware address as lowercase hex joined by colons, the form sysfs uses, e.g.
      // 52:54:00:12:34:56. Only that prefix of the sysfs address file is compared.
      std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", a->Address[i]);
      hardware += part;
    }
    EXPECT_EQ(SysText(a->AdapterName, "address").substr(0, hardware.size()), hardware);
  }
  EXPECT_GE(count, 1);
}

}  // namespace
