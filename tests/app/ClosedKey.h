// A key of the scratch key whose access list lets the user do only a few things
// with it (by default: change its permissions, read them, delete it), as a key of
// another user or of the system would; the list is put back to the default when
// the object goes, so that the scratch key can be removed.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <string>

#include "framework/Handles.h"
#include "tests/TestSupport.h"

class CClosedKey {
public:
    static constexpr DWORD kListingDenied = WRITE_DAC | READ_CONTROL | DELETE;
    static constexpr DWORD kOpeningDenied = WRITE_DAC | DELETE;

    // Closes the existing key name (made with a subkey Hidden when missing). The
    // owner of a key may always read its permissions: a key closed to that too is
    // handed to the system first (which needs the restore privilege).
    CClosedKey(const testsupport::ScratchKey& parent, const wchar_t* name, DWORD granted = kListingDenied)
        : m_parent(parent.Key()), m_name(name)
    {
        parent.CreateSubKey(m_name + L"\\Hidden");
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_parent, m_name.c_str(), 0, WRITE_DAC | WRITE_OWNER | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS)
            return;
        if ((granted & READ_CONTROL) == 0)
            GiveToSystem(key);
        if (PACL acl = MakeAcl(granted)) {
            SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, acl, nullptr);
            LocalFree(acl);
        }
        RegCloseKey(key);
    }
    ~CClosedKey()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_parent, m_name.c_str(), 0, WRITE_DAC | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
            SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr);
            RegCloseKey(key);
        }
    }
    CClosedKey(const CClosedKey&) = delete;
    CClosedKey& operator=(const CClosedKey&) = delete;

    // The system refuses to open the key with this access.
    bool Refuses(REGSAM access) const
    {
        HKEY key = nullptr;
        const LONG result = RegOpenKeyExW(m_parent, m_name.c_str(), 0, access | KEY_WOW64_64KEY, &key);
        if (result == ERROR_SUCCESS)
            RegCloseKey(key);
        return result == ERROR_ACCESS_DENIED;
    }
    bool IsClosed() const { return Refuses(KEY_ENUMERATE_SUB_KEYS); }

    // Makes the system the owner of the key (opened with WRITE_OWNER), as the keys of
    // the system are; this needs the restore privilege, which is enabled for it.
    static void GiveToSystem(HKEY key)
    {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
            TOKEN_PRIVILEGES privileges = {1};
            LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &privileges.Privileges[0].Luid);
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
            CloseHandle(token);
        }
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(sid);
        if (CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size))
            SetSecurityInfo(key, SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr, nullptr);
    }

private:
    static PACL MakeAcl(DWORD granted)
    {
        EXPLICIT_ACCESSW access = {};
        access.grfAccessPermissions = granted;
        access.grfAccessMode = SET_ACCESS;
        access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
        access.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
        PACL acl = nullptr;
        SetEntriesInAclW(1, &access, nullptr, &acl);
        return acl;
    }

    HKEY m_parent;
    std::wstring m_name;
};
