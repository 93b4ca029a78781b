#include "document/RegItemList.h"

#include "document/NameDlg.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/EzReg.h"
#include "registry/RegExport.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"

#include <cstring>
#include <limits>
#include <optional>

const CLIPFORMAT g_cfRegItemList = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"EbrinRegItemList"));
const CLIPFORMAT g_cfShellIDList = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Shell IDList Array"));

namespace {

constexpr size_t kHeaderSize = 5;  // count and move byte
// The smallest item: kind, two lengths and two empty texts (their NULs).
constexpr size_t kSmallestItemSize = 4 + 4 + 2 + 4 + 2;

// Reads the little-endian 32-bit number at data[offset]; the caller checked the bounds.
DWORD ReadDword(const BYTE* data, size_t offset)
{
    DWORD value;
    std::memcpy(&value, data + offset, sizeof(value));  // the block holds no alignment
    return value;
}

void WriteDword(BYTE*& out, DWORD value)
{
    std::memcpy(out, &value, sizeof(value));
    out += sizeof(value);
}

size_t CountedStringSize(const std::wstring& text)
{
    // The stored length is that of the text up to its first NUL, as lstrlenW sees it.
    return 2 * wcslen(text.c_str()) + 2;
}

void WriteCountedString(BYTE*& out, const std::wstring& text)
{
    const size_t length = CountedStringSize(text);
    WriteDword(out, static_cast<DWORD>(length));
    std::memcpy(out, text.c_str(), length);  // the text and its NUL
    out += length;
}

// Reads one counted string at data[pos]: a length that fits the block, is even and
// at least the NUL, and a NUL inside it. The text is taken up to that NUL; pos moves
// on by 4 + the stored length.
bool ReadCountedString(const BYTE* data, size_t size, size_t& pos, std::wstring& text)
{
    if (size - pos < 4)
        return false;
    const DWORD length = ReadDword(data, pos);
    pos += 4;
    if (length < 2 || length % 2 != 0 || length > size - pos)
        return false;
    const size_t units = length / 2;
    text.clear();
    size_t i = 0;
    for (; i < units; ++i) {
        wchar_t c;
        std::memcpy(&c, data + pos + 2 * i, sizeof(c));
        if (c == L'\0')
            break;
        text += c;
    }
    if (i == units)
        return false;  // no NUL inside the stored length
    pos += length;
    return true;
}

}  // namespace

CRegItemList::CRegItemList() = default;

CRegItemList::CRegItemList(COleDataObject* data)
{
    ReadFrom(data, 0);
}

CRegItemList::~CRegItemList() = default;

void CRegItemList::Clear()
{
    m_nCount = 0;
    m_keyPaths.RemoveAll();
    m_keyPathOf.clear();
    m_names.RemoveAll();
    m_kinds.clear();
    m_bMove = 0;
}

void CRegItemList::AddItem(const std::wstring& keyPath, const std::wstring& name, DWORD kind)
{
    if (m_keyPaths.empty() || m_keyPaths.back() != keyPath)
        m_keyPaths.Add(keyPath);
    m_keyPathOf.push_back(m_keyPaths.GetSize() - 1);
    m_names.Add(name);
    m_kinds.push_back(kind);
    ++m_nCount;
}

void CRegItemList::Reserve(int count)
{
    if (count <= m_nCount)
        return;
    const size_t items = static_cast<size_t>(count);
    m_keyPathOf.reserve(items);
    m_names.reserve(items);
    m_kinds.reserve(items);
}

void CRegItemList::AddKey(const wchar_t* path, const wchar_t* name)
{
    const std::wstring full = path != nullptr ? path : L"";
    if (name != nullptr) {
        AddItem(full, name, 0);
        return;
    }
    const size_t end = full.find_last_not_of(L'\\');
    const std::wstring trimmed = end == std::wstring::npos ? std::wstring() : full.substr(0, end + 1);
    const size_t slash = trimmed.rfind(L'\\');
    if (slash == std::wstring::npos)
        AddItem(std::wstring(), trimmed, 0);
    else
        AddItem(trimmed.substr(0, slash), trimmed.substr(slash + 1), 0);
}

