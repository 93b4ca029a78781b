// The bookmarks menu of the main window, built from scratch bookmarks and registry
// editor favourites each time it opens: its items, their targets and numbers, the
// Organize items and command, the 200-item limit, and the new-bookmark command of
// the key tree and the value list.
#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/Dialog.h"
#include "framework/Format.h"
#include "framework/StatusBar.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/document/ScratchBookmarks.h"
#include "tests/registry/RegistryLink.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Texts = std::vector<std::wstring>;

// The popup that holds the Organize item, and its position in the menu bar.
HMENU BookmarksPopup(CMainFrame* frame, int& position)
{
    HMENU bar = GetMenu(*frame);
    for (position = 0; position < GetMenuItemCount(bar); ++position) {
        HMENU popup = GetSubMenu(bar, position);
        if (popup != nullptr && GetMenuState(popup, ID_ORGANIZE_BOOKMARKS, MF_BYCOMMAND) != static_cast<UINT>(-1))
            return popup;
    }
    return nullptr;
}

// The menu as lines: "-" a separator, a submenu's items indented by two blanks
// under its text followed by " >", a command's text followed by " =" and its target.
void Describe(CMainFrame* frame, HMENU menu, const std::wstring& indent, Texts& lines)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info = {sizeof(info)};
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            lines.push_back(indent + L"-");
        } else if (info.hSubMenu != nullptr) {
            lines.push_back(indent + text + L" >");
            Describe(frame, info.hSubMenu, indent + L"  ", lines);
        } else if (info.wID >= ID_BOOKMARK_FIRST && info.wID <= ID_BOOKMARK_LAST) {
            const size_t index = info.wID - ID_BOOKMARK_FIRST;
            lines.push_back(indent + text + L" = " +
                            (index < frame->m_bookmarkPaths.size() ? frame->m_bookmarkPaths[index] : L"?"));
        } else {
            lines.push_back(indent + text);
        }
    }
}

class BookmarksMenuTest : public CMainWindowTest {
protected:
    BookmarksMenuTest() : CMainWindowTest(kFrameSections) {}

    CMainFrame* Open(const std::wstring& start) { return OpenShownWindow(start); }

    // Opens the popup as the system does (WM_INITMENUPOPUP) and reads it back.
    static Texts OpenBookmarksMenu(CMainFrame* frame)
    {
        int position = 0;
        HMENU popup = BookmarksPopup(frame, position);
        if (popup == nullptr)
            return {L"<no bookmarks menu>"};
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
        Texts lines;
        Describe(frame, popup, L"", lines);
        return lines;
    }

    static bool OrganizeEnabled(CMainFrame* frame)
    {
        int position = 0;
        HMENU popup = BookmarksPopup(frame, position);
        return (GetMenuState(popup, ID_ORGANIZE_BOOKMARKS, MF_BYCOMMAND) & MF_GRAYED) == 0;
    }

    static std::wstring StatusText(CMainFrame* frame) { return frame->GetStatusBar().GetPaneText(0); }

    ScratchBookmarks m_bookmarks{L"BookmarksMenu"};
    std::wstring Place(const wchar_t* relative) const { return m_bookmarks.Scratch().Path() + relative; }
};

}  // namespace

TEST_F(BookmarksMenuTest, ShowsTheFavoritesThenFoldersFirstNumberedPerLevelWithTheirOrganizeItems)
{
    const std::wstring favorites = m_bookmarks.RegeditPath() + L"\\Favorites";
    ASSERT_TRUE(m_bookmarks.AddFavorite(L"Fav", L"LOCAL_MACHINE\\SOFTWARE"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"", L"Run", L"CURRENT_USER\\Software\tRun"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"Tools", L"A", L"CURRENT_USER\\A"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"Tools", L"B", L"CURRENT_USER\\B"));
    // Nothing a menu shows: a DWORD, the default value, an empty text, an empty folder.
    ASSERT_TRUE(m_bookmarks.Scratch().SetDword(L"Bookmarks\\Numbers", L"Count", 3));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"Numbers", L"", L"CURRENT_USER\\Default"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"Numbers", L"Blank", L""));
    ASSERT_TRUE(m_bookmarks.AddFolder(L"Void"));
    CMainFrame* frame = Open(Place(L""));
    ASSERT_NE(frame, nullptr);

    const Texts expected = {
        L"&Créer",
        L"&Organiser",
        L"-",
        L"&RegEdit Favorites >",
        L"  &0 Fav = LOCAL_MACHINE\\SOFTWARE",
        L"  -",
        L"  &Organize = " + favorites,
        L"&0 Tools >",
        L"  &0 A = CURRENT_USER\\A",
        L"  &1 B = CURRENT_USER\\B",
        L"  -",
        L"  &Organize = " + m_bookmarks.BookmarksPath() + L"\\Tools",
        L"&1 Run = CURRENT_USER\\Software\tRun",
    };
    EXPECT_EQ(OpenBookmarksMenu(frame), expected);
    // Opened again: rebuilt, not added to.
    EXPECT_EQ(OpenBookmarksMenu(frame), expected);
    EXPECT_EQ(frame->m_bookmarkPaths.size(), 6u);  // the Organize items have targets too
    EXPECT_TRUE(OrganizeEnabled(frame));
}

