// The system message table: one text per error number the platform layer can
// set, as the platform words it.
#include <algorithm>
#include <iterator>

#include "platform/core/error_codes.h"
#include "platform/files/format_message.h"

namespace {

// A row pairing an error number with its text; SystemMessageText hands out the texts as they
// stand, so `%1` and `%2` inserts come back unexpanded and every text keeps its trailing "\r\n".
struct Message {
  // The search key: ids must be unique and ascending across kMessages, which SortedById enforces.
  DWORD id;
  // Each text points to a string literal, so a pointer returned by SystemMessageText stays valid
  // for the whole run.
  const char16_t* text;
};

// Sorted by number.
constexpr Message kMessages[] = {
    {0, u"The operation completed successfully.\r\n"},
    {1, u"Incorrect function.\r\n"},
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {4, u"The system cannot open the file.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {8, u"Not enough memory resources are available to process this command.\r\n"},
    {13, u"The data is invalid.\r\n"},
    {14, u"Not enough memory resources are available to complete this operation.\r\n"},
    {17, u"The system cannot move the file to a different disk drive.\r\n"},
    {18, u"There are no more files.\r\n"},
    {19, u"The media is write protected.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {33,
     u"The process cannot access the file because another process has locked a portion of "
     u"the file.\r\n"},
    {38, u"Reached the end of the file.\r\n"},
    {39, u"The disk is full.\r\n"},
    {50, u"The request is not supported.\r\n"},
    {80, u"The file exists.\r\n"},
    {82, u"The directory or file cannot be created.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {109, u"The pipe has been ended.\r\n"},
    {110, u"The system cannot open the device or file specified.\r\n"},
    {111, u"The file name is too long.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
    {120, u"This function is not supported on this system.\r\n"},
    {122, u"The data area passed to a system call is too small.\r\n"},
    {123, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, u"The specified module could not be found.\r\n"},
    {127, u"The specified procedure could not be found.\r\n"},
    {131, u"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {145, u"The directory is not empty.\r\n"},
    {170, u"The requested resource is in use.\r\n"},
    {183, u"Cannot create a file when that file already exists.\r\n"},
    {193, u"%1 is not a valid application.\r\n"},
    {206, u"The filename or extension is too long.\r\n"},
    {232, u"The pipe is being closed.\r\n"},
    {234, u"More data is available.\r\n"},
    {259, u"No more data is available.\r\n"},
    {267, u"The directory name is invalid.\r\n"},
    {317,
     u"The system cannot find message text for message number 0x%1 in the message file "
     u"for %2.\r\n"},
    {1004, u"Invalid flags.\r\n"},
    {1009, u"The configuration registry database is corrupt.\r\n"},
    {1010, u"The configuration registry key is invalid.\r\n"},
    {1011, u"The configuration registry key could not be opened.\r\n"},
    {1012, u"The configuration registry key could not be read.\r\n"},
    {1013, u"The configuration registry key could not be written.\r\n"},
    {1015,
     u"The registry is corrupted. The structure of one of the files containing registry "
     u"data is corrupted, or the system's memory image of the file is corrupted, or the "
     u"file could not be recovered because the alternate copy or log was absent or "
     u"corrupted.\r\n"},
    {1016,
     u"An I/O operation initiated by the registry failed unrecoverably. The registry "
     u"could not read in, or write out, or flush, one of the files that contain the "
     u"system's image of the registry.\r\n"},
    {1018,
     u"Illegal operation attempted on a registry key that has been marked for "
     u"deletion.\r\n"},
    {1113,
     u"No mapping for the Unicode character exists in the target multi-byte code "
     u"page.\r\n"},
    {1400, u"Invalid window handle.\r\n"},
    {1460, u"This operation returned because the timeout period expired.\r\n"},
    {1921, u"The name of the file cannot be resolved by the system.\r\n"},
    {4390, u"The file or directory is not a reparse point.\r\n"},
};

// Checks that each id is strictly greater than the one before. The strict comparison makes a
// duplicate fail too: {80, 82} passes, but two rows with 80 fail at 80 >= 80.
constexpr bool SortedById() {
  // Starting at 1 compares each neighbouring pair once; a table of one row passes.
  for (size_t i = 1; i < std::size(kMessages); ++i) {
    if (kMessages[i - 1].id >= kMessages[i].id) return false;
  }
  return true;
}
// The check runs at compile time, so a row added out of order stops the build; otherwise
// lower_bound, which needs sorted input, would silently miss rows.
static_assert(SortedById(), "the message table must stay sorted by number");

}  // namespace

namespace orv::platform {

// Finds `message_id` by binary search and returns its text, or null for a number the table lacks.
// For example, 7 falls in the gap after 6: lower_bound lands on row 8 and the ids differ, so the
// result is null.
const char16_t* SystemMessageText(DWORD message_id) {
  const Message* end = std::end(kMessages);
  // The comparator takes a row and a bare number, so the search needs no Message to compare
  // against; it returns the first row whose id is not below `message_id`.
  const Message* it = std::lower_bound(std::begin(kMessages), end, message_id,
                                       [](const Message& m, DWORD id) { return m.id < id; });
  // The end check catches numbers past the last row, e.g. 5000 above 4390; the equality check
  // catches gaps between rows.
  return it != end && it->id == message_id ? it->text : nullptr;
}

}  // namespace orv::platform
