// Utility: general-purpose operations for the suite's programs.
//
// Every operation is a static member of COrvUtility and runs to completion on
// the caller's thread. Results: 1/0 for yes/no, small result codes, the
// platform's status codes, empty strings or null pointers on failure, as each
// declaration says.
//
// Buffers handed back:
//   * arrays from new[]: the caller releases them with delete[] (ANSIToUnicode1,
//     both UnicodeToANSI, ConvertStringToChar, ConvertStringToGbkByteArray,
//     ConvertStringToANSIChar, and the arrays ToWideString/ToMultiBytes store);
//   * task memory: the caller releases it with CoTaskMemFree (UnicodeToAnsi,
//     AnsiToUnicode);
//   * the library's own per-thread buffer (CreateGuidByID): never released;
//   * adapter records (GetLocalAdaperInfo): one `delete` per record.
// Everything else is returned by value or written into the caller's objects;
// operations that fill a container append to what it holds.
//
// Shared state: the clock base (InitTime, the constructor, GetCurrentLocalTime)
// is published atomically; nothing else is shared between calls.
//
// Exceptions come from the framework only: CMemoryException when memory runs
// out, CFileException from RemoveDirectoryW, the track log and the file digests.
#ifndef ORV_UTILITY_ORVUTILITY_H_
#define ORV_UTILITY_ORVUTILITY_H_

#include "framework/afx.h"
#include "platform/core/ip_types.h"

class ORV_UTILITY_API COrvUtility {
 public:
  // Captures the clock base, as InitTime does.
  COrvUtility();
  ~COrvUtility();
  // Copies nothing: the class has no instance data.
  COrvUtility& operator=(const COrvUtility& other);

  // ---- Encoding conversions (system code page CP_ACP, GBK = code page 936) ----

  // New array (delete[]) holding `text` converted from CP_ACP with its
  // terminator and one spare zero; null for null input.
  static unsigned short* ANSIToUnicode1(const char* text);
  // `text` converted from CP_ACP; empty for null input.
  static CString ANSIToUnicode2(const char* text);
  // New array (delete[]) holding `text` in CP_ACP, terminator and one spare
  // zero byte. Never null: null input gives a one-byte empty string.
  static char* UnicodeToANSI(const unsigned short* text);
  static char* UnicodeToANSI(const CString& text);
  // The GBK text of the first `count` bytes, 0x00 bytes dropped.
  static CString ConvertGbkByteArrayToCString(unsigned char* bytes, int count);
  // New array (delete[]) of 2 x length + 2 bytes: each code unit of `text` as
  // a GBK pair (00 b for one-byte characters), then 00 00. `*length` gets the size.
  static unsigned char* ConvertStringToGbkByteArray(int* length, const CString& text);
  // Converts `length` bytes (-1: the whole text) from CP_ACP into a new array
  // stored in `out` (delete[]), zero-terminated when `addTerminator` is nonzero.
  // Returns the units converted (no terminator counted); 0 leaves `out` alone.
  static int ToWideString(unsigned short*& out, const char* text, int length, int addTerminator);
  // The same in the other direction (bytes of CP_ACP).
  static int ToMultiBytes(char*& out, const unsigned short* text, int length, int addTerminator);
  // Task memory (CoTaskMemFree) in `*out` holding `text` in CP_ACP. 0 on
  // success; 0x8007000E when out of memory; 0x8007xxxx for a platform error.
  static HRESULT UnicodeToAnsi(const unsigned short* text, char** out);
  static HRESULT AnsiToUnicode(const char* text, unsigned short** out);
  // New array (delete[]) holding the GBK text, terminator, spare zero.
  static char* ConvertStringToChar(const CString& text);
  // atoi of the GBK text.
  static int ConvertStringToInt(const CString& text);
  // `text` converted from CP_ACP; empty for null. CMemoryException when out of memory.
  static CString ConvertCharToString(const char* text);
  // New array (delete[]) holding the text in `codePage` and its terminator;
  // `length` gets the byte count with the terminator. Null when nothing converts.
  static char* ConvertStringToANSIChar(unsigned int codePage, const CString& text, int& length);
  // `text` converted from `codePage`; empty for null or unconvertible input.
  static CString ConvertANSICharToString(unsigned int codePage, char* text);

  // ---- Hex and byte text ----
  static CString FormatString(void* data, int count);
  static CString FormatStringLog(void* data, int count);
  static DWORD ConvertHexStringToDecimalValue(const CString& text);

  // ---- Data type catalogue ----
  static void StringFromVartype(VARENUM vt, CString& strName);
  static int GetSizeByVT(VARENUM vt);
  static int IsNumVar(VARENUM vt);
  static int IsNumVar(COleVariant const& var);
  static int GetVarTypeLimit(VARENUM vt, double& dMin, double& dMax);
  static int GetVarLimit(int nMode, int nFormat, VARENUM vt, double& dMin, double& dMax);

  // ---- Variant to text ----
  static CString VarToStr(COleVariant const& var);
  static CString ConVarToStr(COleVariant const& var, int nDecimals, int bHex);

  // ---- Text to variant and the double bridge ----
  static COleVariant StrToVar(CString strText, VARENUM vt);
  static double VarToDouble(COleVariant const& var);
  static double VarToDouble(COleVariant const& var, VARENUM vt, int nFormat);
  static void DoubleToVar(double dValue, COleVariant& var);

  // ---- Variant comparison ----
  static int IsValueSame(COleVariant var1, COleVariant var2);
  static int IsVarSame(COleVariant const& var1, COleVariant const& var2);
  static int IsDataEqual(COleVariant var1, COleVariant var2);

