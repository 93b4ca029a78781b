/*
 * Keeps recently opened paths in a vector, newest first, never more than m_nSize (0 to 16) long.
 * Add keeps each path once, comparing without case. ReadList and WriteList map the entries to
 * settings values whose names come from formatting the entry format with 1 to m_nSize. UpdateMenu
 * removes the items that use the commands firstCommand to firstCommand + size - 1, then inserts
 * the current entries, each titled by GetDisplayName, at the position of the placeholder item.
 * UpdateMenu remembers that placeholder's text the first time it runs in a menu.
 */
#include "framework/RecentFileList.h"

#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"

#include <algorithm>

namespace {

// ShortenPath and ShortenMiddle both use this display limit.
const size_t kMaxDisplayLength = 40;
const int kMaxEntries = 16;

// A directory without its trailing backslash ("C:\" becomes "C:").
std::wstring TrimmedDirectory(std::wstring directory)
{
    // Trimming lets "C:\" match "C:", the directory part that rfind leaves of "C:\a.txt".
    if (!directory.empty() && directory.back() == L'\\')
        directory.pop_back();
    return directory;
}

// "C:\Users\...\Documents\key.s2r": the root, then as many of the last components as fit.
std::wstring ShortenPath(const std::wstring& path, size_t maxLength)
{
    if (path.size() <= maxLength)
        return path;
    // A UNC path is searched from index 2, after its two leading backslashes, so rootEnd first
    // lands on the backslash that ends the server name.
    size_t rootEnd = path.find(L'\\', path.compare(0, 2, L"\\\\") == 0 ? 2 : 0);
    if (path.compare(0, 2, L"\\\\") == 0 && rootEnd != std::wstring::npos)
        rootEnd = path.find(L'\\', rootEnd + 1);  // \\server\share\ is the root
    size_t nameStart = path.rfind(L'\\');
    // With no root, or no separator after the root, the path comes back unchanged, and
    // ShortenMiddle shortens it later.
    if (rootEnd == std::wstring::npos || nameStart == std::wstring::npos || nameStart <= rootEnd)
        return path;
    const std::wstring head = path.substr(0, rootEnd + 1) + L"...";
    size_t tailStart = nameStart;
    // The tail grows leftwards one component at a time while head plus tail still fit. For
    // "C:\a\b\c\file.txt" (17 characters) with a limit of 16, the head is "C:\..." (6 characters);
    // taking "\c" would make 17, so the result is "C:\...\file.txt". The name's own component is
    // always kept, even when it alone exceeds the limit.
    while (tailStart > rootEnd) {
        size_t previous = path.rfind(L'\\', tailStart - 1);
        if (previous == std::wstring::npos || previous <= rootEnd ||
            head.size() + path.size() - previous > maxLength)
            break;
        tailStart = previous;
    }
    return head + path.substr(tailStart);
}

// Any text still longer than maxLength keeps its start and its end around "..."
// (a stored entry may be a megabyte without a single separator). A surrogate pair is
// never split.
std::wstring ShortenMiddle(const std::wstring& text, size_t maxLength)
{
    const std::wstring ellipsis = L"...";
    if (text.size() <= maxLength || maxLength <= ellipsis.size())
        return text;
    // With a limit of 40: head 18, tail 19, plus "..." gives 40. Dropping a surrogate at either
    // cut can make the result 38 or 39 long.
    size_t head = (maxLength - ellipsis.size()) / 2;
    size_t tail = maxLength - ellipsis.size() - head;
    if (head > 0 && IS_HIGH_SURROGATE(text[head - 1]))
        --head;
    if (tail > 0 && IS_LOW_SURROGATE(text[text.size() - tail]))
        --tail;
    return text.substr(0, head) + ellipsis + text.substr(text.size() - tail);
}

}  // namespace

// A size of 0 makes Add do nothing and gives the read and write loops no numbers.
CRecentFileList::CRecentFileList(UINT firstCommand, const wchar_t* section, const wchar_t* entryFormat, int size)
    : m_nFirstCommand(firstCommand),
      m_strSection(section != nullptr ? section : L""),
      m_strEntryFormat(entryFormat != nullptr ? entryFormat : L""),
      m_nSize(std::clamp(size, 0, kMaxEntries))
{
}

void CRecentFileList::Add(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0' || m_nSize == 0)
        return;
    std::wstring entry = path;
    auto same = std::find_if(m_files.begin(), m_files.end(),
                             [&entry](const std::wstring& file) { return EqualsNoCase(file, entry); });
    // The old copy is erased before the insert, so the new spelling replaces it. The resize then
    // drops the oldest entries at the back.
    if (same != m_files.end())
        m_files.erase(same);
    m_files.insert(m_files.begin(), std::move(entry));
    if (m_files.size() > static_cast<size_t>(m_nSize))
        m_files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetCount())
        m_files.erase(m_files.begin() + index);
}

