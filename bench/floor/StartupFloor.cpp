// The floor of the start-up benchmark: a plain Win32 program that builds the main
// window's control set (menu, status bar with grip, a rebar with the toolbar band and
// the address band with its combo box, two splitters, the key tree with its images
// and overlays, the value list and the search list with its three rows, the same
// styles and default column widths) and does no work beyond reading the start key's
// values into the list.
// What it takes to start is what these controls cost under the system; the program
// is measured against it. It takes the key as the program does:
//     startup_floor.exe "CURRENT_USER\Software\..."
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <climits>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

constexpr int kSplitterBar = 4;
constexpr UINT kTreeId = 1;
constexpr UINT kListId = 2;
constexpr UINT kSearchId = 3;

// One value of the start key: its raw bytes as the registry gave them, and its text, which
// ReadValues builds once with DataText so that GetRowText only hands out pointers.
struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    std::wstring text;  // the data as the list shows it
};

// Filled in two steps: ParseStartKey sets root, rootName and subPath before the reader thread
// starts, and ReadValues fills values on that thread. The window code reads only the first three
// until wWinMain has waited for the thread.
struct StartKey {
    HKEY root = HKEY_CURRENT_USER;
    std::wstring rootName = L"HKEY_CURRENT_USER";
    std::wstring subPath;
    std::vector<Value> values;
};

StartKey g_start;
HWND g_frame, g_status, g_rebar, g_toolbar, g_addressBar, g_combo;
HWND g_outer, g_inner, g_tree, g_list, g_search;

// Everything before the first backslash picks the root, and the rest is the subkey. For example
// "CURRENT_USER\Software\X" keeps HKEY_CURRENT_USER with subPath "Software\X". A bare
// "CURRENT_USER" has no backslash, so substr takes the whole text as the root and subPath stays
// empty.
void ParseStartKey(const wchar_t* text)
{
    std::wstring path = text;
    const size_t slash = path.find(L'\\');
    const std::wstring root = path.substr(0, slash);
    g_start.subPath = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    // Only the two spellings of the current-user root keep the default; any other root, whatever
    // its text, opens under HKEY_LOCAL_MACHINE.
    if (_wcsicmp(root.c_str(), L"CURRENT_USER") != 0 && _wcsicmp(root.c_str(), L"HKEY_CURRENT_USER") != 0) {
        g_start.root = HKEY_LOCAL_MACHINE;
        g_start.rootName = L"HKEY_LOCAL_MACHINE";
    }
}

std::wstring DataText(const Value& value);

// Runs on its own thread and touches only g_start.values. When the key cannot be opened it returns
// 1 and leaves the list empty; the window is built either way.
DWORD WINAPI ReadValues(void*)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(g_start.root, g_start.subPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 1;
    DWORD count = 0, nameMax = 0, dataMax = 0;
    // nameMax excludes the terminator, so the name buffer gets one more character; the data buffer
    // holds at least the longest value, so each call should fit without a retry.
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &nameMax, &dataMax, nullptr,
                     nullptr);
    g_start.values.reserve(count);
    std::vector<wchar_t> name(nameMax + 1);
    std::vector<BYTE> data(dataMax + 2);
    // Enumeration ends at the first failing call. That is usually the end of the values, but any
    // other error also stops the list at the values read so far.
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
            ERROR_SUCCESS)
            break;
        // nameLength comes back without the terminator and dataSize in bytes, so only the bytes
        // this value filled are copied, not the rest of the shared buffer.
        g_start.values.push_back({std::wstring(name.data(), nameLength), type,
                                  std::vector<BYTE>(data.begin(), data.begin() + dataSize)});
        g_start.values.back().text = DataText(g_start.values.back());
    }
    RegCloseKey(key);
    return 0;
}

// Types not in this list, such as REG_DWORD_BIG_ENDIAN, are shown as REG_NONE.
const wchar_t* TypeName(DWORD type)
{
    switch (type) {
    case REG_SZ: return L"REG_SZ";
    case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
    case REG_BINARY: return L"REG_BINARY";
    case REG_DWORD: return L"REG_DWORD";
    case REG_MULTI_SZ: return L"REG_MULTI_SZ";
    case REG_QWORD: return L"REG_QWORD";
    default: return L"REG_NONE";
    }
}

