// The search results pane in the real main window: the command rows of a fresh
// pane, the find command and its dialog, opening result rows, the re-check of the
// first rows after a change notification, the saved column layout, and what the
// pane refuses (paste, and drops beside key rows), with the frame's search states.
#include "app/MainFrame.h"
#include "core/Messages.h"
#include "document/Hints.h"
#include "document/RegItemList.h"
#include "document/ValueDlg.h"
#include "document/VestuDoc.h"
#include "framework/Dialog.h"
#include "framework/Ids.h"
#include "registry/ChngMntr.h"
#include "registry/CountedNames.h"
#include "res/resource.h"
#include "search/FindDlg.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/app/RealInput.h"
#include "tests/app/StoredValue.h"
#include "tests/registry/NullNamesFixture.h"
#include "tree/LeftView.h"
#include "valuelist/CellEdit.h"
#include "valuelist/ListRows.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct PaneRow {
    std::wstring name;
    std::wstring location;
    std::wstring type;
    std::wstring data;
    int image;
    bool operator==(const PaneRow& other) const
    {
        return name == other.name && location == other.location && type == other.type && data == other.data &&
               image == other.image;
    }
};
void PrintTo(const PaneRow& row, std::ostream* os)
{
    for (const std::wstring* text : {&row.name, &row.location, &row.type, &row.data}) {
        for (wchar_t c : *text)
            *os << static_cast<char>(c < 128 ? c : '?');
        *os << " | ";
    }
    *os << row.image;
}

class SearchPaneTest : public CMainWindowTest {
protected:
    SearchPaneTest()
        : CMainWindowTest({L"SearchPane", L"RightPane", L"MainWindow", L"RecentPath", L"SearchFlags",
                           L"RecentLocation", L"RecentString"})
    {
    }

    // The window at the scratch key, shown and in front, so that the focus is real.
    CRegFindView* Open()
    {
        m_frame = OpenWindow(m_key.Path());
        if (m_frame == nullptr)
            return nullptr;
        ::ShowWindow(*m_frame, SW_SHOW);
        ::SetForegroundWindow(*m_frame);
        PumpLikeLoop();
        m_pane = m_frame->GetSearchView();
        return m_pane;
    }

    void Close()
    {
        CloseMainWindow(m_frame);
        m_template.reset();
        m_frame = nullptr;
        m_pane = nullptr;
    }

    CVestuDoc* Document() const { return m_template->Document(); }

    // A search of the pane as a confirmed find dialog starts it, waited for.
    void Search(const std::wstring& text, const std::wstring& location, BOOL keyNames = TRUE,
                BOOL valueNames = TRUE, BOOL strings = TRUE)
    {
        m_pane->SetSearchSettings(text, location, FALSE, keyNames, valueNames, strings, FALSE, FALSE);
        ASSERT_TRUE(m_pane->StartSearchIfIdle());
        ASSERT_TRUE(PumpUntil([this] { return !m_pane->IsSearchRunning(); }, 60000));
        DrainMessages();
    }

