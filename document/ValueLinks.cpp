#include "document/ValueLinks.h"

#include <shlwapi.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/RegPath.h"

namespace seams {

PathFileExistsFn g_pfnPathFileExists = ::PathFileExistsW;
PathFindOnPathFn g_pfnPathFindOnPath = ::PathFindOnPathW;

}  // namespace seams

const wchar_t* const g_guidDefinitionKeys[GUID_DEFINITION_KEY_COUNT] = {
    L"CLSID", L"Interface", L"TypeLib", L"AppID", L"Component Categories",
};

namespace {

// Environment variables of a datum expand into this many characters.
constexpr size_t kExpandCapacity = 512;

constexpr wchar_t kDevicePrefix[] = L"\\Device\\";
constexpr wchar_t kFilePrefix[] = L"file:";
constexpr wchar_t kSystem32[] = L"system32";
constexpr wchar_t kSystemRootPrefix[] = L"\\SystemRoot\\";

bool IsLetter(wchar_t c)
{
    return c != L'\0' && ::IsCharAlphaW(c);
}

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A character at which a path ends: control characters and those a file name
// cannot hold.
bool EndsPath(wchar_t c)
{
    return c < 0x20 || c == 0x7F || wcschr(L",;|<>*?\"", c) != nullptr;
}

// A character at which a command line is shortened while looking for its file.
bool IsShorteningSeparator(wchar_t c)
{
    return c != L'\0' && wcschr(L",;\\/ ", c) != nullptr;
}

// A path made of separators alone names no file of its own (a lone backslash
// would be the current drive's root).
bool NamesSomething(const std::wstring& path)
{
    for (wchar_t c : path) {
        if (!IsShorteningSeparator(c))
            return true;
    }
    return false;
}

const wchar_t* SkipBlanksAndQuotes(const wchar_t* text)
{
    while (*text == L'"' || std::iswspace(*text))
        ++text;
    return text;
}

// A full path replaces the directory it would be appended to: a drive letter and a
// colon, or two backslashes.
bool IsFullPath(const std::wstring& path)
{
    return (path.size() >= 2 && IsLetter(path[0]) && path[1] == L':') ||
           (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

// Resolves the "." and ".." parts of a path. A ".." never climbs above the drive or
// the share's server; other parts, empty ones included, stay as they are.
std::wstring ResolveDots(const std::wstring& path)
{
    size_t start = 0;
    std::wstring root;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        root = L"\\\\";
        start = 2;
    }
    std::vector<std::wstring> parts;
    size_t fixedParts = root.empty() ? 0 : 1;  // the server of a share stays
    if (root.empty() && path.size() >= 2 && path[1] == L':')
        fixedParts = 1;  // the drive stays
    for (size_t from = start;;) {
        const size_t slash = path.find(L'\\', from);
        std::wstring part = path.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from);
        const bool last = slash == std::wstring::npos;
        if (part == L"." || part == L"..") {
            if (part == L".." && parts.size() > fixedParts)
                parts.pop_back();
            if (last)
                parts.emplace_back();  // the path named a folder: keep its backslash
        } else {
            parts.push_back(std::move(part));
        }
        if (last)
            break;
        from = slash + 1;
    }
    std::wstring out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += L'\\';
        out += parts[i];
    }
    return out;
}

// The Windows directory with rest appended: a full rest replaces the directory, any
// other is put below it after its leading backslashes; "." and ".." are resolved.
// Built in a string of its own, so a rest of any length fits.
std::wstring AppendToWindowsDirectory(const std::wstring& rest)
{
    if (IsFullPath(rest))
        return ResolveDots(rest);
    wchar_t directory[MAX_PATH] = L"";
    const UINT length = ::GetWindowsDirectoryW(directory, MAX_PATH);
    std::wstring path(directory, length < MAX_PATH ? length : 0);
    const size_t first = rest.find_first_not_of(L'\\');
    if (first != std::wstring::npos) {
        if (!path.empty() && path.back() != L'\\')
            path += L'\\';
        path.append(rest, first, std::wstring::npos);
    }
    return ResolveDots(path);
}

}  // namespace