// Turns the data into one line of list text. Numbers that are too short and every other type fall
// through to a row of hex bytes.
std::wstring DataText(const Value& value)
{
    wchar_t buffer[64];
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // The string is built from every byte, terminator included, and .c_str() then cuts it at
        // the first null. For example "ab" stored as 6 bytes gives 3 characters and shows as "ab".
        return std::wstring(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / sizeof(wchar_t))
            .c_str();
    case REG_MULTI_SZ: {
        std::wstring text;
        // Walks the null-separated parts up to the empty one and joins them with spaces, so
        // "a\0b\0\0" shows as "a b".
        for (const wchar_t* part = reinterpret_cast<const wchar_t*>(value.data.data()); *part; part += wcslen(part) + 1)
            text += text.empty() ? std::wstring(part) : L" " + std::wstring(part);
        return text;
    }
    case REG_DWORD:
        if (value.data.size() >= 4) {
            const DWORD number = *reinterpret_cast<const DWORD*>(value.data.data());
            // For example 42 shows as "0x0000002a (42)".
            swprintf(buffer, 64, L"0x%08x (%u)", number, number);
            return buffer;
        }
        break;
    case REG_QWORD:
        if (value.data.size() >= 8) {
            const ULONGLONG number = *reinterpret_cast<const ULONGLONG*>(value.data.data());
            swprintf(buffer, 64, L"0x%016llx (%llu)", number, number);
            return buffer;
        }
        break;
    default:
        break;
    }
    // For example the bytes 01 FF show as "01 ff". Empty data gives an empty string.
    std::wstring text;
    for (BYTE byte : value.data) {
        swprintf(buffer, 64, text.empty() ? L"%02x" : L" %02x", byte);
        text += buffer;
    }
    return text;
}

HIMAGELIST LoadMasked(UINT id, int width)
{
    // Magenta pixels become transparent, and the list can grow by one image, which CreatePanes
    // uses when it adds the overlays.
    return ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), width, 1, RGB(255, 0, 255),
                                IMAGE_BITMAP, LR_CREATEDIBSECTION);
}

// ---- Splitters: a window that lays out two children in a row or a column --------

