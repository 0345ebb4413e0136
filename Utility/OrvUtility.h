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
// is published atomically, the CreateGuidByID buffer is per thread, and the
// registry store's connections are shared and locked; nothing else is shared
// between calls, and no call touches the process locale.
//
// Exceptions come from the framework only: CMemoryException when memory runs
// out, CFileException from RemoveDirectoryW, the track log and the file digests.
#ifndef ORV_UTILITY_ORVUTILITY_H_
#define ORV_UTILITY_ORVUTILITY_H_

#include "framework/afx.h"
#include "platform/core/ip_types.h"
#include "platform/core/memory.h"      // CoTaskMemFree for UnicodeToAnsi, AnsiToUnicode
#include "platform/registry/registry.h"  // the registry roots for ReadKey, WriteKey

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

  // ---- Hex and byte text (pure; no shared state) ----

  // The `count` bytes at `data` as "%02X" pairs; empty for null or count < 1.
  static CString FormatString(void* data, int count);
  // The same, each pair followed by one blank (also the last).
  static CString FormatStringLog(void* data, int count);
  // Every unit of `text` taken as one hexadecimal digit (0 when it is none),
  // value x 16 + digit modulo 2^32. No error is reported.
  static DWORD ConvertHexStringToDecimalValue(const CString& text);

  // ---- Data type catalogue (pure; table-driven) ----

  // Assigns the type's display name ("INT16", "Float32", ... , " Array"
  // appended for VT_ARRAY); "NULL" for unsupported codes.
  static void StringFromVartype(VARENUM vt, CString& strName);
  // The type's size in the controller in bytes; -1 for strings, VT_INT,
  // VT_UINT, arrays and unsupported codes.
  static int GetSizeByVT(VARENUM vt);
  // 1 for the numeric codes (VT_BOOL included), else 0; the variant form tests
  // the whole 16-bit tag, so array and by-reference variants are not numeric.
  static int IsNumVar(VARENUM vt);
  static int IsNumVar(COleVariant const& var);
  // Writes the type's range and returns 1; 0 with both outputs untouched for
  // codes without a range.
  static int GetVarTypeLimit(VARENUM vt, double& dMin, double& dMax);
  // The range under display mode `nMode` (0 decimal, 1 hexadecimal) and format
  // code `nFormat`; 0 when the combination has none (dMin may already be 0).
  static int GetVarLimit(int nMode, int nFormat, VARENUM vt, double& dMin, double& dMax);

  // ---- Variant to text (never depends on the process locale) ----

  // The stored value as text ("%d", "%.6f", "yyyy-mm-dd hh:mm:ss" ...);
  // "***" for unsupported types, "Invalid DateTime" for dates out of range.
  static CString VarToStr(COleVariant const& var);
  // The display text: hexadecimal when `bHex` is nonzero, else fixed point with
  // `nDecimals` digits (none when negative); "***" for unsupported types.
  static CString ConVarToStr(COleVariant const& var, int nDecimals, int bHex);

  // ---- Text to variant and the double bridge ----

  // A new variant of type `vt` holding the number or text `strText` gives
  // (strtod's grammar, longest valid prefix, locale-free). Integer texts that
  // fit the type's 64 bits are stored exactly.
  static COleVariant StrToVar(CString strText, VARENUM vt);
  // The numeric value of `var`; 0 for non-numeric types. The second form's
  // extra arguments have no effect.
  static double VarToDouble(COleVariant const& var);
  static double VarToDouble(COleVariant const& var, VARENUM vt, int nFormat);
  // Stores `dValue` in the type `var` already has, rounding, truncating,
  // wrapping or saturating as the type's rules say; the type never changes.
  static void DoubleToVar(double dValue, COleVariant& var);

  // ---- Variant comparison (1 same, 0 different; inputs never changed) ----

  // Same type and numeric values within the type's tolerance.
  static int IsValueSame(COleVariant var1, COleVariant var2);
  // Same type and the same stored value.
  static int IsVarSame(COleVariant const& var1, COleVariant const& var2);
  // Equal across types by numeric value; exact rules for dates and strings.
  static int IsDataEqual(COleVariant var1, COleVariant var2);

  // ---- Bit access (bit 0 is the least significant; pure) ----

  // Sets or clears one bit in place. 32-bit masks take `nBit` modulo 32, the
  // 64-bit ones (double, long long) modulo 64; bits beyond a narrow type's
  // width change nothing; floats and doubles change their IEEE pattern.
  // Variants: by type, VT_BOOL normalised to -1/0; other types unchanged.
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
  // 1 when the bit is set. Signed narrow values are sign-extended, unsigned
  // ones zero-extended; variants of unsupported types read 0 at every bit.
  static int GetBit(char value, int nBit);
  static int GetBit(unsigned char value, int nBit);
  static int GetBit(short value, int nBit);
  static int GetBit(unsigned short value, int nBit);
  static int GetBit(int value, int nBit);
  static int GetBit(unsigned int value, int nBit);
  static int GetBit(unsigned long value, int nBit);  // reads the low 32 bits
  static int GetBit(float value, int nBit);
  static int GetBit(long long& value, int nBit);  // only read
  static int GetBit(double value, int nBit);
  static int GetBit(COleVariant var, int nBit);

  // ---- Decimal digits and bit fields (pure) ----

  // The decimal digit at `nPos` (0 = units), negated for negative values; 0
  // for positions outside 0 to 9.
  static int GetDigit(int nValue, int nPos);
  // `nValue` with the digit at `nPos` replaced, in 32-bit wrap-around
  // arithmetic; 0 for a digit outside 0 to 9 or a position outside 0 to 9.
  static DWORD SetDigit(int nValue, int nPos, int nDigit);
  // The `nBits` bits from bit `nStart` (modulo 64); 0 for nBits <= 0 or > 32.
  static int ConvertToBitValue(unsigned long long nValue, int nStart, int nBits);
  // The byte at `nIndex`; 0 for a null buffer. The index is not checked.
  static unsigned char GetByte(void* pBuffer, int nIndex);

  // ---- Names and text rules ----

  // 0 acceptable, 1 empty, 2 inner space, 3 forbidden character or not an
  // identifier, 4 reserved keyword (KeyWords.ini beside the executable, read
  // on every call; no shared state).
  static int CheckNameValidiy(CString name, int bSkipIdentifierRule, int bAllowSpace);
  // 1 when the text may name a file or folder, else 0.
  static int IsPathNameValid(CString pathName);
  // 1 when the text is a plain decimal number (one point allowed on request).
  static int IsNumeric(CString text, int bAllowDecimalPoint);
  // 1 when the upper-cased `name` is a line of the keyword file (code page
  // 936) beside the executable, or of the file at `strFilePath`; 0 otherwise,
  // also when the file cannot be read.
  static int IsKeyWords(const CString& name);
  static int IsKeyWords(const CString& strFilePath, const CString& name);
  // Replaces every token of `strText` (cut at `strDelimiters`) whose trimmed
  // core equals `strOld` by `strNew`, tidying white space around tokens.
  static void ReplaceEx(CString& strText, const CString& strDelimiters, const CString& strOld,
                        const CString& strNew);

  // ---- Module and folder paths (asked afresh on every call) ----

  // The executable's folder, backslash-separated, no trailing backslash.
  static CString GetModulePath();
  // The folder above it.
  static CString GetModuleUpperLevelPath();
  // The file name of a loaded module (null: the executable).
  static CString GetModuleName(HINSTANCE hModule);
  // The user's documents folder and a backslash; "\" when it is unknown.
  static CString GetMyDocumentPath();
  // <folder above the executable's>\Help\TarnwickHelp.chm, existing or not.
  static CString GetHelpFile();
  // String `nID` of the module's string table (see string_resource.h); empty
  // when missing.
  static CString GetStringFromResourceID(HINSTANCE hInstance, unsigned int nID);

  // ---- Application settings file (the executable's name with .ini) ----

  // The settings file's path; the file is created empty (never truncated) when
  // missing. Empty when the executable's name is unknown.
  static CString GetAppIniPath();
  // A key of the settings file, or the default when it is missing.
  static int GetAppIniKeyInt(CString section, CString key, int nDefault);
  static CString GetAppIniKeyString(CString section, CString key, CString strDefault);
  // Writes a folder path (locked, atomic); nonzero on success, 0 otherwise,
  // also for values that would change the file's structure, for a settings
  // path that is not a regular file, and when another process holds the
  // file's lock for more than a few seconds.
  static int SetAppIniPathKeyString(CString section, CString key, CString strPath);
  // 1 when the suite's feature configuration switches the interface on.
  static int IsThirdPartyCommunication();

  // ---- Registry values (the embedded store; results are platform codes) ----

  // 0 or the platform's error code (2 missing key or value, 5 access denied,
  // 234 data too large ...). A failed number query sets `value` to 0xFFFFFFFF;
  // a failed text read empties `text`. The list read puts the data texts of
  // every value at the front of `texts` (so in reverse order); DeleteKeyValue
  // deletes the first value whose data text equals `text`. `valueName` is not
  // used by those two. Writes create missing keys. Thread-safe.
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

  // Appends one record (separator line, "<time stamp> : <text>", empty line;
  // GBK, CR LF) with one write, so concurrent writers never interleave;
  // `fresh` deletes the file first (a regular file, or a link to one: never a
  // device or FIFO). A file that cannot be opened (a missing folder, a
  // read-only file, anything but a regular file, a link another user planted
  // in a sticky world-writable folder) gets nothing;
  // a failed write (disk full) raises CFileException. The Ex form writes in the
  // executable's folder.
  static void SaveTrackLog(const CString& path, const CString& text, int fresh);
  static void SaveTrackLogEx(const CString& fileName, const CString& text, int fresh);

  // ---- Clock and calendar ----

  // Captures the clock base (shared, published atomically).
  static void InitTime();
  // The local time advanced by the performance counter since the base; the
  // platform's local time unchanged before any capture.
  static void GetCurrentLocalTime(SYSTEMTIME* time);
  // The zero-based day of the year (1 January gives 0). Pure.
  static int GetDays(unsigned short year, unsigned short month, unsigned short day);
  // Moves the date in `*time` to `days` days after 1 January, keeping the
  // weekday consistent. Pure apart from `*time`.
  static void TransToDate(unsigned short year, int days, SYSTEMTIME* time);

  // ---- Directory operations ----

  // Creates the folder and every missing folder above it: 1 when it exists
  // already, 0 for an empty path, else the result of the last creation.
  static int CreateAllDirectories(CString path);
  // The same for narrow text in the system code page; nonzero on success.
  static int CreateAllDirectoriesEx(const char* path);
  // Removes a folder with everything below it, never following links; the
  // empty path and the root are refused (0). Nonzero when the folder itself is
  // gone. A file that cannot be deleted raises CFileException, leaving the rest.
  static int RemoveDirectoryW(CString path);
  // Renames a folder, never replacing an existing target; 1 on success.
  static int ReNameFolder(const CString& from, const CString& to);
  // The text after the last backslash.
  static CString FileNameOnly(CString path);
  // The system's message for an error number (ending in CR LF); empty when
  // unknown.
  static CString GetLastErrorText(int errorCode);
  // Appends the full paths of the subfolders and of the files whose extension
  // matches `pattern` ("*.*" for all); descends (not into links) when
  // `recurse` is nonzero.
  static void GetDirInfo(CString folder, CString pattern, CStringArray& folders,
                         CStringArray& files, int recurse);

  // ---- MD5 digests and the checksum trailer ----

  // The 32-character lowercase digest of a buffer, of an open file from its
  // position to its end, or of a whole file. The file forms raise
  // CFileException when the file cannot be opened or read.
  static CString GetMD5(unsigned char* data, unsigned int length);
  static CString GetMD5(CFile& file);
  static CString GetMD5(const CString& path);
  // Appends the 37-byte checksum trailer; 1 when written, 0 otherwise (the
  // file is then left as it was).
  static int SaveMD5(const CString& path);
  // 1 when the file ends in a trailer matching the bytes before it, else 0.
  static int CheckBinaryDataIsValid(const CString& path);

  // ---- IPv4 addresses ----

  // 1 when the text is the dotted address of a single host (no network,
  // broadcast, loopback, multicast or reserved address). The text is not
  // changed.
  static int IsValidIP(char* address);
  // 1 when both texts read as the same four numbers.
  static int IsSameIp(CString first, CString second);
  // Negative, 0 or positive as the first address orders before, with or after
  // the second.
  static int CompareIp(CString first, CString second);
  // The dotted-decimal text of a 32-bit address.
  static CString ConvertIp(DWORD address);
  // Append the IPv4 addresses of the machine's host name (nothing when it
  // cannot be resolved).
  static void GetLocalIP(CStringArray& addresses);
  static void GetTheHostIP(CStringList& addresses);
  // Appends a heap copy of every adapter record (loopback left out); the
  // caller deletes each record with `delete`.
  static void GetLocalAdaperInfo(CList<IP_ADAPTER_INFO*, IP_ADAPTER_INFO*>& adapters);

  // ---- Machine identity (DiskID.dll beside the executable, loaded per call) ----

  // The identification library's machine number; 0 without it.
  static LONG GetHardDriveComputerID();
  // CreateGuidByID of that number, as wide text.
  static CString GetComputerGUID();
  // The identification library's processor text; empty without it.
  static CString GetCPUID();
  // The GUID text derived from `id`, in a per-thread buffer that the next call
  // on the same thread overwrites; never freed by the caller.
  static const char* CreateGuidByID(DWORD id);
  // A new random (version 4) GUID text; empty on failure.
  static CString CreateGUID();

  // ---- Processes and windows ----

  // The number of logical processors.
  static DWORD GetNumberOfProcessors();
  // Sets a thread's affinity: the previous mask's low 32 bits, 0 when the
  // system refuses, 0xFFFFFFFF when the arguments are refused here.
  static DWORD SetThreadAffinityMask(HANDLE thread, DWORD mask);
  // Enable, or show with `showCommand`, every direct child of `parent`.
  static void EnableAllWindow(CWnd* parent, int enable);
  static void ShowAllWindow(CWnd* parent, int showCommand);

 private:
  static unsigned char ConvertHexCharToByte(unsigned short ch);
  static int SerializeASCIIString(CArchive& archive, CString& text);
};

#endif  // ORV_UTILITY_ORVUTILITY_H_