// An index out of range answers for item 0; an empty list has nothing to index and
// answers with an empty key item.
const std::wstring& CRegItemList::GetKeyPath(int i) const
{
    static const std::wstring none;
    return m_nCount == 0 ? none : m_keyPaths.GetAt(m_keyPathOf[static_cast<size_t>(i >= 0 && i < m_nCount ? i : 0)]);
}

const std::wstring& CRegItemList::GetName(int i) const
{
    static const std::wstring none;
    return m_nCount == 0 ? none : m_names.GetAt(i >= 0 && i < m_nCount ? i : 0);
}

DWORD CRegItemList::GetKind(int i) const
{
    return m_nCount == 0 ? 0 : m_kinds[static_cast<size_t>(i >= 0 && i < m_nCount ? i : 0)];
}

const std::wstring& CRegItemList::GetItemPath(int i)
{
    const std::wstring& keyPath = GetKeyPath(i);
    const std::wstring& name = GetName(i);
    if (keyPath.empty())
        m_strItemPath = name;
    else if (name.empty() && !IsKey(i))
        m_strItemPath = keyPath;
    else
        m_strItemPath = keyPath + (IsKey(i) ? L'\\' : L'\t') + name;
    return m_strItemPath;
}

std::wstring CRegItemList::GetDescription() const
{
    if (m_nCount != 1)
        return Format(L"%d Item(s)", m_nCount);
    const std::wstring& keyPath = GetKeyPath(0);
    const std::wstring& name = GetName(0);
    if (name.empty())
        return Format(L"default value of \"%s\"", keyPath.c_str());
    if (keyPath.empty())
        return Format(L"\"%s\"", name.c_str());
    return Format(L"\"%s\" from \"%s\"", name.c_str(), keyPath.c_str());
}

std::wstring CRegItemList::GetText() const
{
    std::wstring text;
    std::wstring line;
    std::optional<std::wstring> previousValueKey;  // whose header the last value line follows; none after a key item
    bool first = true;
    for (int i = 0; i < m_nCount; ++i) {
        // A name holding a line break would end its line in the script, and what
        // follows it would land in another key when the text is imported: such an
        // item is left out of the text (the private list still carries it).
        const std::wstring& keyPath = GetKeyPath(i);
        if (!IsScriptWritableName(keyPath) || !IsScriptWritableName(GetName(i)))
            continue;
        if (IsKey(i)) {
            const std::wstring path = keyPath.empty() ? GetName(i) : keyPath + L'\\' + GetName(i);
            CEzReg key(path);
            key.FormatKeyHeader(line);
            if (first)
                text = line;
            else
                AppendLine(text, line);
            // The lines after this header belong to this key: the next value line
            // needs its own key's header again, or an import would put it here.
            previousValueKey.reset();
        } else {
            CEzReg key(keyPath);
            if (keyPath != previousValueKey) {
                previousValueKey = keyPath;
                key.FormatKeyHeader(line);
                AppendLine(text, line);
            }
            if (key.QueryValue(GetName(i).c_str())) {
                key.FormatValueLine(line);
                AppendLine(text, line);
            }
        }
        first = false;
    }
    return text;
}

size_t CRegItemList::GetDataSize() const
{
    size_t size = kHeaderSize;
    for (int i = 0; i < m_nCount; ++i)
        size += 12 + CountedStringSize(GetKeyPath(i)) + CountedStringSize(m_names.GetAt(i));
    return size;
}

