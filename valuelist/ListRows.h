// The row model of the list panes (the value list and the search results pane):
// what a row's item data holds, the Type cell's text, the row icons, and the
// insertion of a whole row into a list control.
//
// Everything here reaches the control only by messages sent to its window handle,
// never through a view object, so a search worker may build its rows with it too.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// The kind of a row, kept in bits 16 to 31 of its item data. Values of 4 and more
// are the command id of a command row of the search pane.
enum RowKind : int {
    ROW_KEY = 0,      // a registry key (only the search pane has such rows)
    ROW_VALUE = 1,    // a value of a key
    ROW_COMMAND = 4,  // any command row, as GetItemKind reports it
    ROW_NONE = 5,     // no row at that index
};

// Indices into the value image strip (bitmap IDB_VALUE_IMAGES).
enum ValueImage : int {
    IMAGE_OTHER_TYPE = 0,  // a value of a type without an icon of its own
    IMAGE_SZ = 1,
    IMAGE_DWORD = 2,
    IMAGE_QWORD = 3,
    IMAGE_BINARY = 4,
    IMAGE_MULTI_SZ = 5,
    IMAGE_EXPAND_SZ = 6,
    IMAGE_NONE_TYPE = 7,
    IMAGE_FILE_LINK = 8,
    IMAGE_GUID_LINK = 9,
    IMAGE_FIND_COMMAND = 10,
    IMAGE_KEY = 11,  // a link to a registry key; also every row that is not a value
    IMAGE_SCAN_COMMAND = 12,
    IMAGE_CONTACT_COMMAND = 13,
};
constexpr int VALUE_IMAGE_COUNT = 14;
constexpr int VALUE_IMAGE_WIDTH = 16;

// Item data: the kind in bits 16 to 31, bits 0 to 15 zero, and in the upper half
// of the (64-bit) item data a serial number that tells the rows apart, so that a
// sort can find each row's text however many rows there are and without writing
// to the rows first.
static_assert(sizeof(LPARAM) == 8, "the row serial needs the upper half of a 64-bit item data");
// The item data of a new row of the kind, with a serial of its own (any thread).
LPARAM MakeRowData(int kind);
inline int RowDataKind(LPARAM data)
{
    return static_cast<int>((static_cast<ULONG_PTR>(data) >> 16) & 0xFFFF);
}
inline DWORD RowDataSerial(LPARAM data)
{
    return static_cast<DWORD>(static_cast<ULONG_PTR>(data) >> 32);
}

// The Type cell's text: "REG_SZ"... for types 0 to 11, else "0x" and the type in
// lower-case hexadecimal (12 gives "0xc").
std::wstring GetTypeText(DWORD type);
// The same without a copy: the table's own text, or one written into buffer.
const wchar_t* GetTypeText(DWORD type, wchar_t (&buffer)[16]);
// Reads a Type cell back: "" gives 0, a text beginning with the digit 0 the
// hexadecimal number after its "0x", else the type whose name matches exactly
// (case-sensitive); no match gives 0.
DWORD ParseTypeText(const std::wstring& text);
// The type icon: 1 plus the type's place among the editable types (REG_SZ,
// REG_DWORD, REG_QWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE), else 0.
int GetTypeImage(DWORD type);
// TRUE for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the types whose data may be a
// link or an indirect string.
BOOL IsStringType(DWORD type);

// The Data cell's text of a value's display text: a cell has one line, so each line
// break ("\r\n") of a multi-string shows as one blank; every other text is shown as
// it is. Only what the cell shows changes: the value's text stays as it was.
std::wstring GetDataCellText(const std::wstring& text, DWORD type);

// The link icon of a Data text, -1 for none (and for an empty text): IMAGE_KEY when
// registryPath says the text is a registry path, else IMAGE_GUID_LINK when it holds
// a GUID, else IMAGE_FILE_LINK when it names a file-system path (the detection
// tests of document/ValueLinks.h: no registry or file-system call).
int GetLinkImage(const wchar_t* text, BOOL registryPath);
// The same where only full registry paths count (LooksLikeRegistryPath): the search
// pane's rows, which belong to no current key.
int GetLinkImage(const wchar_t* text);

// Resolves an indirect string ("@module,-id") through the shell's resolution
// (ordinal 487 of shlwapi) into buffer of size characters. TRUE when it succeeded
// and the result differs from source. A module named by a network share or device
// path is not resolved (FALSE): showing a value never reaches out to them.
BOOL LoadIndirectString(const wchar_t* source, wchar_t* buffer, UINT size);

namespace seams {

// The shell's indirect-string resolution; null (as the program leaves it) means
// the system's. A test may count the calls through it.
using LoadIndirectStringFn = HRESULT(WINAPI*)(const wchar_t*, wchar_t*, UINT, void**);
extern LoadIndirectStringFn g_pfnLoadIndirectString;

}  // namespace seams

// The image of a cell that shows no icon. With subitem images on, the list control
// leaves room for an icon in every cell whose image is anything else (I_IMAGENONE
// included): the text then sits an icon's width right of its header, and a selected
// row shows an unfilled gap there. A cell with this image draws like a plain cell.
constexpr int kNoCellImage = I_IMAGECALLBACK;

// The column indices of a list pane's cells that InsertListRow fills.
struct CRowColumns {
    int nType = 1;
    int nData = 2;
    int nInfo = 3;
};

// Appends a row at the end of the list: the name with its icon (the type icon for a
// value, IMAGE_KEY for any other kind), the Type cell (not for a key), the item
// data, the Data cell with its link icon and the Info cell (string types only).
// Returns the row's index, -1 when the control refuses it.
int InsertListRow(HWND list, const CRowColumns& columns, const wchar_t* name, const wchar_t* data, DWORD type,
                  int kind);

// A cell's whole text, however long.
std::wstring GetCellText(HWND list, int row, int column);
// Writes a cell's text and its icon (a negative image for none).
BOOL SetCell(HWND list, int row, int column, const wchar_t* text, int image);
// Writes a cell's text only.
BOOL SetCellText(HWND list, int row, int column, const wchar_t* text);

// Lets a list whose rows were all replaced, or whose columns were just made, work
// out its item metrics and scroll bars before it next draws on the screen, by
// painting it once into a memory bitmap while its redrawing is off. The list does
// that work at its first paint after such a change, and each scroll-bar update it
// then makes on the screen costs the system dozens of round trips (hot-tracking
// state, display checks); off the screen it costs none. An empty list needs it as
// much: its columns alone can call for a horizontal scroll bar.
void SettleLayout(HWND list);

// Switches a list's redrawing off for the guard's lifetime: a list filled while it
// redraws repaints after every row. At the end the list is invalidated without
// erasing and repainted at once.
class CListRedrawOff {
public:
    explicit CListRedrawOff(HWND list) : m_hList(list) { ::SendMessageW(m_hList, WM_SETREDRAW, FALSE, 0); }
    ~CListRedrawOff()
    {
        ::SendMessageW(m_hList, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_hList, nullptr, FALSE);
        ::UpdateWindow(m_hList);
    }
    CListRedrawOff(const CListRedrawOff&) = delete;
    CListRedrawOff& operator=(const CListRedrawOff&) = delete;

private:
    HWND m_hList;
};
