// The addresses of the local machine: its host name's IPv4 addresses and its
// network adapters.
#include <memory>
#include <new>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/system/adapters.h"
#include "platform/system/host_lookup.h"

namespace {

constexpr int kHostNameSize = 128;
constexpr size_t kAdapterRoom = 1024;

// The texts of the host name's addresses: each byte in decimal, joined by ".".
std::vector<CString> HostAddressTexts() {
  std::vector<CString> texts;
  char name[kHostNameSize] = {};
  if (orv::platform::GetHostName(name, kHostNameSize) != 0) return texts;
  std::vector<orv::platform::Ipv4Address> addresses;
  if (!orv::platform::LookupHostIpv4(name, addresses)) return texts;
  texts.reserve(addresses.size());
  for (const orv::platform::Ipv4Address& address : addresses) {
    CString text;
    for (size_t i = 0; i < address.size(); ++i) {
      if (i > 0) text += u".";
      text.AppendFormat(u"%u", static_cast<unsigned>(address[i]));
    }
    texts.push_back(text);
  }
  return texts;
}

void ClearLinks(IP_ADAPTER_INFO& record) {
  record.Next = nullptr;
  record.CurrentIpAddress = nullptr;
  record.IpAddressList.Next = nullptr;
  record.GatewayList.Next = nullptr;
  record.DhcpServer.Next = nullptr;
  record.PrimaryWinsServer.Next = nullptr;
  record.SecondaryWinsServer.Next = nullptr;
}

}  // namespace

void COrvUtility::GetLocalIP(CStringArray& addresses) {
  for (const CString& text : HostAddressTexts()) addresses.Add(text);
}

void COrvUtility::GetTheHostIP(CStringList& addresses) {
  for (const CString& text : HostAddressTexts()) addresses.AddTail(text);
}

void COrvUtility::GetLocalAdaperInfo(CList<IP_ADAPTER_INFO*, IP_ADAPTER_INFO*>& adapters) {
  std::unique_ptr<IP_ADAPTER_INFO[]> buffer(AfxNewArray<IP_ADAPTER_INFO>(kAdapterRoom));
  ULONG length = static_cast<ULONG>(kAdapterRoom * sizeof(IP_ADAPTER_INFO));
  if (GetAdaptersInfo(buffer.get(), &length) != NO_ERROR) return;
  for (const IP_ADAPTER_INFO* record = buffer.get(); record != nullptr; record = record->Next) {
    std::unique_ptr<IP_ADAPTER_INFO> copy(new (std::nothrow) IP_ADAPTER_INFO(*record));
    if (copy == nullptr) AfxThrowMemoryException();
    // The links point into the query's buffer, which goes away on return.
    ClearLinks(*copy);
    adapters.AddTail(copy.get());
    copy.release();  // the caller's now
  }
}
