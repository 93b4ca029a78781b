// The main window's own commands and keys, driven through the real menu, the real
// toolbar and real key messages that pass the program's pre-translation: pane focus,
// history, refresh, the address bar's visibility, options, the system registry
// editor, the maker's pages, bookmark items, and the commands still without a handler.
#include "app/AddressBar.h"
#include "app/MainFrame.h"
#include "core/Options.h"
#include "document/VestuDoc.h"
#include "framework/Dialog.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/app/SavedString.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::kAlt;
using testsupport::kCtrl;
using testsupport::kNoModifier;
using testsupport::DialogScript;
using testsupport::kShift;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;
using testsupport::kRegeditSubPath;
using testsupport::SavedString;

enum class Where { Tree, List, Search, Address, Elsewhere };

const wchar_t* NameOf(Where where)
{
    switch (where) {
    case Where::Tree: return L"tree";
    case Where::List: return L"value list";
    case Where::Search: return L"search pane";
    case Where::Address: return L"address bar";
    case Where::Elsewhere: break;
    }
    return L"elsewhere";
}

struct MenuItemState {
    bool found = false;
    bool enabled = false;
    bool checked = false;
    bool radio = false;
};

// Records the keys that reach a window's own procedure, that is, the keys that no
// accelerator took on the way.
class KeySpy {
public:
    explicit KeySpy(HWND hwnd) : m_hwnd(hwnd)
    {
        SetWindowSubclass(m_hwnd, &KeySpy::Procedure, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~KeySpy() { RemoveWindowSubclass(m_hwnd, &KeySpy::Procedure, 1); }
    KeySpy(const KeySpy&) = delete;
    KeySpy& operator=(const KeySpy&) = delete;

    bool Saw(UINT key) const { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); }
    void Clear() { m_keys.clear(); }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
    {
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
            reinterpret_cast<KeySpy*>(data)->m_keys.push_back(static_cast<UINT>(wParam));
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    HWND m_hwnd;
    std::vector<UINT> m_keys;
};

class FrameCommandsTest : public testsupport::CMainWindowTest {
protected:
    FrameCommandsTest() : CMainWindowTest(testsupport::kFrameSections) {}

    void SetUp() override
    {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(m_key.SetString(L"A", L"Alpha", L"one"));
        ASSERT_TRUE(m_key.SetString(L"B", L"Beta", L"two"));
        ASSERT_TRUE(m_key.SetString(L"C", L"Gamma", L"three"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Empty"));
    }

    void TearDown() override
    {
        CMainWindowTest::TearDown();
        COptions::LoadNumberFormat();
    }

    std::wstring PathOf(const wchar_t* subKey) const { return m_key.Path() + L"\\" + subKey; }

    // Opens the window at the start text, shown and in front, so that the focus is real.
    CMainFrame* OpenAt(const std::wstring& start) { return OpenShownWindow(start); }

    CVestuDoc* Document() const { return m_template->Document(); }
    std::wstring Path() const { return Document()->GetPath(); }

    static HWND AddressEdit(CMainFrame* frame) { return frame->GetAddressBar()->GetCombo()->GetEditCtrl(); }

    static CView* ViewAt(CMainFrame* frame, Where where)
    {
        switch (where) {
        case Where::List: return frame->GetListView();
        case Where::Search: return frame->GetSearchView();
        default: return frame->GetLeftView();
        }
    }

    // Puts the focus there as a click would; the address bar leaves the tree active.
    static void FocusOn(CMainFrame* frame, Where where)
    {
        CView* view = ViewAt(frame, where);
        frame->SetActiveView(view, TRUE);
        SetFocus(where == Where::Address ? AddressEdit(frame) : view->m_hWnd);
    }

    // Where the focus is, checked against the frame's active view.
    static Where FocusedPlace(CMainFrame* frame)
    {
        HWND focus = GetFocus();
        HWND combo = frame->GetAddressBar()->GetCombo()->m_hWnd;
        Where where = Where::Elsewhere;
        if (focus != nullptr && (focus == combo || IsChild(combo, focus)))
            where = Where::Address;
        for (Where pane : {Where::Tree, Where::List, Where::Search}) {
            CView* view = ViewAt(frame, pane);
            if (view != nullptr && focus == view->m_hWnd)
                where = pane;
        }
        if (where != Where::Elsewhere && frame->GetActiveView() != ViewAt(frame, where))
            return Where::Elsewhere;
        return where;
    }

    // A row in the search pane, as a finished search leaves one.
    static void AddSearchRow(CMainFrame* frame)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"found");
        ListView_InsertItem(frame->GetSearchView()->m_hWnd, &item);
    }

    // The item's state once its popup opens, as the user sees it.
    static MenuItemState MenuState(CMainFrame* frame, UINT id)
    {
        HMENU bar = GetMenu(*frame);
        for (int index = 0; index < GetMenuItemCount(bar); ++index) {
            HMENU popup = GetSubMenu(bar, index);
            if (popup == nullptr)
                continue;
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
            MENUITEMINFOW info = {sizeof(info)};
            info.fMask = MIIM_FTYPE | MIIM_STATE;
            if (GetMenuItemInfoW(popup, id, FALSE, &info))
                return {true, (info.fState & MFS_DISABLED) == 0, (info.fState & MFS_CHECKED) != 0,
                        (info.fType & MFT_RADIOCHECK) != 0};
        }
        return {};
    }

    static bool ButtonEnabled(CMainFrame* frame, UINT id)
    {
        return frame->GetToolBar()->SendMessage(TB_ISBUTTONENABLED, id) != 0;
    }

    static std::wstring FirstRowText(CView* view)
    {
        wchar_t text[256] = L"";
        ListView_GetItemText(view->m_hWnd, 0, 0, text, 256);
        return text;
    }

    testsupport::ScratchKey m_key{L"FrameCommands"};
};

}  // namespace

// ---- Pane focus -----------------------------------------------------------------

TEST_F(FrameCommandsTest, TabAndShiftTabMoveThroughThePanesAndTheAddressBar)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    AddSearchRow(frame);
    ASSERT_TRUE(frame->GetListView()->HasItems());
    struct Case {
        Where from;
        unsigned modifiers;
        Where to;
    };
    const Case cases[] = {
        {Where::Tree, kNoModifier, Where::List},    {Where::List, kNoModifier, Where::Search},
        {Where::Search, kNoModifier, Where::Address}, {Where::Address, kNoModifier, Where::Tree},
        {Where::Tree, kShift, Where::Address},      {Where::Address, kShift, Where::Search},
        {Where::Search, kShift, Where::List},       {Where::List, kShift, Where::Tree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%s from the %s", c.modifiers == kShift ? L"Shift+Tab" : L"Tab", NameOf(c.from)));
        FocusOn(frame, c.from);
        ASSERT_EQ(c.from, FocusedPlace(frame));
        PressKey(GetFocus(), VK_TAB, c.modifiers);
        EXPECT_EQ(c.to, FocusedPlace(frame)) << NameOf(FocusedPlace(frame));
    }
}

TEST_F(FrameCommandsTest, NextPaneFromTheTreePassesAnEmptyListAndAHiddenSearchPaneToTheAddressBar)
{
    CMainFrame* frame = OpenAt(PathOf(L"Empty"));
    ASSERT_NE(nullptr, frame);
    AddSearchRow(frame);
    frame->ToggleSearchPane();
    ASSERT_FALSE(frame->GetListView()->HasItems());
    ASSERT_FALSE(frame->IsSearchPaneShown());
    FocusOn(frame, Where::Tree);
    frame->SendMessage(WM_COMMAND, ID_FOCUS_NEXT_PANE);
    EXPECT_EQ(Where::Address, FocusedPlace(frame));
}

TEST_F(FrameCommandsTest, PreviousPaneFromTheValueListIsAlwaysTheTree)
{
    struct Case {
        BOOL addressBar;
        BOOL searchPane;
    };
    for (const Case& c : {Case{TRUE, TRUE}, Case{TRUE, FALSE}, Case{FALSE, TRUE}, Case{FALSE, FALSE}}) {
        SCOPED_TRACE(Format(L"address bar %d, search pane %d", c.addressBar, c.searchPane));
        CMainFrame* frame = OpenAt(PathOf(L"A"));
        ASSERT_NE(nullptr, frame);
        AddSearchRow(frame);
        frame->ShowAddressBar(c.addressBar);
        if (!c.searchPane)
            frame->ToggleSearchPane();
        FocusOn(frame, Where::List);
        frame->SendMessage(WM_COMMAND, ID_FOCUS_PREV_PANE);
        EXPECT_EQ(Where::Tree, FocusedPlace(frame));
    }
}

TEST_F(FrameCommandsTest, FocusCommandsMarkTheCurrentPlaceAndDisableIt)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    AddSearchRow(frame);
    const Where places[] = {Where::Tree, Where::List, Where::Search, Where::Address};
    const UINT ids[] = {ID_FOCUS_LEFT_PANE, ID_FOCUS_RIGHT_PANE, ID_FOCUS_SEARCH_PANE, ID_FOCUS_ADDRESS_BAR};
    for (Where current : places) {
        FocusOn(frame, current);
        for (size_t k = 0; k < std::size(ids); ++k) {
            SCOPED_TRACE(Format(L"focus in the %s, item %u", NameOf(current), ids[k]));
            const MenuItemState state = MenuState(frame, ids[k]);
            ASSERT_TRUE(state.found);
            const bool here = places[k] == current;
            EXPECT_EQ(here, state.checked);
            EXPECT_EQ(!here, state.enabled);
            if (here) {
                EXPECT_TRUE(state.radio);
            }
        }
    }
}

