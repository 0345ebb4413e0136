// Uses a few operations of the installed library and checks their answers.
#include <OrvUtility.h>

#include <cstdio>

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
  };

  unsigned char bytes[] = {0x0A, 0x1B, 0xFF};
  check(COrvUtility::FormatString(bytes, 3) == u"0A1BFF", "hex text");

  int length = 0;
  unsigned char* gbk = COrvUtility::ConvertStringToGbkByteArray(&length, CString(u"A\u4E2D"));
  check(length == 6 && gbk[2] == 0xD6 && gbk[3] == 0xD0, "GBK byte array");
  delete[] gbk;

  check(COrvUtility::GetDays(2024, 3, 1) == 60, "calendar");

  unsigned char data[] = "abc";
  check(COrvUtility::GetMD5(data, 3) == u"900150983cd24fb0d6963f7d28e17f72", "MD5");

  // Task memory is released with CoTaskMemFree, which OrvUtility.h brings along.
  char* narrow = nullptr;
  CString abc(u"abc");
  HRESULT hr = COrvUtility::UnicodeToAnsi(abc.GetString(), &narrow);
  check(hr == S_OK && narrow != nullptr && narrow[0] == 'a' && narrow[3] == '\0', "task memory");
  CoTaskMemFree(narrow);

  // The registry roots come with the header too.
  check(HKEY_CURRENT_USER != HKEY_LOCAL_MACHINE, "registry roots");

  return failures == 0 ? 0 : 1;
}
