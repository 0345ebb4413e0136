/*
 * Tests GetHostName against gethostname, and LookupHostIpv4 on a numeric address, on localhost and
 * on a name that cannot resolve. The checks show that results are appended to the vector and that
 * failures leave it alone.
 */
#include "platform/system/host_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using orv::platform::GetHostName;
using orv::platform::Ipv4Address;
using orv::platform::LookupHostIpv4;

TEST(HostNameTest, MatchesTheSystemAndNeverTruncates) {
  char expected[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(expected, sizeof expected), 0);
  char name[128];
  ASSERT_EQ(GetHostName(name, sizeof name), 0);
  EXPECT_STREQ(name, expected);

  int length = static_cast<int>(std::strlen(expected));
  char tight[HOST_NAME_MAX + 1];
  // A buffer of exactly the name length plus one holds the name with its terminator. One byte less
  // fails, and the 'x' fill shows nothing was written.
  EXPECT_EQ(GetHostName(tight, length + 1), 0);
  std::memset(tight, 'x', sizeof tight);
  EXPECT_EQ(GetHostName(tight, length), -1);
  EXPECT_EQ(tight[0], 'x');
  EXPECT_EQ(GetHostName(nullptr, 128), -1);
  EXPECT_EQ(GetHostName(name, 0), -1);
}

TEST(HostLookupTest, ResolvesNumericAndLocalNamesAndAppends) {
  // The existing entry stays first, which shows that results are appended rather than replacing
  // the vector.
  std::vector<Ipv4Address> found = {{9, 9, 9, 9}};
  ASSERT_TRUE(LookupHostIpv4("10.0.0.5", found));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (Ipv4Address{9, 9, 9, 9}));
  EXPECT_EQ(found[1], (Ipv4Address{10, 0, 0, 5}));

  std::vector<Ipv4Address> local;
  ASSERT_TRUE(LookupHostIpv4("localhost", local));
  EXPECT_NE(std::find(local.begin(), local.end(), Ipv4Address{127, 0, 0, 1}), local.end());
}

TEST(HostLookupTest, FailedLookupAppendsNothing) {
  std::vector<Ipv4Address> found = {{1, 2, 3, 4}};
  // The .invalid top-level domain is reserved so that it never resolves, which makes this a
  // dependable failed lookup.
  EXPECT_FALSE(LookupHostIpv4("no-such-host.invalid", found));
  EXPECT_FALSE(LookupHostIpv4(nullptr, found));
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
