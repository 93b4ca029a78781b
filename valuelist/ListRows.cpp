#include "valuelist/ListRows.h"

#include <commctrl.h>

#include <atomic>
#include <climits>
#include <cwchar>
#include <vector>

#include "document/ValueLinks.h"
#include "document/VestuDoc.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "registry/RegPath.h"

namespace {

const wchar_t* const kTypeNames[] = {
    L"REG_NONE",
    L"REG_SZ",
    L"REG_EXPAND_SZ",
    L"REG_BINARY",
    L"REG_DWORD",
    L"REG_DWORD_BIG_ENDIAN",
    L"REG_LINK",
    L"REG_MULTI_SZ",
    L"REG_RESOURCE_LIST",
    L"REG_FULL_RESOURCE_DESCRIPTOR",
    L"REG_RESOURCE_REQUIREMENTS_LIST",
    L"REG_QWORD",
};
constexpr DWORD kNamedTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// The types the value editor can write, in the order of their icons (1 on).
const DWORD kIconTypes[] = {REG_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};

// The Type cell is read back through a buffer of this size.
constexpr int kTypeTextCapacity = 100;
// Indirect strings resolve into a buffer of this size.
constexpr UINT kInfoCapacity = 260;

seams::LoadIndirectStringFn GetIndirectStringResolver()
{
    // Loaded once and kept for the process's life: the library is a system one
    // that the process uses anyway, and any thread may resolve strings.
    static const seams::LoadIndirectStringFn resolver = [] {
        HMODULE module = LoadLibraryW(L"shlwapi.dll");
        return module != nullptr
                   ? reinterpret_cast<seams::LoadIndirectStringFn>(GetProcAddress(module, MAKEINTRESOURCEA(487)))
                   : nullptr;
    }();
    return resolver;
}

}  // namespace

namespace seams {

LoadIndirectStringFn g_pfnLoadIndirectString = nullptr;

}  // namespace seams

LPARAM MakeRowData(int kind)
{
    // Serials only need to differ among the rows of one list; a sort that still
    // meets a repeated one (after four billion rows) numbers those rows afresh.
    static std::atomic<DWORD> s_nextSerial{1};
    const DWORD serial = s_nextSerial.fetch_add(1, std::memory_order_relaxed);
    return static_cast<LPARAM>((static_cast<ULONG_PTR>(serial) << 32) |
                               (static_cast<ULONG_PTR>(static_cast<DWORD>(kind) & 0xFFFF) << 16));
}

const wchar_t* GetTypeText(DWORD type, wchar_t (&buffer)[16])
{
    if (type < kNamedTypeCount)
        return kTypeNames[type];
    const std::wstring text = Format(L"0x%x", type);
    wcsncpy(buffer, text.c_str(), 15);
    buffer[15] = L'\0';
    return buffer;
}

std::wstring GetTypeText(DWORD type)
{
    wchar_t buffer[16];
    return GetTypeText(type, buffer);
}

DWORD ParseTypeText(const std::wstring& text)
{
    if (text.empty())
        return 0;
    if (text[0] == L'0') {
        const wchar_t* digits = text.c_str() + 1;
        if (*digits == L'x' || *digits == L'X')
            ++digits;
        return static_cast<DWORD>(wcstoul(digits, nullptr, 16));
    }
    for (DWORD type = 0; type < kNamedTypeCount; ++type) {
        if (text == kTypeNames[type])
            return type;
    }
    return 0;
}

int GetTypeImage(DWORD type)
{
    for (int i = 0; i < static_cast<int>(sizeof(kIconTypes) / sizeof(kIconTypes[0])); ++i) {
        if (kIconTypes[i] == type)
            return i + 1;
    }
    return IMAGE_OTHER_TYPE;
}

BOOL IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

int GetLinkImage(const wchar_t* text, BOOL registryPath)
{
    if (text == nullptr || *text == L'\0')
        return -1;
    if (registryPath)
        return IMAGE_KEY;
    if (FindGuid(text, nullptr))
        return IMAGE_GUID_LINK;
    if (FindFilePath(text, nullptr))
        return IMAGE_FILE_LINK;
    return -1;
}

int GetLinkImage(const wchar_t* text)
{
    return GetLinkImage(text, text != nullptr && LooksLikeRegistryPath(text));
}