BOOL CRegItemList::WriteTo(HGLOBAL* block) const
{
    if (block == nullptr)
        return FALSE;
    const size_t size = GetDataSize();
    if (size > std::numeric_limits<DWORD>::max())
        return FALSE;
    HGLOBAL allocated = nullptr;
    if (*block != nullptr) {
        if (GlobalSize(*block) < size)
            return FALSE;
    } else {
        allocated = GlobalAlloc(GMEM_MOVEABLE, size);
        if (allocated == nullptr)
            return FALSE;
    }
    HGLOBAL target = allocated != nullptr ? allocated : *block;
    BYTE* start = static_cast<BYTE*>(GlobalLock(target));
    if (start == nullptr) {
        if (allocated != nullptr)
            GlobalFree(allocated);
        return FALSE;
    }
    BYTE* out = start;
    WriteDword(out, static_cast<DWORD>(m_nCount));
    *out++ = m_bMove;
    for (int i = 0; i < m_nCount; ++i) {
        WriteDword(out, m_kinds[static_cast<size_t>(i)]);
        WriteCountedString(out, GetKeyPath(i));
        WriteCountedString(out, m_names.GetAt(i));
    }
    GlobalUnlock(target);
    if (allocated != nullptr)
        *block = allocated;
    return TRUE;
}

BOOL CRegItemList::ReadFromBytes(const BYTE* data, size_t size, int limit)
{
    Clear();
    if (data == nullptr || size < kHeaderSize)
        return FALSE;
    const DWORD stored = ReadDword(data, 0);
    // A count that the block cannot hold is a damaged block, whatever the limit.
    if (stored == 0 || stored > (size - kHeaderSize) / kSmallestItemSize)
        return FALSE;
    const DWORD count = limit > 0 && static_cast<DWORD>(limit) < stored ? static_cast<DWORD>(limit) : stored;
    const BYTE move = data[4];
    size_t pos = kHeaderSize;
    std::wstring keyPath;
    std::wstring name;
    for (DWORD i = 0; i < count; ++i) {
        if (size - pos < 4) {
            Clear();
            return FALSE;
        }
        const DWORD kind = ReadDword(data, pos);
        pos += 4;
        if (!ReadCountedString(data, size, pos, keyPath) || !ReadCountedString(data, size, pos, name) ||
            !IsValidItem(keyPath, name, kind)) {
            Clear();
            return FALSE;
        }
        AddItem(keyPath, name, kind);
    }
    m_bMove = move != 0 ? 1 : 0;
    return TRUE;
}

BOOL CRegItemList::IsWellFormedKeyPath(std::wstring_view path)
{
    if (path.empty())
        return FALSE;
    const size_t slash = path.find(L'\\');
    const std::wstring_view root = path.substr(0, slash);
    if (RootKeyFromName(root) == nullptr)
        return FALSE;
    if (slash == std::wstring_view::npos)
        return TRUE;
    // Every component after the root is a name: no empty one, so no doubled or
    // trailing backslash.
    std::wstring_view rest = path.substr(slash + 1);
    while (true) {
        const size_t next = rest.find(L'\\');
        if (rest.substr(0, next).empty())
            return FALSE;
        if (next == std::wstring_view::npos)
            return TRUE;
        rest = rest.substr(next + 1);
    }
}

BOOL CRegItemList::IsValidItem(std::wstring_view keyPath, std::wstring_view name, DWORD kind)
{
    if (kind != 0)
        return IsWellFormedKeyPath(keyPath);
    if (name.empty() || name.find(L'\\') != std::wstring_view::npos)
        return FALSE;
    return keyPath.empty() || IsWellFormedKeyPath(keyPath);
}

BOOL CRegItemList::CanDropOn(const wchar_t* target, std::wstring& errorText) const
{
    errorText.clear();
    const wchar_t* targetPath = target != nullptr ? target : L"";
    CEzReg targetKey(targetPath);
    // Every item passes the checks by name first; then one guard key in the target
    // serves the look for other roads from all the keys. The complete look goes
    // with each key's copy, which walks the key anyway.
    std::vector<std::wstring> keyPaths;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_bMove && _wcsicmp(GetKeyPath(i).c_str(), targetPath) == 0) {
            errorText = L"The source and destination keys are the same.";
            return FALSE;
        }
        if (!IsKey(i))
            continue;
        const std::wstring& keyPath = GetKeyPath(i);
        std::wstring path = keyPath.empty() ? GetName(i) : keyPath + L'\\' + GetName(i);
        if (RootKeyFromName(path) != nullptr) {
            errorText = m_bMove ? path + L" can not be moved." : Format(LoadStr(IDS_ROOT_NOT_COPIED).c_str(), path.c_str());
            return FALSE;
        }
        if (m_bMove && _wcsicmp(path.c_str(), targetPath) == 0) {
            errorText = L"The source and destination keys are the same.";
            return FALSE;
        }
        if (!targetKey.CheckCopyTargetPath(path.c_str(), errorText))
            return FALSE;
        keyPaths.push_back(std::move(path));
    }
    if (m_nCount == 0)
        return FALSE;
    return targetKey.CheckCopyTargetRoads(keyPaths, errorText);
}

