// Copy, move and rename of keys and values.
//
// A key is copied by walking its subtree key by key and value by value; a key is
// renamed or moved by a complete copy followed by the deletion of the original.
// The system's own rename of a key is never called: under Wine it corrupts the
// parent key and can bring the registry server down.
//
// The one promise here is that nothing is lost when an operation fails part-way:
// a copy that could not read or write everything reports failure, and no source
// is deleted unless its copy is complete.
#include "registry/EzReg.h"

#include "core/Utility.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/CopySeams.h"
#include "registry/CopyStamps.h"
#include "registry/CountedNames.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "registry/VisitedKeys.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Writes the bytes as given. The registry adds a terminator to string data of an
// even size that lacks one whenever the unit just past the data reads as zero, as
// it often does in a read buffer; such data is written from a copy whose next
// unit is not zero, so that a copied value keeps its exact size.
LONG WINAPI SetValueBytesExactly(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    const bool stringType = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (!stringType || data == nullptr || size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0 ||
        (data[size - 2] == 0 && data[size - 1] == 0))
        return RegSetValueExW(key, name, reserved, type, data, size);
    std::vector<BYTE> padded(data, data + size);
    padded.push_back(0xFF);
    padded.push_back(0xFF);
    return RegSetValueExW(key, name, reserved, type, padded.data(), size);
}

}  // namespace

namespace seams {

RegCreateKeyExFn g_pfnCopyCreateKey = &RegCreateKeyExW;
RegSetValueExFn g_pfnCopySetValue = &SetValueBytesExactly;
void (*g_pfnAfterKeyCopied)(HKEY source) = nullptr;
void (*g_pfnBeforeCopyTargetMade)(HKEY parent, const wchar_t* name) = nullptr;

}  // namespace seams

