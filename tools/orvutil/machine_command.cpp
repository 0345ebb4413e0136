// ip, adapters, guid, machine: addresses, adapters and machine identity.
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

// Adds the ip group (valid, compare, same, local) and the top-level adapters command. Option
// values live in shared_ptr objects captured by the callbacks. CLI11 fills them while parsing,
// after AddNetwork has returned, and the callbacks read them then.
void AddNetwork(CLI::App& app, Context& context) {
  CLI::App* group = app.add_subcommand("ip", "IPv4 address text");
  // Exactly one ip subcommand must follow, otherwise parsing fails as a usage error.
  group->require_subcommand(1);

  auto valid = std::make_shared<std::vector<std::string>>();
  CLI::App* command =
      group->add_subcommand("valid", "check each ADDRESS as the address of a single host");
  command->add_option("ADDRESS", *valid, "addresses")->required();
  command->callback([valid, &context] {
    std::vector<Record> records;
    for (const std::string& address : *valid) {
      // IsValidIP is handed the writable buffer of a copy, not the option's own string.
      std::string copy = address;
      bool ok = COrvUtility::IsValidIP(copy.data()) != 0;
      records.push_back(Record().Add("valid", ok).Add("address", address));
      // An invalid address sets kExitNo but the loop goes on, so every address still gets its
      // record.
      if (!ok) context.status = kExitNo;
    }
    Print(context, records);
  });

  auto pair = std::make_shared<std::vector<std::string>>();
  command = group->add_subcommand("compare", "order two addresses: prints -1, 0 or 1");
  // expected(2) makes a single address a usage error; the tests check this as status 2.
  command->add_option("A B", *pair, "two addresses")->required()->expected(2);
  command->callback([pair, &context] {
    int order = COrvUtility::CompareIp(FromUtf8((*pair)[0]), FromUtf8((*pair)[1]));
    // The order is clamped to -1, 0 or 1. A negative result gives -1; otherwise the bool order > 0
    // gives 0 or 1, so a result of 7 prints 1.
    Print(context, {Record().Add("order", static_cast<long long>(order < 0 ? -1 : order > 0))},
          true);
  });

  auto same = std::make_shared<std::vector<std::string>>();
  command = group->add_subcommand("same", "whether two address texts name the same address");
  command->add_option("A B", *same, "two addresses")->required()->expected(2);
  command->callback([same, &context] {
    bool equal = COrvUtility::IsSameIp(FromUtf8((*same)[0]), FromUtf8((*same)[1])) != 0;
    Print(context, {Record().Add("same", equal)}, true);
    // The record is printed either way; only the status tells different addresses apart.
    if (!equal) context.status = kExitNo;
  });

  command = group->add_subcommand("local", "the addresses of this machine's host name");
  command->callback([&context] {
    CStringArray addresses;
    COrvUtility::GetLocalIP(addresses);
    std::vector<Record> records;
    for (int i = 0; i < addresses.GetSize(); ++i) {
      records.push_back(Record().Add("address", ToUtf8(addresses[i])));
    }
    Print(context, records);
  });

  // Registered on app, not on the ip group, so it is called as orvutil adapters.
  command = app.add_subcommand("adapters", "the network adapters (loopback left out)");
  command->callback([&context] {
    CList<IP_ADAPTER_INFO*, IP_ADAPTER_INFO*> adapters;
    COrvUtility::GetLocalAdaperInfo(adapters);
    std::vector<Record> records;
    while (!adapters.IsEmpty()) {
      // Each node removed from the list is owned by a unique_ptr and deleted at the end of its
      // pass. The loop runs until the list is empty.
      std::unique_ptr<IP_ADAPTER_INFO> adapter(adapters.RemoveHead());
      std::string mac;
      // The adapter's own length is also capped at MAX_ADAPTER_ADDRESS_LENGTH, so Address is never
      // read past its size. part holds a colon, two hex digits and the NUL: bytes 0x0a, 0x1b give
      // "0a:1b".
      for (UINT i = 0; i < adapter->AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i) {
        char part[4];
        std::snprintf(part, sizeof part, "%s%02x", i ? ":" : "", adapter->Address[i]);
        mac += part;
      }
      // The order of Add matters. The table below reads values() by position: 0 to 5 are index,
      // name, address, mask, gateway and mac. type appears only in JSON.
      records.push_back(Record()
                            .Add("index", static_cast<long long>(adapter->Index))
                            .Add("name", std::string(adapter->AdapterName))
                            .Add("address", std::string(adapter->IpAddressList.IpAddress.String))
                            .Add("mask", std::string(adapter->IpAddressList.IpMask.String))
                            .Add("gateway", std::string(adapter->GatewayList.IpAddress.String))
                            .Add("mac", mac)
                            .Add("type", static_cast<long long>(adapter->Type)));
    }
    if (context.json) {
      Print(context, records);
      return;
    }
    // Left-aligned columns of 6 and 16 characters. A longer value is not cut and pushes the next
    // column right.
    std::cout << std::left << std::setw(6) << "INDEX" << std::setw(16) << "NAME" << std::setw(16)
              << "ADDRESS" << std::setw(16) << "MASK" << std::setw(16) << "GATEWAY"
              << "MAC\n";
    for (const Record& r : records) {
      const std::vector<std::string>& v = r.values();
      std::cout << std::setw(6) << v[0] << std::setw(16) << v[1] << std::setw(16) << v[2]
                << std::setw(16) << v[3] << std::setw(16) << v[4] << v[5] << "\n";
    }
  });
}

