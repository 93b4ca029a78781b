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
#include "framework/WaitCursor.h"
#include "registry/CopySeams.h"
#include "registry/RegKeyPath.h"
#include "registry/VisitedKeys.h"

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace seams {

RegCreateKeyExFn g_pfnCopyCreateKey = &RegCreateKeyExW;
RegSetValueExFn g_pfnCopySetValue = &RegSetValueExW;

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
LONG CreateCopyKey(HKEY parent, const wchar_t* name, REGSAM access, BOOL mayExist, CRegKey& key, BOOL& created)
{
    created = FALSE;
    if (mayExist) {
        // With acceptExisting FALSE the result tells a new key from an existing one;
        // the handle is handed out in both cases.
        HKEY opened = nullptr;
        created = CreateRegKey(parent, name, FALSE, &opened, access);
        key.Reset(opened);
        return key ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    DWORD disposition = 0;
    const LONG result = seams::g_pfnCopyCreateKey(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                                  key.Put(), &disposition);
    if (result != ERROR_SUCCESS) {
        key.Release();  // nothing was opened
        return result;
    }
    created = disposition == REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// What a copy's walk carries from key to key. With a guard name set, the walk
// stops as soon as it lists a subkey of exactly that name: the guard was made in
// the destination before the copy started, so meeting it means the walk has come
// round to the destination by another road (a registry link, a key shown under two
// roots) and would go on to copy its own copy without end.
//
// The walk also stops when it goes deeper than keys can nest (MAX_KEY_DEPTH):
// only a link inside the source back to the source itself or to a key above it
// leads there, and following it would copy without end too.
struct CopyWalk {
    const wchar_t* guardName = nullptr;
    BOOL metGuard = FALSE;
    size_t depth = 0;  // of the key being listed, below the top of the copy
    BOOL metLoop = FALSE;
};

BOOL CopyTree(CEzReg& source, HKEY destParent, const wchar_t* newName, BOOL mayExist, CopyWalk& walk);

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
        if (walk.guardName != nullptr && wcscmp(source.m_szSubKeyName, walk.guardName) == 0) {
            walk.metGuard = TRUE;
            source.m_lError = ERROR_CANTWRITE;
            return FALSE;
        }
        names.emplace_back(source.m_szSubKeyName);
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
        CEzReg child(source.m_hKey, name.c_str());
        if (!CopyTree(child, dest, name.c_str(), mayExist, walk)) {
            source.m_lError = child.m_lError != ERROR_SUCCESS ? child.m_lError : ERROR_CANTWRITE;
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
        const LONG result = seams::g_pfnCopySetValue(dest, source.m_szValueName, 0, source.m_dwType, source.m_pData,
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

BOOL CopyTree(CEzReg& source, HKEY destParent, const wchar_t* newName, BOOL mayExist, CopyWalk& walk)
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
    DWORD subKeys = 0;
    DWORD values = 0;
    const LONG info = RegQueryInfoKeyW(source.m_hKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                       nullptr, nullptr, nullptr, nullptr);
    if (info != ERROR_SUCCESS) {
        source.m_lError = info;
        return FALSE;
    }
    const REGSAM access = (subKeys > 0 ? KEY_CREATE_SUB_KEY : 0) | (values > 0 ? KEY_SET_VALUE : 0);
    CRegKey newKey;
    BOOL created = FALSE;
    const LONG create = CreateCopyKey(destParent, newName, access, mayExist, newKey, created);
    if (create != ERROR_SUCCESS) {
        source.m_lError = create;
        return FALSE;
    }
    if (subKeys > 0 && !CopySubKeys(source, newKey.Get(), !created, walk))
        return FALSE;
    if (values > 0 && !CopyValues(source, newKey.Get()))
        return FALSE;
    return TRUE;
}

// The guard key of the recursion test: an empty key made in the destination under
// a name that no subkey there has (the base, then " 01" to " 99"), removed again
// with everything below it when the object goes, whatever happened meanwhile.
class CRecursionGuard {
public:
    // avoidName: a name the guard must not take (the name a copy is about to be
    // given in the same key), compared without regard to case.
    explicit CRecursionGuard(CEzReg& destination, const wchar_t* avoidName = nullptr) : m_destination(destination)
    {
        m_made = destination.CreateUniqueSubKey(kRecursionGuardName, m_name);
        if (m_made && avoidName != nullptr && _wcsicmp(m_name.c_str(), avoidName) == 0) {
            // The first guard holds the name, so a second one takes another.
            std::wstring other;
            const BOOL madeOther = destination.CreateUniqueSubKey(kRecursionGuardName, other);
            Remove();
            m_made = madeOther;
            m_name = madeOther ? other : std::wstring();
        }
    }
    ~CRecursionGuard() { Remove(); }
    CRecursionGuard(const CRecursionGuard&) = delete;
    CRecursionGuard& operator=(const CRecursionGuard&) = delete;

    BOOL IsMade() const { return m_made; }
    const std::wstring& Name() const { return m_name; }

private:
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

// TRUE when the source, open for enumeration, holds a key of exactly the guard's
// name at the place where the destination lies below the destination's ancestor
// at that depth: <source>\<the last n names of the destination's path>\<guard>,
// for n = 0 to all. That is the source itself, or a key above the destination,
// reached by another road with the same names below it. A handful of opens, each
// failing at once in the usual case; only an open that succeeds is confirmed by
// the exact spelling, as the copy's own walk compares names.
BOOL GuardSeenBelowSource(CEzReg& source, const std::vector<std::wstring>& destinationComponents,
                          const std::wstring& guardName)
{
    std::wstring suffix;
    for (size_t n = 0; n <= destinationComponents.size(); ++n) {
        if (n > 0) {
            const std::wstring& name = destinationComponents[destinationComponents.size() - n];
            suffix = suffix.empty() ? name : name + L'\\' + suffix;
        }
        const std::wstring candidate = suffix.empty() ? guardName : suffix + L'\\' + guardName;
        CEzReg probe(source.m_hKey, candidate.c_str());
        if (!probe.IsAccessible())
            continue;
        CEzReg holder(source.m_hKey, suffix.c_str());
        for (BOOL more = holder.FirstSubKey(); more; more = holder.NextSubKey()) {
            if (wcscmp(holder.m_szSubKeyName, guardName.c_str()) == 0)
                return TRUE;
        }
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
BOOL FindSubKeyNamedBelow(CEzReg& key, const wchar_t* sought, size_t depth, CVisitedKeys& visited)
{
    BOOL more = key.FirstSubKey();
    if (more && !visited.Enter(key.m_hKey))
        return FALSE;
    for (; more; more = key.NextSubKey()) {
        if (wcscmp(key.m_szSubKeyName, sought) == 0)
            return TRUE;
        if (depth >= MAX_KEY_DEPTH)
            continue;
        wchar_t childName[CEzReg::kSubKeyNameCapacity];
        wcscpy_s(childName, key.m_szSubKeyName);
        CEzReg child(key.m_hKey, childName);
        if (FindSubKeyNamedBelow(child, sought, depth + 1, visited))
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
        if (GuardSeenBelowSource(source, components, guard.Name())) {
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
    if (source.FindSubKeyNamed(guard.Name().c_str())) {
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

BOOL CEzReg::CopyValueTo(const wchar_t* valueName, HKEY dest, const wchar_t* newName)
{
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    if (!QueryValue(name))
        return FALSE;
    const LONG result = seams::g_pfnCopySetValue(dest, newName != nullptr ? newName : name, 0, m_dwType, m_pData,
                                                 m_dwDataSize);
    if (result != ERROR_SUCCESS) {
        m_lError = result;
        return FALSE;
    }
    return TRUE;
}

BOOL CEzReg::PasteKey(const wchar_t* sourcePath, BOOL move, std::wstring* writtenName, BOOL targetChecked,
                      std::wstring* refusal)
{
    if (writtenName != nullptr)
        writtenName->clear();
    if (refusal != nullptr)
        refusal->clear();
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
    const std::wstring leaf = source.GetKeyName();
    std::wstring newName;
    MakeUniqueSubKeyName(leaf.c_str(), newName);
    if (newName != leaf &&
        !AskYesNo(Format(L"The destination key already has a subkey named %s. The copy key name will be: %s. "
                         L"\n\nDo you want to continue?",
                         leaf.c_str(), newName.c_str())))
        return TRUE;
    // The guard lives for the copy alone and goes on every way out.
    CRecursionGuard guard(*this, newName.c_str());
    if (!guard.IsMade())
        return refuse(kGuardNotMade);
    CopyWalk walk;
    walk.guardName = guard.Name().c_str();
    if (!CopyTree(source, m_hKey, newName.c_str(), TRUE, walk)) {
        m_lError = source.m_lError;
        if (!walk.metGuard && !walk.metLoop)
            return FALSE;
        // The walk came round to the destination, or to the source itself: the
        // part copied so far is in a key of a name that was free, so all of it
        // goes, and a move keeps its source.
        CEzReg partial(m_hKey, newName.c_str());
        partial.DeleteKeyTree();
        return refuse(walk.metGuard ? kRelatedKeys : kSourceLoops);
    }
    if (writtenName != nullptr)
        *writtenName = newName;
    // Only a whole copy lets a move delete its source.
    return move ? DeleteKeyPath(sourcePath) : TRUE;
}

BOOL CEzReg::PasteValue(const wchar_t* sourceKeyPath, const wchar_t* valueName, BOOL move,
                        std::wstring* writtenName)
{
    if (writtenName != nullptr)
        writtenName->clear();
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
    CEzReg source(sourceKeyPath);
    if (!source.CopyValueTo(name, m_hKey, target.c_str())) {
        m_lError = source.m_lError;
        return FALSE;
    }
    if (writtenName != nullptr)
        *writtenName = target;
    return move ? source.DeleteValue(name) : TRUE;
}

namespace {

BOOL RemoveSubKey(CEzReg& parent, const wchar_t* name)
{
    CEzReg key(parent.m_hKey, name);
    return key.DeleteKeyTree();
}

// A complete copy under the new name, then the deletion of the old key.
BOOL MoveSubKey(CEzReg& parent, const wchar_t* oldName, const wchar_t* newName)
{
    CEzReg source(parent.m_hKey, oldName);
    if (!source.CopyTreeTo(parent.m_hKey, newName) || !source.DeleteKeyTree()) {
        parent.m_lError = source.m_lError;
        return FALSE;
    }
    return TRUE;
}

// The registry keeps the spelling a key was created with, so a change of case alone
// goes through a temporary key: old name -> "x" (or "xx", ...) -> new name. Each
// step copies completely before it deletes; a step that fails puts the key back
// under its old name, and only when even that fails does the content stay in the
// temporary key, which the user is told.
BOOL RenameSubKeyCase(CEzReg& parent, const wchar_t* oldName, const wchar_t* newName)
{
    std::wstring temporary = L"x";
    while (IsSubKeyNameTaken(parent, temporary.c_str()))
        temporary += L'x';

    const HKEY hParent = parent.m_hKey;
    CEzReg original(hParent, oldName);
    if (!original.CopyTreeTo(hParent, temporary.c_str())) {
        parent.m_lError = original.m_lError;
        RemoveSubKey(parent, temporary.c_str());  // a part copy this rename made; the original is whole
        return FALSE;
    }
    BOOL restored = FALSE;
    CEzReg copy(hParent, temporary.c_str());
    if (!original.DeleteKeyTree()) {
        // What is left of the original is completed again from the whole copy.
        parent.m_lError = original.m_lError;
        restored = copy.CopyTreeTo(hParent, oldName);
    } else if (!copy.CopyTreeTo(hParent, newName)) {
        // The original is gone, so the part copy under the new spelling is the only
        // key of that name: it gives way to the original spelling.
        parent.m_lError = copy.m_lError;
        RemoveSubKey(parent, newName);
        restored = copy.CopyTreeTo(hParent, oldName);
    } else {
        if (copy.DeleteKeyTree())
            return TRUE;
        // The key has its new name and all its content; only the temporary key
        // could not be removed entirely.
        parent.m_lError = copy.m_lError;
        return FALSE;
    }
    if (restored) {
        copy.DeleteKeyTree();  // the original is whole again; a leftover temporary key loses nothing
        return FALSE;
    }
    AfxMessageBox(Format(L"Unable to rename this key. Its content is kept in the key %s.", temporary.c_str()),
                  MB_OK | MB_ICONERROR);
    return FALSE;
}

}  // namespace

BOOL CEzReg::RenameSubKey(const wchar_t* oldName, const wchar_t* newName)
{
    const wchar_t* from = oldName != nullptr ? oldName : L"";
    const wchar_t* to = newName != nullptr ? newName : L"";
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
    if (!QueryValue(from))
        return FALSE;
    if (!caseOnly) {
        const LONG result = seams::g_pfnCopySetValue(m_hKey, to, 0, m_dwType, m_pData, m_dwDataSize);
        if (result != ERROR_SUCCESS) {
            m_lError = result;
            return FALSE;
        }
        DeleteValue(from);
        return TRUE;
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
