// CEzReg: the program's registry object. Built from an internal key path, or from
// an open parent key and a subkey text; opens the key lazily with exactly the
// access the next operation needs (always in the 64-bit view) and closes what it
// opened. One object per operation, used by one thread.
#pragma once

#include "registry/RegReader.h"

#include <string>

class CEzReg : public CRegReader {
public:
    // From an internal key path (null is the computer level).
    explicit CEzReg(const wchar_t* path);
    explicit CEzReg(const std::wstring& path) : CEzReg(path.c_str()) {}
    // From an open parent key and a subkey text relative to it; the text is not
    // copied and must outlive the object. An empty text makes the handle the key itself.
    CEzReg(HKEY parent, const wchar_t* subKey);
    ~CEzReg() override;
    CEzReg(const CEzReg&) = delete;
    CEzReg& operator=(const CEzReg&) = delete;

    std::wstring m_strPath;     // the internal key path; empty for objects built from a handle
    REGSAM m_samOpened = 0;     // access m_hKey was opened with by this object (0 = not opened)
    HWND m_hNotifyWnd = nullptr;  // receiver of the subkey counter's progress messages
    UINT m_nNotifyMsg = 0;

    BOOL EnsureOpen(REGSAM access);
    BOOL OpenKey(HKEY parent, const wchar_t* subKey, REGSAM access);
    void Close();
    BOOL IsTopLevel() const;
    BOOL IsAccessible();
    static BOOL KeyExists(const wchar_t* path);

    BOOL FirstSubKey();
    BOOL FirstValue();
    BOOL QueryValue(const wchar_t* valueName);
    BOOL SubKeyExists(const wchar_t* name);
    DWORD GetSubKeyCount();
    BOOL HasSubKeys();
    BOOL HasValues();
    std::wstring GetKeyClass();
    FILETIME* GetLastWriteTime(FILETIME* time);
    std::wstring GetKeyName() const;
    BOOL Create();

    // Writes a value of an editable type from its display text.
    BOOL SetValueFromText(const wchar_t* valueName, const std::wstring& text, DWORD type);

    // Registry script export of the key and its subtree. A list that cannot be read
    // whole is shown (the key's path and the system's text) and writes nothing.
    BOOL ExportToRegFile(const wchar_t* filePath);
    // The key tree text. ERROR_SUCCESS, or the code of an enumeration that failed on
    // an open key, whose path goes to failedPath (when given); the text then stops there.
    LONG BuildRegText(std::wstring& out, std::wstring* failedPath = nullptr);

private:
    BOOL OpenStepwise(REGSAM access);
    HKEY m_hOwnedParent = nullptr;  // an intermediate key left in m_hParent by a stepwise open
};