TEST_F(FrameCommandsTest, FocusCommandsOfPlacesThatCannotTakeTheFocusAreDisabled)
{
    struct Case {
        const wchar_t* subKey;
        bool searchRow;
        bool hideSearchPane;
        UINT id;
    };
    const Case cases[] = {
        {L"A", true, true, ID_FOCUS_SEARCH_PANE},     // hidden, though it has rows
        {L"A", false, false, ID_FOCUS_SEARCH_PANE},   // shown without rows
        {L"Empty", true, false, ID_FOCUS_RIGHT_PANE},  // a key without values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%s, row %d, hidden %d, item %u", c.subKey, c.searchRow, c.hideSearchPane, c.id));
        CMainFrame* frame = OpenAt(PathOf(c.subKey));
        ASSERT_NE(nullptr, frame);
        // A fresh pane shows its command rows; a search that found nothing leaves none.
        ListView_DeleteAllItems(frame->GetSearchView()->m_hWnd);
        if (c.searchRow)
            AddSearchRow(frame);
        if (c.hideSearchPane)
            frame->ToggleSearchPane();
        FocusOn(frame, Where::Tree);
        const MenuItemState state = MenuState(frame, c.id);
        ASSERT_TRUE(state.found);
        EXPECT_FALSE(state.enabled);
        EXPECT_FALSE(state.checked);
    }
}

