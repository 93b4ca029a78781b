/*
 * Holds the root key table and the helpers that read internal key paths: matching root names with
 * case ignored, splitting long subkey texts into pieces that can be opened, deciding which paths
 * are protected, opening or creating keys, and showing registry errors. g_rootKeyNames and
 * g_rootKeyHandles share one row order, so an index found in one reads the matching entry of the
 * other.
 */
#include "registry/RegKeyPath.h"

#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"

#include <cwchar>

const wchar_t* const g_rootKeyNames[ROOT_KEY_COUNT] = {
    L"CLASSES_ROOT", L"CURRENT_CONFIG", L"CURRENT_USER", L"LOCAL_MACHINE", L"USERS",
};

const HKEY g_rootKeyHandles[ROOT_KEY_COUNT] = {
    HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
};

const std::wstring g_strCrLf = L"\r\n";

// index must lie in 0..ROOT_KEY_COUNT-1; neither accessor checks it.
const wchar_t* GetRootKeyName(int index)
{
    return g_rootKeyNames[index];
}

HKEY GetRootKeyHandle(int index)
{
    return g_rootKeyHandles[index];
}

HKEY RootKeyFromName(std::wstring_view name)
{
    for (int i = 0; i < ROOT_KEY_COUNT; ++i) {
        if (EqualsNoCase(name, g_rootKeyNames[i]))
            return g_rootKeyHandles[i];
    }
    return nullptr;
}

// start must not pass the text's end. When the rest fits, it is one piece ending at the text's
// end. Otherwise the search walks back from index start+MAX_OPEN_PIECE_LENGTH to the nearest
// backslash: with MAX_PATH 260, a backslash at start+260 gives pieceLength 260 and next start+261,
// skipping that backslash.
BOOL NextKeyPathPiece(std::wstring_view text, size_t start, size_t& pieceLength, size_t& next)
{
    if (text.size() - start <= MAX_OPEN_PIECE_LENGTH) {
        pieceLength = text.size() - start;
        next = text.size();
        return TRUE;
    }
    for (size_t p = start + MAX_OPEN_PIECE_LENGTH; p > start; --p) {
        if (text[p] == L'\\') {
            pieceLength = p - start;
            next = p + 1;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsPredefinedRootKey(HKEY key)
{
    for (HKEY root : g_rootKeyHandles) {
        if (key == root)
            return TRUE;
    }
    return FALSE;
}

BOOL IsSameOrSubPath(const wchar_t* path, const wchar_t* base)
{
    const std::wstring_view p = path != nullptr ? path : L"";
    const std::wstring_view b = base != nullptr ? base : L"";
    if (EqualsNoCase(p, b))
        return TRUE;
    // The computer level holds everything, but only the empty path is "at" it.
    if (b.empty() || p.size() <= b.size() || p[b.size()] != L'\\')
        return FALSE;
    // Reached only when the character after base's length is a backslash, so base
    // "CURRENT_USER\So" does not take in "CURRENT_USER\Soft".
    return EqualsNoCase(p.substr(0, b.size()), b);
}

BOOL PathIsUnderRoot(std::wstring_view path, const wchar_t* rootName)
{
    if (rootName == nullptr)
        return FALSE;
    return EqualsNoCase(path.substr(0, path.find(L'\\')), rootName);
}

BOOL IsProtectedKeyPath(std::wstring_view path)
{
    // The registry opens a subkey text with trailing backslashes as the key itself.
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    const size_t separator = path.find(L'\\');
    if (separator == std::wstring_view::npos)
        return TRUE;  // the computer level or a root key
    // "LOCAL_MACHINE\SOFTWARE" is protected, "LOCAL_MACHINE\SOFTWARE\X" and "CURRENT_USER\X" are
    // not.
    return PathIsUnderRoot(path, L"LOCAL_MACHINE") &&
           path.find(L'\\', separator + 1) == std::wstring_view::npos;
}

BOOL CreateRegKey(HKEY parent, const wchar_t* subKey, BOOL acceptExisting, HKEY* outKey, REGSAM access)
{
    // Open before creating: RegCreateKeyExW without a class on an existing key may
    // clear that key's class (Wine does), and an existing key must stay as it is.
    HKEY key = nullptr;
    BOOL created = FALSE;
    if (RegOpenKeyExW(parent, subKey, 0, access, &key) != ERROR_SUCCESS) {
        key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            return FALSE;
        // A key that another writer made between the failed open and this call reports
        // REG_OPENED_EXISTING_KEY and counts as existing.
        created = disposition == REG_CREATED_NEW_KEY;
    }
    // The handle is handed out even when the result is FALSE, so a caller passing outKey must
    // close it also when an existing key is refused.
    if (outKey != nullptr)
        *outKey = key;
    else
        RegCloseKey(key);
    return acceptExisting || created;
}

void ShowRegError(LONG code, const wchar_t* text, BOOL showBox)
{
    std::wstring message = text != nullptr ? text : L"";
    // Code 0 shows the caller's text alone; a failed system lookup likewise adds only the line
    // break.
    if (code != 0) {
        wchar_t* systemText = nullptr;
        DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                                      static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&systemText), 0,
                                      nullptr);
        CLocalMem owner(systemText);
        if (text != nullptr)
            message += L'\n';
        if (length != 0 && systemText != nullptr)
            message.append(systemText, length);
    }
    if (showBox)
        AfxMessageBox(message.c_str(), MB_OK);
}