namespace {

const wchar_t kRecursionGuardName[] = L"Tolvaren-CopyKey-Infinite-Recursion-Guard";
const wchar_t kRelatedKeys[] = L"The source and destination keys are related so that recursive copy is not allowed.";
const wchar_t kGuardNotMade[] = L"Failed to create subkey of the destination key.";
const wchar_t kSourceLoops[] =
    L"The source key contains a link back to itself or to a key above it, so that recursive copy is not allowed.";
constexpr int kUniqueSubKeyTries = 100;  // the base, then " 01" to " 99"

// Creates the key a copy writes into, with exactly the access it needs. When the
// key may exist already (the top of a copy, or anything below a key that existed),
// an existing key is opened and kept as it is, so that the copy merges into it;
// below a key that this copy created nothing can exist yet, and one call creates it.
// name is a whole std::wstring or C string (null-terminated past its end); one that
// holds a null is created by the native call, which takes its length.
LONG CreateCopyKey(HKEY parent, std::wstring_view name, REGSAM access, BOOL mayExist, CRegKey& key, BOOL& created)
{
    created = FALSE;
    if (HasNullInName(name))
        return CreateKeyByCountedName(parent, name, access, key, created);
    if (mayExist) {
        // With acceptExisting FALSE the result tells a new key from an existing one;
        // the handle is handed out in both cases.
        HKEY opened = nullptr;
        created = CreateRegKey(parent, name.data(), FALSE, &opened, access);
        key.Reset(opened);
        return key ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    DWORD disposition = 0;
    const LONG result = seams::g_pfnCopyCreateKey(parent, name.data(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                                  nullptr, key.Put(), &disposition);
    if (result != ERROR_SUCCESS) {
        key.Release();  // nothing was opened
        return result;
    }
    created = disposition == REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// The guard is known by a token of its own written into it, not by its name alone:
// a key that merely has the guard's name (one a paste that was killed left behind,
// or the user's own) is copied like any other.
struct GuardToken {
    BYTE bytes[16] = {};
};

// TRUE when the key name below parent is the guard that holds this token.
BOOL IsGuardKey(HKEY parent, const wchar_t* name, const GuardToken& token)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return FALSE;
    BYTE data[sizeof(token.bytes)] = {};
    DWORD size = sizeof(data);
    DWORD type = REG_NONE;
    const LONG read = RegQueryValueExW(key, L"", nullptr, &type, data, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_BINARY && size == sizeof(data) &&
           std::memcmp(data, token.bytes, sizeof(data)) == 0;
}

// What a copy's walk carries from key to key. With a guard name set, the walk
// stops as soon as it lists the guard (that name, and its token): the guard was made in
// the destination before the copy started, so meeting it means the walk has come
// round to the destination by another road (a registry link, a key shown under two
// roots) and would go on to copy its own copy without end.
//
// The walk also stops when it goes deeper than keys can nest (MAX_KEY_DEPTH):
// only a link inside the source back to the source itself or to a key above it
// leads there, and following it would copy without end too.
struct CopyWalk {
    const wchar_t* guardName = nullptr;
    const GuardToken* guardToken = nullptr;
    BOOL metGuard = FALSE;
    size_t depth = 0;  // of the key being listed, below the top of the copy
    BOOL metLoop = FALSE;
    // The path below the top of the copy of the key where the copy failed ("" the
    // top itself), built as the failure unwinds.
    std::wstring failedKey;
    // For a move: what each source key looked like when it was copied.
    CCopyStamps* stamps = nullptr;
    std::wstring relative;  // of the key being copied, while stamps are kept
    // A paste or a rename writes into a key of a name that was free when it was
    // chosen; a key of that name that another program made since is never merged
    // into (nor removed with a failed copy): the copy stops at once with
    // targetTaken, touching nothing of it.
    BOOL topMustBeNew = FALSE;
    BOOL targetTaken = FALSE;
    // The top key was created by this copy, so a failed copy may remove it whole.
    BOOL targetMade = FALSE;
    // The top key's handle, kept until the walk ends: a failed copy removes the key
    // it made through it, never by its name, which another program may have given
    // to a key of its own by then.
    CRegKey topKey;
};

BOOL CopyTree(CEzReg& source, HKEY destParent, std::wstring_view newName, BOOL mayExist, CopyWalk& walk);

// Subkeys first, each into the new key under its own name. All names of the key
// are listed before the walk descends into any of them: the guard is then seen
// among the destination's subkeys before the walk could enter the copy it is
// making there (which it can only reach through the destination), and the keys
// this copy creates cannot shift an enumeration that is still running.
BOOL CopySubKeys(CEzReg& source, HKEY dest, BOOL mayExist, CopyWalk& walk)
{
    source.m_lError = ERROR_SUCCESS;
    std::vector<std::wstring> names;
    for (BOOL more = source.FirstSubKey(); more; more = source.NextSubKey()) {
        if (walk.guardName != nullptr && wcscmp(source.m_szSubKeyName, walk.guardName) == 0 &&
            !source.SubKeyNameHasNull() && IsGuardKey(source.m_hKey, source.m_szSubKeyName, *walk.guardToken)) {
            walk.metGuard = TRUE;
            source.m_lError = ERROR_CANTWRITE;
            return FALSE;
        }
        names.emplace_back(source.SubKeyName());
    }
    // An enumeration that stopped on an error left keys behind: not a whole copy.
    if (source.m_lError != ERROR_SUCCESS)
        return FALSE;
    if (!names.empty() && walk.depth >= MAX_KEY_DEPTH) {
        walk.metLoop = TRUE;
        source.m_lError = ERROR_CANTWRITE;
        return FALSE;
    }
    ++walk.depth;
    for (const std::wstring& name : names) {
        // A name holding a null is opened by its whole name (read to the null it
        // would be another key); the copy then reads it through that handle.
        CRegKey counted;
        const LONG opened = HasNullInName(name)
                                ? OpenKeyByCountedName(source.m_hKey, name, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                                                       counted)
                                : ERROR_SUCCESS;
        CEzReg child(counted ? counted.Get() : source.m_hKey, counted ? nullptr : name.c_str());
        const size_t parentLength = walk.relative.size();
        if (walk.stamps != nullptr)
            walk.relative += (parentLength == 0 ? name : L'\\' + name);
        const BOOL copied = opened == ERROR_SUCCESS && CopyTree(child, dest, name, mayExist, walk);
        walk.relative.resize(parentLength);
        if (!copied) {
            source.m_lError = opened != ERROR_SUCCESS           ? opened
                              : child.m_lError != ERROR_SUCCESS ? child.m_lError
                                                                : ERROR_CANTWRITE;
            walk.failedKey = walk.failedKey.empty() ? ShownName(name) : ShownName(name) + L'\\' + walk.failedKey;
            --walk.depth;
            return FALSE;
        }
    }
    --walk.depth;
    return TRUE;
}

BOOL CopyValues(CEzReg& source, HKEY dest)
{
    source.m_lError = ERROR_SUCCESS;
    for (BOOL more = source.FirstValue(); more; more = source.NextValue()) {
        const LONG result =
            source.ValueNameHasNull()
                ? SetValueByCountedName(dest, source.ValueName(), source.m_dwType, source.m_pData, source.m_dwDataSize)
                : seams::g_pfnCopySetValue(dest, source.m_szValueName, 0, source.m_dwType, source.m_pData,
                                           source.m_dwDataSize);
        if (result != ERROR_SUCCESS) {
            source.m_lError = result;
            return FALSE;
        }
    }
    // A value that could not be read (a name longer than the buffer, a failed
    // growth) ends the enumeration with its code.
    return source.m_lError == ERROR_SUCCESS;
}

BOOL CopyTree(CEzReg& source, HKEY destParent, std::wstring_view newName, BOOL mayExist, CopyWalk& walk)
{
    if (!source.EnsureOpen(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS))
        return FALSE;
    if (source.m_hKey == nullptr) {
        // The computer level is no key that could be copied.
        source.m_lError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // One query gives both counts: the new key gets only the rights its content
    // needs, and an empty list is not enumerated at all.
    // The same query gives a move the key's last write time: read before any of the
    // key's content, so that a change made while it is copied shows as a later time.
    CKeyStamp stamp;
    const LONG info = ReadKeyStamp(source.m_hKey, stamp);
    if (info != ERROR_SUCCESS) {
        source.m_lError = info;
        return FALSE;
    }
    const DWORD subKeys = stamp.subKeys;
    const DWORD values = stamp.values;
    if (walk.stamps != nullptr)
        walk.stamps->keys[walk.relative] = stamp;
    const REGSAM access = (subKeys > 0 ? KEY_CREATE_SUB_KEY : 0) | (values > 0 ? KEY_SET_VALUE : 0);
    const BOOL top = walk.depth == 0;
    CRegKey belowTop;
    CRegKey& newKey = top ? walk.topKey : belowTop;
    BOOL created = FALSE;
    if (top && walk.topMustBeNew && seams::g_pfnBeforeCopyTargetMade != nullptr)
        seams::g_pfnBeforeCopyTargetMade(destParent, std::wstring(newName).c_str());
    const LONG create = CreateCopyKey(destParent, newName, access, mayExist, newKey, created);
    if (create != ERROR_SUCCESS) {
        source.m_lError = create;
        return FALSE;
    }
    if (top) {
        walk.targetMade = created;
        if (walk.topMustBeNew && !created) {
            walk.targetTaken = TRUE;
            source.m_lError = ERROR_ALREADY_EXISTS;
            return FALSE;
        }
    }
    if (subKeys > 0 && !CopySubKeys(source, newKey.Get(), !created, walk))
        return FALSE;
    if (values > 0 && !CopyValues(source, newKey.Get()))
        return FALSE;
    if (seams::g_pfnAfterKeyCopied != nullptr)
        seams::g_pfnAfterKeyCopied(source.m_hKey);
    return TRUE;
}

// The guard key of the recursion test: an empty key made in the destination under
// a name that no subkey there has (the base, then " 01" to " 99"), holding a token
// that no other key has, and removed again with everything below it when the
// object goes, whatever happened meanwhile. It is volatile where the registry
// allows it, so that even a process killed during a paste leaves it only until the
// registry is next loaded.
class CRecursionGuard {
public:
    // avoidName: a name the guard must not take (the name a copy is about to be
    // given in the same key), compared without regard to case.
    explicit CRecursionGuard(CEzReg& destination, const wchar_t* avoidName = nullptr) : m_destination(destination)
    {
        MakeToken();
        if (destination.IsTopLevel() || !destination.EnsureOpen(KEY_CREATE_SUB_KEY))
            return;
        for (int i = 0; i < kUniqueSubKeyTries && !m_made; ++i) {
            std::wstring candidate =
                i == 0 ? std::wstring(kRecursionGuardName) : Format(L"%s %02d", kRecursionGuardName, i);
            if (avoidName != nullptr && _wcsicmp(candidate.c_str(), avoidName) == 0)
                continue;
            if (Create(candidate))
                m_name = std::move(candidate);
        }
    }
    ~CRecursionGuard() { Remove(); }
    CRecursionGuard(const CRecursionGuard&) = delete;
    CRecursionGuard& operator=(const CRecursionGuard&) = delete;

    BOOL IsMade() const { return m_made; }
    const std::wstring& Name() const { return m_name; }
    const GuardToken& Token() const { return m_token; }

private:
    void MakeToken()
    {
        static LONG s_serial = 0;
        LARGE_INTEGER counter = {};
        QueryPerformanceCounter(&counter);
        const DWORD parts[4] = {GetCurrentProcessId(), static_cast<DWORD>(InterlockedIncrement(&s_serial)),
                                counter.LowPart, static_cast<DWORD>(counter.HighPart) ^ GetTickCount()};
        std::memcpy(m_token.bytes, parts, sizeof(m_token.bytes));
    }

    // Creates the key when no key of that name exists, and writes the token into it.
    BOOL Create(const std::wstring& name)
    {
        for (DWORD options : {static_cast<DWORD>(REG_OPTION_VOLATILE), static_cast<DWORD>(REG_OPTION_NON_VOLATILE)}) {
            HKEY key = nullptr;
            DWORD disposition = 0;
            const LONG result = RegCreateKeyExW(m_destination.m_hKey, name.c_str(), 0, nullptr, options,
                                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, &disposition);
            if (result != ERROR_SUCCESS)
                continue;  // a parent that takes no volatile key gets a plain one
            if (disposition != REG_CREATED_NEW_KEY) {
                RegCloseKey(key);
                return FALSE;
            }
            m_made = TRUE;
            const LONG written = RegSetValueExW(key, L"", 0, REG_BINARY, m_token.bytes, sizeof(m_token.bytes));
            RegCloseKey(key);
            if (written == ERROR_SUCCESS)
                return TRUE;
            m_name = name;
            Remove();  // a guard that could not be told apart is no guard
            return FALSE;
        }
        return FALSE;
    }

    void Remove()
    {
        if (!m_made)
            return;
        CEzReg guard(m_destination.m_hKey, m_name.c_str());
        guard.DeleteKeyTree();
        m_made = FALSE;
    }

    CEzReg& m_destination;
    std::wstring m_name;
    GuardToken m_token;
    BOOL m_made = FALSE;
};

// The components of an internal key path after its root name.
std::vector<std::wstring> PathComponentsBelowRoot(const std::wstring& path)
{
    std::vector<std::wstring> components;
    size_t start = path.find_first_of(L"\\/");
    while (start != std::wstring::npos) {
        const size_t end = path.find(L'\\', start + 1);
        components.push_back(path.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1));
        start = end;
    }
    return components;
}

// TRUE when the source, open for enumeration, holds the guard (its token) at the place where the destination lies below the destination's ancestor
// at that depth: <source>\<the last n names of the destination's path>\<guard>,
// for n = 0 to all. That is the source itself, or a key above the destination,
// reached by another road with the same names below it. A handful of opens, each
// failing at once in the usual case.
BOOL GuardSeenBelowSource(CEzReg& source, const std::vector<std::wstring>& destinationComponents,
                          const std::wstring& guardName, const GuardToken& token)
{
    std::wstring suffix;
    for (size_t n = 0; n <= destinationComponents.size(); ++n) {
        if (n > 0) {
            const std::wstring& name = destinationComponents[destinationComponents.size() - n];
            suffix = suffix.empty() ? name : name + L'\\' + suffix;
        }
        const std::wstring candidate = suffix.empty() ? guardName : suffix + L'\\' + guardName;
        if (IsGuardKey(source.m_hKey, candidate.c_str(), token))
            return TRUE;
    }
    return FALSE;
}

// TRUE when a value of that name exists in the open key. FALSE when it does not,
// and also when the registry cannot tell, which then leaves its code in error.
BOOL ValueExists(HKEY key, const wchar_t* name, LONG& error)
{
    error = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
        error = ERROR_SUCCESS;
        return TRUE;
    }
    if (error == ERROR_FILE_NOT_FOUND)
        error = ERROR_SUCCESS;
    return FALSE;
}

// Whether the key (open for enumeration) has a subkey of that name, without regard
// to case. One open answers what a walk over all the siblings would; a key that
// exists but denies us counts as taken too.
BOOL IsSubKeyNameTaken(CEzReg& key, const wchar_t* name)
{
    if (!key.EnsureOpen(KEY_ENUMERATE_SUB_KEYS))
        return FALSE;
    if (key.m_hKey == nullptr || name == nullptr || *name == L'\0' || wcschr(name, L'\\') != nullptr)
        return key.SubKeyExists(name);  // the computer level, or no single name
    HKEY probe = nullptr;
    const LONG result = RegOpenKeyExW(key.m_hKey, name, 0, READ_CONTROL | KEY_WOW64_64KEY, &probe);
    if (result == ERROR_SUCCESS) {
        RegCloseKey(probe);
        return TRUE;
    }
    return result == ERROR_ACCESS_DENIED;
}

void ShowStatusText(const std::wstring& text)
{
    HWND bar = GetStatusBar();
    if (bar == nullptr)
        return;
    ::SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::UpdateWindow(bar);
}

}  // namespace

std::wstring CEzReg::CheckKeyName(const wchar_t* name)
{
    const size_t length = name != nullptr ? wcslen(name) : 0;
    if (length == 0)
        return L"A key name cannot be empty.";
    if (wcschr(name, L'\\') != nullptr)
        return L"A key name cannot contain a backslash (\\).";
    if (length > kMaxKeyNameLength)
        return Format(L"A key name cannot be longer than %u characters.", static_cast<unsigned>(kMaxKeyNameLength));
    return std::wstring();
}

std::wstring CEzReg::CheckValueName(const wchar_t* name)
{
    const size_t length = name != nullptr ? wcslen(name) : 0;
    if (length > kMaxValueNameLength)
        return Format(L"A value name cannot be longer than %u characters.",
                      static_cast<unsigned>(kMaxValueNameLength));
    return std::wstring();
}

BOOL CEzReg::CreateUniqueSubKey(const wchar_t* baseName, std::wstring& createdName)
{
    if (IsTopLevel() || !EnsureOpen(KEY_CREATE_SUB_KEY))
        return FALSE;
    // A backslash would create a chain of keys; the callers check names with
    // CheckKeyName and show the reason.
    if (!CheckKeyName(baseName).empty())
        return FALSE;
    CWaitCursor wait;
    for (int i = 0; i < kUniqueSubKeyTries; ++i) {
        std::wstring candidate = i == 0 ? std::wstring(baseName) : Format(L"%s %02d", baseName, i);
        if (CreateRegKey(m_hKey, candidate.c_str(), FALSE, nullptr, KEY_SET_VALUE)) {
            createdName = std::move(candidate);
            return TRUE;
        }
    }
    return FALSE;
}

void CEzReg::MakeUniqueSubKeyName(const wchar_t* baseName, std::wstring& name)
{
    const wchar_t* base = baseName != nullptr ? baseName : L"";
    name = base;
    for (int n = 2; IsSubKeyNameTaken(*this, name.c_str()); ++n)
        name = Format(L"%s.%d", base, n);
}

namespace {

// depth: of the key's subkeys below the key the search started at. Keys nest at
// most MAX_KEY_DEPTH deep, and no subkeys are listed below that. A key with
// subkeys is looked through once, whatever registry links lead to it again
// (CVisitedKeys), so links that loop inside the tree cost no more than its keys.
// token (when given): only the key holding it counts, not any of the name.
BOOL FindSubKeyNamedBelow(CEzReg& key, const wchar_t* sought, size_t depth, CVisitedKeys& visited,
                          const GuardToken* token = nullptr)
{
    BOOL more = key.FirstSubKey();
    if (more && !visited.Enter(key.m_hKey))
        return FALSE;
    for (; more; more = key.NextSubKey()) {
        if (wcscmp(key.m_szSubKeyName, sought) == 0 && !key.SubKeyNameHasNull() &&
            (token == nullptr || IsGuardKey(key.m_hKey, key.m_szSubKeyName, *token)))
            return TRUE;
        // A name holding a null, opened as text, would be another key's subtree.
        if (depth >= MAX_KEY_DEPTH || key.SubKeyNameHasNull())
            continue;
        wchar_t childName[CEzReg::kSubKeyNameCapacity];
        wcscpy_s(childName, key.m_szSubKeyName);
        CEzReg child(key.m_hKey, childName);
        if (FindSubKeyNamedBelow(child, sought, depth + 1, visited, token))
            return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL CEzReg::FindSubKeyNamed(const wchar_t* name)
{
    CVisitedKeys visited;
    return FindSubKeyNamedBelow(*this, name != nullptr ? name : L"", 1, visited);
}

BOOL CEzReg::CheckCopyTargetPath(const wchar_t* sourcePath, std::wstring& errorText)
{
    errorText.clear();
    // The root handles decide, so any spelling of the two roots is caught.
    const BOOL isRoot = m_pszSubKey == nullptr || *m_pszSubKey == L'\0';
    if (IsTopLevel() || (isRoot && (m_hKey == HKEY_LOCAL_MACHINE || m_hKey == HKEY_USERS))) {
        errorText = L"LocalMachine and Users don't allow subkey creation";
        return FALSE;
    }
    if (IsSameOrSubPath(m_strPath.c_str(), sourcePath != nullptr ? sourcePath : L"")) {
        errorText = L"The destination key is a child of the source key";
        return FALSE;
    }
    return TRUE;
}

BOOL CEzReg::CheckCopyTargetRoads(const std::vector<std::wstring>& sourcePaths, std::wstring& errorText)
{
    errorText.clear();
    if (sourcePaths.empty())
        return TRUE;
    EnsureOpen(KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS);  // the guard's and its removal's one handle
    CRecursionGuard guard(*this);
    if (!guard.IsMade()) {
        errorText = kGuardNotMade;
        return FALSE;
    }
    const std::vector<std::wstring> components = PathComponentsBelowRoot(m_strPath);
    for (const std::wstring& sourcePath : sourcePaths) {
        CEzReg source(sourcePath);
        // A source that cannot be opened has nothing below it; its copy fails anyway.
        if (!source.EnsureOpen(KEY_ENUMERATE_SUB_KEYS) || source.m_hKey == nullptr)
            continue;
        if (GuardSeenBelowSource(source, components, guard.Name(), guard.Token())) {
            errorText = kRelatedKeys;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CEzReg::CheckCopyTarget(const wchar_t* sourcePath, std::wstring& errorText)
{
    if (!CheckCopyTargetPath(sourcePath, errorText))
        return FALSE;
    // A key the system shows under two roots is reached by another road: a key made
    // in the destination and then found in the source's subtree proves it.
    CRecursionGuard guard(*this);
    if (!guard.IsMade()) {
        errorText = kGuardNotMade;
        return FALSE;
    }
    CEzReg source(sourcePath);
    CVisitedKeys visited;
    if (FindSubKeyNamedBelow(source, guard.Name().c_str(), 1, visited, &guard.Token())) {
        errorText = kRelatedKeys;
        return FALSE;
    }
    return TRUE;
}

BOOL CEzReg::CopyTreeTo(HKEY destParent, const wchar_t* newName)
{
    CopyWalk walk;
    return CopyTree(*this, destParent, newName, TRUE, walk);
}

namespace {

// Why QueryValue did not read the value: it leaves only an open's failure, so the
// registry is asked once more (on this failure's road alone).
LONG ValueReadError(CEzReg& key, const wchar_t* name)
{
    LONG error = key.m_lError;
    if (error == ERROR_SUCCESS && key.m_hKey != nullptr)
        error = RegQueryValueExW(key.m_hKey, name, nullptr, nullptr, nullptr, nullptr);
    return error == ERROR_SUCCESS ? ERROR_CANTREAD : error;
}

}  // namespace

BOOL CEzReg::CopyValueTo(const wchar_t* valueName, HKEY dest, const wchar_t* newName)
{
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    if (!QueryValue(name)) {
        m_lError = ValueReadError(*this, name);
        return FALSE;
    }
    const LONG result = seams::g_pfnCopySetValue(dest, newName != nullptr ? newName : name, 0, m_dwType, m_pData,
                                                 m_dwDataSize);
    if (result != ERROR_SUCCESS) {
        m_lError = result;
        return FALSE;
    }
    return TRUE;
}

namespace {

// Asks whether a key may be pasted under newName, which differs from its own name
// leaf. FALSE when the user declines; Cancel, where offered, also stops the
// caller's paste of further keys.
BOOL ConfirmPasteName(CEzReg& destination, const std::wstring& leaf, const std::wstring& newName)
{
    std::wstring question = Format(L"The destination key already has a subkey named %s. The copy key name will "
                                   L"be: %s. \n\nDo you want to continue?",
                                   leaf.c_str(), newName.c_str());
    if (!destination.m_bOfferStop)
        return AskYesNo(question);
    question += LoadStr(IDS_PASTE_STOP_HINT);
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        destination.m_bPasteStopped = TRUE;
    return answer == IDYES;
}

// What the cleanup of a failed copy found of the key the copy made.
enum class CopyCleanup {
    kNothingMade,  // the copy made no key: it stopped before, or merged into one that was there
    kRemoved,      // the key went again, with everything below it
    kGoneAlready,  // another program had deleted it
    kLeft,         // it, or part of it, could not be removed
};

// After a failed copy: the key it made goes again with everything below it, so that
// a failed paste or rename leaves nothing behind. It goes through the handle the
// copy made it with, never by its name: another program may have deleted it and
// made a key of that name meanwhile, which is that program's and stays. A key the
// copy did not make (one that was there before) is never removed.
CopyCleanup RemoveFailedCopy(CopyWalk& walk)
{
    if (!walk.targetMade || !walk.topKey)
        return CopyCleanup::kNothingMade;
    BOOL gone = FALSE;
    const LONG result = CEzReg::DeleteKeyTreeOf(walk.topKey.Get(), gone);
    walk.topKey.Reset();
    walk.targetMade = FALSE;
    if (result == ERROR_SUCCESS)
        return CopyCleanup::kRemoved;
    return gone ? CopyCleanup::kGoneAlready : CopyCleanup::kLeft;
}

// Removes what a failed copy of the key at sourcePath to copyPath made, and says
// why it failed (the key it stopped at, walk.failedKey below sourcePath) and what
// is left of it.
std::wstring RemoveFailedCopyAndTell(CopyWalk& walk, const std::wstring& sourcePath, const std::wstring& copyPath,
                                     LONG error)
{
    const std::wstring failedPath = walk.failedKey.empty() ? sourcePath : sourcePath + L'\\' + walk.failedKey;
    switch (RemoveFailedCopy(walk)) {
    case CopyCleanup::kGoneAlready:
        // The copy failed because its key went: the system's "key deleted" would read
        // as if this program had deleted something.
        return Format(LoadStr(IDS_COPY_DELETED_MEANWHILE).c_str(), sourcePath.c_str(), copyPath.c_str());
    case CopyCleanup::kLeft:
        return Format(LoadStr(IDS_PART_COPY_LEFT).c_str(), failedPath.c_str(),
                      SystemErrorText(static_cast<DWORD>(error)).c_str(), copyPath.c_str());
    default:
        return Format(LoadStr(IDS_KEY_NOT_COPIED).c_str(), failedPath.c_str(),
                      SystemErrorText(static_cast<DWORD>(error)).c_str());
    }
}

}  // namespace

BOOL CEzReg::PasteKey(const wchar_t* sourcePath, BOOL move, std::wstring* writtenName, BOOL targetChecked,
                      std::wstring* refusal)
{
    if (writtenName != nullptr)
        writtenName->clear();
    if (refusal != nullptr)
        refusal->clear();
    m_strFailure.clear();
    auto refuse = [refusal](const std::wstring& text) {
        ShowStatusText(text);
        if (refusal != nullptr)
            *refusal = text;
        return FALSE;
    };
    std::wstring reason;
    if (!CheckCopyTargetPath(sourcePath, reason))
        return refuse(reason);
    // The guard, its removal and the copy use one handle with both rights.
    const REGSAM access = KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;
    EnsureOpen(access);
    // The usual other roads are ruled out before anything is asked or copied; the
    // copy's walk below rules out every other one.
    if (!targetChecked && !CheckCopyTargetRoads({sourcePath}, reason))
        return refuse(reason);
    if (!EnsureOpen(access))
        return FALSE;
    CEzReg source(sourcePath);
    // A key that went since it was copied or cut is told as such, before any question.
    // The open is the one the copy goes on with.
    if (!source.EnsureOpen(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS) && source.m_lError == ERROR_FILE_NOT_FOUND) {
        m_lError = source.m_lError;
        m_strFailure = Format(LoadStr(IDS_PASTED_KEY_GONE).c_str(), sourcePath);
        return FALSE;
    }
    const std::wstring leaf = source.GetKeyName();
    std::wstring newName;
    CCopyStamps stamps;
    CopyWalk walk;
    // The copy makes its key only under a name that is still free: when another
    // program took the name meanwhile (while the question was open), its key stays
    // as it is and the next free name is chosen and asked about. The tries are
    // bounded for a registry that calls a name free and taken at once.
    for (int attempt = 0;; ++attempt) {
        if (attempt == kUniqueSubKeyTries) {
            m_lError = ERROR_ALREADY_EXISTS;
            return FALSE;
        }
        MakeUniqueSubKeyName(leaf.c_str(), newName);
        // A name grown past the registry's limit: every later one is longer still.
        const std::wstring badName = newName != leaf ? CheckKeyName(newName.c_str()) : std::wstring();
        if (!badName.empty()) {
            m_lError = ERROR_INVALID_PARAMETER;
            m_strFailure = Format(LoadStr(IDS_PASTED_KEY_NAME_REFUSED).c_str(), m_strPath.c_str(), badName.c_str());
            return FALSE;
        }
        if (newName != leaf && !ConfirmPasteName(*this, leaf, newName))
            return TRUE;
        // The guard lives for the copy alone and goes on every way out.
        CRecursionGuard guard(*this, newName.c_str());
        if (!guard.IsMade())
            return refuse(kGuardNotMade);
        walk = CopyWalk();
        walk.guardName = guard.Name().c_str();
        walk.guardToken = &guard.Token();
        walk.topMustBeNew = TRUE;
        stamps.keys.clear();
        if (move)
            walk.stamps = &stamps;
        if (CopyTree(source, m_hKey, newName.c_str(), TRUE, walk))
            break;
        if (!walk.targetTaken) {
            m_lError = source.m_lError;
            // What the copy made goes in every case.
            const std::wstring failure =
                RemoveFailedCopyAndTell(walk, sourcePath, m_strPath + L'\\' + newName, m_lError);
            // The walk came round to the destination, or to the source itself.
            if (walk.metGuard || walk.metLoop)
                return refuse(walk.metGuard ? kRelatedKeys : kSourceLoops);
            m_strFailure = failure;
            return FALSE;
        }
    }
    if (writtenName != nullptr)
        *writtenName = newName;
    // Only a whole copy lets a move delete its source, and only what is still as
    // the copy saw it.
    return move ? DeleteKeyPath(sourcePath, &stamps) : TRUE;
}

std::wstring CEzReg::DescribeValue(const wchar_t* valueName)
{
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    return *name == L'\0' ? LoadStr(IDS_DEFAULT_VALUE_PHRASE) : Format(LoadStr(IDS_VALUE_PHRASE).c_str(), name);
}

CEzReg::ValueRemoval CEzReg::DeleteValueIfUnchanged(const wchar_t* valueName, DWORD type, const BYTE* data,
                                                    DWORD size)
{
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    // The value, or its whole key, deleted by another program: nothing to remove.
    auto gone = [](LONG error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_KEY_DELETED; };
    auto fail = [&](LONG error) {
        m_lError = error;
        m_strFailure = Format(LoadStr(IDS_OLD_VALUE_NOT_REMOVED).c_str(), DescribeValue(name).c_str(),
                              m_strPath.c_str(), SystemErrorText(static_cast<DWORD>(error)).c_str());
        return ValueRemoval::Failed;
    };
    if (!EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE)) {
        const LONG error = m_lError != ERROR_SUCCESS ? m_lError : ERROR_ACCESS_DENIED;
        return gone(error) ? ValueRemoval::Gone : fail(error);
    }
    // A buffer of the copied size takes the same data whole; larger data does not
    // fit and needs no second read to be told apart.
    std::vector<BYTE> now(size);
    DWORD nowType = REG_NONE;
    DWORD nowSize = size;
    const LONG read = RegQueryValueExW(m_hKey, name, nullptr, &nowType, now.data(), &nowSize);
    if (gone(read))
        return ValueRemoval::Gone;
    if (read == ERROR_MORE_DATA)
        return ValueRemoval::Changed;
    if (read != ERROR_SUCCESS)
        return fail(read);
    if (nowType != type || nowSize != size || (size > 0 && std::memcmp(now.data(), data, size) != 0))
        return ValueRemoval::Changed;
    // Nothing but this call lies between the look and the delete: the registry has
    // no delete that tests a value first.
    const LONG deleted = seams::g_pfnRegDeleteValue(m_hKey, name);
    if (deleted == ERROR_SUCCESS)
        return ValueRemoval::Deleted;
    return gone(deleted) ? ValueRemoval::Gone : fail(deleted);
}

namespace {

// The end of a value's move or rename, once its copy is written: the source, whose
// type and data are still in its buffer, goes only while it holds them. A source
// that another program changed meanwhile stays and the user is told; one that was
// deleted meanwhile loses nothing. FALSE, with the failure on owner, when it could
// not be removed.
BOOL RemoveMovedValue(CEzReg& source, const wchar_t* name, CEzReg& owner)
{
    switch (source.DeleteValueIfUnchanged(name, source.m_dwType, source.m_pData, source.m_dwDataSize)) {
    case CEzReg::ValueRemoval::Changed:
        AfxMessageBox(Format(LoadStr(IDS_MOVED_VALUE_CHANGED).c_str(), CEzReg::DescribeValue(name).c_str(),
                             source.m_strPath.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    case CEzReg::ValueRemoval::Failed:
        owner.m_lError = source.m_lError;
        owner.m_strFailure = source.m_strFailure;
        return FALSE;
    case CEzReg::ValueRemoval::Deleted:
    case CEzReg::ValueRemoval::Gone:
        break;
    }
    return TRUE;
}

}  // namespace

BOOL CEzReg::PasteValue(const wchar_t* sourceKeyPath, const wchar_t* valueName, BOOL move,
                        std::wstring* writtenName)
{
    if (writtenName != nullptr)
        writtenName->clear();
    m_strFailure.clear();
    if (IsTopLevel())
        return FALSE;
    // One handle both tells which names are taken and writes.
    if (!EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE))
        return FALSE;
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    std::wstring target = name;
    LONG error = ERROR_SUCCESS;
    for (int n = 1; ValueExists(m_hKey, target.c_str(), error); ++n)
        target = n == 1 ? std::wstring(name) + L".copy" : Format(L"%s.copy.%d", name, n);
    if (error != ERROR_SUCCESS) {
        // A name the registry could not check is never written: it may hold data.
        m_lError = error;
        return FALSE;
    }
    // A name the registry would refuse is told as such, not as a denied write.
    const std::wstring badName = CheckValueName(target.c_str());
    if (!badName.empty()) {
        m_lError = ERROR_INVALID_PARAMETER;
        m_strFailure = Format(LoadStr(IDS_PASTED_NAME_REFUSED).c_str(), m_strPath.c_str(), badName.c_str());
        return FALSE;
    }
    CEzReg source(sourceKeyPath);
    // A move reads, reads again and deletes through one handle; where that access is
    // refused, the copy opens for reading alone and the removal says why it failed.
    if (move)
        source.EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!source.CopyValueTo(name, m_hKey, target.c_str())) {
        m_lError = source.m_lError;
        // The value, or its key, went since it was copied or cut.
        if (m_lError == ERROR_FILE_NOT_FOUND)
            m_strFailure = *name == L'\0'
                               ? Format(LoadStr(IDS_PASTED_DEFAULT_GONE).c_str(), sourceKeyPath)
                               : Format(LoadStr(IDS_PASTED_VALUE_GONE).c_str(), name, sourceKeyPath);
        return FALSE;
    }
    if (writtenName != nullptr)
        *writtenName = target;
    return move ? RemoveMovedValue(source, name, *this) : TRUE;
}

namespace {

// The copy a rename makes: into a key it creates itself (one of that name that
// appeared meanwhile is left alone: walk.targetTaken), keeping what it saw of each
// source key for the deletion that follows, and, on failure, the failed key's path
// below the source in walk.failedKey.
BOOL CopyForMove(CEzReg& source, HKEY destParent, const wchar_t* newName, CCopyStamps& stamps, CopyWalk& walk)
{
    walk = CopyWalk();
    stamps.keys.clear();
    walk.stamps = &stamps;
    walk.topMustBeNew = TRUE;
    return CopyTree(source, destParent, newName, TRUE, walk);
}

// A copy into a key that it creates itself, as a rename's second step makes it.
BOOL CopyToNewKey(CEzReg& source, HKEY destParent, const wchar_t* newName, CopyWalk& walk)
{
    walk = CopyWalk();
    walk.topMustBeNew = TRUE;
    return CopyTree(source, destParent, newName, TRUE, walk);
}

// The path of a key below the renamed one, as the user knows it.
std::wstring RenamedKeyText(const CEzReg& parent, const wchar_t* oldName, const std::wstring& below)
{
    std::wstring text = parent.m_strPath.empty() ? std::wstring(oldName) : parent.m_strPath + L'\\' + oldName;
    return below.empty() ? text : text + L'\\' + below;
}

// A rename whose copy failed removes the key it made and says why; the old key is
// whole. A new name that another program took meanwhile is told as a taken name.
BOOL FailRenameCopy(CEzReg& parent, CEzReg& source, const wchar_t* oldName, const wchar_t* written, CopyWalk& walk)
{
    if (walk.targetTaken) {
        parent.m_lError = ERROR_ALREADY_EXISTS;  // the caller tells the user
        return FALSE;
    }
    parent.m_lError = source.m_lError != ERROR_SUCCESS ? source.m_lError : ERROR_CANTWRITE;
    parent.m_strFailure = RemoveFailedCopyAndTell(walk, RenamedKeyText(parent, oldName, std::wstring()),
                                                  RenamedKeyText(parent, written, std::wstring()), parent.m_lError);
    return FALSE;
}

// A complete copy under the new name, then the deletion of the old key, of what is
// still as the copy saw it.
BOOL MoveSubKey(CEzReg& parent, const wchar_t* oldName, const wchar_t* newName)
{
    CEzReg source(parent.m_hKey, oldName);
    CCopyStamps stamps;
    CopyWalk walk;
    if (!CopyForMove(source, parent.m_hKey, newName, stamps, walk))
        return FailRenameCopy(parent, source, oldName, newName, walk);
    std::vector<std::wstring> changed;
    if (source.DeleteUnchangedTree(stamps, std::wstring(), changed))
        return TRUE;
    if (!changed.empty() && source.m_lError == ERROR_SUCCESS) {
        // The key has its new name; what another program wrote meanwhile stays
        // under the old one.
        CEzReg::ShowKeptChanges(RenamedKeyText(parent, oldName, std::wstring()), changed);
        return TRUE;
    }
    parent.m_lError = source.m_lError;
    return FALSE;
}

// The box of a case-only rename that could not put the key back: the temporary key
// holds all of it; partial (when not null) names the key under the old or new
// spelling that holds, or may hold, only part of it.
void ShowRenameLeftInTemporaryKey(const CEzReg& parent, const wchar_t* temporary, const wchar_t* partial,
                                  BOOL surelyPartial)
{
    const std::wstring whole = RenamedKeyText(parent, temporary, std::wstring());
    if (partial == nullptr) {
        AfxMessageBox(Format(L"Unable to rename this key. Its content is kept in the key %s.", whole.c_str()),
                      MB_OK | MB_ICONERROR);
        return;
    }
    const wchar_t* text = surelyPartial ? L"Unable to rename this key. All its content is kept in the key %s; the "
                                          L"key %s holds only part of it."
                                        : L"Unable to rename this key. All its content is kept in the key %s; the "
                                          L"key %s may hold only part of it.";
    AfxMessageBox(Format(text, whole.c_str(), RenamedKeyText(parent, partial, std::wstring()).c_str()),
                  MB_OK | MB_ICONERROR);
}

// The registry keeps the spelling a key was created with, so a change of case alone
// goes through a temporary key: old name -> "x" (or "xx", ...) -> new name. Each
// step copies completely before it deletes; a step that fails puts the key back
// under its old name, and only when even that fails does the content stay in the
// temporary key, which the user is told, together with the key under the old or
// new spelling that holds part of it. The temporary key goes through the handle
// the rename made it with: a key that another program made under its name after
// deleting it stays.
BOOL RenameSubKeyCase(CEzReg& parent, const wchar_t* oldName, const wchar_t* newName)
{
    const HKEY hParent = parent.m_hKey;
    CEzReg original(hParent, oldName);
    CCopyStamps stamps;
    CopyWalk walk;
    // A temporary name that another program takes before the copy makes it is
    // passed over for a longer one.
    std::wstring temporary = L"x";
    for (;; temporary += L'x') {
        while (IsSubKeyNameTaken(parent, temporary.c_str()))
            temporary += L'x';
        if (CopyForMove(original, hParent, temporary.c_str(), stamps, walk))
            break;
        if (!walk.targetTaken)
            return FailRenameCopy(parent, original, oldName, temporary.c_str(), walk);
    }
    const CRegKey temporaryKey = std::move(walk.topKey);
    BOOL gone = FALSE;
    BOOL restored = FALSE;
    // When the key is not back whole: the key under the old or new spelling that
    // holds part of its content, and whether it surely lacks some.
    const wchar_t* partial = nullptr;
    BOOL surelyPartial = TRUE;
    CEzReg copy(hParent, temporary.c_str());
    std::vector<std::wstring> changed;
    const BOOL deleted = original.DeleteUnchangedTree(stamps, std::wstring(), changed);
    if (!deleted && !changed.empty() && original.m_lError == ERROR_SUCCESS) {
        // Another program changed the original meanwhile: what it wrote stays there,
        // and the whole copy stays in the temporary key, where the user finds it.
        CEzReg::ShowKeptChanges(RenamedKeyText(parent, oldName, std::wstring()), changed);
    } else if (!deleted) {
        // What is left of the original is completed again from the whole copy. The
        // deletion may have stopped before anything of it went.
        parent.m_lError = original.m_lError;
        restored = copy.CopyTreeTo(hParent, oldName);
        partial = oldName;
        surelyPartial = FALSE;
    } else if (!CopyToNewKey(copy, hParent, newName, walk)) {
        // The original is gone, so the part copy under the new spelling is the only
        // key of that name: it gives way to the original spelling. A key of that name
        // that another program made meanwhile is its own: the content stays in the
        // temporary key.
        parent.m_lError = copy.m_lError;
        if (RemoveFailedCopy(walk) == CopyCleanup::kLeft) {
            partial = newName;  // it keeps the name, so nothing can go back under it
        } else if (!walk.targetTaken) {
            restored = CopyToNewKey(copy, hParent, oldName, walk);
            if (walk.targetMade)
                partial = oldName;  // a part copy, when the copy back failed after making it
        }
    } else {
        const LONG removed = CEzReg::DeleteKeyTreeOf(temporaryKey.Get(), gone);
        if (removed == ERROR_SUCCESS || gone)
            return TRUE;
        // The key has its new name and all its content; only the temporary key
        // could not be removed entirely.
        parent.m_lError = removed;
        return FALSE;
    }
    if (restored) {
        CEzReg::DeleteKeyTreeOf(temporaryKey.Get(), gone);  // a leftover temporary key loses nothing
        // The name did not change: the caller shows why, or the user would see only
        // the old name come back.
        parent.m_strFailure =
            Format(L"Unable to rename this key.\n%s\nIt was put back whole under its old name %s.",
                   SystemErrorText(static_cast<DWORD>(parent.m_lError)).c_str(),
                   RenamedKeyText(parent, oldName, std::wstring()).c_str());
        return FALSE;
    }
    ShowRenameLeftInTemporaryKey(parent, temporary.c_str(), partial, surelyPartial);
    return FALSE;
}

}  // namespace

BOOL CEzReg::RenameSubKey(const wchar_t* oldName, const wchar_t* newName)
{
    const wchar_t* from = oldName != nullptr ? oldName : L"";
    const wchar_t* to = newName != nullptr ? newName : L"";
    m_strFailure.clear();
    if (wcscmp(from, to) == 0)
        return TRUE;
    if (IsTopLevel())
        return FALSE;
    const std::wstring problem = CheckKeyName(to);
    if (!problem.empty()) {
        AfxMessageBox(problem, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Creating the new key and testing its name share one handle.
    if (!EnsureOpen(KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS)) {
        ShowRegError(m_lError, L"Unable to rename this key. Try run as Administrator option.", TRUE);
        return FALSE;
    }
    if (_wcsicmp(from, to) == 0)
        return RenameSubKeyCase(*this, from, to);
    if (IsSubKeyNameTaken(*this, to)) {
        m_lError = ERROR_ALREADY_EXISTS;  // the caller tells the user
        return FALSE;
    }
    return MoveSubKey(*this, from, to);
}

BOOL CEzReg::RenameValue(const wchar_t* oldName, const wchar_t* newName)
{
    const wchar_t* from = oldName != nullptr ? oldName : L"";
    const wchar_t* to = newName != nullptr ? newName : L"";
    m_strFailure.clear();
    if (wcscmp(from, to) == 0)
        return TRUE;
    const std::wstring problem = CheckValueName(to);
    if (!problem.empty()) {
        AfxMessageBox(problem, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE))
        return FALSE;
    const BOOL caseOnly = _wcsicmp(from, to) == 0;
    if (!caseOnly) {
        LONG error = ERROR_SUCCESS;
        if (ValueExists(m_hKey, to, error)) {
            AfxMessageBox(Format(L"Value %s already exists.", to), MB_OK | MB_ICONERROR);
            return FALSE;
        }
        if (error != ERROR_SUCCESS) {
            m_lError = error;
            return FALSE;
        }
    }
    // The old value's type and data, held in the object's buffer from here on.
    if (!QueryValue(from)) {
        m_lError = ValueReadError(*this, from);
        // Another program deleted it since the user chose it.
        if (m_lError == ERROR_FILE_NOT_FOUND)
            m_strFailure = Format(LoadStr(IDS_RENAMED_VALUE_GONE).c_str(), DescribeValue(from).c_str(),
                                  m_strPath.c_str());
        return FALSE;
    }
    if (!caseOnly) {
        const LONG result = seams::g_pfnCopySetValue(m_hKey, to, 0, m_dwType, m_pData, m_dwDataSize);
        if (result != ERROR_SUCCESS) {
            m_lError = result;
            return FALSE;
        }
        return RemoveMovedValue(*this, from, *this);
    }
    // The registry keeps a value's first spelling, so the old one must go before the
    // new one is written. Should the write fail, the data read above goes back
    // under the old name.
    if (!DeleteValue(from))
        return FALSE;  // nothing changed
    const LONG result = seams::g_pfnCopySetValue(m_hKey, to, 0, m_dwType, m_pData, m_dwDataSize);
    if (result == ERROR_SUCCESS)
        return TRUE;
    m_lError = result;
    if (seams::g_pfnCopySetValue(m_hKey, from, 0, m_dwType, m_pData, m_dwDataSize) != ERROR_SUCCESS)
        AfxMessageBox(Format(L"Unable to rename the value %s, and it could not be written back.", from),
                      MB_OK | MB_ICONERROR);
    return FALSE;
}