    std::vector<PaneRow> Rows() const
    {
        std::vector<PaneRow> rows;
        HWND list = m_pane->m_hWnd;
        for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row) {
            LVITEMW item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            ListView_GetItem(list, &item);
            rows.push_back({GetCellText(list, row, 0), GetCellText(list, row, 1), GetCellText(list, row, 2),
                            GetCellText(list, row, 3), item.iImage});
        }
        return rows;
    }

    int RowOf(const std::wstring& name) const { return m_pane->FindItemByText(name.c_str(), 0); }

    // A value row of a key that does not exist below CURRENT_CONFIG, added as the
    // search adds its rows. No test writes below that root, so no change monitor
    // re-checks it unless a test says so.
    PaneRow AddGhostRow()
    {
        const int row = m_pane->InsertRow(L"ghost", L"boo", REG_SZ, ROW_VALUE);
        SetCellText(m_pane->m_hWnd, row, 1, kGhostKey);
        return {L"ghost", kGhostKey, L"REG_SZ", L"boo", GetTypeImage(REG_SZ)};
    }
    void NotifyChange(const wchar_t* root)
    {
        CChngMntr monitor(m_frame->m_hWnd, root);
        m_frame->SendMessage(g_uRegKeyChangeMsg, HINT_KEY_CHANGED, reinterpret_cast<LPARAM>(&monitor));
    }
    static constexpr const wchar_t* kGhostKey = L"CURRENT_CONFIG\\TolvarenTestsNoSuchKey";

    // A double click on the row, as the user makes it: the row first gets the focus.
    void DoubleClick(int row)
    {
        m_pane->SelectItem(row);
        RECT rect = {};
        ListView_GetItemRect(m_pane->m_hWnd, row, &rect, LVIR_LABEL);
        m_pane->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rect.left + 2, rect.top + 2));
    }

    // The commands waiting in the main window's queue, taken out of it.
    std::vector<WPARAM> TakePostedCommands() const
    {
        std::vector<WPARAM> commands;
        MSG msg;
        while (::PeekMessageW(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            commands.push_back(msg.wParam);
        return commands;
    }

    // The item's state once its popup opens, as the user sees it.
    bool MenuEnabled(UINT id) const
    {
        HMENU bar = ::GetMenu(*m_frame);
        for (int index = 0; index < ::GetMenuItemCount(bar); ++index) {
            HMENU popup = ::GetSubMenu(bar, index);
            if (popup == nullptr)
                continue;
            m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
            MENUITEMINFOW info = {sizeof(info)};
            info.fMask = MIIM_STATE;
            if (::GetMenuItemInfoW(popup, id, FALSE, &info))
                return (info.fState & MFS_DISABLED) == 0;
        }
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }

    bool ButtonEnabled(UINT id) const { return m_frame->GetToolBar()->SendMessage(TB_ISBUTTONENABLED, id) != 0; }

    std::wstring StatusText() const { return m_frame->GetStatusBar().GetPaneText(0); }

    ScratchKey m_key{L"SearchPane"};
    CMainFrame* m_frame = nullptr;
    CRegFindView* m_pane = nullptr;
};

}  // namespace

TEST_F(SearchPaneTest, AFreshPaneShowsThreeCommandRowsThatPostTheirCommandsOnDoubleClickAndEnter)
{
    ASSERT_NE(nullptr, Open());
    const std::vector<PaneRow> expected = {{L"Feedback", L"", L"", L"", IMAGE_CONTACT_COMMAND},
                                           {L"List Invalid CLSIDs", L"", L"", L"", IMAGE_SCAN_COMMAND},
                                           {L"Find in Registry...  (Ctrl+F)", L"", L"", L"", IMAGE_FIND_COMMAND}};
    EXPECT_EQ(expected, Rows());

    const std::wstring start = Document()->GetPath();
    const WPARAM commands[] = {ID_FEEDBACK, ID_LIST_INVALID_CLSIDS, ID_FIND};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        TakePostedCommands();
        DoubleClick(row);
        EXPECT_EQ(std::vector<WPARAM>{commands[row]}, TakePostedCommands());
        EXPECT_EQ(start, Document()->GetPath());
        EXPECT_EQ(3u, Rows().size());
    }
    // Enter opens the focused row as a double-click does: the find row's command
    // runs once the key has been handled and opens the find dialog.
    m_frame->SetActiveView(m_pane, TRUE);
    m_pane->SelectItem(2);
    DialogScript script([](CDialog& dialog) { SendToItem(dialog, IDCANCEL, BM_CLICK); });
    PressKey(m_pane->m_hWnd, VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return script.Shown() == 1; }, 10000));
}

