// The system's message text for an error number.
#include <memory>

#include "Utility/OrvUtility.h"
#include "platform/files/format_message.h"

CString COrvUtility::GetLastErrorText(int errorCode) {
  CString result;
  LPWSTR message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, static_cast<DWORD>(errorCode), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  if (length == 0) return result;
  // At most 1023 units, then a terminator; each call has its own staging.
  constexpr DWORD kStaging = 1024;
  unsigned short staged[kStaging];
  DWORD kept = length < kStaging - 1 ? length : kStaging - 1;
  for (DWORD i = 0; i < kept; ++i) staged[i] = message[i];
  staged[kept] = 0;
  LocalFree(message);
  // Through the system code page and back, as the message has always come.
  std::unique_ptr<char[]> narrow(UnicodeToANSI(staged));
  result = narrow.get();
  return result;
}
