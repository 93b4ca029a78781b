#include "registry/Ownership.h"

#include "framework/App.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/WaitCursor.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "registry/Security.h"
#include "registry/VisitedKeys.h"

#include <aclapi.h>

#include <memory>

namespace {

// The uses of each privilege that SetPrivilege handed out, under one lock.
struct PrivilegeUses {
    std::wstring name;
    int count = 0;
};
SRWLOCK g_privilegeLock = SRWLOCK_INIT;

std::vector<PrivilegeUses>& Uses()
{
    static std::vector<PrivilegeUses> uses;
    return uses;
}

class CExclusiveLock {
public:
    explicit CExclusiveLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CExclusiveLock() { ReleaseSRWLockExclusive(&m_lock); }
    CExclusiveLock(const CExclusiveLock&) = delete;
    CExclusiveLock& operator=(const CExclusiveLock&) = delete;

private:
    SRWLOCK& m_lock;
};

enum class PrivilegeState { NotHeld, Disabled, Enabled };

// The privilege's state in the token. (PrivilegeCheck would need an impersonation
// token; the process token's own list says the same and also whether it is held.)
BOOL ReadPrivilegeState(HANDLE token, const LUID& luid, PrivilegeState& state)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    if (size == 0)
        return FALSE;
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    if (!GetTokenInformation(token, TokenPrivileges, buffer.get(), size, &size))
        return FALSE;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.get());
    state = PrivilegeState::NotHeld;
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart) {
            state = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0 ? PrivilegeState::Enabled
                                                                   : PrivilegeState::Disabled;
            break;
        }
    }
    return TRUE;
}

BOOL OpenTokenAndLookUp(const wchar_t* name, CHandle& token, LUID& luid)
{
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, token.Put()) &&
           LookupPrivilegeValueW(nullptr, name, &luid);
}

// Sets the state in the token; TRUE only when it changed it.
BOOL AdjustPrivilege(const wchar_t* name, BOOL enable)
{
    CHandle token;
    LUID luid{};
    PrivilegeState state = PrivilegeState::NotHeld;
    if (!OpenTokenAndLookUp(name, token, luid) || !ReadPrivilegeState(token.Get(), luid, state))
        return FALSE;
    if (state == PrivilegeState::NotHeld) {
        SetLastError(ERROR_NOT_ALL_ASSIGNED);
        return FALSE;
    }
    if ((state == PrivilegeState::Enabled) == (enable != FALSE)) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;  // already as asked: nothing to undo later
    }
    TOKEN_PRIVILEGES change{};
    change.PrivilegeCount = 1;
    change.Privileges[0].Luid = luid;
    change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    SetLastError(ERROR_SUCCESS);  // a code left from before must not read as a refusal
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &change, 0, nullptr, nullptr))
        return FALSE;
    // The call succeeds even when the token does not hold the privilege.
    return GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

struct SidDeleter {
    void operator()(void* sid) const { FreeSid(sid); }
};
using CSid = std::unique_ptr<void, SidDeleter>;

CSid AdministratorsSid()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &sid))
        return nullptr;
    return CSid(sid);
}

CSid EveryoneSid()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_WORLD_SID_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid))
        return nullptr;
    return CSid(sid);
}

EXPLICIT_ACCESSW AccessEntry(PSID sid, TRUSTEE_TYPE type, DWORD rights, DWORD inheritance)
{
    EXPLICIT_ACCESSW entry{};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = inheritance;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = type;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    return entry;
}

// The system's security functions take a writable name.
DWORD SetSecurity(const std::wstring& path, SECURITY_INFORMATION info, PSID owner, PACL dacl)
{
    std::wstring name = SecurityObjectName(path);
    return seams::g_pfnSetNamedSecurityInfo(name.data(), SE_REGISTRY_KEY, info, owner, nullptr, dacl, nullptr);
}

}  // namespace