void AddMachine(CLI::App& app, Context& context) {
  // -1 means --from-id was not given. The range check keeps given values within 0 to 4294967295,
  // so the cast to DWORD loses nothing and "-1" on the command line is a usage error.
  auto from_id = std::make_shared<long long>(-1);
  CLI::App* command =
      app.add_subcommand("guid", "a new random GUID, or the GUID text derived from a number");
  command->add_option("--from-id", *from_id, "derive from this 32-bit number")
      ->check(CLI::Range(0LL, 4294967295LL));
  command->callback([from_id, &context] {
    // A given number picks the derived GUID; otherwise a new random one is made.
    std::string guid = *from_id >= 0
                           ? std::string(COrvUtility::CreateGuidByID(static_cast<DWORD>(*from_id)))
                           : ToUtf8(COrvUtility::CreateGUID());
    Print(context, {Record().Add("guid", guid)}, true);
  });

  command = app.add_subcommand("machine", "machine identity (DiskID.dll beside the tool) and processors");
  command->callback([&context] {
    Print(context,
          {Record()
               .Add("computer_id", static_cast<long long>(COrvUtility::GetHardDriveComputerID()))
               .Add("computer_guid", ToUtf8(COrvUtility::GetComputerGUID()))
               .Add("cpu_id", ToUtf8(COrvUtility::GetCPUID()))
               .Add("processors", static_cast<long long>(COrvUtility::GetNumberOfProcessors()))},
          true);
  });
}

void AddAll(CLI::App& app, Context& context) {
  AddNetwork(app, context);
  AddMachine(app, context);
}

void Tour(TourRunner& runner) {
  runner.Run({"ip", "valid", "192.168.1.20", "127.0.0.1", "10.0.0.255"});
  runner.Run({"ip", "compare", "10.0.0.9", "10.0.0.10"});
  runner.Run({"guid", "--from-id", "305419896"});
  runner.Run({"machine"});
}

// Registered during static initialization. RegisterCommands keeps groups sorted by this order
// value, so 100 places this group after lower-ordered ones such as names at 30.
const bool registered =
    RegisterCommands({100, AddAll, "addresses and machine identity", Tour});

}  // namespace
}  // namespace orvutil
