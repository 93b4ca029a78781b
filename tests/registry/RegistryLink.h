// Registry symbolic links for tests, made below a scratch key: a key created with
// REG_OPTION_CREATE_LINK whose "SymbolicLinkValue" (REG_LINK) names its target in
// the registry's own form, \Registry\User\<sid>\<path below CURRENT_USER>. Opening
// the link by name opens its target, so a link is another road to a key.
#pragma once

#include <windows.h>
#include <sddl.h>

#include "registry/RegistrySeams.h"
#include "tests/TestSupport.h"

#include <string>

namespace testsupport {

// The current user's security identifier as text: CURRENT_USER is USERS\<it>.
inline std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    BYTE buffer[256];
    DWORD length = 0;
    std::wstring text;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

// A volatile link at scratch\linkRelative to scratch\targetRelative. The link
// itself (never its target) is removed when the object goes; declare it after the
// scratch key, so that it goes first and the scratch key's removal never follows it.
class RegistryLink {
public:
    RegistryLink(const ScratchKey& scratch, const std::wstring& linkRelative, const std::wstring& targetRelative)
        : m_path(scratch.SubPath() + L"\\" + linkRelative)
    {
        HKEY link = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr) != ERROR_SUCCESS)
            return;
        const std::wstring target =
            L"\\Registry\\User\\" + CurrentUserSid() + L"\\" + scratch.SubPath() + L"\\" + targetRelative;
        m_made = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                                static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(link);
    }
    ~RegistryLink() { seams::DeleteKeyNotFollowingLink(HKEY_CURRENT_USER, m_path.c_str(), KEY_WOW64_64KEY, 0); }
    RegistryLink(const RegistryLink&) = delete;
    RegistryLink& operator=(const RegistryLink&) = delete;

    // Whether the link was made and leads to its target.
    bool Made() const { return m_made; }

private:
    std::wstring m_path;  // below CURRENT_USER
    bool m_made = false;
};

}  // namespace testsupport
