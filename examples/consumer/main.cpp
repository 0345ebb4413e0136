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

  return failures == 0 ? 0 : 1;
}