TEST_F(FrameCommandsTest, AltKeysMoveTheFocusFromThePanesAndFromTheAddressBar)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    AddSearchRow(frame);
    struct Case {
        Where from;
        const wchar_t* name;
        UINT key;
        Where to;
    };
    const Case cases[] = {
        {Where::Tree, L"Alt+Right", VK_RIGHT, Where::List},
        {Where::List, L"Alt+Left", VK_LEFT, Where::Tree},
        {Where::Tree, L"Alt+Up", VK_UP, Where::Address},
        {Where::List, L"Alt+D", 'D', Where::Address},
        {Where::Tree, L"Alt+Down", VK_DOWN, Where::Search},
        {Where::Search, L"Alt+Up", VK_UP, Where::Address},
        {Where::Address, L"Alt+Left", VK_LEFT, Where::Tree},
        {Where::Address, L"Alt+Right", VK_RIGHT, Where::List},
        // Alt+Down belongs to the address combo box (it opens its list).
        {Where::Address, L"Alt+Down", VK_DOWN, Where::Address},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%s from the %s", c.name, NameOf(c.from)));
        FocusOn(frame, c.from);
        ASSERT_EQ(c.from, FocusedPlace(frame));
        PressKey(GetFocus(), c.key, kAlt);
        EXPECT_EQ(c.to, FocusedPlace(frame)) << NameOf(FocusedPlace(frame));
        frame->GetAddressBar()->GetCombo()->SendMessage(CB_SHOWDROPDOWN, FALSE);
    }
}

TEST_F(FrameCommandsTest, EditFieldsKeepTheirEditingKeysWhilePanesPassThemToTheCommands)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    // The keys passed to the tree run its commands (a paste of the key into itself
    // is refused with a box): any box is answered, never left waiting.
    testsupport::CapturedBoxes boxes(IDNO);
    CVestuView* list = frame->GetListView();
    // An edit field over the value list, where an in-place editor sits.
    HWND cellEditor = CreateWindowExW(0, L"Edit", L"text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, list->m_hWnd,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, cellEditor);
    struct Field {
        const wchar_t* name;
        HWND hwnd;
        CView* activeView;
        bool isEdit;
    };
    const Field fields[] = {
        {L"address bar", AddressEdit(frame), frame->GetLeftView(), true},
        {L"cell editor", cellEditor, list, true},
        {L"tree", frame->GetLeftView()->m_hWnd, frame->GetLeftView(), false},
    };
    enum Keeps { kTranslated, kKept, kNotTried };
    struct Case {
        const wchar_t* name;
        UINT key;
        unsigned modifiers;
        Keeps edit;
        Keeps pane;
    };
    const Case cases[] = {
        {L"Ctrl+Backspace", VK_BACK, kCtrl, kKept, kTranslated},
        {L"Ctrl+Shift+Backspace", VK_BACK, kCtrl | kShift, kKept, kTranslated},
        {L"Backspace", VK_BACK, kNoModifier, kKept, kKept},
        {L"Ctrl+A", 'A', kCtrl, kKept, kTranslated},
        {L"Ctrl+Z", 'Z', kCtrl, kKept, kKept},
        {L"Ctrl+C", 'C', kCtrl, kKept, kTranslated},
        {L"Ctrl+X", 'X', kCtrl, kKept, kTranslated},
        {L"Ctrl+V", 'V', kCtrl, kKept, kTranslated},
        {L"Ctrl+Insert", VK_INSERT, kCtrl, kKept, kTranslated},
        {L"Shift+Insert", VK_INSERT, kShift, kKept, kTranslated},
        {L"Shift+Delete", VK_DELETE, kShift, kKept, kTranslated},
        {L"Delete", VK_DELETE, kNoModifier, kKept, kNotTried},  // the tree's own key
        {L"Alt+Down", VK_DOWN, kAlt, kKept, kTranslated},
        {L"Enter", VK_RETURN, kNoModifier, kKept, kTranslated},
        {L"F5", VK_F5, kNoModifier, kTranslated, kTranslated},
        {L"Ctrl+G", 'G', kCtrl, kTranslated, kTranslated},
        {L"Ctrl+F", 'F', kCtrl, kTranslated, kTranslated},
        {L"Ctrl+Shift+C", 'C', kCtrl | kShift, kTranslated, kTranslated},
        {L"Tab", VK_TAB, kNoModifier, kTranslated, kTranslated},
        {L"Alt+D", 'D', kAlt, kTranslated, kTranslated},
        {L"Alt+Left", VK_LEFT, kAlt, kTranslated, kTranslated},
    };
    // Keys whose command opens a dialog (Ctrl+G) find it closed at once.
    DialogScript cancelDialogs([](CDialog& dialog) { dialog.EndDialog(IDCANCEL); });
    for (const Field& field : fields) {
        KeySpy spy(field.hwnd);
        for (const Case& c : cases) {
            const Keeps expected = field.isEdit ? c.edit : c.pane;
            // Enter in the address bar is the bar's Go command, before the frame sees it.
            if (expected == kNotTried || (field.hwnd == AddressEdit(frame) && c.key == VK_RETURN))
                continue;
            SCOPED_TRACE(Format(L"%s in the %s", c.name, field.name));
            frame->SetActiveView(field.activeView, TRUE);
            SetFocus(field.hwnd);
            spy.Clear();
            PressKey(field.hwnd, c.key, c.modifiers);
            EXPECT_EQ(expected == kKept, spy.Saw(c.key));
            frame->GetAddressBar()->GetCombo()->SendMessage(CB_SHOWDROPDOWN, FALSE);
        }
    }
    DestroyWindow(cellEditor);
}

