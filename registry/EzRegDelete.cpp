// Deletion of keys and values.
#include "registry/EzReg.h"

#include "core/Utility.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "registry/CountedNames.h"
#include "registry/Ownership.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"

#include <string>
#include <vector>

namespace {

// One open serves the whole deletion of a key: the rights check of the delete
// itself, the subkey count and the enumeration.
constexpr REGSAM kDeleteAccess = DELETE | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

const wchar_t kDeleteFailed[] = L"Delete failed. Try run as Administrator option.";
// Taking keys over changes their security, so it is never done without asking.
const wchar_t kTakeOverQuestion[] =
    L"Access was denied while deleting %s.\n\nMake the Administrators group the owner of the keys that are "
    L"left, give it the right to delete them, and try again? If the delete still fails, every key gets its "
    L"owner and permissions back.";

}  // namespace

BOOL CEzReg::DeleteKeyTree()
{
    // The computer level, a root key, or a key given by handle alone: no parent to
    // delete it from.
    if (m_hParent == nullptr || m_pszSubKey == nullptr || *m_pszSubKey == L'\0') {
        m_lError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // A key that is a registry link is deleted as the link: its target's subkeys
    // are never listed here (the link key has none of its own) and the deletion
    // removes the link key alone, so neither data outside the deleted tree nor a
    // link back into it is reached.
    Close();  // a handle opened before may have followed the link
    m_bOpenLink = TRUE;
    const BOOL opened = EnsureOpen(kDeleteAccess);
    m_bOpenLink = FALSE;  // the object's later opens follow links as before
    if (!opened)
        return FALSE;  // m_lError holds the open's result
    const LONG childError = DeleteSubKeysReportingFirstError();
    Close();
    const LONG result = seams::g_pfnRegDeleteKeyEx(m_hParent, m_pszSubKey, KEY_WOW64_64KEY, 0);
    if (result == ERROR_SUCCESS) {
        m_lError = ERROR_SUCCESS;
        return TRUE;
    }
    // A key whose subkeys are left cannot go; the subkey's own reason says why
    // (the registry only answers "access denied" for the key itself).
    m_lError = childError != ERROR_SUCCESS ? childError : result;
    return FALSE;
}

BOOL CEzReg::DeleteSubKeys()
{
    DeleteSubKeysReportingFirstError();
    return TRUE;
}

LONG CEzReg::DeleteSubKeysReportingFirstError()
{
    if (!HasSubKeys())
        return ERROR_SUCCESS;
    // All names first: the enumeration must not run over keys as they vanish.
    std::vector<std::wstring> names;
    for (BOOL more = FirstSubKey(); more; more = NextSubKey())
        names.emplace_back(SubKeyName());
    LONG firstError = m_lError;  // an enumeration that stopped early
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (HasNullInName(*name)) {
            const LONG result = DeleteCountedNameTree(m_hKey, *name);
            if (result != ERROR_SUCCESS && firstError == ERROR_SUCCESS)
                firstError = result;
            continue;
        }
        CEzReg child(m_hKey, name->c_str());
        if (!child.DeleteKeyTree() && firstError == ERROR_SUCCESS)
            firstError = child.m_lError;
    }
    return firstError;
}

LONG CEzReg::DeleteCountedNameTree(HKEY parent, const std::wstring& name)
{
    // The Win32 calls would take the name to its first null, another key: this
    // one is opened and deleted by its whole name. A link is deleted as the link.
    CRegKey key;
    LONG result = OpenKeyByCountedName(parent, name, kDeleteAccess, key, TRUE);
    if (result != ERROR_SUCCESS)
        return result;
    CEzReg held(key.Get(), nullptr);
    const LONG childError = held.DeleteSubKeysReportingFirstError();
    result = DeleteOpenKey(key.Get());
    return result == ERROR_SUCCESS || childError == ERROR_SUCCESS ? result : childError;
}

BOOL CEzReg::DeleteValue(const wchar_t* valueName)
{
    if (!EnsureOpen(KEY_SET_VALUE))
        return FALSE;
    return seams::g_pfnRegDeleteValue(m_hKey, valueName) == ERROR_SUCCESS;
}

BOOL CEzReg::CanModifyKeyPath(const wchar_t* path)
{
    const std::wstring keyPath = path != nullptr ? path : L"";
    if (IsProtectedKeyPath(keyPath))
        return FALSE;
    // Only a direct child of LOCAL_MACHINE or USERS asks the hive list.
    CEzReg key(keyPath);
    return !key.IsLoadedHive();
}

BOOL CEzReg::DeleteKeyPath(const wchar_t* path)
{
    const std::wstring keyPath = path != nullptr ? path : L"";
    if (IsProtectedKeyPath(keyPath)) {
        AfxMessageBox(keyPath + L" should not be deleted.", MB_OK);
        return FALSE;
    }
    CEzReg key(keyPath);
    if (key.DeleteKeyTree())
        return TRUE;
    // Only a denial can be helped by ownership; a key in use or already gone cannot.
    if (key.m_lError == ERROR_ACCESS_DENIED) {
        if (!AskYesNo(Format(kTakeOverQuestion, keyPath.c_str())))
            return FALSE;
        CDeleteTakeover takeover;
        if (takeover.Take(keyPath)) {
            if (key.DeleteKeyTree())
                return TRUE;
            // What is left keeps the security it had before.
            takeover.Restore();
        }
    }
    ShowRegError(key.m_lError, kDeleteFailed, TRUE);
    return FALSE;
}
