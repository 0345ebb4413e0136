// Reading IPv4 address text, shared by the address operations of COrvUtility
// and their tests. Internal to the library.
#ifndef ORV_UTILITY_NETWORK_IP_TEXT_H_
#define ORV_UTILITY_NETWORK_IP_TEXT_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace orv::utility {

// Four parts as the formatted-input pattern "%d.%d.%d.%d" reads them from
// `text`: before each number optional white space (space, \t \n \v \f \r) and
// one optional sign, then decimal digits; between numbers a "." right after
// the digits. Reading stops at the first character that does not fit (or a
// zero byte); the parts read so far keep their values, the others stay 0, and
// whatever follows the fourth number is ignored. A number beyond the 32-bit
// range saturates at INT32_MAX or INT32_MIN. Pure function.
std::array<int32_t, 4> ScanDottedQuad(std::string_view text);

// True when `text` (up to its first zero byte) is the address of a single
// host: after splitting at runs of "." (dots at either end making no part),
// exactly four parts of decimal digits only, the first 1 to 223 but not 127,
// the second and third 0 to 255, the fourth 1 to 254. Leading zeros are read
// as decimal. Pure function.
bool IsHostAddressText(std::string_view text);

}  // namespace orv::utility

#endif  // ORV_UTILITY_NETWORK_IP_TEXT_H_