// ---- History and refresh --------------------------------------------------------------

TEST_F(FrameCommandsTest, CtrlBackspaceGoesBackFromAPaneButStaysWithTheAddressBarEdit)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    Document()->NavigateTo(nullptr, PathOf(L"B").c_str(), TRUE);
    PumpLikeLoop();
    ASSERT_EQ(PathOf(L"B"), Path());
    struct States {
        bool back;
        bool forward;
    };
    const auto expectStates = [frame](States expected) {
        EXPECT_EQ(expected.back, MenuState(frame, ID_GO_BACK).enabled);
        EXPECT_EQ(expected.forward, MenuState(frame, ID_GO_FORWARD).enabled);
        EXPECT_EQ(expected.back, ButtonEnabled(frame, ID_GO_BACK));
        EXPECT_EQ(expected.forward, ButtonEnabled(frame, ID_GO_FORWARD));
    };
    expectStates({true, false});

    FocusOn(frame, Where::Tree);
    PressKey(GetFocus(), VK_BACK, kCtrl);
    EXPECT_EQ(PathOf(L"A"), Path());
    expectStates({false, true});
    FocusOn(frame, Where::List);
    PressKey(GetFocus(), VK_BACK, kCtrl | kShift);
    EXPECT_EQ(PathOf(L"B"), Path());
    expectStates({true, false});

    // In the address bar the key is the field's own (it deletes a word there).
    FocusOn(frame, Where::Address);
    KeySpy spy(AddressEdit(frame));
    PressKey(GetFocus(), VK_BACK, kCtrl);
    EXPECT_EQ(PathOf(L"B"), Path());
    EXPECT_EQ(0, Document()->GetHistoryIndex());
    EXPECT_TRUE(spy.Saw(VK_BACK));
}

TEST_F(FrameCommandsTest, F5ReloadsTheValueListFromThePanesAndFromTheAddressBar)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    CVestuView* list = frame->GetListView();
    for (Where from : {Where::Tree, Where::List, Where::Address}) {
        SCOPED_TRACE(NameOf(from));
        FocusOn(frame, from);
        // The list out of step with the registry: a row gone, a value it never saw.
        ListView_DeleteAllItems(list->m_hWnd);
        ASSERT_TRUE(m_key.SetString(L"A", L"Added", L"new"));
        PressKey(GetFocus(), VK_F5);
        EXPECT_EQ(2, ListView_GetItemCount(list->m_hWnd));
        EXPECT_NE(-1, list->FindItemByText(L"Alpha", 0));
        EXPECT_NE(-1, list->FindItemByText(L"Added", 0));
        EXPECT_EQ(from, FocusedPlace(frame));
        RegDeleteKeyValueW(HKEY_CURRENT_USER, (m_key.SubPath() + L"\\A").c_str(), L"Added");
    }
}

// ---- Bars and options ---------------------------------------------------------------

TEST_F(FrameCommandsTest, ViewAddressBarTogglesItsBandAndCheckMark)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    FocusOn(frame, Where::Address);
    CReBar& rebar = frame->GetReBar();
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? L"shown again" : L"hidden");
        frame->SendMessage(WM_COMMAND, ID_VIEW_ADDRESS_BAR);
        EXPECT_EQ(shown, frame->IsAddressBarVisible() != FALSE);
        REBARBANDINFOW band = {sizeof(band)};
        band.fMask = RBBIM_STYLE;
        ASSERT_TRUE(rebar.GetBandInfo(rebar.IdToIndex(165), band));
        EXPECT_EQ(!shown, (band.fStyle & RBBS_HIDDEN) != 0);
        const MenuItemState state = MenuState(frame, ID_VIEW_ADDRESS_BAR);
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(shown, state.checked);
        // The keys left the field before it went out of sight.
        EXPECT_EQ(Where::Tree, FocusedPlace(frame));
    }
}

