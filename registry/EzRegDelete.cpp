// Deletion of keys and values.
#include "registry/EzReg.h"

#include "core/Utility.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/CopyStamps.h"
#include "registry/CountedNames.h"
#include "registry/Ownership.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// One open serves the whole deletion of a key: the rights check of the delete
// itself, the subkey count and the enumeration.
constexpr REGSAM kDeleteAccess = DELETE | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
// A move's deletion of its source also watches each key while its subkeys go.
constexpr REGSAM kUnchangedDeleteAccess = kDeleteAccess | KEY_NOTIFY;

const wchar_t kDeleteFailed[] = L"Delete failed. Try run as Administrator option.";
// Taking keys over changes their security, so it is never done without asking.
const wchar_t kTakeOverQuestion[] =
    L"Access was denied while deleting %s.\n\nMake the Administrators group the owner of the keys that are "
    L"left, give it the right to delete them, and try again? If the delete still fails, every key gets its "
    L"owner and permissions back.";

// The registry refuses to delete a key that has subkeys. When the deletion of a key
// whose listed subkeys all went fails, a subkey that appeared since is the reason:
// another program changed the key, which is no denial.
BOOL GainedSubKey(HKEY key)
{
    DWORD subKeys = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

// Tells whether a value of one key is written, replaced or deleted from the moment
// the watch is made: a key's last write time cannot tell, since deleting its
// subkeys changes it too. Only the key's own values are watched, not its subkeys'
// names nor anything below it.
class CValueWatch {
public:
    explicit CValueWatch(HKEY key) : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_watching = m_event && RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_event.Get(),
                                                        TRUE) == ERROR_SUCCESS;
    }
    // FALSE also when the watch could not be made: the key is then kept as changed,
    // since nothing can tell that it was not.
    BOOL Unchanged() const { return m_watching && WaitForSingleObject(m_event.Get(), 0) == WAIT_TIMEOUT; }

private:
    CHandle m_event;
    BOOL m_watching = FALSE;
};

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
    const LONG result = OpenKeyByCountedName(parent, name, kDeleteAccess, key, TRUE);
    if (result != ERROR_SUCCESS)
        return result;
    return DeleteOpenKeyTree(key.Get());
}

LONG CEzReg::DeleteOpenKeyTree(HKEY key)
{
    CEzReg held(key, nullptr);
    const LONG childError = held.DeleteSubKeysReportingFirstError();
    const LONG result = DeleteOpenKey(key);
    return result == ERROR_SUCCESS || childError == ERROR_SUCCESS ? result : childError;
}