BOOL LoadIndirectString(const wchar_t* source, wchar_t* buffer, UINT size)
{
    // Only a text that begins with '@' is indirect; the resolution would hand any
    // other text back unchanged, which counts as no result.
    if (source == nullptr || source[0] != L'@' || buffer == nullptr || size == 0)
        return FALSE;
    // A module on a share or a device would be opened just because a value is
    // shown: such a string is left as it is.
    if (IsRemoteOrDevicePath(source + 1))
        return FALSE;
    seams::LoadIndirectStringFn resolve =
        seams::g_pfnLoadIndirectString != nullptr ? seams::g_pfnLoadIndirectString : GetIndirectStringResolver();
    if (resolve == nullptr)
        return FALSE;
    buffer[0] = L'\0';
    if (FAILED(resolve(source, buffer, size, nullptr)))
        return FALSE;
    buffer[size - 1] = L'\0';
    return wcscmp(buffer, source) != 0;
}

std::wstring GetDataCellText(const std::wstring& text, DWORD type)
{
    if (type != REG_MULTI_SZ)
        return text;
    std::wstring line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            line += L' ';
            ++i;
        } else {
            line += text[i];
        }
    }
    return line;
}

int InsertListRow(HWND list, const CRowColumns& columns, const wchar_t* name, const wchar_t* data, DWORD type,
                  int kind)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // An index past the end appends: no need to ask for the count first.
    item.iItem = INT_MAX;
    item.pszText = const_cast<wchar_t*>(name != nullptr ? name : L"");
    item.iImage = kind == ROW_VALUE ? GetTypeImage(type) : IMAGE_KEY;
    item.lParam = MakeRowData(kind);
    const int row = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
        return -1;
    if (kind != ROW_KEY) {
        wchar_t typeBuffer[16];
        SetCell(list, row, columns.nType, GetTypeText(type, typeBuffer), kNoCellImage);
    }
    if (data == nullptr || *data == L'\0')
        return row;
    // Values of other types get neither a link icon nor an Info text.
    const BOOL stringData = kind == ROW_KEY || IsStringType(type);
    const std::wstring shown = GetDataCellText(data, kind == ROW_KEY ? REG_SZ : type);
    SetCell(list, row, columns.nData, shown.c_str(), stringData ? GetLinkImage(data) : kNoCellImage);
    if (stringData && IsStringType(type)) {
        wchar_t info[kInfoCapacity];
        if (LoadIndirectString(data, info, kInfoCapacity))
            SetCell(list, row, columns.nInfo, info, kNoCellImage);
    }
    return row;
}

std::wstring GetCellText(HWND list, int row, int column)
{
    // LVM_GETITEMTEXT tells only how much it copied: grow until it stops filling.
    std::vector<wchar_t> buffer(kTypeTextCapacity + 156);
    for (;;) {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        buffer[0] = L'\0';
        const size_t copied = static_cast<size_t>(
            ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        if (copied + 1 < buffer.size() || buffer.size() >= 0x10000000u)
            return std::wstring(buffer.data(), copied < buffer.size() ? copied : 0);
        buffer.resize(buffer.size() * 4);
    }
}

BOOL SetCell(HWND list, int row, int column, const wchar_t* text, int image)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    item.iImage = image < 0 ? kNoCellImage : image;
    return ::SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

BOOL SetCellText(HWND list, int row, int column, const wchar_t* text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    return ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != 0;
}

void SettleLayout(HWND list)
{
    RECT client = {};
    if (!::GetClientRect(list, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    HDC screen = ::GetDC(list);
    if (screen == nullptr)
        return;
    CMemoryDC memory(::CreateCompatibleDC(screen));
    // One pixel is enough: the metrics and scroll bars are worked out whatever the
    // area painted, and the rows outside it are not drawn at all.
    CGdiBitmap bitmap(::CreateCompatibleBitmap(screen, 1, 1));
    ::ReleaseDC(list, screen);
    if (!memory || !bitmap)
        return;
    const HGDIOBJ previous = ::SelectObject(memory.Get(), bitmap.Get());
    ::SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT | PRF_ERASEBKGND);
    ::SelectObject(memory.Get(), previous);
}