TEST_F(FrameCommandsTest, OptionsDialogStartsFromTheLayoutFlagAndSetsItOnOkOnly)
{
    struct Case {
        int flag;          // the frame's flag before
        bool startsTicked;
        bool click;        // the user clicks the check box
        int button;
        int after;
    };
    const Case cases[] = {
        {1, true, true, IDOK, 0},
        {0, false, true, IDOK, 1},
        {1, true, true, IDCANCEL, 1},
        {0, false, false, IDOK, 0},
        {7, false, false, IDOK, 0},  // only 1 ticks the box
    };
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"flag %d, click %d, button %d", c.flag, c.click, c.button));
        frame->m_bSaveLayout = c.flag;
        LRESULT ticked = -1;
        int shown = 0;
        {
            DialogScript script([&](CDialog& dialog) {
                ++shown;
                ticked = testsupport::SendToItem(dialog, IDC_SAVE_LAYOUT, BM_GETCHECK);
                if (c.click)
                    testsupport::SendToItem(dialog, IDC_SAVE_LAYOUT, BM_CLICK);
                testsupport::SendToItem(dialog, c.button, BM_CLICK);
            });
            frame->SendMessage(WM_COMMAND, ID_OPTIONS);
        }
        EXPECT_EQ(1, shown);
        EXPECT_EQ(c.startsTicked ? BST_CHECKED : BST_UNCHECKED, ticked);
        EXPECT_EQ(c.after, frame->m_bSaveLayout);
    }
}

// ---- Other programs -------------------------------------------------------------------

TEST_F(FrameCommandsTest, OpenInRegeditWritesLastKeyAndStartsTheEditorByItsFullPath)
{
    // The editor's settings key is made when it is missing (an editor never run yet
    // has none), and removed again here when this test made it.
    testsupport::EnsuredKey settingsKey(HKEY_CURRENT_USER, kRegeditSubPath, false);
    SavedString savedLastKey(kRegeditSubPath, L"LastKey");
    wchar_t windows[MAX_PATH] = L"";
    ASSERT_NE(0u, GetWindowsDirectoryW(windows, MAX_PATH));
    const std::wstring editor = std::wstring(windows) + L"\\regedit.exe";

    struct Case {
        std::wstring start;
        std::wstring lastKey;
    };
    const Case cases[] = {
        {PathOf(L"A"), L"HKEY_" + PathOf(L"A")},
        {L"", L"HKEY_"},  // the computer level
    };
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastKey.c_str());
        Document()->NavigateToKeyPath(frame->GetLeftView(), c.start.c_str(), FALSE);
        ASSERT_EQ(c.start, Path());
        testsupport::CapturedLaunches launches;
        frame->SendMessage(WM_COMMAND, ID_OPEN_IN_REGEDIT);

        std::wstring written;
        ASSERT_TRUE(SavedString::Read(kRegeditSubPath, L"LastKey", written));
        EXPECT_EQ(c.lastKey, written);
        ASSERT_EQ(1u, launches.Requests().size());
        const ShellExecuteRequest& request = launches.Requests()[0];
        EXPECT_EQ(editor, request.file);
        EXPECT_EQ(L"", request.verb);
        EXPECT_EQ(L"", request.parameters);
        EXPECT_EQ(L"", request.directory);
        EXPECT_EQ(SW_SHOWNORMAL, request.show);
    }
}

TEST_F(FrameCommandsTest, HelpMenuOpensTheMakersPagesInTheBrowser)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    struct Case {
        UINT id;
        const wchar_t* page;
    };
    const Case cases[] = {
        {ID_VISIT_WEB_SITE, L"https://tolvaren.karsel.example/"},
        {ID_FEEDBACK, L"https://tolvaren.karsel.example/contact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        testsupport::CapturedLaunches launches;
        frame->SendMessage(WM_COMMAND, c.id);
        ASSERT_EQ(1u, launches.Requests().size());
        EXPECT_EQ(L"open", launches.Requests()[0].verb);
        EXPECT_EQ(c.page, launches.Requests()[0].file);
        EXPECT_EQ(L"", launches.Requests()[0].parameters);
        EXPECT_EQ(SW_SHOWNORMAL, launches.Requests()[0].show);
    }
}

TEST_F(FrameCommandsTest, AMakersPageThatCannotBeOpenedIsReportedWithItsAddress)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    // Without a browser the system's launch fails; under Wine one is always set up,
    // so the failure is given by the replaceable launch around the one call.
    struct Case {
        UINT id;
        const wchar_t* page;
        INT_PTR result;
        bool reported;
    };
    const Case cases[] = {
        {ID_VISIT_WEB_SITE, L"https://tolvaren.karsel.example/", SE_ERR_NOASSOC, true},
        {ID_FEEDBACK, L"https://tolvaren.karsel.example/contact", SE_ERR_NOASSOC, true},
        {ID_VISIT_WEB_SITE, L"https://tolvaren.karsel.example/", 0, true},  // out of memory
        {ID_FEEDBACK, L"https://tolvaren.karsel.example/contact", 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%s answered %d", c.page, static_cast<int>(c.result)));
        int launches = 0;
        ShellExecuteHandler previous = SetShellExecuteHandler([&](const ShellExecuteRequest&) {
            ++launches;
            return reinterpret_cast<HINSTANCE>(c.result);
        });
        testsupport::CapturedBoxes boxes;
        frame->SendMessage(WM_COMMAND, c.id);
        SetShellExecuteHandler(std::move(previous));
        EXPECT_EQ(1, launches);
        ASSERT_EQ(c.reported ? 1u : 0u, boxes.Requests().size());
        if (c.reported) {
            EXPECT_NE(std::wstring::npos, boxes.Requests()[0].text.find(c.page)) << boxes.Requests()[0].text;
        }
    }
}

