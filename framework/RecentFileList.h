// CRecentFileList: the most recently opened files, newest first, kept in the
// application's settings and shown as menu items in place of a placeholder item.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CCmdUI;

class CRecentFileList {
public:
    // size entries (at most 16) kept in the settings section as the values named by
    // entryFormat, numbered from 1 ("File%d"); the menu items take the commands
    // firstCommand, firstCommand + 1 and so on.
    CRecentFileList(UINT firstCommand, const wchar_t* section, const wchar_t* entryFormat, int size);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const std::wstring& operator[](int index) const { return m_files.at(static_cast<size_t>(index)); }

    // Puts the path first. The same path already listed (compared without case) moves
    // there; when the list is full the oldest entry drops out.
    void Add(const wchar_t* path);
    void Remove(int index);

    // Reads and writes the settings section; unused numbers are deleted on writing.
    void ReadList();
    BOOL WriteList() const;

    // The menu text of an entry: a mnemonic number, then the file name alone when the
    // file lies in the current directory, else its path, shortened in the middle
    // when long.
    std::wstring GetDisplayName(int index) const;

    // The update handler of the first command: replaces the entries' items in the menu
    // being updated by the current entries, or with no entries puts the placeholder
    // item back, disabled. Outside a menu only enables or disables the command.
    void UpdateMenu(CCmdUI* cmdUI);

private:
    UINT m_nFirstCommand;
    std::wstring m_strSection;
    std::wstring m_strEntryFormat;
    int m_nSize;
    std::vector<std::wstring> m_files;
    std::wstring m_strPlaceholder;  // the menu item's own text, shown while the list is empty
};