LRESULT CALLBACK SplitterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Splits the new client size between the splitter's first two children and leaves kSplitterBar
    // pixels between them. Both moves go in one deferred batch.
    if (message == WM_SIZE) {
        // GWLP_USERDATA, set by CreateSplitter, picks side by side (nonzero) or stacked (zero).
        const bool columns = GetWindowLongPtrW(hwnd, GWLP_USERDATA) != 0;
        HWND first = GetWindow(hwnd, GW_CHILD);
        HWND second = first != nullptr ? GetWindow(first, GW_HWNDNEXT) : nullptr;
        const int cx = LOWORD(lParam), cy = HIWORD(lParam);
        if (first != nullptr && second != nullptr) {
            HDWP defer = BeginDeferWindowPos(2);
            if (columns) {
                // Side by side, the first child gets a quarter of the width. With cx = 800, it is
                // 200 wide and the second starts at 204 with 596.
                const int left = cx / 4;
                defer = DeferWindowPos(defer, first, nullptr, 0, 0, left, cy, SWP_NOZORDER | SWP_NOACTIVATE);
                defer = DeferWindowPos(defer, second, nullptr, left + kSplitterBar, 0, cx - left - kSplitterBar, cy,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                // Stacked, the first child gets three quarters of the height. With cy = 600, it is
                // 450 high and the second starts at 454 with 146.
                const int top = cy * 3 / 4;
                defer = DeferWindowPos(defer, first, nullptr, 0, 0, cx, top, SWP_NOZORDER | SWP_NOACTIVATE);
                defer = DeferWindowPos(defer, second, nullptr, 0, top + kSplitterBar, cx, cy - top - kSplitterBar,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
            }
            EndDeferWindowPos(defer);
        }
        return 0;
    }
    // The value list sits two splitters below the frame. This hop, repeated at each level, is how
    // its LVN_GETDISPINFOW requests reach FrameProc, and without it the list would draw no text.
    if (message == WM_NOTIFY)
        return SendMessageW(GetParent(hwnd), message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateSplitter(HWND parent, bool columns)
{
    // The class is registered in wWinMain before CreatePanes runs. The zero size is fixed on the
    // first Layout.
    HWND splitter = CreateWindowExW(0, L"FloorSplitter", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                    parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(splitter, GWLP_USERDATA, columns ? 1 : 0);
    return splitter;
}

// ---- The bars ------------------------------------------------------------------

HWND CreateToolbar(HWND parent, UINT bitmapId, const std::vector<int>& commands, UINT id)
{
    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT |
                                       TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                   0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    // Must come before TB_ADDBUTTONSW so that the control reads the TBBUTTON array with the right
    // size.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELONG(16, 15));
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(LoadMasked(bitmapId, 16)));
    // A second list of the same size for the disabled buttons, as the program has.
    SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(LoadMasked(bitmapId, 16)));
    // A command of 0 becomes a separator. Images are counted only for real buttons, so {a, b, 0,
    // c} uses images 0, 1 and 2.
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (int command : commands) {
        TBBUTTON button = {};
        if (command == 0) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = image++;
            button.idCommand = command;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        }
        buttons.push_back(button);
    }
    // After this, TB_GETITEMRECT and TB_GETMAXSIZE give real sizes, which CreateBars reads for its
    // band.
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return toolbar;
}

// Appends a band at the end of g_rebar. With RBBS_BREAK each band starts its own row, and the
// rebar can shrink the band to minWidth but no lower.
void AddBand(HWND child, UINT id, UINT minWidth, UINT height, UINT ideal)
{
    REBARBANDINFOW band = {sizeof(band)};
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_IDEALSIZE;
    band.fStyle = RBBS_BREAK | RBBS_GRIPPERALWAYS;
    band.hwndChild = child;
    band.wID = id;
    band.cxMinChild = minWidth;
    band.cyMinChild = band.cyChild = height;
    band.cxIdeal = ideal;
    SendMessageW(g_rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
}

void CreateBars(HWND frame)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    g_status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, frame,
                               nullptr, instance, nullptr);
    g_rebar = CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_BANDBORDERS |
                                  RBS_VARHEIGHT | CCS_NODIVIDER,
                              0, 0, 0, 0, frame, nullptr, instance, nullptr);
    // The main toolbar's 25 buttons in six groups, as the program's resource has them.
    const std::vector<int> commands = {32851, 32852, 0,     32979, 32976, 32974, 32978, 0,     32854, 32856,
                                       0,     32772, 32773, 32774, 0,     57635, 57634, 57637, 0,     32948,
                                       32808, 32880, 32884, 0,     32792, 32776, 32919, 32918, 0,     32921,
                                       32935, 57664};
    // The toolbar is built as the rebar's child before its band exists; the rebar takes it over in
    // AddBand.
    g_toolbar = CreateToolbar(g_rebar, IDR_MAINFRAME, commands, 1);
    RECT first = {};
    // The band can shrink to one button, the first item, and its ideal width is the whole toolbar.
    SendMessageW(g_toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SIZE ideal = {};
    SendMessageW(g_toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    AddBand(g_toolbar, 1, first.right - first.left, first.bottom - first.top, ideal.cx);

    // The address band: a go button, the combo box in the room of the middle
    // button, the up button.
    g_addressBar = CreateToolbar(g_rebar, IDR_ADDRESSBAR, {32964, 32885, 32965}, 2);
    // Turns the middle button, found by command id, into a 300-pixel separator that leaves room
    // for the combo box.
    TBBUTTONINFOW room = {sizeof(room)};
    room.dwMask = TBIF_SIZE | TBIF_STYLE;
    room.fsStyle = BTNS_SEP;
    room.cx = 300;
    SendMessageW(g_addressBar, TB_SETBUTTONINFOW, 32885, reinterpret_cast<LPARAM>(&room));
    // The 300-pixel height is the box with its list dropped down.
    g_combo = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, 0, 0, 300,
                              300, g_addressBar, nullptr, instance, nullptr);
    RECT comboRect = {};
    // Read before the move, while the control sets the height. That height becomes the address
    // band's height.
    GetWindowRect(g_combo, &comboRect);
    RECT roomRect = {};
    // TB_GETITEMRECT takes the index here (1 is the middle item), while TB_SETBUTTONINFOW above
    // took the command id.
    SendMessageW(g_addressBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&roomRect));
    SetWindowPos(g_combo, nullptr, roomRect.left, 0, roomRect.right - roomRect.left, 300,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Needs ParseStartKey to have run; with subPath "Software" this reads
    // "HKEY_CURRENT_USER\Software".
    std::wstring location = g_start.rootName + L"\\" + g_start.subPath;
    SendMessageW(g_combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(location.c_str()));
    AddBand(g_addressBar, 2, 300, comboRect.bottom - comboRect.top, 500);
}

// ---- The panes ------------------------------------------------------------------

HWND CreateList(HWND parent, UINT id, const std::vector<const wchar_t*>& columns)
{
    // LVS_SHAREIMAGELISTS keeps a list from destroying its image list, so one list can serve both
    // the value and search lists.
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES;
    ListView_SetExtendedListViewStyleEx(list, extended, extended);
    int index = 0;
    for (const wchar_t* title : columns) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(title);
        // A starting width only; SetDefaultColumnWidths sets the widths after the first Layout.
        column.cx = 150;
        column.iSubItem = index;
        ListView_InsertColumn(list, index++, &column);
    }
    return list;
}