// Every item of the main menu as the user sees it with each pane active: no raw
// placeholder, and the keys shown after the tab are spelled as keys.
TEST_F(FrameCommandsTest, MenuTextsShowNoPlaceholderAndOnlyKeysThatRunTheirCommand)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    // Every key table of the frame: a key shown beside an item must be one of them
    // with that item's command.
    std::vector<ACCEL> bound;
    for (UINT table : {IDR_MAINFRAME, IDR_PANE_KEYS, IDR_TAB_KEYS}) {
        HACCEL keys = LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(table));
        ASSERT_NE(nullptr, keys) << table;
        const int count = CopyAcceleratorTableW(keys, nullptr, 0);
        std::vector<ACCEL> entries(count);
        CopyAcceleratorTableW(keys, entries.data(), count);
        bound.insert(bound.end(), entries.begin(), entries.end());
        DestroyAcceleratorTable(keys);
    }
    // The key as the menu spells it, as a virtual key with its modifier flags; 0 for
    // a spelling that names no key.
    const auto parse = [](std::wstring key, BYTE& modifiers) -> WORD {
        modifiers = 0;
        static const struct {
            const wchar_t* text;
            BYTE flag;
        } prefixes[] = {{L"Ctrl+", FCONTROL}, {L"Shift+", FSHIFT}, {L"Alt+", FALT}};
        for (bool stripped = true; stripped;) {  // the modifiers, in any order
            stripped = false;
            for (const auto& prefix : prefixes) {
                if (key.rfind(prefix.text, 0) == 0) {
                    key = key.substr(wcslen(prefix.text));
                    modifiers |= prefix.flag;
                    stripped = true;
                }
            }
        }
        static const struct {
            const wchar_t* text;
            WORD vk;
        } named[] = {{L"Tab", VK_TAB},   {L"Enter", VK_RETURN}, {L"Del", VK_DELETE}, {L"Ins", VK_INSERT},
                     {L"Backsp", VK_BACK}, {L"Left", VK_LEFT},  {L"Right", VK_RIGHT}, {L"Up", VK_UP},
                     {L"Down", VK_DOWN}, {L"F1", VK_F1},        {L"F2", VK_F2},       {L"F5", VK_F5}};
        if (key.size() == 1 && iswalpha(key[0]))
            return static_cast<WORD>(towupper(key[0]));
        for (const auto& name : named) {
            if (key == name.text)
                return name.vk;
        }
        return 0;
    };
    // Keys the panes take themselves rather than through a table: Delete (the
    // tree's and the lists' own key); and Undo, shown disabled, has no key at all.
    const auto handledElsewhere = [](UINT command, const std::wstring& key) {
        return (command == ID_DELETE && key == L"Del") || (command == ID_EDIT_UNDO && key == L"Ctrl+Z");
    };
    for (Where where : {Where::Tree, Where::List}) {
        SCOPED_TRACE(NameOf(where));
        FocusOn(frame, where);
        HMENU bar = GetMenu(*frame);
        for (int index = 0; index < GetMenuItemCount(bar); ++index) {
            HMENU popup = GetSubMenu(bar, index);
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
            for (int item = 0; item < GetMenuItemCount(popup); ++item) {
                wchar_t buffer[128] = L"";
                GetMenuStringW(popup, item, buffer, 128, MF_BYPOSITION);
                const std::wstring text = buffer;
                const UINT command = GetMenuItemID(popup, item);
                SCOPED_TRACE(text);
                EXPECT_EQ(std::wstring::npos, text.find(L'%'));
                const size_t tab = text.find(L'\t');
                if (tab == std::wstring::npos)
                    continue;
                std::wstring keys = text.substr(tab + 1);
                for (size_t start = 0; start <= keys.size();) {
                    size_t end = keys.find(L", ", start);
                    if (end == std::wstring::npos)
                        end = keys.size();
                    const std::wstring key = keys.substr(start, end - start);
                    start = end + 2;
                    BYTE modifiers = 0;
                    const WORD vk = parse(key, modifiers);
                    EXPECT_NE(0, vk) << key;
                    if (vk == 0 || handledElsewhere(command, key))
                        continue;
                    const bool runs = std::any_of(bound.begin(), bound.end(), [&](const ACCEL& entry) {
                        return entry.key == vk && entry.cmd == command &&
                               (entry.fVirt & (FCONTROL | FSHIFT | FALT)) == modifiers;
                    });
                    EXPECT_TRUE(runs) << key << " is shown but does not run command " << command;
                }
            }
        }
    }
    // Until hives can be unloaded the item names none and stays disabled.
    wchar_t unload[64] = L"";
    GetMenuStringW(GetMenu(*frame), ID_UNLOAD_HIVE, unload, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"&D\u00E9charger la ruche ", unload);
    EXPECT_FALSE(MenuState(frame, ID_UNLOAD_HIVE).enabled);
}

// ---- Bookmark items -----------------------------------------------------------------