TEST_F(SearchPaneTest, AfterASearchTheCommandRowsAreGoneAlsoWhenNothingWasFound)
{
    ASSERT_TRUE(m_key.SetString(L"Sub", L"Needle", L"needle data"));
    struct Case {
        const char* name;
        std::wstring text;
        BOOL keyNames, valueNames, strings;
    };
    const Case cases[] = {
        {"a text found nowhere", L"no such text anywhere", TRUE, TRUE, TRUE},
        {"every type box off", L"needle", FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, Open());
        Search(c.text, m_key.Path(), c.keyNames, c.valueNames, c.strings);
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(0u, StatusText().find(L"Found 0 matches in ")) << StatusText().c_str();
        Close();
    }
}

// A name holding a null is matched whole and shown with the mark in place of the
// null; a key of such a name is searched itself, never the key named by the part
// before the null in its place.
TEST_F(SearchPaneTest, NamesHoldingANullAreSearchedWholeAndShownWithTheMark)
{
    ASSERT_TRUE(BuildNullNames(m_key, L""));
    const std::wstring mark(1, kShownNull);
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::pair<std::wstring, std::wstring>> rows;  // name, location
    };
    const Case cases[] = {
        {"values below both keys", L"inX",
         {{L"inX", m_key.Path() + L"\\x"}, {L"inXY", m_key.Path() + L"\\x" + mark + L"y"}}},
        {"the part after the null", L"b", {{L"a" + mark + L"b", m_key.Path()}}},
        {"a key below a key of such a name", L"deep", {{L"deep", m_key.Path() + L"\\x" + mark + L"y"}}},
    };
    ASSERT_NE(nullptr, Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search(c.text, m_key.Path(), TRUE, TRUE, FALSE);
        std::vector<std::pair<std::wstring, std::wstring>> found;
        for (const PaneRow& row : Rows())
            found.emplace_back(row.name, row.location);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(c.rows, found);
    }
}

// Beside each name with a null stands one really spelt with the mark: the row's
// text names that other key or value, so the re-check after a change must neither
// show the other's data in the row nor drop the row because the text finds nothing.
TEST_F(SearchPaneTest, TheRecheckNeverReadsARowWithANullByTheTextThatShowsIt)
{
    ASSERT_TRUE(BuildNullNames(m_key, L""));
    const std::wstring mark(1, kShownNull);
    ASSERT_TRUE(m_key.SetDword(L"", (L"a" + mark + L"b").c_str(), 9));
    ASSERT_TRUE(m_key.SetDword(L"x" + mark + L"y", L"inXY", 7));
    struct Case {
        const wchar_t* text;
        size_t rows;
    };
    const Case cases[] = {
        {L"b", 2},     // the value with a null and the one spelt with the mark
        {L"inXY", 2},  // a value below each of the two keys
        {L"deep", 1},  // a key below the key with a null only
    };
    ASSERT_NE(nullptr, Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        Search(c.text, m_key.Path(), TRUE, TRUE, FALSE);
        const std::vector<PaneRow> before = Rows();
        ASSERT_EQ(c.rows, before.size());
        NotifyChange(L"CURRENT_USER");
        EXPECT_EQ(before, Rows());
    }
}

