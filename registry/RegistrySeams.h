// Narrow seams around single registry and security calls, so that tests can make
// one call fail where Wine cannot be made to refuse it for real (it enforces few
// access rights and always runs with every privilege). The program never changes
// them; a test sets one for its own length and puts the original back.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <aclui.h>

namespace seams {

using RegDeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
using SetNamedSecurityInfoFn = DWORD(WINAPI*)(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
using GetNamedSecurityInfoFn = DWORD(WINAPI*)(LPCWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*,
                                              PACL*, PSECURITY_DESCRIPTOR*);
using RegLoadKeyFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR);
using RegUnLoadKeyFn = LONG(WINAPI*)(HKEY, LPCWSTR);
using RegDeleteValueFn = LONG(WINAPI*)(HKEY, LPCWSTR);
using RegEnumKeyExFn = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME);
using EditSecurityFn = BOOL(WINAPI*)(HWND, LPSECURITYINFO);
using RegQueryInfoKeyFn = LONG(WINAPI*)(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                        LPDWORD, LPDWORD, PFILETIME);

// Deletes the key parent\name itself, never the target of a registry link it
// may be: the key is opened with REG_OPTION_OPEN_LINK and deleted through that
// handle (RegDeleteKeyExW would open it again following the link and delete the
// target instead). The access may carry the view flags only. A system error code.
LONG WINAPI DeleteKeyNotFollowingLink(HKEY parent, LPCWSTR name, REGSAM access, DWORD reserved);
// The deletion of one key by its parent and name (DeleteKeyTree); by default
// DeleteKeyNotFollowingLink. A test's replacement forwards to that one.
extern RegDeleteKeyExFn g_pfnRegDeleteKeyEx;
// The setting of a key's owner or access list (taking ownership and its undo).
extern SetNamedSecurityInfoFn g_pfnSetNamedSecurityInfo;
// The reading of a key's security for the permissions editor.
extern GetNamedSecurityInfoFn g_pfnGetNamedSecurityInfo;
// Loading and unloading a hive.
extern RegLoadKeyFn g_pfnRegLoadKey;
extern RegUnLoadKeyFn g_pfnRegUnLoadKey;
// The deletion of one value (DeleteValue).
extern RegDeleteValueFn g_pfnRegDeleteValue;
// The listing of one subkey name by a registry object (every walk of a subtree
// lists through it), so that a test can count how often a tree is walked.
extern RegEnumKeyExFn g_pfnRegEnumKeyEx;
// The reading of a key's subkey count and last-write time by the kept subkey name
// lists (CSubKeyNameCache), so that a test can change a key's names without moving
// either, as a rename of a subkey by another program does.
extern RegQueryInfoKeyFn g_pfnRegQueryInfoKey;
// The permissions editor's showing of a key's security object (EditKeyPermissions);
// null, as the program leaves it, is the access-control library's EditSecurity. A
// test sees there which key the editor would open on, without the modal editor.
extern EditSecurityFn g_pfnEditSecurity;

}  // namespace seams