LONG CEzReg::DeleteKeyTreeOf(HKEY key, BOOL& gone)
{
    gone = FALSE;
    // A new handle to the same key, with the rights the deletion needs: an empty
    // name opens the key the given handle stands for, and nothing by its name.
    CRegKey own;
    const LONG opened = RegOpenKeyExW(key, L"", 0, kDeleteAccess | KEY_WOW64_64KEY, own.Put());
    if (opened != ERROR_SUCCESS) {
        own.Release();  // nothing was opened
        gone = opened == ERROR_KEY_DELETED;
        return opened;
    }
    const LONG result = DeleteOpenKeyTree(own.Get());
    // A subkey's code says nothing of the key itself: asked directly, a key that
    // another program deleted meanwhile answers so.
    if (result != ERROR_SUCCESS)
        gone = RegQueryInfoKeyW(own.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr) == ERROR_KEY_DELETED;
    return result;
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

BOOL CEzReg::DeleteUnchangedTree(CCopyStamps& stamps, const std::wstring& relative,
                                 std::vector<std::wstring>& changed)
{
    if (m_hParent == nullptr || m_pszSubKey == nullptr || *m_pszSubKey == L'\0') {
        m_lError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    Close();
    m_bOpenLink = TRUE;  // a link is deleted as the link, as DeleteKeyTree does
    const BOOL opened = EnsureOpen(kUnchangedDeleteAccess);
    m_bOpenLink = FALSE;
    if (!opened) {
        // Gone already: another program deleted what the copy holds.
        if (m_lError == ERROR_FILE_NOT_FOUND) {
            m_lError = ERROR_SUCCESS;
            return TRUE;
        }
        return FALSE;
    }
    if (!DeleteUnchangedBelow(stamps, relative, changed)) {
        Close();
        return FALSE;
    }
    // The key was found unchanged by the last call before this one; the open that
    // the deletion makes is all that lies between (the registry has no deletion
    // that tests a key's state first). The handle stays open to ask afterwards why
    // the deletion failed.
    const LONG result = seams::g_pfnRegDeleteKeyEx(m_hParent, m_pszSubKey, KEY_WOW64_64KEY, 0);
    m_lError = result;
    if (result != ERROR_SUCCESS && GainedSubKey(m_hKey)) {
        changed.push_back(relative);
        m_lError = ERROR_SUCCESS;
    }
    Close();
    return result == ERROR_SUCCESS;
}

BOOL CEzReg::DeleteUnchangedBelow(CCopyStamps& stamps, const std::wstring& relative,
                                  std::vector<std::wstring>& changed)
{
    // The key's own stamp is read before anything below it goes: deleting a subkey
    // changes its parent's last write time. A value written while the subkeys go is
    // seen by a watch made before the stamp is read.
    const auto seen = stamps.keys.find(relative);
    std::optional<CValueWatch> watch;
    if (seen != stamps.keys.end() && seen->second.subKeys > 0)
        watch.emplace(m_hKey);
    CKeyStamp now;
    const LONG info = ReadKeyStamp(m_hKey, now);
    if (info != ERROR_SUCCESS) {
        m_lError = info;
        return FALSE;
    }
    const BOOL same = seen != stamps.keys.end() && CompareFileTime(&seen->second.lastWrite, &now.lastWrite) == 0 &&
                      seen->second.subKeys == now.subKeys && seen->second.values == now.values;
    // A link key has a time of its own, not its target's that the copy saw; deleting
    // it takes nothing but the link.
    if (!same && !IsLinkKey()) {
        changed.push_back(relative);
        m_lError = ERROR_SUCCESS;
        return FALSE;
    }
    // A key without subkeys is deleted right after its stamp was read.
    if (now.subKeys == 0) {
        m_lError = ERROR_SUCCESS;
        return TRUE;
    }
    // Whole names: the copy's stamps are keyed by them, and a name holding a null
    // must be reached by its whole name, never as another key.
    std::vector<std::wstring> names;
    for (BOOL more = FirstSubKey(); more; more = NextSubKey())
        names.emplace_back(SubKeyName());
    LONG firstError = m_lError;
    BOOL keptBelow = firstError != ERROR_SUCCESS;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::wstring childRelative = relative.empty() ? *name : relative + L'\\' + *name;
        LONG childError = ERROR_SUCCESS;
        BOOL gone = FALSE;
        if (HasNullInName(*name)) {
            gone = DeleteUnchangedCountedNameTree(m_hKey, *name, stamps, childRelative, changed, childError);
        } else {
            CEzReg child(m_hKey, name->c_str());
            gone = child.DeleteUnchangedTree(stamps, childRelative, changed);
            childError = child.m_lError;
        }
        if (!gone) {
            keptBelow = TRUE;
            if (firstError == ERROR_SUCCESS)
                firstError = childError;
        }
    }
    m_lError = firstError;
    // The last look before the key itself goes: a value written since its stamp was
    // read keeps it. The subkeys that went changed its stamp; when nothing else
    // wrote to it, the stamp read here (before the look) is the one a second try
    // compares with, should the key not go now, so that this deletion's own work
    // is not taken for another program's change.
    if (watch) {
        CKeyStamp left;
        const LONG read = ReadKeyStamp(m_hKey, left);
        if (!watch->Unchanged()) {
            changed.push_back(relative);
            return FALSE;
        }
        if (read == ERROR_SUCCESS)
            stamps.keys[relative] = left;
    }
    return !keptBelow;
}

BOOL CEzReg::DeleteUnchangedCountedNameTree(HKEY parent, const std::wstring& name, CCopyStamps& stamps,
                                            const std::wstring& relative, std::vector<std::wstring>& changed,
                                            LONG& error)
{
    CRegKey key;
    error = OpenKeyByCountedName(parent, name, kUnchangedDeleteAccess, key, TRUE);
    if (error == ERROR_FILE_NOT_FOUND) {
        error = ERROR_SUCCESS;
        return TRUE;
    }
    if (error != ERROR_SUCCESS)
        return FALSE;
    CEzReg held(key.Get(), nullptr);
    if (!held.DeleteUnchangedBelow(stamps, relative, changed)) {
        error = held.m_lError;
        return FALSE;
    }
    error = DeleteOpenKey(key.Get());
    if (error != ERROR_SUCCESS && GainedSubKey(key.Get())) {
        changed.push_back(relative);
        error = ERROR_SUCCESS;
    }
    return error == ERROR_SUCCESS;
}

BOOL CEzReg::IsLinkKey()
{
    DWORD type = REG_NONE;
    return m_hKey != nullptr &&
           RegQueryValueExW(m_hKey, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

void CEzReg::ShowKeptChanges(const std::wstring& sourcePath, const std::vector<std::wstring>& changed)
{
    if (changed.empty())
        return;
    const std::wstring first = changed[0].empty() ? sourcePath : sourcePath + L'\\' + changed[0];
    const std::wstring text =
        changed.size() == 1 ? Format(LoadStr(IDS_MOVED_KEY_CHANGED).c_str(), first.c_str())
                            : Format(LoadStr(IDS_MOVED_KEYS_CHANGED).c_str(), first.c_str(),
                                     static_cast<int>(changed.size() - 1));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CEzReg::DeleteKeyPath(const wchar_t* path, const CCopyStamps* unchangedSince)
{
    const std::wstring keyPath = path != nullptr ? path : L"";
    if (IsProtectedKeyPath(keyPath)) {
        AfxMessageBox(keyPath + L" should not be deleted.", MB_OK);
        return FALSE;
    }
    CEzReg key(keyPath);
    // After a move's copy only what is still as the copy saw it goes; a key another
    // program changed meanwhile stays, and the user is told which. A second try
    // compares with what the first one left.
    CCopyStamps stamps;
    if (unchangedSince != nullptr)
        stamps = *unchangedSince;
    std::vector<std::wstring> changed;
    auto attempt = [&]() -> bool {
        if (unchangedSince == nullptr)
            return key.DeleteKeyTree() != FALSE;
        changed.clear();
        return key.DeleteUnchangedTree(stamps, std::wstring(), changed) != FALSE ||
               (!changed.empty() && key.m_lError == ERROR_SUCCESS);
    };
    if (attempt()) {
        ShowKeptChanges(keyPath, changed);
        return TRUE;
    }
    // Only a denial can be helped by ownership; a key in use or already gone cannot.
    if (key.m_lError == ERROR_ACCESS_DENIED) {
        if (!AskYesNo(Format(kTakeOverQuestion, keyPath.c_str())))
            return FALSE;
        CDeleteTakeover takeover;
        if (takeover.Take(keyPath)) {
            if (attempt()) {
                // Keys kept because another program changed them are not the
                // deletion's to keep taken over: they get their owner and
                // permissions back, as after a failed retry.
                if (!changed.empty())
                    takeover.Restore();
                ShowKeptChanges(keyPath, changed);
                return TRUE;
            }
            // What is left keeps the security it had before.
            takeover.Restore();
        }
    }
    ShowRegError(key.m_lError, kDeleteFailed, TRUE);
    return FALSE;
}
