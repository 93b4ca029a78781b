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

#include <commctrl.h>

#include <cwchar>

namespace seams {

RegCreateKeyExFn g_pfnCopyCreateKey = &RegCreateKeyExW;
RegSetValueExFn g_pfnCopySetValue = &RegSetValueExW;

}  // namespace seams

namespace {

const wchar_t kRecursionGuardName[] = L"Tolvaren-CopyKey-Infinite-Recursion-Guard";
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

BOOL CopyTree(CEzReg& source, HKEY destParent, const wchar_t* newName, BOOL mayExist);

// Subkeys first, each into the new key under its own name. The name is copied out
// of the enumeration buffer, which the next step overwrites.
BOOL CopySubKeys(CEzReg& source, HKEY dest, BOOL mayExist)
{
    source.m_lError = ERROR_SUCCESS;
    for (BOOL more = source.FirstSubKey(); more; more = source.NextSubKey()) {
        wchar_t name[CRegReader::kSubKeyNameCapacity];
        wcscpy_s(name, source.m_szSubKeyName);
        CEzReg child(source.m_hKey, name);
        if (!CopyTree(child, dest, name, mayExist)) {
            source.m_lError = child.m_lError != ERROR_SUCCESS ? child.m_lError : ERROR_CANTWRITE;
            return FALSE;
        }
    }
    // An enumeration that stopped on an error left keys behind: not a whole copy.
    return source.m_lError == ERROR_SUCCESS;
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

BOOL CopyTree(CEzReg& source, HKEY destParent, const wchar_t* newName, BOOL mayExist)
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
    if (subKeys > 0 && !CopySubKeys(source, newKey.Get(), !created))
        return FALSE;
    if (values > 0 && !CopyValues(source, newKey.Get()))
        return FALSE;
    return TRUE;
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

BOOL CEzReg::FindSubKeyNamed(const wchar_t* name)
{
    const wchar_t* sought = name != nullptr ? name : L"";
    for (BOOL more = FirstSubKey(); more; more = NextSubKey()) {
        if (wcscmp(m_szSubKeyName, sought) == 0)
            return TRUE;
        wchar_t childName[kSubKeyNameCapacity];
        wcscpy_s(childName, m_szSubKeyName);
        CEzReg child(m_hKey, childName);
        if (child.FindSubKeyNamed(sought))
            return TRUE;
    }
    return FALSE;
}

BOOL CEzReg::CheckCopyTarget(const wchar_t* sourcePath, std::wstring& errorText)
{
    errorText.clear();
    // The root handles decide, so any spelling of the two roots is caught.
    const BOOL isRoot = m_pszSubKey == nullptr || *m_pszSubKey == L'\0';
    if (IsTopLevel() || (isRoot && (m_hKey == HKEY_LOCAL_MACHINE || m_hKey == HKEY_USERS))) {
        errorText = L"LocalMachine and Users don't allow subkey creation";
        return FALSE;
    }
    if (IsSameOrSubPath(m_strPath.c_str(), sourcePath)) {
        errorText = L"The destination key is a child of the source key";
        return FALSE;
    }
    // A key the system shows under two roots is reached by another road: a key made
    // in the destination and then found in the source's subtree proves it.
    std::wstring guardName;
    if (!CreateUniqueSubKey(kRecursionGuardName, guardName)) {
        errorText = L"Failed to create subkey of the destination key.";
        return FALSE;
    }
    BOOL related = FALSE;
    {
        CEzReg source(sourcePath);
        related = source.FindSubKeyNamed(guardName.c_str());
    }
    CEzReg guard(m_hKey, guardName.c_str());
    guard.DeleteKeyTree();
    if (related) {
        errorText = L"The source and destination keys are related so that recursive copy is not allowed.";
        return FALSE;
    }
    return TRUE;
}

BOOL CEzReg::CopyTreeTo(HKEY destParent, const wchar_t* newName)
{
    return CopyTree(*this, destParent, newName, TRUE);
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

BOOL CEzReg::PasteKey(const wchar_t* sourcePath, BOOL move, std::wstring* writtenName, BOOL targetChecked)
{
    if (writtenName != nullptr)
        writtenName->clear();
    // The guard of the target test and the copy use one handle with both rights.
    const REGSAM access = KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;
    EnsureOpen(access);
    std::wstring refusal;
    if (!targetChecked && !CheckCopyTarget(sourcePath, refusal)) {
        ShowStatusText(refusal);
        return FALSE;
    }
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
    if (!source.CopyTreeTo(m_hKey, newName.c_str())) {
        m_lError = source.m_lError;
        return FALSE;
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
