#include "tests/TestSupport.h"

#include "framework/Format.h"

namespace testsupport {

const std::wstring& RunKeyPath()
{
    static const std::wstring path = Format(L"Software\\TolvarenTests\\%lu", GetCurrentProcessId());
    return path;
}

ScratchKey::ScratchKey(const std::wstring& name) : m_subPath(RunKeyPath() + L"\\" + name)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, m_subPath.c_str());
    RegCreateKeyExW(HKEY_CURRENT_USER, m_subPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                    nullptr);
}

ScratchKey::~ScratchKey()
{
    if (m_key != nullptr)
        RegCloseKey(m_key);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_subPath.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_subPath.c_str());
}

BOOL ScratchKey::CreateSubKey(const std::wstring& relative) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_key, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

BOOL ScratchKey::SetValue(const std::wstring& relative, const wchar_t* name, DWORD type, const void* data,
                          DWORD size) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_key, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    LONG result = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL ScratchKey::SetString(const std::wstring& relative, const wchar_t* name, const std::wstring& text) const
{
    return SetValue(relative, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

BOOL ScratchKey::SetDword(const std::wstring& relative, const wchar_t* name, DWORD value) const
{
    return SetValue(relative, name, REG_DWORD, &value, sizeof(value));
}

EnsuredKey::EnsuredKey(HKEY root, const std::wstring& subPath) : m_root(root)
{
    // Walk down; remember the first component that had to be created.
    size_t pos = 0;
    while (pos <= subPath.size()) {
        size_t next = subPath.find(L'\\', pos);
        if (next == std::wstring::npos)
            next = subPath.size();
        std::wstring prefix = subPath.substr(0, next);
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, prefix.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            if (RegCreateKeyExW(root, prefix.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                &key, nullptr) == ERROR_SUCCESS)
                RegCloseKey(key);
            if (m_firstCreated.empty())
                m_firstCreated = prefix;
        }
        pos = next + 1;
    }
}

EnsuredKey::~EnsuredKey()
{
    if (!m_firstCreated.empty()) {
        RegDeleteTreeW(m_root, m_firstCreated.c_str());
        RegDeleteKeyExW(m_root, m_firstCreated.c_str(), KEY_WOW64_64KEY, 0);
    }
}

}  // namespace testsupport
