#include "registry/VisitedKeys.h"

#include <cwctype>
#include <vector>

namespace {

// The system's key query: class 3 (KeyNameInformation) gives the key's full name
// as the registry resolved it when the key was opened, so a key opened through a
// link gives its target's name. Measured under Wine as well as documented for
// Windows; any handle access will do.
using NtQueryKeyFn = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
constexpr int kKeyNameInformation = 3;
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);

NtQueryKeyFn QueryKeyFunction()
{
    static const NtQueryKeyFn query = reinterpret_cast<NtQueryKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    return query;
}

}  // namespace

std::wstring CVisitedKeys::ResolvedName(HKEY key)
{
    const NtQueryKeyFn query = QueryKeyFunction();
    if (query == nullptr || key == nullptr)
        return std::wstring();
    // The name's length in bytes, then the name; a deep key's name takes a second call.
    std::vector<BYTE> buffer(1024);
    ULONG needed = 0;
    LONG status = query(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if ((status == kStatusBufferOverflow || status == kStatusBufferTooSmall) && needed > buffer.size()) {
        buffer.resize(needed);
        status = query(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    }
    if (status < 0)
        return std::wstring();
    ULONG length = 0;
    memcpy(&length, buffer.data(), sizeof(length));
    if (length > buffer.size() - sizeof(ULONG))
        return std::wstring();
    std::wstring name(length / sizeof(wchar_t), L'\0');
    memcpy(name.data(), buffer.data() + sizeof(ULONG), name.size() * sizeof(wchar_t));
    return name;
}

std::wstring CVisitedKeys::Identity(HKEY key)
{
    std::wstring name = ResolvedName(key);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

BOOL CVisitedKeys::Enter(HKEY key)
{
    std::wstring name = Identity(key);
    if (name.empty())
        return TRUE;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_names.insert(std::move(name)).second;
}
