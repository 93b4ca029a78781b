// A string setting of CURRENT_USER outside the scratch keys that a command under
// test writes (the system registry editor's "LastKey"), kept as it was: put back,
// or deleted when it was absent.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// Where the system registry editor keeps the key it opens at.
inline constexpr wchar_t kRegeditSubPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";

class SavedString {
public:
    SavedString(const wchar_t* subPath, const wchar_t* name) : m_subPath(subPath), m_name(name)
    {
        m_existed = Read(m_subPath.c_str(), m_name.c_str(), m_text);
    }
    ~SavedString()
    {
        if (m_existed)
            RegSetKeyValueW(HKEY_CURRENT_USER, m_subPath.c_str(), m_name.c_str(), REG_SZ, m_text.c_str(),
                            static_cast<DWORD>((m_text.size() + 1) * sizeof(wchar_t)));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, m_subPath.c_str(), m_name.c_str());
    }
    static bool Read(const wchar_t* subPath, const wchar_t* name, std::wstring& text)
    {
        wchar_t buffer[1024] = L"";
        DWORD size = sizeof(buffer);
        if (RegGetValueW(HKEY_CURRENT_USER, subPath, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
            return false;
        text = buffer;
        return true;
    }

private:
    std::wstring m_subPath;
    std::wstring m_name;
    std::wstring m_text;
    bool m_existed = false;
};

}  // namespace testsupport
