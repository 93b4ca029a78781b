/*
 * Tests a most-recently-used file list: its order and ten-entry cap, saving to and reading from
 * numbered profile values under one section, and rebuilding a popup menu in place of a placeholder
 * item with numbered, shortened texts. Each test builds its own list over the same section, and
 * TearDown deletes that whole section so no test reads values left by another. Menu checks go
 * through UpdateMenu with a CCmdUI naming the menu, the placeholder's id and the index of the
 * first entry's item.
 */
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/Ids.h"
#include "framework/RecentFileList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kSection[] = L"Recent File List";

// Copies the list through GetCount and operator[] so a whole order can be compared in one
// EXPECT_EQ.
std::vector<std::wstring> Entries(const CRecentFileList& list)
{
    std::vector<std::wstring> entries;
    for (int i = 0; i < list.GetCount(); ++i)
        entries.push_back(list[i]);
    return entries;
}

std::wstring Path(int n)
{
    // Path(3) gives C:\Shortcuts\Key3.s2r, so distinct numbers give distinct files.
    return L"C:\\Shortcuts\\Key" + std::to_wstring(n) + L".s2r";
}

std::wstring MenuText(HMENU menu, int index)
{
    wchar_t text[256] = L"";
    // Reads by position, since the tests address items by their place in the menu.
    GetMenuStringW(menu, index, text, 256, MF_BYPOSITION);
    return text;
}

class RecentFileListTest : public testing::Test {
protected:
    // A null value name deletes the whole section, stale File entries included.
    void TearDown() override { AfxGetApp()->WriteProfileString(kSection, nullptr, nullptr); }
};

}  // namespace