BOOL SetPrivilege(const wchar_t* name, BOOL enable)
{
    CExclusiveLock lock(g_privilegeLock);
    std::vector<PrivilegeUses>& uses = Uses();
    PrivilegeUses* use = nullptr;
    for (PrivilegeUses& candidate : uses) {
        if (candidate.name == name)
            use = &candidate;
    }
    if (use == nullptr)
        use = &uses.emplace_back(PrivilegeUses{name, 0});
    if (enable) {
        if (use->count > 0) {
            ++use->count;  // on already, through another caller: share it
            return TRUE;
        }
        if (!AdjustPrivilege(name, TRUE))
            return FALSE;
        use->count = 1;
        return TRUE;
    }
    if (use->count > 1) {
        --use->count;  // another caller still needs it
        return TRUE;
    }
    use->count = 0;
    return AdjustPrivilege(name, FALSE);
}

BOOL IsPrivilegeEnabled(const wchar_t* name)
{
    CHandle token;
    LUID luid{};
    PrivilegeState state = PrivilegeState::NotHeld;
    return OpenTokenAndLookUp(name, token, luid) && ReadPrivilegeState(token.Get(), luid, state) &&
           state == PrivilegeState::Enabled;
}

CPrivilegeScope::CPrivilegeScope(std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* name : names) {
        if (SetPrivilege(name, TRUE))
            m_held.push_back(name);
    }
}

CPrivilegeScope::~CPrivilegeScope()
{
    Release();
}

void CPrivilegeScope::Release()
{
    const DWORD error = GetLastError();
    for (const wchar_t* name : m_held)
        SetPrivilege(name, FALSE);
    m_held.clear();
    SetLastError(error);
}