// ---- GUIDs ----------------------------------------------------------------------

int CountHexDigits(const wchar_t*& text)
{
    int count = 0;
    while (*text != L'\0' && std::iswxdigit(*text)) {
        ++text;
        ++count;
    }
    return count;
}

BOOL IsGuidBody(const wchar_t*& text)
{
    static const int kGroups[] = {8, 4, 4, 4, 12};
    for (int group = 0; group < 5; ++group) {
        if (group > 0) {
            if (*text != L'-')
                return FALSE;
            ++text;
        }
        if (CountHexDigits(text) != kGroups[group])
            return FALSE;
    }
    return TRUE;
}

BOOL IsBracedGuid(const wchar_t* text)
{
    if (text == nullptr || *text != L'{')
        return FALSE;
    const wchar_t* p = text + 1;
    return IsGuidBody(p) && *p == L'}';
}

BOOL FindGuid(const wchar_t* text, std::wstring* guid)
{
    if (text == nullptr)
        return FALSE;
    const wchar_t* p = text;
    if (IsGuidBody(p)) {
        if (guid != nullptr)
            guid->assign(text, 36);
        return TRUE;
    }
    for (const wchar_t* brace = wcschr(text, L'{'); brace != nullptr; brace = wcschr(brace + 1, L'{')) {
        if (IsBracedGuid(brace)) {
            if (guid != nullptr)
                guid->assign(brace, 38);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FindGuidDefinition(const wchar_t* guid, std::wstring& subkey, std::wstring& path)
{
    if (guid == nullptr)
        return FALSE;
    // Exactly one backslash between the parts, as a path append puts it.
    while (*guid == L'\\')
        ++guid;
    for (const wchar_t* name : g_guidDefinitionKeys) {
        subkey = name;
        path = GetRootKeyName(0);
        path += L'\\';
        path += name;
        path += L'\\';
        path += guid;
        CEzReg reg(path);
        if (reg.IsAccessible())
            return TRUE;
    }
    return FALSE;
}

// ---- Files ----------------------------------------------------------------------

BOOL ExpandEnvironment(const wchar_t* text, size_t capacity, std::wstring& out)
{
    if (text == nullptr || capacity == 0)
        return FALSE;
    std::vector<wchar_t> buffer(capacity);
    const DWORD needed = ::ExpandEnvironmentStringsW(text, buffer.data(), static_cast<DWORD>(capacity));
    if (needed == 0 || needed > capacity)
        return FALSE;
    buffer[capacity - 1] = L'\0';
    out.assign(buffer.data());
    return TRUE;
}

BOOL IsDrivePath(const wchar_t* text)
{
    if (text == nullptr)
        return FALSE;
    if (IsLetter(text[0]) && (text[1] == L':' || text[1] == L'?') && (text[2] == L'\\' || text[2] == L'\0'))
        return TRUE;
    if (text[0] == L'\\' && text[1] == L'\\' && IsLetter(text[2]))
        return TRUE;
    return text[0] == L'\\' && IsLetter(text[1]);
}

BOOL IsRemoteOrDevicePath(const wchar_t* text)
{
    if (text == nullptr)
        return FALSE;
    std::wstring expanded;
    if (!ExpandEnvironment(text, kExpandCapacity, expanded))
        expanded = text;
    const wchar_t* p = SkipBlanksAndQuotes(expanded.c_str());
    p += StartsWithNoCase(p, kFilePrefix);
    return (IsSlash(p[0]) && IsSlash(p[1])) || StartsWithNoCase(p, L"\\??\\") != 0 ||
           StartsWithNoCase(p, kDevicePrefix) != 0;
}

BOOL FileExists(const wchar_t* path, BOOL expanded)
{
    if (path == nullptr || *path == L'\0')
        return FALSE;
    if (seams::g_pfnPathFileExists(path))
        return TRUE;
    if (!expanded)
        return FALSE;
    std::wstring text;
    const BOOL didExpand = ExpandEnvironment(path, kExpandCapacity, text);
    if (didExpand && seams::g_pfnPathFileExists(text.c_str()))
        return TRUE;
    if (path[0] != L'"')
        return FALSE;
    // The quoted part alone, looked for only inside the text: without a closing
    // quote there is none.
    if (!didExpand)
        text = path;
    if (text.empty() || text[0] != L'"')
        return FALSE;
    const size_t close = text.find(L'"', 1);
    if (close == std::wstring::npos || close == 1)
        return FALSE;
    return seams::g_pfnPathFileExists(text.substr(1, close - 1).c_str());
}

BOOL FindOnPath(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return FALSE;
    // The search writes what it finds into the buffer: a copy of the system's size,
    // so the caller's text stays as it is.
    wchar_t buffer[MAX_PATH];
    if (wcslen(path) >= MAX_PATH)
        return FALSE;
    wcscpy(buffer, path);
    return seams::g_pfnPathFindOnPath(buffer, nullptr);
}

BOOL FindFilePath(const wchar_t* text, std::wstring* path)
{
    if (text == nullptr || *text == L'\0' || StartsWithNoCase(text, kDevicePrefix))
        return FALSE;
    std::wstring work;
    if (!ExpandEnvironment(text, kExpandCapacity, work))
        work.assign(text, wcsnlen(text, kExpandCapacity - 1));

    const wchar_t* rest = SkipBlanksAndQuotes(work.c_str());
    rest += StartsWithNoCase(rest, kFilePrefix);

    bool drivePath = false;
    if (StartsWithNoCase(rest, kSystem32)) {
        // Below the Windows directory, as it is.
    } else if (size_t skipped = StartsWithNoCase(rest, kSystemRootPrefix)) {
        rest += skipped;
    } else if (IsLetter(rest[0]) && rest[1] == L';' && rest[2] >= L'0' && rest[2] <= L'9' && rest[3] == L';') {
        rest += 4;
    } else {
        while (*rest == L'/' || *rest == L'@')
            ++rest;
        if (*rest == L'\0')
            return FALSE;
        drivePath = IsDrivePath(rest) != FALSE;
        if (!drivePath && path == nullptr)
            return FALSE;
    }
    if (path == nullptr)
        return TRUE;

    std::wstring relative(rest);
    if (drivePath) {
        if (relative.size() > 1 && relative[1] == L'?')
            relative[1] = L':';
        // A path from the root of a drive is taken on drive C.
        if (relative.size() > 1 && relative[0] == L'\\' && IsLetter(relative[1]))
            relative.insert(0, L"C:");
    }
    // What follows the path (arguments, a resource number) goes before the "." and
    // ".." parts are resolved, so it cannot climb the path.
    size_t end = 0;
    while (end < relative.size() && !EndsPath(relative[end]))
        ++end;
    relative.resize(end);
    std::wstring full = AppendToWindowsDirectory(relative);
    // The system ignores blanks at the end of a path: a result keeps none.
    TrimRightChar(full, L' ');
    if (!NamesSomething(full))
        return FALSE;

    if (FileExists(full.c_str(), FALSE) || FindOnPath(full.c_str())) {
        *path = std::move(full);
        return TRUE;
    }
    // A command line: the longest prefix ending before a separator that exists.
    size_t length = full.size();
    for (size_t position = full.size();;) {
        if (length == position) {
            std::wstring candidate = full.substr(0, length);
            TrimRightChar(candidate, L' ');
            if (NamesSomething(candidate) && FileExists(candidate.c_str(), TRUE)) {
                *path = candidate;
                return TRUE;
            }
        }
        if (position == 0)
            return FALSE;
        --position;
        if (IsShorteningSeparator(full[position]))
            length = position;
    }
}