// The program's default column widths: each column a third of the list's width (a
// quarter in the search list), whatever the number of columns, so that the last
// column runs past the edge and both lists show a horizontal scroll bar, as the
// program's do.
void SetDefaultColumnWidths(HWND list, int divisor)
{
    RECT client = {};
    GetClientRect(list, &client);
    // Called after Layout, since before it the client width is 0 and every column would get the
    // 20-pixel floor. With a 600-pixel list and divisor 3, each of the four columns is 200 wide,
    // 800 in all.
    const int width = client.right / divisor < 20 ? 20 : client.right / divisor;
    const int count = Header_GetItemCount(ListView_GetHeader(list));
    for (int column = 0; column < count; ++column)
        ListView_SetColumnWidth(list, column, width);
}

HTREEITEM InsertTreeItem(HTREEITEM parent, const std::wstring& text, int image)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.iImage = insert.item.iSelectedImage = image;
    // Every item shows an expand button, whether or not it gets children.
    insert.item.cChildren = 1;
    return TreeView_InsertItem(g_tree, &insert);
}

void CreatePanes(HWND frame)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The stacked splitter holds the tree-and-list row above the search list; the side-by-side one
    // holds the tree left of the value list. Each lays out its first two children.
    g_outer = CreateSplitter(frame, false);
    g_inner = CreateSplitter(g_outer, true);
    g_tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_EDITLABELS | TVS_INFOTIP,
                             0, 0, 0, 0, g_inner, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)), instance,
                             nullptr);
    // The three overlays go in after the key images, straight from their bitmap.
    HIMAGELIST images = LoadMasked(IDB_TREE_IMAGES, 16);
    // Counted before the overlays are added, so the three overlays take the next three indexes
    // after the key images.
    const int firstOverlay = ImageList_GetImageCount(images);
    HBITMAP overlays = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDB_TREE_OVERLAYS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ImageList_AddMasked(images, overlays, RGB(255, 0, 255));
    // ImageList_AddMasked copies the bitmap into the list, so it can be freed here.
    DeleteObject(overlays);
    for (int overlay = 0; overlay < 3; ++overlay)
        ImageList_SetOverlayImage(images, firstOverlay + overlay, overlay + 1);
    TreeView_SetImageList(g_tree, images, TVSIL_NORMAL);
    g_list = CreateList(g_inner, kListId, {L"Nom", L"Type", L"Données", L"Info"});
    g_search = CreateList(g_outer, kSearchId, {L"Nom", L"Emplacement", L"Type", L"Données", L"Info"});
    // One image list for both lists; LVS_SHAREIMAGELISTS keeps either list from freeing it.
    HIMAGELIST valueImages = LoadMasked(IDB_VALUE_IMAGES, 16);
    ListView_SetImageList(g_list, valueImages, LVSIL_SMALL);
    ListView_SetImageList(g_search, valueImages, LVSIL_SMALL);
    // The search list's rows carry their own text and need no display callback, which is why
    // FrameProc answers only for g_list.
    const wchar_t* rows[] = {L"Rechercher", L"Clés", L"Valeurs"};
    for (int row = 0; row < 3; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(rows[row]);
        ListView_InsertItem(g_search, &item);
    }

    // The computer, the five roots, then the start path down to its key, selected.
    HTREEITEM computer = InsertTreeItem(TVI_ROOT, L"Ordinateur", 0);
    HTREEITEM start = nullptr;
    for (const wchar_t* root : {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                L"HKEY_CURRENT_CONFIG"}) {
        // rootName is only ever HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, so one of these items
        // becomes start.
        HTREEITEM item = InsertTreeItem(computer, root, 1);
        if (g_start.rootName == root)
            start = item;
    }
    // Adds one item per path part under the root. For "Software\X", "Software" comes from 0 to 8,
    // then "X" from 9 to the end, after which from passes the size and the loop ends. With an
    // empty subPath the root item stays selected.
    for (size_t from = 0; from <= g_start.subPath.size() && !g_start.subPath.empty();) {
        size_t to = g_start.subPath.find(L'\\', from);
        if (to == std::wstring::npos)
            to = g_start.subPath.size();
        start = InsertTreeItem(start, g_start.subPath.substr(from, to - from), 2);
        from = to + 1;
    }
    TreeView_SelectItem(g_tree, start);
}