TEST_F(FrameCommandsTest, BookmarkItemsGoToTheirTargetAndItemsWithoutOneDoNothing)
{
    CMainFrame* frame = OpenAt(PathOf(L"C"));
    ASSERT_NE(nullptr, frame);
    frame->m_bookmarkPaths.Add(PathOf(L"A"));
    frame->m_bookmarkPaths.Add(L"");
    frame->m_bookmarkPaths.Add(PathOf(L"B") + L"\tBeta");  // a value's item path leads to its key
    struct Case {
        UINT id;
        std::wstring expected;
    };
    const Case cases[] = {
        {ID_BOOKMARK_FIRST, PathOf(L"A")},
        {ID_BOOKMARK_FIRST + 1, PathOf(L"C")},  // an empty target
        {ID_BOOKMARK_FIRST + 2, PathOf(L"B")},
        {ID_BOOKMARK_FIRST + 3, PathOf(L"C")},  // past the recorded targets
        {ID_BOOKMARK_LAST, PathOf(L"C")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Document()->NavigateTo(nullptr, PathOf(L"C").c_str(), TRUE);
        frame->SendMessage(WM_COMMAND, c.id);
        EXPECT_EQ(c.expected, Path());
    }
    EXPECT_EQ(PathOf(L"B"), Document()->GetHistory()[1]);
}

// ---- Commands still without a handler -----------------------------------------------------

TEST_F(FrameCommandsTest, CommandsWithoutAHandlerAreDisabledInTheMenuAndOnTheToolbar)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    // The tree's key commands (copy, cut, rename, new key...) have their handlers and
    // are tested with the tree; the unload item is disabled on a key that is no hive,
    // and cancel while no search runs. Take ownership is the document's command, for
    // whatever pane is active.
    const UINT unhandled[] = {ID_CANCEL_SEARCH, ID_UNLOAD_HIVE};
    const UINT handled[] = {ID_OPEN_IN_REGEDIT, ID_OPTIONS,          ID_REFRESH,         ID_VISIT_WEB_SITE,
                            ID_FEEDBACK,        ID_VIEW_ADDRESS_BAR, ID_FOCUS_NEXT_PANE, ID_FOCUS_PREV_PANE,
                            ID_NEW_KEY,         ID_NEW_VALUE,        ID_RENAME,          ID_EDIT_COPY,
                            ID_EDIT_CUT,        ID_GOTO_KEY,         ID_NEW_BOOKMARK,    ID_TAKE_OWNERSHIP,
                            ID_FIND,            ID_LIST_INVALID_CLSIDS, ID_LOAD_HIVE,    ID_SAVE_AS_HIVE};
    for (UINT id : unhandled) {
        SCOPED_TRACE(id);
        const MenuItemState state = MenuState(frame, id);
        EXPECT_TRUE(state.found);
        EXPECT_FALSE(state.enabled);
    }
    for (UINT id : handled) {
        SCOPED_TRACE(id);
        const MenuItemState state = MenuState(frame, id);
        EXPECT_TRUE(state.found);
        EXPECT_TRUE(state.enabled);
    }

    PumpLikeLoop();  // its idle pass refreshes the buttons
    EXPECT_FALSE(ButtonEnabled(frame, ID_CANCEL_SEARCH));
    for (UINT id : {ID_OPEN_IN_REGEDIT, ID_GOTO_KEY, ID_NEW_BOOKMARK, ID_FIND, ID_SAVE_AS_HIVE, ID_LOAD_HIVE}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ButtonEnabled(frame, id));
    }
}

// ---- Toolbar pictures ---------------------------------------------------------------------

namespace {

// An image of a list drawn on a background of one colour, read back pixel by pixel.
std::vector<COLORREF> DrawnImage(HIMAGELIST images, int index, COLORREF background)
{
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(images, &width, &height);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all = {0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// Where an image is transparent: the pixels that show the background.
std::vector<bool> TransparentPixels(HIMAGELIST images, int index)
{
    const std::vector<COLORREF> onWhite = DrawnImage(images, index, RGB(255, 255, 255));
    const std::vector<COLORREF> onBlack = DrawnImage(images, index, RGB(0, 0, 0));
    std::vector<bool> transparent;
    for (size_t i = 0; i < onWhite.size(); ++i)
        transparent.push_back(onWhite[i] != onBlack[i]);
    return transparent;
}

}  // namespace

TEST_F(FrameCommandsTest, DisabledToolbarButtonsShowAGreyedFormOfTheirOwnPicture)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    CToolBar* bar = frame->GetToolBar();
    const auto images = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETIMAGELIST));
    const auto greyed = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETDISABLEDIMAGELIST));
    ASSERT_NE(nullptr, images);
    ASSERT_NE(nullptr, greyed);
    const int count = ImageList_GetImageCount(images);
    ASSERT_EQ(count, ImageList_GetImageCount(greyed));
    std::vector<std::vector<COLORREF>> seen;
    for (int index = 0; index < count; ++index) {
        SCOPED_TRACE(index);
        // The same shape, the magenta background still transparent...
        EXPECT_EQ(TransparentPixels(images, index), TransparentPixels(greyed, index));
        // ...drawn in greys, and different from every other button's greyed picture
        // (a silhouette would make each square picture the same grey square).
        const std::vector<COLORREF> pixels = DrawnImage(greyed, index, RGB(255, 255, 255));
        for (COLORREF pixel : pixels)
            EXPECT_TRUE(GetRValue(pixel) == GetGValue(pixel) && GetGValue(pixel) == GetBValue(pixel)) << pixel;
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), pixels));
        seen.push_back(pixels);
    }
}