TEST_F(RecentFileListTest, AddsNewestFirstMovesRepeatsToTheFrontAndKeepsTen)
{
    // The arguments are the first entry's command id, the section, the value name format (File1 to
    // File10) and the most entries kept.
    CRecentFileList list(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
    list.Add(Path(1).c_str());
    list.Add(Path(2).c_str());
    list.Add(Path(3).c_str());
    EXPECT_EQ((std::vector<std::wstring>{Path(3), Path(2), Path(1)}), Entries(list));

    // The same file in another spelling moves to the front and keeps its new spelling.
    list.Add(L"c:\\SHORTCUTS\\key1.S2R");
    // The match ignores case, so the list holds three entries, not four.
    EXPECT_EQ((std::vector<std::wstring>{L"c:\\SHORTCUTS\\key1.S2R", Path(3), Path(2)}), Entries(list));

    // Nine more files make 12 distinct ones, so the cap of 10 pushes out the two oldest.
    for (int n = 4; n <= 12; ++n)
        list.Add(Path(n).c_str());
    ASSERT_EQ(10, list.GetCount());
    EXPECT_EQ(Path(12), list[0]);
    EXPECT_EQ(L"c:\\SHORTCUTS\\key1.S2R", list[9]);  // the oldest two, Key2 and Key3, dropped out

    // Removing the newest, Key12, moves Key11 to the front.
    list.Remove(0);
    EXPECT_EQ(Path(11), list[0]);
    EXPECT_EQ(9, list.GetCount());
}

TEST_F(RecentFileListTest, SavesAndLoadsTheNumberedValues)
{
    CWinApp* app = AfxGetApp();
    // A stale entry beyond the list's length is removed on writing.
    app->WriteProfileString(kSection, L"File3", L"C:\\old.s2r");
    {
        CRecentFileList list(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
        list.Add(Path(1).c_str());
        list.Add(Path(2).c_str());
        ASSERT_TRUE(list.WriteList());
    }
    // File1 holds the newest entry and File2 the one before it.
    EXPECT_EQ(Path(2), app->GetProfileString(kSection, L"File1"));
    EXPECT_EQ(Path(1), app->GetProfileString(kSection, L"File2"));
    EXPECT_EQ(L"missing", app->GetProfileString(kSection, L"File3", L"missing"));

    // Reading skips gaps and repeats.
    app->WriteProfileString(kSection, L"File5", L"C:\\Later.s2r");
    app->WriteProfileString(kSection, L"File6", Path(2).c_str());
    // File3 and File4 are gaps, File6 repeats the Key2 read from File1, and File11 lies past the
    // size of 10, so only File5 adds an entry.
    app->WriteProfileString(kSection, L"File11", L"C:\\Beyond.s2r");
    CRecentFileList read(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
    read.ReadList();
    EXPECT_EQ((std::vector<std::wstring>{Path(2), Path(1), L"C:\\Later.s2r"}), Entries(read));
}

TEST_F(RecentFileListTest, PutsItsEntriesInPlaceOfTheMenuPlaceholder)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_FILE_OPEN, L"&Ouvrir...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, ID_FILE_MRU_FILE1, L"Fichier r\u00E9cent");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, ID_APP_EXIT, L"&Quitter");

    // The current folder with a trailing backslash, so that here plus a name is a file directly in
    // it.
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring here = current;
    if (here.back() != L'\\')
        here += L'\\';

    CRecentFileList list(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
    auto update = [&] {
        CCmdUI ui;
        ui.m_hMenu = menu;
        ui.m_nID = ID_FILE_MRU_FILE1;
        ui.m_nIndex = 2;  // where the first entry's item is
        list.UpdateMenu(&ui);
    };

    // Too long for the menu: its text keeps the drive, "...", the last folder and the name.
    list.Add(L"C:\\A very long folder name\\with more folders\\and yet another one\\Software.s2r");
    // The ampersand is doubled in the menu text so it shows as itself and marks no mnemonic.
    list.Add((here + L"Fish & Chips.s2r").c_str());
    update();
    // Two entries replace the one placeholder, so five items become six.
    ASSERT_EQ(6, GetMenuItemCount(menu));
    EXPECT_EQ(L"&1 Fish && Chips.s2r", MenuText(menu, 2));  // in the current folder: the name alone
    EXPECT_EQ(L"&2 C:\\...\\and yet another one\\Software.s2r", MenuText(menu, 3));
    // Each later entry takes the next command id after ID_FILE_MRU_FILE1.
    EXPECT_EQ(ID_FILE_MRU_FILE1 + 1, GetMenuItemID(menu, 3));
    EXPECT_EQ(L"&Quitter", MenuText(menu, 5));

    // Fewer entries: the old items go.
    list.Remove(1);
    update();
    // The remaining entry takes the placeholder's place and its first id.
    ASSERT_EQ(5, GetMenuItemCount(menu));
    EXPECT_EQ(ID_FILE_MRU_FILE1, GetMenuItemID(menu, 2));

    // No entries: the placeholder comes back, disabled.
    list.Remove(0);
    update();
    ASSERT_EQ(5, GetMenuItemCount(menu));
    EXPECT_EQ(L"Fichier r\u00E9cent", MenuText(menu, 2));
    EXPECT_NE(0u, GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST_F(RecentFileListTest, NumbersTheTenthEntryWithItsLastDigit)
{
    CRecentFileList list(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
    for (int n = 1; n <= 10; ++n)
        list.Add(Path(n).c_str());
    // Entries one to nine get "&n ", and the tenth "1&0 ", so its mnemonic is 0.
    EXPECT_EQ(L"&1 " + Path(10), list.GetDisplayName(0));
    EXPECT_EQ(L"1&0 " + Path(1), list.GetDisplayName(9));
}

TEST_F(RecentFileListTest, StoredEntriesOfAnyLengthGiveShortMenuTexts)
{
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring here = current;
    if (here.back() != L'\\')
        here += L'\\';
    struct Case {
        const char* what;
        std::wstring stored;
        std::wstring start;  // what the menu text begins with, after its number
        std::wstring end;    // and ends with
    };
    // 1 << 20 is 1,048,576 characters.
    const std::wstring huge(1 << 20, L'x');
    const Case cases[] = {
        {"a megabyte without a separator", huge, L"xxxx", L"xxxx"},
        {"a megabyte name in a folder", L"C:\\Keys\\" + huge + L".s2r", L"C:\\", L"xx.s2r"},
        {"a long name in the current folder", here + std::wstring(300, L'n') + L".s2r", L"nnnn", L"nn.s2r"},
        {"many short folders", L"D:" + std::wstring(20000, L'\\') + L"a.s2r", L"D:", L"a.s2r"},
    };
    // The values are written directly rather than through Add, so ReadList meets stored entries of
    // any length.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(AfxGetApp()->WriteProfileString(kSection, (L"File" + std::to_wstring(i + 1)).c_str(),
                                                    cases[i].stored.c_str()));
    CRecentFileList list(ID_FILE_MRU_FILE1, kSection, L"File%d", 10);
    list.ReadList();
    // No entry is dropped for its length.
    ASSERT_EQ(4, list.GetCount());

    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_FILE_MRU_FILE1, L"Recent");
    CCmdUI ui;
    ui.m_hMenu = menu;
    ui.m_nID = ID_FILE_MRU_FILE1;
    ui.m_nIndex = 0;
    list.UpdateMenu(&ui);
    ASSERT_EQ(4, GetMenuItemCount(menu));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].stored, list[i]);  // the entry itself is kept whole
        const std::wstring text = MenuText(menu, i);
        const std::wstring number = L"&" + std::to_wstring(i + 1) + L" ";
        ASSERT_EQ(number, text.substr(0, number.size()));
        // Each text is at most 40 characters after its number, yet keeps the start and end checked
        // below.
        EXPECT_LE(text.size(), number.size() + 40);
        EXPECT_NE(std::wstring::npos, text.find(L"..."));
        EXPECT_EQ(cases[i].start, text.substr(number.size(), cases[i].start.size()));
        EXPECT_EQ(cases[i].end, text.substr(text.size() - cases[i].end.size()));
    }
    DestroyMenu(menu);
}