// One insertion per row; the control asks for the texts as it draws them.
void FillList()
{
    // Redraw is off while rows go in so that each insertion does not repaint the list.
    SendMessageW(g_list, WM_SETREDRAW, FALSE, 0);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // Only the image and the row's index are stored; GetRowText supplies the text when the list
    // asks for it.
    item.pszText = LPSTR_TEXTCALLBACKW;
    for (size_t row = 0; row < g_start.values.size(); ++row) {
        const Value& value = g_start.values[row];
        // INT_MAX puts each row at the end, so row i of the list is value i.
        item.iItem = INT_MAX;
        // Image 0 for the string types and 1 for all other types.
        item.iImage = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ ? 0 : 1;
        item.lParam = static_cast<LPARAM>(row);
        SendMessageW(g_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    ListView_SetItemState(g_list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(g_list, WM_SETREDRAW, TRUE, 0);
}

void GetRowText(NMLVDISPINFOW& info)
{
    // Ignores requests that are not for text and rows whose lParam is not an index into values.
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.lParam < 0 ||
        static_cast<size_t>(info.item.lParam) >= g_start.values.size())
        return;
    const Value& value = g_start.values[info.item.lParam];
    // Column 0 shows the name, 1 the type and 2 the text. The Info column stays empty.
    const wchar_t* text = info.item.iSubItem == 0   ? value.name.c_str()
                          : info.item.iSubItem == 1 ? TypeName(value.type)
                          : info.item.iSubItem == 2 ? value.text.c_str()
                                                    : L"";
    // Cut to the list's buffer; longer data shows truncated.
    lstrcpynW(info.item.pszText, text, info.item.cchTextMax);
}

// ---- The frame ---------------------------------------------------------------------

void Layout(HWND frame)
{
    RECT client = {};
    GetClientRect(frame, &client);
    // The status bar and the rebar size themselves to the frame on WM_SIZE, whatever its
    // parameters. Their heights are read afterwards.
    SendMessageW(g_status, WM_SIZE, 0, 0);
    SendMessageW(g_rebar, WM_SIZE, 0, 0);
    RECT status = {}, rebar = {};
    GetWindowRect(g_status, &status);
    GetWindowRect(g_rebar, &rebar);
    const int top = rebar.bottom - rebar.top;
    const int bottom = client.bottom - (status.bottom - status.top);
    // The outer splitter fills the space between them. With a 600-pixel client, a 60-pixel rebar
    // and a 22-pixel status bar, it sits at y = 60 and is 518 high.
    SetWindowPos(g_outer, nullptr, 0, top, client.right, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // WM_SIZE comes while the frame is being created and RBN_HEIGHTCHANGE while the bands go
        // in, both before the panes exist; the check skips those.
        if (g_outer != nullptr)
            Layout(hwnd);
        return 0;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == RBN_HEIGHTCHANGE && g_outer != nullptr)
            Layout(hwnd);
        else if (header->code == LVN_GETDISPINFOW && header->hwndFrom == g_list)
            GetRowText(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Without an argument the start key is HKEY_CURRENT_USER\Software.
    ParseStartKey(argc > 1 ? argv[1] : L"CURRENT_USER\\Software");
    // The key is known from the command line: its values are read while the
    // windows are built.
    HANDLE reader = CreateThread(nullptr, 0, ReadValues, nullptr, 0, nullptr);

    // The classes for the bars, the lists, the tree and the combo box must be registered before
    // CreateBars and CreatePanes.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW frameClass = {sizeof(frameClass)};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = instance;
    frameClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = L"FloorFrame";
    RegisterClassExW(&frameClass);
    // The splitter copies the frame's class, with its own procedure and no icon.
    WNDCLASSEXW splitterClass = frameClass;
    splitterClass.lpfnWndProc = SplitterProc;
    splitterClass.hIcon = nullptr;
    splitterClass.lpszClassName = L"FloorSplitter";
    RegisterClassExW(&splitterClass);

    // Created without WS_VISIBLE, so the bars, panes, layout and rows are all in place before the
    // first paint.
    g_frame = CreateWindowExW(0, L"FloorFrame", L"Floor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, 0,
                              CW_USEDEFAULT, 0, nullptr, LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME)),
                              instance, nullptr);
    CreateBars(g_frame);
    CreatePanes(g_frame);
    Layout(g_frame);
    // A third of the list's width for each value column and a quarter for each search column.
    SetDefaultColumnWidths(g_list, 3);
    SetDefaultColumnWidths(g_search, 4);

    // The rows go in while the frame is still hidden: one paint draws them.
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    // Only after the wait: from here on the main thread alone reads g_start.values, through
    // GetRowText.
    FillList();
    ShowWindow(g_frame, SW_SHOW);
    UpdateWindow(g_frame);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    LocalFree(argv);
    return 0;
}