TEST_F(SearchPaneTest, CtrlFOrTheFindRowStartsTheSearchTheDialogSetsUp)
{
    ASSERT_TRUE(m_key.SetString(L"Sub", L"Needle", L"x"));
    ASSERT_TRUE(m_key.SetString(L"Other", L"Nothing", L"needle in the data"));
    struct Case {
        const char* name;
        bool hidePane;
        bool findRow;  // the pane's own row, else Ctrl+F
    };
    for (const Case& c : {Case{"Ctrl+F, the pane hidden", true, false}, Case{"the pane's find row", false, true}}) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        ASSERT_NE(nullptr, Open());
        Document()->m_strSearchText = L"NEEDLE";
        if (c.hidePane) {
            m_frame->ToggleSearchPane();
            ASSERT_FALSE(m_frame->IsSearchPaneShown());
        }

        std::wstring shownText;
        std::wstring callersLocation;
        DialogScript script([&](CDialog& dialog) {
            shownText = WindowText(dialog.GetDlgItem(IDC_FIND_TEXT));
            wchar_t text[260] = L"";
            COMBOBOXEXITEMW item = {};
            item.mask = CBEIF_TEXT;
            item.iItem = 6;
            item.pszText = text;
            item.cchTextMax = 260;
            SendToItem(dialog, IDC_FIND_LOCATION, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            callersLocation = text;
            HWND edit = reinterpret_cast<HWND>(SendToItem(dialog, IDC_FIND_LOCATION, CBEM_GETEDITCONTROL));
            ::SetWindowTextW(edit, m_key.Path().c_str());
            SendToItem(dialog, IDC_FIND_STRINGS, BM_SETCHECK, BST_UNCHECKED);
            SendToItem(dialog, IDOK, BM_CLICK);
        });
        if (c.findRow) {
            DoubleClick(RowOf(L"Find in Registry...  (Ctrl+F)"));
            PumpLikeLoop();
        } else {
            PressKey(m_frame->m_hWnd, 'F', kCtrl);
        }
        ASSERT_TRUE(PumpUntil([&] { return script.Shown() == 1; }, 10000));
        m_pane = m_frame->GetSearchView();
        ASSERT_NE(nullptr, m_pane);
        ASSERT_TRUE(PumpUntil([&] { return !m_pane->IsSearchRunning() && !Rows().empty(); }, 60000));

        EXPECT_TRUE(m_frame->IsSearchPaneShown());
        EXPECT_EQ(L"NEEDLE", shownText);
        EXPECT_EQ(m_key.Path(), callersLocation);
        // Case ignored, the string box off: the value name only.
        const std::vector<PaneRow> expected = {{L"Needle", m_key.Path() + L"\\Sub", L"REG_SZ", L"x", 1}};
        EXPECT_EQ(expected, Rows());
        EXPECT_EQ(0, static_cast<int>(m_app->GetProfileInt(L"SearchFlags", L"String", 1)));
        Close();
    }
}

TEST_F(SearchPaneTest, AnUnregisteredGuidOffersASearchInTheFindDialog)
{
    const std::wstring guid = L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE0F0D}";
    ASSERT_NE(nullptr, Open());
    m_frame->ToggleSearchPane();
    ASSERT_FALSE(m_frame->IsSearchPaneShown());
    std::wstring shownText;
    DialogScript script([&](CDialog& dialog) {
        shownText = WindowText(dialog.GetDlgItem(IDC_FIND_TEXT));
        SendToItem(dialog, IDCANCEL, BM_CLICK);
    });
    CapturedBoxes boxes(IDYES);
    Document()->GoToDefinition(guid.c_str());
    ASSERT_TRUE(PumpUntil([&] { return script.Shown() == 1; }, 10000));
    EXPECT_EQ(std::vector<std::wstring>{L"Search for " + guid}, boxes.Texts());
    EXPECT_TRUE(m_frame->IsSearchPaneShown());
    EXPECT_EQ(guid, shownText);
    EXPECT_FALSE(m_frame->GetSearchView()->IsSearchRunning());
    EXPECT_EQ(m_key.Path(), Document()->GetPath());
}

