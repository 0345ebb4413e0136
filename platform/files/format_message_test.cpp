/*
 * Tests FormatMessageW in its allocating and caller-buffer forms, and its refusals for unknown
 * numbers, buffers that are too small and unsupported flags. Also checks that the message table
 * covers each error number the platform layer can report.
 */
#include "platform/files/format_message.h"

#include <cerrno>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "testing/test_text.h"

namespace {

using orv::test_support::U16;

// The flag set of callers that want the system text in an allocated block.
constexpr DWORD kSystem =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

TEST(FormatMessage, AllocatesTheSystemTextWithItsLineBreak) {
  LPWSTR text = nullptr;
  DWORD n = FormatMessageW(kSystem, nullptr, 2, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(U16(text), u"The system cannot find the file specified.\r\n");
  // The returned count leaves out the terminator but includes the CR LF.
  EXPECT_EQ(n, U16(text).size());
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, CallerBuffersAndUnknownNumbers) {
  unsigned short buffer[32];
  // The text with its CR LF is 19 units. The 32-unit buffer has room for it and the terminator.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 32, nullptr), 19u);
  EXPECT_EQ(U16(buffer), u"Access is denied.\r\n");
  // A buffer exactly the text's length leaves no room for the terminator, so the call fails.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 19, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  for (DWORD unknown : {7u, 99999u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(unknown);
    LPWSTR text = nullptr;
    EXPECT_EQ(
        FormatMessageW(kSystem, nullptr, unknown, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr),
        0u);
    // A failed call writes nothing through buffer, so text stays null.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  }
  // FORMAT_MESSAGE_FROM_SYSTEM is missing and FORMAT_MESSAGE_FROM_STRING is set, so the call is
  // refused.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, nullptr, 2, 0, buffer, 32, nullptr), 0u);
}

TEST(FormatMessage, EveryNumberTheLayerSetsHasAMessage) {
  // Whatever errno a call meets, the number it reports has a text.
  for (int error = 0; error < 200; ++error) {
    // Each errno value from 0 to 199 is mapped, and the resulting number must have a text ending
    // in CR LF.
    DWORD number = orv::platform::ErrorFromErrno(error);
    SCOPED_TRACE(error);
    const char16_t* text = orv::platform::SystemMessageText(number);
    ASSERT_NE(text, nullptr) << number;
    std::u16string message(text);
    EXPECT_EQ(message.substr(message.size() - 2), u"\r\n");
  }
  // And so do the numbers that calls set directly.
  for (DWORD number : {ERROR_FILE_NOT_FOUND,
                       ERROR_PATH_NOT_FOUND,
                       ERROR_FILE_EXISTS,
                       ERROR_ALREADY_EXISTS,
                       ERROR_DIR_NOT_EMPTY,
                       ERROR_DIRECTORY,
                       ERROR_NO_MORE_FILES,
                       ERROR_MORE_DATA,
                       ERROR_NO_MORE_ITEMS,
                       ERROR_INSUFFICIENT_BUFFER,
                       ERROR_MOD_NOT_FOUND,
                       ERROR_PROC_NOT_FOUND,
                       ERROR_NEGATIVE_SEEK,
                       ERROR_CALL_NOT_IMPLEMENTED,
                       ERROR_MR_MID_NOT_FOUND,
                       ERROR_INVALID_HANDLE,
                       ERROR_CANTOPEN,
                       ERROR_CANTREAD,
                       ERROR_CANTWRITE,
                       ERROR_REGISTRY_CORRUPT,
                       ERROR_KEY_DELETED,
                       232L,
                       1400L}) {
    // This list covers numbers that calls set directly rather than map from errno.
    SCOPED_TRACE(number);
    EXPECT_NE(orv::platform::SystemMessageText(static_cast<DWORD>(number)), nullptr);
  }
}

}  // namespace