TEST_F(BookmarksMenuTest, WithoutBookmarksOrFavoritesTheMenuHasItsTwoCommandsAndOrganizeIsDisabled)
{
    CMainFrame* frame = Open(Place(L""));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(OpenBookmarksMenu(frame), (Texts{L"&Créer", L"&Organiser"}));
    EXPECT_FALSE(OrganizeEnabled(frame));
    EXPECT_TRUE(frame->m_bookmarkPaths.empty());

    // Favourites alone: their submenu, and Organize stays off without the bookmarks key.
    ASSERT_TRUE(m_bookmarks.AddFavorite(L"Fav", L"USERS"));
    EXPECT_EQ(OpenBookmarksMenu(frame).size(), 7u);
    EXPECT_FALSE(OrganizeEnabled(frame));
}

// Two registry links among the folders, each back to the bookmarks key: every
// folder is shown once, and the links, which lead to a folder already shown, add
// nothing.
TEST_F(BookmarksMenuTest, LinksLoopingAmongTheFoldersShowEachFolderOnce)
{
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"A", L"x", L"CURRENT_USER\\X"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"B", L"y", L"CURRENT_USER\\Y"));
    RegistryLink upA(m_bookmarks.Scratch(), L"Bookmarks\\A\\Up", L"Bookmarks");
    RegistryLink upB(m_bookmarks.Scratch(), L"Bookmarks\\B\\Up", L"Bookmarks");
    ASSERT_TRUE(upA.Made());
    ASSERT_TRUE(upB.Made());
    CMainFrame* frame = Open(Place(L""));
    ASSERT_NE(frame, nullptr);
    const std::wstring folders = m_bookmarks.BookmarksPath();
    EXPECT_EQ(OpenBookmarksMenu(frame), (Texts{
                                            L"&Créer",
                                            L"&Organiser",
                                            L"-",
                                            L"&0 A >",
                                            L"  &0 x = CURRENT_USER\\X",
                                            L"  -",
                                            L"  &Organize = " + folders + L"\\A",
                                            L"&1 B >",
                                            L"  &0 y = CURRENT_USER\\Y",
                                            L"  -",
                                            L"  &Organize = " + folders + L"\\B",
                                        }));
}

TEST_F(BookmarksMenuTest, ItemsGoToTheirTargetsAndOrganizeToTheBookmarksKey)
{
    ASSERT_TRUE(m_bookmarks.Scratch().CreateSubKey(L"Start"));
    ASSERT_TRUE(m_bookmarks.Scratch().CreateSubKey(L"Target"));
    ASSERT_TRUE(m_bookmarks.AddBookmark(L"", L"Go", Place(L"\\Target") + L"\tValue"));
    CMainFrame* frame = Open(Place(L"\\Start"));
    ASSERT_NE(frame, nullptr);
    const Texts menu = OpenBookmarksMenu(frame);
    ASSERT_EQ(menu.back(), L"&0 Go = " + Place(L"\\Target") + L"\tValue");

    frame->SendMessage(WM_COMMAND, ID_BOOKMARK_FIRST);
    EXPECT_EQ(std::wstring(m_template->Document()->GetPath()), Place(L"\\Target"));
    frame->SendMessage(WM_COMMAND, ID_ORGANIZE_BOOKMARKS);
    EXPECT_EQ(std::wstring(m_template->Document()->GetPath()), m_bookmarks.BookmarksPath());
}

