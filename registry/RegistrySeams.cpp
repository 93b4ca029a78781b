/*
 * Defines the seam pointers, each aimed at its system function by default, and a key deletion that
 * does not follow registry links. The deletion resolves two ntdll exports once, opens the key
 * itself with REG_OPTION_OPEN_LINK and only DELETE access, and deletes it through that handle.
 */
#include "registry/RegistrySeams.h"

#include "framework/Handles.h"

namespace seams {

namespace {

// NtDeleteKey deletes the very key a handle stands for, and a handle opened with
// REG_OPTION_OPEN_LINK stands for the link key, not its target.
using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(LONG);

template <typename Fn>
Fn NtdllFunction(const char* name)
{
    // ntdll is always mapped in a process, so it is looked up without loading it; an export that
    // is not there gives null, which the caller checks.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

}  // namespace

LONG WINAPI DeleteKeyNotFollowingLink(HKEY parent, LPCWSTR name, REGSAM access, DWORD reserved)
{
    // Static locals: the exports are resolved once, on the first call, and that initialisation is
    // thread-safe.
    static const NtDeleteKeyFn deleteKey = NtdllFunction<NtDeleteKeyFn>("NtDeleteKey");
    static const RtlNtStatusToDosErrorFn toError = NtdllFunction<RtlNtStatusToDosErrorFn>("RtlNtStatusToDosError");
    if (name == nullptr || reserved != 0)
        return ERROR_INVALID_PARAMETER;
    if (deleteKey == nullptr || toError == nullptr)
        return ERROR_CALL_NOT_IMPLEMENTED;
    CRegKey key;
    const LONG result = RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK,
                                      DELETE | (access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY)), key.Put());
    if (result != ERROR_SUCCESS) {
        key.Release();  // nothing was opened
        return result;
    }
    // The NT status is turned into a system error code, so a success comes back as ERROR_SUCCESS.
    return static_cast<LONG>(toError(deleteKey(key.Get())));
}

RegDeleteKeyExFn g_pfnRegDeleteKeyEx = DeleteKeyNotFollowingLink;
SetNamedSecurityInfoFn g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW;
GetNamedSecurityInfoFn g_pfnGetNamedSecurityInfo = GetNamedSecurityInfoW;
RegLoadKeyFn g_pfnRegLoadKey = RegLoadKeyW;
RegUnLoadKeyFn g_pfnRegUnLoadKey = RegUnLoadKeyW;
RegDeleteValueFn g_pfnRegDeleteValue = RegDeleteValueW;
RegEnumKeyExFn g_pfnRegEnumKeyEx = RegEnumKeyExW;
RegQueryInfoKeyFn g_pfnRegQueryInfoKey = RegQueryInfoKeyW;
EditSecurityFn g_pfnEditSecurity = nullptr;

}  // namespace seams