// ---- Alt keys and the menu bar --------------------------------------------------------------

namespace {

// Notes whether the window's menu bar was entered (by the keyboard or the mouse),
// and leaves it again at once so that the test goes on.
class MenuBarSpy {
public:
    explicit MenuBarSpy(HWND frame) : m_frame(frame)
    {
        SetWindowSubclass(m_frame, &MenuBarSpy::Procedure, 2, reinterpret_cast<DWORD_PTR>(this));
    }
    ~MenuBarSpy() { RemoveWindowSubclass(m_frame, &MenuBarSpy::Procedure, 2); }
    MenuBarSpy(const MenuBarSpy&) = delete;
    MenuBarSpy& operator=(const MenuBarSpy&) = delete;

    int Entered() const { return m_entered; }
    // The window stopped being the active one (another program came to the front).
    int Deactivated() const { return m_deactivated; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
    {
        if (message == WM_ACTIVATEAPP && wParam == FALSE)
            ++reinterpret_cast<MenuBarSpy*>(data)->m_deactivated;
        if (message == WM_ENTERMENULOOP) {
            ++reinterpret_cast<MenuBarSpy*>(data)->m_entered;
            PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    HWND m_frame;
    int m_entered = 0;
    int m_deactivated = 0;
};

// Alt, then the key, then the two releases in the given order, each to the window
// that has the focus at that moment, as the keyboard sends them.
void PressWithAlt(UINT key, bool altReleasedFirst)
{
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    BYTE state[256];
    std::copy(std::begin(saved), std::end(saved), std::begin(state));
    const auto send = [&state](UINT message, UINT virtualKey, bool down) {
        state[virtualKey] = down ? 0x80 : 0;
        SetKeyboardState(state);
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
        const LPARAM flags = (down ? 0 : (1L << 30) | (1L << 31)) | (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP
                                                                          ? (state[VK_MENU] != 0 || virtualKey == VK_MENU ? (1L << 29) : 0)
                                                                          : 0);
        PostMessageW(GetFocus(), message, virtualKey, 1 | scan | flags);
        PumpLikeLoop();
    };
    state[VK_LMENU] = 0x80;
    send(WM_SYSKEYDOWN, VK_MENU, true);
    send(WM_SYSKEYDOWN, key, true);
    if (altReleasedFirst) {
        state[VK_LMENU] = 0;
        send(WM_SYSKEYUP, VK_MENU, false);
        send(WM_KEYUP, key, false);
    } else {
        send(WM_SYSKEYUP, key, false);
        state[VK_LMENU] = 0;
        send(WM_SYSKEYUP, VK_MENU, false);
    }
    SetKeyboardState(saved);
}

}  // namespace

TEST_F(FrameCommandsTest, AnAltKeyThatRanACommandLeavesTheMenuBarAlone)
{
    CMainFrame* frame = OpenAt(PathOf(L"A"));
    ASSERT_NE(nullptr, frame);
    AddSearchRow(frame);
    const struct {
        const wchar_t* name;
        UINT key;
        Where to;
    } cases[] = {
        {L"Alt+D", 'D', Where::Address},
        {L"Alt+Left", VK_LEFT, Where::Tree},
        {L"Alt+Up", VK_UP, Where::Address},
        {L"Alt+Down", VK_DOWN, Where::Search},
    };
    for (bool altReleasedFirst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(Format(L"%s, %s released first", c.name, altReleasedFirst ? L"Alt" : L"the key"));
            // The test programs share one desktop: a try during which another one
            // came to the front (and took the focus) is made again.
            for (int tries = 0;; ++tries) {
                ASSERT_LT(tries, 20) << "the window never kept the focus";
                SetForegroundWindow(*frame);
                FocusOn(frame, Where::List);
                MenuBarSpy spy(*frame);
                if (FocusedPlace(frame) != Where::List)
                    continue;
                PressWithAlt(c.key, altReleasedFirst);
                if (spy.Deactivated() > 0)
                    continue;
                EXPECT_EQ(c.to, FocusedPlace(frame));
                EXPECT_EQ(0, spy.Entered());
                break;
            }
        }
    }

    // What is typed next goes to the field, not to the menus.
    FocusOn(frame, Where::List);
    MenuBarSpy spy(*frame);
    PressWithAlt('D', true);
    ASSERT_EQ(Where::Address, FocusedPlace(frame));
    SendMessageW(AddressEdit(frame), EM_SETSEL, 0, -1);
    testsupport::TypeText(AddressEdit(frame), L"HKLM\\Software");
    EXPECT_EQ(L"HKLM\\Software", frame->GetAddressBar()->GetCombo()->GetText().substr(0, 13));
    EXPECT_EQ(0, spy.Entered());

    // Alt alone still opens the menu bar.
    FocusOn(frame, Where::List);
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    PressKey(GetFocus(), VK_MENU, kAlt);
    SetKeyboardState(saved);
    EXPECT_EQ(1, spy.Entered());
}