void SetStatusText(const std::wstring& text)
{
    const HWND main = AfxGetMainHwnd();
    if (main != nullptr)
        ::SendMessageW(main, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

namespace {

// The walk of SetKeyOwnerAndDacl; the first failure's code. Codes are returned,
// not left in GetLastError, which closing the walk's keys may reset. depth: the
// key's below the walk's first key; keys nest at most MAX_KEY_DEPTH deep and the
// walk goes no deeper. A key's subkeys are walked once, whatever registry links
// lead to the key again (CVisitedKeys), so links that loop inside the tree cost
// no more than its keys.
DWORD SetOwnerAndDaclWalk(const std::wstring& keyPath, BOOL recursive, PACL acl, PSID owner, CVisitedKeys& visited,
                          size_t depth = 0)
{
    DWORD result = SetSecurity(keyPath, OWNER_SECURITY_INFORMATION, owner, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    SetStatusText(keyPath);
    if (acl != nullptr) {
        result = SetSecurity(keyPath, DACL_SECURITY_INFORMATION, nullptr, acl);
        if (result != ERROR_SUCCESS)
            return result;
    }
    if (!recursive || depth >= MAX_KEY_DEPTH)
        return ERROR_SUCCESS;
    // Opened only now: the new owner and access list may be what allows it.
    CEzReg key(keyPath);
    BOOL more = key.FirstSubKey();
    if (more && !visited.Enter(key.m_hKey))
        return ERROR_SUCCESS;
    for (; more; more = key.NextSubKey()) {
        // The security functions take paths: a name holding a null would be read
        // as another key's, so such a key is left as it is.
        if (key.SubKeyNameHasNull())
            continue;
        result = SetOwnerAndDaclWalk(Format(L"%s\\%s", keyPath.c_str(), key.m_szSubKeyName), TRUE, acl, owner,
                                     visited, depth + 1);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

}  // namespace

BOOL SetKeyOwnerAndDacl(const wchar_t* path, BOOL recursive, PACL acl, PSID owner)
{
    CVisitedKeys visited;
    const DWORD result = SetOwnerAndDaclWalk(path != nullptr ? path : L"", recursive, acl, owner, visited);
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

BOOL CEzReg::TakeOwnership(const wchar_t* path, BOOL recursive, BOOL grantAccess)
{
    CWaitCursor wait;
    CPrivilegeScope privilege({SE_TAKE_OWNERSHIP_NAME});
    BOOL ok = FALSE;
    DWORD error = ERROR_SUCCESS;
    PACL acl = nullptr;
    CSid admins = AdministratorsSid();
    CSid everyone;
    if (!admins) {
        error = GetLastError();
    } else if (!grantAccess) {
        ok = SetKeyOwnerAndDacl(path, recursive, nullptr, admins.get());
        error = ok ? ERROR_SUCCESS : GetLastError();
    } else {
        everyone = EveryoneSid();
        if (!everyone) {
            error = GetLastError();
        } else {
            EXPLICIT_ACCESSW entries[2] = {
                AccessEntry(everyone.get(), TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_READ, CONTAINER_INHERIT_ACE),
                AccessEntry(admins.get(), TRUSTEE_IS_GROUP, GENERIC_ALL, CONTAINER_INHERIT_ACE),
            };
            error = SetEntriesInAclW(2, entries, nullptr, &acl);
            if (error == ERROR_SUCCESS) {
                ok = SetKeyOwnerAndDacl(path, recursive, acl, admins.get());
                error = ok ? ERROR_SUCCESS : GetLastError();
            }
        }
    }
    // The failed call's own code is kept: the status text and the privilege
    // switch below reset GetLastError.
    SetStatusText(Format(L"Take Ownership %s for: %s", ok ? L"complete" : L"failed", path != nullptr ? path : L""));
    privilege.Release();
    if (acl != nullptr)
        LocalFree(acl);
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
}

BOOL CDeleteTakeover::Take(const std::wstring& path)
{
    CPrivilegeScope privileges({SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME});
    CSid admins = AdministratorsSid();
    if (!admins)
        return FALSE;
    // Administrators alone, and only what the deletion needs; no inheritance, so
    // that nothing spreads to keys this walk does not save and restore.
    EXPLICIT_ACCESSW entry = AccessEntry(admins.get(), TRUSTEE_IS_GROUP, DELETE | KEY_READ, NO_INHERITANCE);
    PACL acl = nullptr;
    const DWORD result = SetEntriesInAclW(1, &entry, nullptr, &acl);
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return FALSE;
    }
    CLocalMem aclOwner(acl);
    CVisitedKeys visited;
    const DWORD error = TakeKey(path, admins.get(), acl, visited);
    if (error == ERROR_SUCCESS)
        return TRUE;
    Restore();
    SetLastError(error);
    return FALSE;
}

DWORD CDeleteTakeover::TakeKey(const std::wstring& path, PSID admins, PACL acl, CVisitedKeys& visited, size_t depth)
{
    // Saved before anything changes: a key whose security cannot be read is not touched.
    SavedSecurity saved;
    saved.path = path;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring name = SecurityObjectName(path);
    DWORD result = GetNamedSecurityInfoW(name.c_str(), SE_REGISTRY_KEY,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &saved.owner,
                                         nullptr, &saved.dacl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        return result;
    saved.descriptor.Reset(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision))
        saved.daclProtected = (control & SE_DACL_PROTECTED) != 0;
    m_saved.push_back(std::move(saved));

    SetStatusText(path);
    result = SetSecurity(path, OWNER_SECURITY_INFORMATION, admins, nullptr);
    if (result == ERROR_SUCCESS)
        result = SetSecurity(path, DACL_SECURITY_INFORMATION, nullptr, acl);
    if (result != ERROR_SUCCESS)
        return result;
    if (depth >= MAX_KEY_DEPTH)
        return ERROR_SUCCESS;  // keys nest no deeper
    CEzReg key(path);
    BOOL more = key.FirstSubKey();
    if (more && !visited.Enter(key.m_hKey))
        return ERROR_SUCCESS;  // reached again through a link (see SetOwnerAndDaclWalk)
    for (; more; more = key.NextSubKey()) {
        if (key.SubKeyNameHasNull())
            continue;  // no path reaches it (see SetOwnerAndDaclWalk)
        result = TakeKey(Format(L"%s\\%s", path.c_str(), key.m_szSubKeyName), admins, acl, visited, depth + 1);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

BOOL CDeleteTakeover::Restore()
{
    // Giving a key back to an owner other than ourselves needs the restore privilege.
    CPrivilegeScope privileges({SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME});
    BOOL ok = TRUE;
    // Subkeys first: their parents keep granting access until they are done.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        const SECURITY_INFORMATION info =
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
            (saved->daclProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        const DWORD result = SetSecurity(saved->path, info, saved->owner, saved->dacl);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            ok = FALSE;
    }
    m_saved.clear();
    return ok;
}
