// Another program writing a value at the moment a value paste or rename has made
// its copy: the registry layer's seam around the copy's write runs the writer once,
// on a thread of its own with handles of its own, and the copy goes on when it is
// done. Header-only, so that the registry's and the document's tests share it.
#pragma once

#include <windows.h>

#include "registry/CopySeams.h"

#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

class WriterAtValueCopy {
public:
    explicit WriterAtValueCopy(std::function<void()> write)
    {
        s_write = std::move(write);
        s_ran = false;
        s_previous = seams::g_pfnCopySetValue;
        seams::g_pfnCopySetValue = &SetThenWrite;
    }
    ~WriterAtValueCopy()
    {
        seams::g_pfnCopySetValue = s_previous;
        s_write = nullptr;
        s_ran = false;
    }
    WriterAtValueCopy(const WriterAtValueCopy&) = delete;
    WriterAtValueCopy& operator=(const WriterAtValueCopy&) = delete;
    // The writer of the living object has run: a copy was written.
    static bool Ran() { return s_ran; }

private:
    static LONG WINAPI SetThenWrite(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
    {
        const LONG result = s_previous(key, name, reserved, type, data, size);
        if (result == ERROR_SUCCESS && !s_ran && s_write) {
            s_ran = true;
            std::thread writer(s_write);
            writer.join();
        }
        return result;
    }

    static inline std::function<void()> s_write;
    static inline bool s_ran = false;
    static inline seams::RegSetValueExFn s_previous = nullptr;
};

// The key below CURRENT_USER opened on the calling thread, for a writer of its own;
// closed with the object.
class OwnKey {
public:
    explicit OwnKey(const std::wstring& subPath)
    {
        RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &m_key);
    }
    ~OwnKey()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    OwnKey(const OwnKey&) = delete;
    OwnKey& operator=(const OwnKey&) = delete;
    LONG Set(const wchar_t* name, DWORD type, const void* data, DWORD size) const
    {
        return RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size);
    }
    LONG Delete(const wchar_t* name) const { return RegDeleteValueW(m_key, name); }

private:
    HKEY m_key = nullptr;
};

}  // namespace testsupport