  // ---- Bit access ----
  static void SetBit(bool& value, int nBit, bool bSet);
  static void SetBit(char& value, int nBit, bool bSet);
  static void SetBit(unsigned char& value, int nBit, bool bSet);
  static void SetBit(short& value, int nBit, bool bSet);
  static void SetBit(unsigned short& value, int nBit, bool bSet);
  static void SetBit(int& value, int nBit, bool bSet);
  static void SetBit(unsigned int& value, int nBit, bool bSet);
  static void SetBit(float& value, int nBit, bool bSet);
  static void SetBit(double& value, int nBit, bool bSet);
  static void SetBit(long long& value, int nBit, bool bSet);
  static void SetBit(COleVariant& var, int nBit, bool bSet);
  static int GetBit(char value, int nBit);
  static int GetBit(unsigned char value, int nBit);
  static int GetBit(short value, int nBit);
  static int GetBit(unsigned short value, int nBit);
  static int GetBit(int value, int nBit);
  static int GetBit(unsigned int value, int nBit);
  static int GetBit(unsigned long value, int nBit);  // reads the low 32 bits
  static int GetBit(float value, int nBit);
  static int GetBit(long long& value, int nBit);
  static int GetBit(double value, int nBit);
  static int GetBit(COleVariant var, int nBit);

  // ---- Decimal digits and bit fields ----
  static int GetDigit(int nValue, int nPos);
  static DWORD SetDigit(int nValue, int nPos, int nDigit);
  static int ConvertToBitValue(unsigned long long nValue, int nStart, int nBits);
  static unsigned char GetByte(void* pBuffer, int nIndex);

  // ---- Names and text rules ----
  static int CheckNameValidiy(CString name, int bSkipIdentifierRule, int bAllowSpace);
  static int IsPathNameValid(CString pathName);
  static int IsNumeric(CString text, int bAllowDecimalPoint);
  static int IsKeyWords(const CString& name);
  static int IsKeyWords(const CString& strFilePath, const CString& name);
  static void ReplaceEx(CString& strText, const CString& strDelimiters, const CString& strOld,
                        const CString& strNew);

  // ---- Module and folder paths ----
  static CString GetModulePath();
  static CString GetModuleUpperLevelPath();
  static CString GetModuleName(HINSTANCE hModule);
  static CString GetMyDocumentPath();
  static CString GetHelpFile();
  static CString GetStringFromResourceID(HINSTANCE hInstance, unsigned int nID);

  // ---- Application settings file ----
  static CString GetAppIniPath();
  static int GetAppIniKeyInt(CString section, CString key, int nDefault);
  static CString GetAppIniKeyString(CString section, CString key, CString strDefault);
  static int SetAppIniPathKeyString(CString section, CString key, CString strPath);
  static int IsThirdPartyCommunication();

  // ---- Registry values ----
  static LONG ReadKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                      DWORD& value);
  static LONG WriteKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                       DWORD value);
  static LONG ReadKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                      CString& text);
  static LONG WriteKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                       const CString& text);
  static LONG ReadKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                      CStringList& texts);
  static LONG DeleteKeyValue(HKEY hKey, const unsigned short* subKey,
                             const unsigned short* valueName, const CString& text);

  // ---- Track log ----
  static void SaveTrackLog(const CString& path, const CString& text, int fresh);
  static void SaveTrackLogEx(const CString& fileName, const CString& text, int fresh);

  // ---- Clock and calendar ----
  static void InitTime();
  static void GetCurrentLocalTime(SYSTEMTIME* time);
  static int GetDays(unsigned short year, unsigned short month, unsigned short day);
  static void TransToDate(unsigned short year, int days, SYSTEMTIME* time);

  // ---- Directory operations ----
  static int CreateAllDirectories(CString path);
  static int CreateAllDirectoriesEx(const char* path);
  static int RemoveDirectoryW(CString path);
  static int ReNameFolder(const CString& from, const CString& to);
  static CString FileNameOnly(CString path);
  static CString GetLastErrorText(int errorCode);
  static void GetDirInfo(CString folder, CString pattern, CStringArray& folders,
                         CStringArray& files, int recurse);

  // ---- MD5 digests and the checksum trailer ----
  static CString GetMD5(unsigned char* data, unsigned int length);
  static CString GetMD5(CFile& file);
  static CString GetMD5(const CString& path);
  static int SaveMD5(const CString& path);
  static int CheckBinaryDataIsValid(const CString& path);

  // ---- IPv4 addresses ----
  static int IsValidIP(char* address);
  static int IsSameIp(CString first, CString second);
  static int CompareIp(CString first, CString second);
  static CString ConvertIp(DWORD address);
  static void GetLocalIP(CStringArray& addresses);
  static void GetLocalAdaperInfo(CList<IP_ADAPTER_INFO*, IP_ADAPTER_INFO*>& adapters);
  static void GetTheHostIP(CStringList& addresses);

  // ---- Machine identity ----
  static LONG GetHardDriveComputerID();
  static CString GetComputerGUID();
  static CString GetCPUID();
  static const char* CreateGuidByID(DWORD id);
  static CString CreateGUID();

  // ---- Processes and windows ----
  static DWORD GetNumberOfProcessors();
  static DWORD SetThreadAffinityMask(HANDLE thread, DWORD mask);
  static void EnableAllWindow(CWnd* parent, int enable);
  static void ShowAllWindow(CWnd* parent, int showCommand);

 private:
  static unsigned char ConvertHexCharToByte(unsigned short ch);
  static int SerializeASCIIString(CArchive& archive, CString& text);
};

#endif  // ORV_UTILITY_ORVUTILITY_H_