TEST_F(BookmarksMenuTest, ItemsPastTwoHundredAreDroppedWithANoteInTheStatusBar)
{
    // Ten folders of twenty bookmarks: 200 bookmarks and ten Organize items.
    for (int folder = 0; folder < 10; ++folder) {
        for (int item = 0; item < 20; ++item) {
            ASSERT_TRUE(m_bookmarks.AddBookmark(Format(L"F%d", folder), Format(L"B%02d", item).c_str(),
                                                Format(L"CURRENT_USER\\K%d_%d", folder, item)));
        }
    }
    CMainFrame* frame = Open(Place(L""));
    ASSERT_NE(frame, nullptr);
    const Texts menu = OpenBookmarksMenu(frame);
    EXPECT_EQ(frame->m_bookmarkPaths.size(), 200u);
    // Folders 0 to 8 take 189 ids; folder 9 gets its first eleven bookmarks.
    const auto last = std::find(menu.begin(), menu.end(), L"&9 F9 >");
    ASSERT_NE(last, menu.end());
    const Texts lastFolder(last + 1, menu.end());
    ASSERT_EQ(lastFolder.size(), 12u);
    EXPECT_EQ(lastFolder[10], L"  &10 B10 = CURRENT_USER\\K9_10");
    EXPECT_EQ(lastFolder[11], L"  -");  // its Organize item was dropped too
    EXPECT_EQ(StatusText(frame), L"Bookmark &Organize ignored: you can have up to 200 bookmarks ");
}

TEST_F(BookmarksMenuTest, NewBookmarkFilesTheTreeKeyOrEachSelectedValue)
{
    ASSERT_TRUE(m_bookmarks.Scratch().SetString(L"Data", L"First", L"1"));
    ASSERT_TRUE(m_bookmarks.Scratch().SetString(L"Data", L"Second", L"2"));
    ASSERT_TRUE(m_bookmarks.Scratch().SetString(L"Data", L"Third", L"3"));
    CMainFrame* frame = Open(Place(L"\\Data"));
    ASSERT_NE(frame, nullptr);
    const std::wstring data = Place(L"\\Data");
    Texts targets;
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& d) {
        targets.push_back(WindowText(d.GetDlgItem(IDC_BOOKMARK_TARGET)));
        SendToItem(d, IDOK, BM_CLICK);
    });

    // The tree: its selected key.
    frame->SetActiveView(frame->GetLeftView(), TRUE);
    frame->SendMessage(WM_COMMAND, ID_NEW_BOOKMARK);
    EXPECT_EQ(targets, Texts{data});
    EXPECT_EQ(m_bookmarks.ReadString(L"Bookmarks", L"Data"), data);

    // The value list: each selected row, one dialog each.
    CVestuView* list = frame->GetListView();
    frame->SetActiveView(list, TRUE);
    targets.clear();
    for (const wchar_t* name : {L"First", L"Third"}) {
        const int row = list->FindItemByText(name, 0);
        ASSERT_GE(row, 0);
        ListView_SetItemState(list->m_hWnd, row, LVIS_SELECTED, LVIS_SELECTED);
    }
    frame->SendMessage(WM_COMMAND, ID_NEW_BOOKMARK);
    EXPECT_EQ(targets, (Texts{data + L"\tFirst", data + L"\tThird"}));

    // Nothing selected: the current key.
    ListView_SetItemState(list->m_hWnd, -1, 0, LVIS_SELECTED);
    targets.clear();
    frame->SendMessage(WM_COMMAND, ID_NEW_BOOKMARK);
    EXPECT_EQ(targets, Texts{data});

    // The computer level names no key: no dialog from either pane.
    m_template->Document()->NavigateToKeyPath(nullptr, L"", FALSE);
    PumpLikeLoop();
    ASSERT_EQ(std::wstring(m_template->Document()->GetPath()), L"");
    targets.clear();
    for (CView* view : {static_cast<CView*>(frame->GetLeftView()), static_cast<CView*>(list)}) {
        frame->SetActiveView(view, TRUE);
        frame->SendMessage(WM_COMMAND, ID_NEW_BOOKMARK);
    }
    EXPECT_EQ(targets, Texts{});
    SetDialogShownHandler(std::move(previous));
}