TEST_F(SearchPaneTest, OpeningARowGoesToItsKeyAndFocusesTheTreeOrSelectsTheValue)
{
    // A key name with a TAB, and a key named like a root below the current key: a
    // row's path is exact, never read as typed text.
    const std::wstring base = m_key.Path() + L"\\Foo";
    ASSERT_TRUE(m_key.CreateSubKey(L"Foo\\Needle Key"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Foo\\Needle\tTab"));
    ASSERT_TRUE(m_key.SetString(L"Foo", L"Needle Value", L"data"));
    ASSERT_TRUE(m_key.SetString(L"Foo", L"Another", L"more"));
    // Below another key, outside the search: the path a relative reading would take.
    const std::wstring capturing = m_key.Path() + L"\\Cap";
    ASSERT_TRUE(m_key.CreateSubKey(L"Cap\\CURRENT_USER\\" + m_key.SubPath() + L"\\Foo\\Needle Key"));
    ASSERT_NE(nullptr, Open());
    Search(L"Needle", base);
    ASSERT_GE(RowOf(L"Needle Value"), 0);

    struct Case {
        const wchar_t* row;
        std::wstring navigateFirst;  // where the document is when the row is opened
        std::wstring path;           // where it goes
        bool tree;                   // the focus ends in the tree, else in the value list
    };
    const Case cases[] = {
        {L"Needle Key", m_key.Path(), base + L"\\Needle Key", true},
        {L"Needle\tTab", m_key.Path(), base + L"\\Needle\tTab", true},
        {L"Needle Key", capturing, base + L"\\Needle Key", true},
        {L"Needle Value", m_key.Path(), base, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << std::string(c.row, c.row + wcslen(c.row)).c_str());
        Document()->NavigateToKeyPath(nullptr, c.navigateFirst.c_str(), FALSE);
        DrainMessages();
        const int row = RowOf(c.row);
        ASSERT_GE(row, 0);
        ::SetFocus(m_pane->m_hWnd);
        DoubleClick(row);
        PumpLikeLoop();
        EXPECT_EQ(c.path, Document()->GetPath());
        EXPECT_EQ(c.path, Document()->GetHistory().front());
        HWND expectedFocus = c.tree ? m_frame->GetLeftView()->m_hWnd : m_frame->GetListView()->m_hWnd;
        EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == expectedFocus; }, 5000));
        if (!c.tree) {
            std::wstring name;
            m_frame->GetListView()->GetFocusedName(name);
            EXPECT_EQ(L"Needle Value", name);
        }
    }
}