BOOL CRegItemList::Paste(const wchar_t* target, BOOL targetChecked)
{
    CWaitCursor wait;
    m_nPasteFailures = 0;
    m_strPasteReason.clear();
    m_nPasteReasons = 0;
    m_bPasteReasonIsRefusal = FALSE;
    const std::wstring targetPath = target != nullptr ? target : L"";
    CEzReg targetKey(targetPath);
    bool reclipboard = m_bMove && m_bFromClipboard;
    CRegItemList fresh;
    CRegItemList left;  // the items still at their old place
    int pasted = 0;
    std::wstring written;
    std::wstring refusal;
    int i = 0;
    for (; i < m_nCount && !targetKey.m_bPasteStopped; ++i) {
        const std::wstring itemPath = GetItemPath(i);
        BOOL ok;
        refusal.clear();
        if (IsKey(i)) {
            // Several keys of one name would each ask about the next free name: the
            // user may stop the rest at any of them.
            targetKey.m_bOfferStop = i + 1 < m_nCount;
            ok = targetKey.PasteKey(itemPath.c_str(), m_bMove, &written, targetChecked, &refusal);
        } else {
            ok = targetKey.PasteValue(GetKeyPath(i).c_str(), GetName(i).c_str(), m_bMove, &written);
        }
        if (ok)
            ++pasted;
        else
            ++m_nPasteFailures;
        // What really happened, for the caller's box: a refusal of the target or the
        // registry layer's account of the failure.
        const std::wstring& reason = !refusal.empty() ? refusal : targetKey.m_strFailure;
        if (!ok && !reason.empty() && m_nPasteReasons++ == 0) {
            m_strPasteReason = reason;
            m_bPasteReasonIsRefusal = !refusal.empty();
        }
        if (!reclipboard)
            continue;
        // A key is written unless the user kept it; a value always is, the default
        // value under its own empty name too.
        const bool wrote = ok && (!IsKey(i) || !written.empty());
        if (!ok && m_nCount == 1) {
            reclipboard = false;  // the clipboard's list still names the item where it is
        } else if (wrote) {
            // Where the item is now, under the name the registry layer gave it.
            fresh.AddItem(targetPath, written, m_kinds[static_cast<size_t>(i)]);
        } else {
            // Not moved (failed, or the user kept it): it is still at its old place.
            fresh.AddItem(GetKeyPath(i), GetName(i), m_kinds[static_cast<size_t>(i)]);
            left.AddItem(GetKeyPath(i), GetName(i), m_kinds[static_cast<size_t>(i)]);
        }
    }
    // The items after a stop stay where they are.
    m_nPasteSkipped = m_nCount - i;
    for (; reclipboard && i < m_nCount; ++i)
        left.AddItem(GetKeyPath(i), GetName(i), m_kinds[static_cast<size_t>(i)]);
    if (reclipboard && pasted > 0) {
        // A stopped paste leaves the rest cut, as the user left it: a later paste
        // moves it. A finished one leaves a copy of everything at its new place.
        if (targetKey.m_bPasteStopped) {
            left.SetMove(TRUE);
            left.CopyToClipboard();
        } else {
            fresh.CopyToClipboard();
        }
    }
    return m_nCount > 0 && m_nPasteFailures == 0;
}

void CRegItemList::CreateBookmarks()
{
    CNameDlg dialog(AfxGetMainWnd());
    for (int i = 0; i < m_nCount; ++i) {
        dialog.m_strKey = GetItemPath(i);
        if (dialog.DoModal() != IDOK)
            break;
    }
}
