/*
 * Reaches registry keys and values whose names may hold nulls through the native calls in ntdll,
 * each looked up by name on first use and kept in a function-local static, so a missing function
 * gives an error code instead of a call through null. Each call wraps the caller's name in a
 * counted string that points at the caller's own characters, so the view must stay alive for the
 * call. Every native status passes through ToError, so callers see only Win32 codes. The file also
 * gives the shown form of a name and picks the box that refuses one.
 */
#include "registry/CountedNames.h"

#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "res/countednames.h"

#include <winternl.h>

#include <algorithm>

namespace {

using NtOpenKeyFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
using NtCreateKeyFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, ULONG, PUNICODE_STRING, ULONG,
                                         PULONG);
using NtDeleteKeyFunction = LONG(NTAPI*)(HANDLE);
using NtSetValueKeyFunction = LONG(NTAPI*)(HANDLE, PUNICODE_STRING, ULONG, ULONG, PVOID, ULONG);
using NtDeleteValueKeyFunction = LONG(NTAPI*)(HANDLE, PUNICODE_STRING);
using StatusToErrorFunction = ULONG(NTAPI*)(LONG);

// REG_CREATED_NEW_KEY as the native create reports it.
constexpr ULONG kCreatedNewKey = 1;

template <typename Function>
Function NativeFunction(const char* name)
{
    // ntdll is in every process; its functions are looked up when first needed.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

LONG ToError(LONG status)
{
    // Looked up once; when ntdll lacks the conversion, every failing status becomes
    // ERROR_INVALID_FUNCTION, while success still maps to ERROR_SUCCESS.
    static const auto toError = NativeFunction<StatusToErrorFunction>("RtlNtStatusToDosError");
    if (status == 0)
        return ERROR_SUCCESS;
    return toError != nullptr ? static_cast<LONG>(toError(status)) : ERROR_INVALID_FUNCTION;
}

// A counted string over the name; false when the name is too long for one.
bool MakeCounted(std::wstring_view name, UNICODE_STRING& counted)
{
    // Length is a USHORT counted in bytes: 0x7FFF characters make 0xFFFE bytes, the largest even
    // count that fits. No terminating null is needed, since the length bounds the name.
    if (name.size() > 0x7FFF)
        return false;
    counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    counted.Buffer = const_cast<wchar_t*>(name.data());
    return true;
}

}  // namespace

std::wstring ShownName(std::wstring name)
{
    // For example, the three characters "a", null, "b" become "a␀b"; the result serves display
    // only.
    std::replace(name.begin(), name.end(), L'\0', kShownNull);
    return name;
}

void ShowNullNameRefused(const std::wstring& item)
{
    // Only a pane that keeps the shown text alone hands the mark for a null; its
    // text then cannot tell the two, and says what a null is.
    const UINT text = HasNullInName(item) || item.find(kShownNull) == std::wstring::npos ? IDS_NULL_NAME_REFUSED
                                                                                          : IDS_NULL_SIGN_REFUSED;
    // The item's shown name ends the message, so the null appears as the mark.
    AfxMessageBox(LoadStr(text) + ShownName(item), MB_OK | MB_ICONEXCLAMATION);
}

LONG OpenKeyByCountedName(HKEY parent, std::wstring_view name, REGSAM access, CRegKey& key, BOOL openLink)
{
    static const auto openKey = NativeFunction<NtOpenKeyFunction>("NtOpenKey");
    UNICODE_STRING counted;
    if (openKey == nullptr || !MakeCounted(name, counted))
        return ERROR_INVALID_NAME;
    OBJECT_ATTRIBUTES attributes;
    // The name is resolved relative to parent and matched without regard to case.
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE | (openLink ? OBJ_OPENLINK : 0), parent,
                               nullptr);
    HANDLE handle = nullptr;
    // The WOW64 view bits are removed from the rights passed to the native open. On failure key is
    // left as it was.
    const LONG result = ToError(openKey(&handle, access & ~KEY_WOW64_RES, &attributes));
    if (result == ERROR_SUCCESS)
        key.Reset(static_cast<HKEY>(handle));
    return result;
}

LONG CreateKeyByCountedName(HKEY parent, std::wstring_view name, REGSAM access, CRegKey& key, BOOL& created)
{
    static const auto createKey = NativeFunction<NtCreateKeyFunction>("NtCreateKey");
    UNICODE_STRING counted;
    if (createKey == nullptr || !MakeCounted(name, counted))
        return ERROR_INVALID_NAME;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, parent, nullptr);
    HANDLE handle = nullptr;
    ULONG disposition = 0;
    const LONG result =
        ToError(createKey(&handle, access & ~KEY_WOW64_RES, &attributes, 0, nullptr, 0, &disposition));
    if (result == ERROR_SUCCESS) {
        key.Reset(static_cast<HKEY>(handle));
        // Only disposition 1 counts as new; opening an existing key gives FALSE. On failure
        // created is left untouched.
        created = disposition == kCreatedNewKey;
    }
    return result;
}

LONG DeleteOpenKey(HKEY key)
{
    static const auto deleteKey = NativeFunction<NtDeleteKeyFunction>("NtDeleteKey");
    // The handle needs DELETE access; when NtDeleteKey cannot be found the result is
    // ERROR_INVALID_FUNCTION.
    return deleteKey != nullptr ? ToError(deleteKey(key)) : ERROR_INVALID_FUNCTION;
}

LONG SetValueByCountedName(HKEY key, std::wstring_view name, DWORD type, const BYTE* data, DWORD size)
{
    static const auto setValue = NativeFunction<NtSetValueKeyFunction>("NtSetValueKey");
    UNICODE_STRING counted;
    if (setValue == nullptr || !MakeCounted(name, counted))
        return ERROR_INVALID_NAME;
    // size is the data's length in bytes; the title index argument is always 0.
    return ToError(setValue(key, &counted, 0, type, const_cast<BYTE*>(data), size));
}

LONG DeleteValueByCountedName(HKEY key, std::wstring_view name)
{
    static const auto deleteValue = NativeFunction<NtDeleteValueKeyFunction>("NtDeleteValueKey");
    UNICODE_STRING counted;
    if (deleteValue == nullptr || !MakeCounted(name, counted))
        return ERROR_INVALID_NAME;
    return ToError(deleteValue(key, &counted));
}