// Shift+F2 on a result row, with the real keyboard: the cell's editor starts from
// the value's data as the registry holds it when the edit begins, as the value
// list's does, never from the Data cell, which joins a multi-string's lines with
// blanks and may show data found long before. End, X and Enter then add X to the
// last string, and the strings stay apart. Data that the text cannot hold follows
// the value list's rules: too long to edit, its start shows read-only and nothing
// is written; text after a null is kept while the text is left as it is.
TEST_F(SearchPaneTest, ShiftF2EditsAResultsDataFromTheValueAsTheValueListDoes)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* found;  // a string the search finds, rewritten as below after it; null: found as below
        DWORD type;
        Bytes data;           // when the edit begins
        std::wstring shown;   // the editor's text, or its start when read-only
        bool readOnly;
        std::wstring typed;   // after End, then Enter
        Bytes stored;         // the data afterwards, of the same type
    };
    const Bytes afterNull = Utf16(std::wstring(L"abc\0hidden\0", 11));
    const Bytes longText = Sz(std::wstring(100000, L'q'));
    const Case cases[] = {
        {L"needle multi", nullptr, REG_MULTI_SZ, Utf16(std::wstring(L"one\0two\0three\0\0", 15)),
         L"one\r\ntwo\r\nthree", false, L"X", Utf16(std::wstring(L"one\0two\0threeX\0\0", 16))},
        {L"needle rewritten", L"short", REG_MULTI_SZ, Utf16(std::wstring(L"new\0lines\0\0", 11)), L"new\r\nlines",
         false, L"X", Utf16(std::wstring(L"new\0linesX\0\0", 12))},
        {L"needle long", nullptr, REG_SZ, longText, L"qqqq", true, L"ab", longText},
        {L"needle after a null", nullptr, REG_SZ, afterNull, L"abc", false, L"", afterNull},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.found != nullptr ? m_key.SetString(L"", c.name, c.found)
                                       : m_key.SetValue(L"", c.name, c.type, c.data.data(),
                                                        static_cast<DWORD>(c.data.size())));
    }
    ASSERT_NE(nullptr, Open());
    Search(L"needle", m_key.Path(), FALSE, TRUE, FALSE);
    m_frame->SetActiveView(m_pane, TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const int row = RowOf(c.name);
        ASSERT_GE(row, 0);
        if (c.found != nullptr)
            ASSERT_TRUE(m_key.SetValue(L"", c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
        m_pane->SelectItem(row);
        ::SetForegroundWindow(*m_frame);
        ::SetFocus(m_pane->m_hWnd);
        CapturedBoxes boxes;

        RealInput open;
        open.Key(VK_F2, kShift).WaitFor([&] { return m_pane->GetCellEdit() != nullptr; }, L"the cell's editor");
        ASSERT_TRUE(open.Play()) << open.Failure();
        const HWND edit = m_pane->GetCellEdit()->m_hWnd;
        const std::wstring shown = WindowText(edit);
        if (c.readOnly) {
            EXPECT_LE(shown.size(), CValueDlg::kShownStartChars);
            EXPECT_EQ(c.shown, shown.substr(0, c.shown.size()));
        } else {
            EXPECT_EQ(c.shown, shown);
        }
        EXPECT_EQ(c.readOnly, (::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0);

        RealInput typing;
        typing.Key(VK_END).Type(c.typed).Key(VK_RETURN).WaitFor([&] { return !m_pane->IsCellEditOpen(); },
                                                                 L"the editor closed");
        ASSERT_TRUE(typing.Play()) << typing.Failure();
        EXPECT_EQ((StoredValue{true, c.type, c.stored}), ReadStoredValue(m_key.Key(), c.name));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

TEST_F(SearchPaneTest, AChangeNotificationRechecksTheRowsUnderItsRoot)
{
    const std::wstring base = m_key.Path() + L"\\R";
    ASSERT_TRUE(m_key.CreateSubKey(L"R\\needle gone"));
    ASSERT_TRUE(m_key.CreateSubKey(L"R\\needle case"));
    ASSERT_TRUE(m_key.SetString(L"R", L"needle lost", L"a"));
    ASSERT_TRUE(m_key.SetString(L"R", L"needle changed", L"old"));
    ASSERT_TRUE(m_key.SetString(L"R", L"needle kept", L"same"));
    ASSERT_NE(nullptr, Open());
    Search(L"needle", base);
    const std::vector<PaneRow> before = Rows();
    ASSERT_EQ(5u, before.size());

    // Changed by another program: a key deleted, a key spelt anew, a value deleted,
    // a value rewritten with another type.
    const std::wstring sub = m_key.SubPath() + L"\\R";
    ASSERT_EQ(0u, RunRegExe(L"delete \"HKCU\\" + sub + L"\\needle gone\" /f"));
    ASSERT_EQ(0u, RunRegExe(L"delete \"HKCU\\" + sub + L"\\needle case\" /f"));
    ASSERT_EQ(0u, RunRegExe(L"add \"HKCU\\" + sub + L"\\NEEDLE Case\" /f"));
    ASSERT_EQ(0u, RunRegExe(L"delete \"HKCU\\" + sub + L"\" /v \"needle lost\" /f"));
    ASSERT_EQ(0u, RunRegExe(L"add \"HKCU\\" + sub + L"\" /v \"needle changed\" /t REG_EXPAND_SZ /d new /f"));

    // The change monitors of the window may re-check the rows at any time now; a
    // notification under another root leaves the ghost row alone all the same.
    const PaneRow ghost = AddGhostRow();
    NotifyChange(L"USERS");
    NotifyChange(L"CURRENT_USER");
    std::vector<PaneRow> expected;
    for (const PaneRow& row : before) {
        if (row.name == L"needle gone" || row.name == L"needle lost")
            continue;
        PaneRow after = row;
        if (row.name == L"needle case")
            after.name = L"NEEDLE Case";
        if (row.name == L"needle changed") {
            after.data = L"new";
            after.image = GetTypeImage(REG_EXPAND_SZ);
        }
        expected.push_back(after);
    }
    expected.push_back(ghost);
    EXPECT_EQ(expected, Rows());

    NotifyChange(L"CURRENT_CONFIG");
    expected.pop_back();
    EXPECT_EQ(expected, Rows());
}

TEST_F(SearchPaneTest, OnlyTheFirst101RowsAreRechecked)
{
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(m_key.SetString(L"Many", (L"needle " + std::to_wstring(i)).c_str(), L"x"));
    ASSERT_NE(nullptr, Open());
    Search(L"needle", m_key.Path() + L"\\Many", FALSE, TRUE, FALSE);
    const std::vector<PaneRow> before = Rows();
    ASSERT_EQ(500u, before.size());

    ASSERT_EQ(0u, RunRegExe(L"delete \"HKCU\\" + m_key.SubPath() + L"\\Many\" /f"));
    NotifyChange(L"CURRENT_USER");

    EXPECT_EQ(std::vector<PaneRow>(before.begin() + CRegFindView::kRefreshedRows, before.end()), Rows());
}

TEST_F(SearchPaneTest, OtherHintsLeaveTheRowsAsTheyAre)
{
    ASSERT_NE(nullptr, Open());
    Search(L"nothing at all to be found", m_key.Path());
    const std::vector<PaneRow> ghost = {AddGhostRow()};
    const wchar_t name[] = L"ghost";
    Document()->NavigateToKeyPath(nullptr, m_key.Path().c_str(), TRUE);
    Document()->UpdateAllViews(nullptr, HINT_REFRESH, nullptr);
    Document()->UpdateAllViews(nullptr, HINT_OPTIONS_CHANGED, nullptr);
    Document()->UpdateAllViews(nullptr, HINT_SELECT_VALUE, MakeHintArgument<HINT_SELECT_VALUE>(name));
    Document()->UpdateAllViews(nullptr, HINT_CLEAR_CUT, nullptr);
    Document()->UpdateAllViews(nullptr, HINT_VALUE_ADDED, nullptr);
    DrainMessages();
    EXPECT_EQ(ghost, Rows());
    // Its key is gone: a change notification under its root would drop it.
    NotifyChange(L"CURRENT_CONFIG");
    EXPECT_TRUE(Rows().empty());
}

TEST_F(SearchPaneTest, ThePaneKeepsItsOwnColumnLayout)
{
    ASSERT_NE(nullptr, Open());
    HWND list = m_pane->m_hWnd;
    ASSERT_EQ(5, Header_GetItemCount(ListView_GetHeader(list)));
    ListView_SetColumnWidth(list, 1, 123);
    int order[5] = {0, 2, 1, 4, 3};
    ListView_SetColumnOrderArray(list, 5, order);
    Close();

    EXPECT_EQ(123u, m_app->GetProfileInt(L"SearchPane", L"Location", 0));
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(static_cast<UINT>(order[position]),
                  m_app->GetProfileInt(L"SearchPane", std::to_wstring(position).c_str(), 99));
    // The value list keeps its own: it has no Location column.
    EXPECT_EQ(99u, m_app->GetProfileInt(L"RightPane", L"Location", 99));

    ASSERT_NE(nullptr, Open());
    list = m_pane->m_hWnd;
    EXPECT_EQ(123, ListView_GetColumnWidth(list, 1));
    int restored[5] = {};
    ListView_GetColumnOrderArray(list, 5, restored);
    EXPECT_EQ(std::vector<int>(order, order + 5), std::vector<int>(restored, restored + 5));
}

TEST_F(SearchPaneTest, OnlyAKeyRowTakesADropAndAPasteChangesNothing)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Target\\needle key"));
    ASSERT_TRUE(m_key.SetString(L"Target", L"needle value", L"x"));
    ASSERT_TRUE(m_key.SetString(L"Source", L"Pasted", L"copied"));
    ASSERT_NE(nullptr, Open());
    EXPECT_FALSE(m_pane->CanDropOnItem(0));  // a command row
    Search(L"needle", m_key.Path() + L"\\Target");
    const int keyRow = RowOf(L"needle key");
    const int valueRow = RowOf(L"needle value");
    ASSERT_GE(keyRow, 0);
    ASSERT_GE(valueRow, 0);

    struct Case {
        int row;
        BOOL drop;
    };
    for (const Case& c : {Case{keyRow, TRUE}, Case{valueRow, FALSE}, Case{-1, FALSE}, Case{2, FALSE}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(c.drop, m_pane->CanDropOnItem(c.row));
    }
    // A drop on a key row goes into the row's own key.
    std::wstring path;
    m_pane->GetItemPath(keyRow, path);
    EXPECT_EQ(m_key.Path() + L"\\Target\\needle key", path);

    // A value on the clipboard, the key row focused: the paste writes nowhere.
    CRegItemList items;
    items.AddItem(m_key.Path() + L"\\Source", L"Pasted", 1);
    ASSERT_TRUE(items.CopyToClipboard());
    CapturedBoxes boxes;
    m_frame->SetActiveView(m_pane, TRUE);
    m_pane->SelectItem(keyRow);
    m_frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    EXPECT_FALSE(m_pane->DropItemList(items, FALSE));
    DrainMessages();
    HKEY key = nullptr;
    for (const wchar_t* target : {L"\\Target\\needle key", L"\\Target"}) {
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, (m_key.SubPath() + target).c_str(), 0,
                                               KEY_QUERY_VALUE, &key));
        EXPECT_NE(ERROR_SUCCESS, RegQueryValueExW(key, L"Pasted", nullptr, nullptr, nullptr, nullptr));
        RegCloseKey(key);
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(SearchPaneTest, TheFrameOffersFindWhileIdleAndCancelWhileASearchRuns)
{
    ASSERT_NE(nullptr, Open());
    PumpLikeLoop();
    EXPECT_TRUE(MenuEnabled(ID_FIND));
    EXPECT_FALSE(MenuEnabled(ID_CANCEL_SEARCH));
    EXPECT_TRUE(ButtonEnabled(ID_FIND));
    EXPECT_FALSE(ButtonEnabled(ID_CANCEL_SEARCH));

    // The whole registry: long enough to be seen running.
    m_pane->SetSearchSettings(L"no such text anywhere at all", L"", FALSE, TRUE, TRUE, TRUE, TRUE, TRUE);
    ASSERT_TRUE(m_pane->StartSearchIfIdle());
    PumpLikeLoop();
    EXPECT_FALSE(MenuEnabled(ID_FIND));
    EXPECT_TRUE(MenuEnabled(ID_CANCEL_SEARCH));
    EXPECT_FALSE(ButtonEnabled(ID_FIND));
    EXPECT_TRUE(ButtonEnabled(ID_CANCEL_SEARCH));
    // Find is refused while it runs, from the keyboard as from the menu.
    DialogScript script([](CDialog& dialog) { SendToItem(dialog, IDCANCEL, BM_CLICK); });
    PressKey(m_frame->m_hWnd, 'F', kCtrl);
    DrainMessages();
    EXPECT_EQ(0, script.Shown());

    m_frame->SendMessage(WM_COMMAND, ID_CANCEL_SEARCH);
    EXPECT_FALSE(m_pane->IsSearchRunning());
    // The worker notices at its next progress point and says so last.
    EXPECT_TRUE(PumpUntil([this] { return StatusText() == L"Search aborted"; }, 30000)) << StatusText().c_str();
    PumpLikeLoop();
    EXPECT_TRUE(MenuEnabled(ID_FIND));
    EXPECT_FALSE(MenuEnabled(ID_CANCEL_SEARCH));
    EXPECT_TRUE(ButtonEnabled(ID_FIND));
    EXPECT_FALSE(ButtonEnabled(ID_CANCEL_SEARCH));
}