void CRecentFileList::ReadList()
{
    // The list is emptied first, so it stays empty when there is no application object.
    m_files.clear();
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int number = 1; number <= m_nSize; ++number) {
        std::wstring name = Format(m_strEntryFormat.c_str(), number);
        std::wstring path = app->GetProfileString(m_strSection.c_str(), name.c_str());
        // Empty values and case-insensitive repeats are skipped, so later entries move up: File1
        // "a", File2 "A", File3 "b" give two entries.
        bool listed = std::any_of(m_files.begin(), m_files.end(),
                                  [&path](const std::wstring& file) { return EqualsNoCase(file, path); });
        if (!path.empty() && !listed)
            m_files.push_back(path);
    }
}

BOOL CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return FALSE;
    BOOL written = TRUE;
    for (int number = 1; number <= m_nSize; ++number) {
        std::wstring name = Format(m_strEntryFormat.c_str(), number);
        // Numbers beyond the current count get a null value. A failed write marks the result FALSE
        // but does not stop the remaining writes.
        const wchar_t* value = number <= GetCount() ? m_files[number - 1].c_str() : nullptr;
        if (!app->WriteProfileString(m_strSection.c_str(), name.c_str(), value))
            written = FALSE;
    }
    return written;
}

std::wstring CRecentFileList::GetDisplayName(int index) const
{
    // at() throws std::out_of_range for an index outside the list.
    const std::wstring& path = m_files.at(static_cast<size_t>(index));
    size_t slash = path.rfind(L'\\');
    wchar_t current[MAX_PATH] = L"";
    // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small,
    // so only a length from 1 to MAX_PATH - 1 is a complete directory.
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring shown;
    // With current directory "C:\Docs", the path "C:\Docs\a.txt" shows as "a.txt".
    if (slash != std::wstring::npos && length > 0 && length < MAX_PATH &&
        EqualsNoCase(path.substr(0, slash), TrimmedDirectory(current)))
        shown = path.substr(slash + 1);
    else
        shown = ShortenPath(path, kMaxDisplayLength);
    // Either branch can still be too long: a bare file name, or a path with no usable separators.
    shown = ShortenMiddle(shown, kMaxDisplayLength);
    // Doubling comes after shortening, so a "&&" pair is never cut in half.
    ReplaceAll(shown, L"&", L"&&");  // a file name's & is not a mnemonic
    int number = index + 1;
    // The mnemonic is always one digit: entry 12 gets "1&2 ", so the 2 is the underlined key.
    std::wstring prefix = number < 10 ? Format(L"&%d ", number) : Format(L"%d&%d ", number / 10, number % 10);
    return prefix + shown;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI)
{
    // Without a menu (a toolbar button, for example), only the enabled state can be shown.
    if (cmdUI->m_hMenu == nullptr) {
        cmdUI->Enable(GetCount() > 0);
        return;
    }
    HMENU menu = cmdUI->m_hMenu;
    // The first time this runs, the item at m_nIndex is the placeholder, and its text is kept for
    // every later call.
    if (m_strPlaceholder.empty()) {
        wchar_t text[256] = L"";
        GetMenuStringW(menu, cmdUI->m_nIndex, text, 256, MF_BYPOSITION);
        m_strPlaceholder = text;
    }
    // Deleting by command removes the placeholder, which carries m_nFirstCommand, and every entry
    // item from the last update. A command not in the menu is simply not found.
    for (int i = 0; i < m_nSize; ++i)
        DeleteMenu(menu, m_nFirstCommand + i, MF_BYCOMMAND);
    if (m_files.empty()) {
        InsertMenuW(menu, cmdUI->m_nIndex, MF_BYPOSITION | MF_STRING, m_nFirstCommand, m_strPlaceholder.c_str());
        cmdUI->Enable(FALSE);
    } else {
        for (int i = 0; i < GetCount(); ++i) {
            std::wstring text = GetDisplayName(i);
            InsertMenuW(menu, cmdUI->m_nIndex + i, MF_BYPOSITION | MF_STRING, m_nFirstCommand + i, text.c_str());
        }
        cmdUI->Enable(TRUE);
    }
    // Deleting and inserting changed the item count, so m_nIndexMax is set to the new count.
    cmdUI->m_nIndexMax = static_cast<UINT>(GetMenuItemCount(menu));
}
