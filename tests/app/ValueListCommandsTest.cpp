// The value list's commands through the real main window: deletion with its
// question and failures, key rows under the tree's rules, select all and invert by
// their keys, the command states, the clipboard left alone, and the context menu.
#include "tests/app/ValueListFixture.h"

#include <functional>
#include <string>

#include "document/RegItemList.h"
#include "framework/CmdUI.h"
#include "framework/Dialog.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"
#include "registry/RegistrySeams.h"
#include "res/findpane.h"
#include "res/listcmds.h"

using namespace valuelisttest;
using testsupport::CapturedBoxes;
using testsupport::kCtrl;
using testsupport::kShift;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;

namespace {

// Answers the boxes in turn (the last answer for any further box) and keeps them.
class ScriptedBoxes {
public:
    // Installs the handler while the members are built: m_answers, m_requests and m_onBox are
    // declared before m_previous, so they exist before the handler can be called. Each box is
    // recorded, then m_onBox runs, then the answer at index min(boxes so far, answers) - 1 is
    // returned. With {IDYES, IDCANCEL}, the first box gets IDYES, the second IDCANCEL, and a third
    // IDCANCEL again.
    explicit ScriptedBoxes(std::vector<int> answers)
        : m_answers(std::move(answers)), m_previous(SetMessageBoxHandler([this](const MessageBoxRequest& r) {
              m_requests.push_back(r);
              if (m_onBox)
                  m_onBox();
              return m_answers[std::min(m_requests.size(), m_answers.size()) - 1];
          }))
    {
    }
    // Puts back the handler that was replaced, so the script lasts only as long as this object's
    // scope.
    ~ScriptedBoxes() { SetMessageBoxHandler(std::move(m_previous)); }
    std::vector<int> m_answers;
    std::vector<MessageBoxRequest> m_requests;
    std::function<void()> m_onBox;  // looks at the window while a box is shown

private:
    // The handler in place before this one, restored on destruction.
    MessageBoxHandler m_previous;
};

// Makes the deletion of the named values fail as a refused access would.
class FailingValueDeletes {
public:
    // The names go into a static because the seam holds a plain function pointer that cannot carry
    // state. A second live instance would overwrite the first one's names.
    explicit FailingValueDeletes(std::vector<std::wstring> names)
    {
        s_names = std::move(names);
        m_previous = seams::g_pfnRegDeleteValue;
        seams::g_pfnRegDeleteValue = &Delete;
    }
    // Restores whatever deletion function the seam held before, not necessarily the real one.
    ~FailingValueDeletes() { seams::g_pfnRegDeleteValue = m_previous; }

private:
    // A null name is compared as the empty string, so listing L"" makes deleting the default value
    // fail. Names not listed go straight to RegDeleteValueW, bypassing any earlier seam.
    static LONG WINAPI Delete(HKEY key, LPCWSTR name)
    {
        for (const std::wstring& failing : s_names) {
            if (failing == (name != nullptr ? name : L""))
                return ERROR_ACCESS_DENIED;
        }
        return RegDeleteValueW(key, name);
    }
    // Shared by the static Delete; it holds the names of the most recently built instance.
    static inline std::vector<std::wstring> s_names;
    seams::RegDeleteValueFn m_previous;
};

// The items of the popup menus that the thread opens, read once their owner has set
// their states; each menu is closed again at once.
class MenuSpy {
public:
    // A separator is kept with id 0, so the expected id lists use 0 where the menu has a separator
    // line.
    struct Item {
        UINT id;
        std::wstring text;
        bool enabled;
        bool operator==(const Item&) const = default;
    };
    // WH_CALLWNDPROCRET runs after the window procedure has handled the message, so
    // WM_INITMENUPOPUP is seen only once the owner has enabled or disabled the items. The hook is
    // limited to this thread.
    MenuSpy() : m_hook(SetWindowsHookExW(WH_CALLWNDPROCRET, &Hook, nullptr, GetCurrentThreadId())) { s_spy = this; }
    ~MenuSpy()
    {
        UnhookWindowsHookEx(m_hook);
        s_spy = nullptr;
    }
    std::vector<std::vector<Item>> m_menus;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        // Only popup initialisation is read, and only while a spy is alive.
        if (code == HC_ACTION && s_spy != nullptr && message->message == WM_INITMENUPOPUP) {
            HMENU menu = reinterpret_cast<HMENU>(message->wParam);
            std::vector<Item> items;
            // Reads the items by position, including separators, so the order matches the menu as
            // shown.
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[512] = L"";
                MENUITEMINFOW info = {sizeof(info)};
                info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
                info.dwTypeData = text;
                // The buffer holds 512 characters; a longer item text would be truncated.
                info.cch = 512;
                GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
                items.push_back({(info.fType & MFT_SEPARATOR) != 0 ? 0u : info.wID, text,
                                 (info.fState & MFS_DISABLED) == 0});
            }
            // Each popup becomes one entry, so the number of entries counts the menus that were
            // actually opened.
            s_spy->m_menus.push_back(items);
            // Closing the menu at once lets the tracking call return, so the test's SendMessage
            // comes back without any input.
            EndMenu();
        }
        // Passes the message on so other hooks on the thread still see it.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline MenuSpy* s_spy = nullptr;
    HHOOK m_hook;
};

class ListCommandsTest : public ValueListTest {
protected:
    // Walks the selected rows from -1 upward, so the rows come back in ascending order.
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (int row = ListView_GetNextItem(List(), -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(List(), row, LVNI_SELECTED))
            rows.push_back(row);
        return rows;
    }
    bool HasValue(const wchar_t* name) const
    {
        // Asks only whether the value exists; no data is read.
        return RegQueryValueExW(m_key.Key(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    // Each value is a string whose data is its own name, written in the test key itself (empty sub
    // path).
    void SetValues(std::initializer_list<const wchar_t*> names)
    {
        for (const wchar_t* name : names)
            ASSERT_TRUE(m_key.SetString(L"", name, name));
    }
    // Runs the list's update handler for the id the way the frame would for a menu or toolbar,
    // then reads the enabled flag it left.
    bool Enabled(UINT id)
    {
        CCmdUIState state;
        state.m_nID = id;
        state.DoUpdate(m_list, TRUE);
        return state.m_bEnabled != FALSE;
    }
    // The delete question as the list words it, with the description in the placeholder, for
    // example "3 Item(s)" for three rows.
    std::wstring Question(const std::wstring& description) const
    {
        return Format(LoadStr(IDS_DELETE_QUESTION).c_str(), description.c_str());
    }
};

}  // namespace

// The three selected values are named by their count in one question, and nothing is deleted on
// No.
TEST_F(ListCommandsTest, DelAsksOnceAndDeletesEverySelectedValueOnlyOnYes)
{
    SetValues({L"a", L"b", L"c", L"d"});
    OpenShown();
    Select({L"a", L"b", L"c"});
    {
        CapturedBoxes boxes(IDNO);
        PressKey(List(), VK_DELETE);
        EXPECT_EQ(std::vector<std::wstring>{Question(L"3 Item(s)")}, boxes.Texts());
        // Only the button and icon bits are compared, so other flags on the box do not matter.
        EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Requests()[0].type & (MB_TYPEMASK | MB_ICONMASK));
    }
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        EXPECT_TRUE(HasValue(name));
    // The rows shown as cut while the question was open are plain again.
    EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));
    {
        CapturedBoxes boxes(IDYES);
        // A second Del on the same selection asks again, and this time Yes is given.
        PressKey(List(), VK_DELETE);
        EXPECT_EQ(1u, boxes.Texts().size());
    }
    EXPECT_FALSE(HasValue(L"a"));
    EXPECT_FALSE(HasValue(L"b"));
    EXPECT_FALSE(HasValue(L"c"));
    // The registry changes at once, but the rows stay until the list refreshes.
    EXPECT_TRUE(HasValue(L"d"));
    // The rows go with the change monitor's refresh.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Names() == std::vector<std::wstring>{L"d"}; }, 10000));
}

// With 120 rows only part of the list is visible, so the cut marks must reach rows that are off
// screen.
TEST_F(ListCommandsTest, ManyRowsToDeleteShowCutWhileTheQuestionIsAskedAndNoTakesTheMarksOff)
{
    std::vector<std::wstring> names;
    // More rows than the pane shows.
    for (int i = 0; i < 120; ++i) {
        names.push_back(Format(L"v%03d", i));
        ASSERT_TRUE(m_key.SetString(L"", names.back().c_str(), L"x"));
    }
    OpenShown();
    ASSERT_EQ(120, Count());
    // Reads the cut mark row by row rather than through LVNI_CUT, so every marked row is listed in
    // row order.
    const auto cutRows = [&] {
        std::vector<std::wstring> cut;
        for (int row = 0; row < Count(); ++row) {
            if ((ListView_GetItemState(List(), row, LVIS_CUT) & LVIS_CUT) != 0)
                cut.push_back(Cell(row, 0));
        }
        return cut;
    };
    // Every row (marked with one message) and some rows (marked row by row).
    for (const size_t step : {1u, 3u}) {
        SCOPED_TRACE(step);
        std::vector<std::wstring> chosen;
        std::vector<const wchar_t*> chosenNames;
        for (size_t i = 0; i < names.size(); i += step) {
            chosen.push_back(names[i]);
            chosenNames.push_back(names[i].c_str());
        }
        Select(chosenNames);
        std::vector<std::wstring> cutWhileAsked;
        {
            ScriptedBoxes boxes({IDNO});
            // Records the marks while the question is still open, because they are gone once it is
            // answered.
            boxes.m_onBox = [&] { cutWhileAsked = cutRows(); };
            PressKey(List(), VK_DELETE);
            EXPECT_EQ(1u, boxes.m_requests.size());
        }
        EXPECT_EQ(chosen, cutWhileAsked);
        EXPECT_TRUE(cutRows().empty());
        for (const std::wstring& name : names)
            EXPECT_TRUE(HasValue(name.c_str())) << testing::PrintToString(name);
    }
}

TEST_F(ListCommandsTest, AFailedDeletionAsksToGoOnAndCancelLeavesTheRestUndeleted)
{
    // Every failure text ends with " at " and the key's path after the value's name.
    const std::wstring at = L" at " + m_key.Path();
    struct Case {
        const char* name;
        std::vector<std::wstring> failing;
        std::vector<int> answers;  // the question first
        std::vector<std::wstring> failureTexts;
        std::vector<UINT> failureButtons;
        std::vector<const wchar_t*> left;
    };
    // Listed and handled from the last: c, b, then the default value "".
    const Case cases[] = {
        {"cancel after the middle one",
         {L"b"},
         {IDYES, IDCANCEL},
         {L"Delete Value failed. \n\nb" + at + L"\n\nPress OK to continue or Cancel ."},
         {MB_OKCANCEL},
         {L"", L"b"}},
        {"ok goes on",
         {L"b"},
         {IDYES, IDOK},
         {L"Delete Value failed. \n\nb" + at + L"\n\nPress OK to continue or Cancel ."},
         {MB_OKCANCEL},
         {L"b"}},
        {"the last one handled", {L""}, {IDYES, IDOK}, {L"Delete Value failed. \n\n" + at}, {MB_OK}, {L""}},
    };
    // The window is opened once; each case writes its values again and navigates back so the list
    // has fresh rows.
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const wchar_t* name : {L"", L"b", L"c"})
            ASSERT_TRUE(m_key.SetString(L"", name, L"x"));
        Navigate(m_key.Path());
        Select({L"", L"b", L"c"});
        // Built anew for each case and undone when the iteration ends, in reverse order: boxes
        // first, then the failing deletes.
        FailingValueDeletes failing(c.failing);
        ScriptedBoxes boxes(c.answers);
        // Sent to the frame, so the delete command is routed to the list the same way a menu
        // choice would be.
        m_frame->SendMessage(WM_COMMAND, ID_DELETE);

        // One question plus one box per failed value. In the first case, Cancel on b's failure
        // stops before the default value, so "" and b are left and only c is gone.
        ASSERT_EQ(1 + c.failureTexts.size(), boxes.m_requests.size());
        for (size_t i = 0; i < c.failureTexts.size(); ++i) {
            // The offset of one skips the question, which always comes first.
            const MessageBoxRequest& box = boxes.m_requests[i + 1];
            EXPECT_EQ(c.failureTexts[i], box.text);
            EXPECT_EQ(L"Delete Failed", box.caption);
            EXPECT_EQ(List(), box.owner);
            // The whole type is compared: the buttons plus the warning icon and nothing else. A
            // failure on the last value handled offers only OK, because there is nothing left to
            // go on with.
            EXPECT_EQ(c.failureButtons[i] | MB_ICONWARNING, box.type);
        }
        for (const wchar_t* name : {L"", L"b", L"c"}) {
            const bool left = std::find_if(c.left.begin(), c.left.end(),
                                           [&](const wchar_t* n) { return std::wstring(n) == name; }) != c.left.end();
            EXPECT_EQ(left, HasValue(name)) << testing::PrintToString(std::wstring(name));
        }
    }
}

TEST_F(ListCommandsTest, KeyRowsAreDeletedWithTheirSubtreeUnderTheTreesRules)
{
    // Creates sub with a value one level further down, so deleting the row has to remove a
    // subtree.
    ASSERT_TRUE(m_key.SetString(L"sub\\deeper", L"v", L"x"));
    OpenShown();
    // Gives the list a key row for sub directly.
    ASSERT_LE(0, m_list->InsertRow(L"sub", L"", REG_NONE, ROW_KEY));
    Select({L"sub"});
    {
        CapturedBoxes boxes(IDYES);
        PressKey(List(), VK_DELETE);
        // A single key is described by its name and by the path it is deleted from.
        EXPECT_EQ(std::vector<std::wstring>{Question(L"\"sub\" from \"" + m_key.Path() + L"\"")}, boxes.Texts());
    }
    // Sub and everything below it are gone.
    EXPECT_FALSE(m_key.HasSubKey(L"sub"));

    // A direct child of LOCAL_MACHINE is never deleted from a row, whatever it is.
    Navigate(L"LOCAL_MACHINE");
    ASSERT_EQ(std::wstring(L"LOCAL_MACHINE"), m_doc->GetPath());
    // The name is made unique with the process id, so no real key under LOCAL_MACHINE is at stake.
    const std::wstring name = Format(L"TolvarenNoSuchKey%u", GetCurrentProcessId());
    ASSERT_LE(0, m_list->InsertRow(name.c_str(), L"", REG_NONE, ROW_KEY));
    Select({name.c_str()});
    CapturedBoxes boxes(IDYES);
    PressKey(List(), VK_DELETE);
    // The question is still asked and answered Yes; the second box is the refusal.
    ASSERT_EQ(2u, boxes.Texts().size());
    // The refusal is the protection text followed by the key's full path.
    EXPECT_EQ(LoadStr(IDS_KEY_PROTECTED) + L"LOCAL_MACHINE\\" + name, boxes.Texts()[1]);
}

TEST_F(ListCommandsTest, ShiftDelDoesNothingAndAHeldDelAsksOnce)
{
    SetValues({L"a", L"b"});
    OpenShown();
    Select({L"a"});
    CapturedBoxes boxes(IDNO);
    // Del with Shift held shows no box at all.
    PressKey(List(), VK_DELETE, kShift);
    EXPECT_TRUE(boxes.Texts().empty());
    // A Del held down: the first press asks, its repeats do not.
    const LPARAM repeat = 1 | (1L << 30);
    // The first press has bit 30 clear, so it counts as a fresh press.
    PostMessageW(List(), WM_KEYDOWN, VK_DELETE, 1);
    PostMessageW(List(), WM_KEYDOWN, VK_DELETE, repeat);
    PostMessageW(List(), WM_KEYDOWN, VK_DELETE, repeat);
    // The posted keys go through the same translation and dispatch as in the application's loop.
    PumpLikeLoop();
    EXPECT_EQ(1u, boxes.Texts().size());
    // The one question was answered No, so the value stays.
    EXPECT_TRUE(HasValue(L"a"));
}

TEST_F(ListCommandsTest, SelectAllAndInvertSelectionByTheirKeys)
{
    SetValues({L"r0", L"r1", L"r2", L"r3", L"r4"});
    OpenShown();
    Select({L"r1", L"r3"});
    // Inverting {r1, r3} selects r0, r2 and r4, and the focus moves to the first of them.
    PressKey(List(), 'I', kCtrl);
    EXPECT_EQ((std::vector<int>{FindRow(L"r0"), FindRow(L"r2"), FindRow(L"r4")}), SelectedRows());
    EXPECT_EQ(FindRow(L"r0"), m_list->GetFocusedItem());
    EXPECT_EQ(3, ListView_GetSelectedCount(List()));

    PressKey(List(), 'A', kCtrl);
    EXPECT_EQ(5, ListView_GetSelectedCount(List()));
    PressKey(List(), 'I', kCtrl);
    // Inverting a full selection leaves nothing selected and takes the focus away as well.
    EXPECT_EQ(0, ListView_GetSelectedCount(List()));
    EXPECT_EQ(-1, m_list->GetFocusedItem());
}

TEST_F(ListCommandsTest, CommandStatesFollowTheSelection)
{
    ASSERT_TRUE(m_key.SetString(L"", L"a", L"x"));
    ASSERT_TRUE(m_key.SetDword(L"", L"b", 1));
    OpenShown();
    // A key row next to the two values, so key rows and value rows can be told apart.
    ASSERT_LE(0, m_list->InsertRow(L"sub", L"", REG_NONE, ROW_KEY));
    struct Case {
        const char* name;
        // Each name is selected with focus in turn, so the focus ends on the last one.
        std::vector<const wchar_t*> selected;  // the last one focused
        bool remove, rename, editData, selectAll, copy;
    };
    const Case cases[] = {
        {"nothing selected", {}, false, false, false, true, false},
        {"one value", {L"a"}, true, true, true, true, true},
        {"two values", {L"a", L"b"}, true, false, true, true, true},
        {"a key row", {L"sub"}, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An index of -1 clears the selection and focus from every row before the case's rows are
        // set.
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const wchar_t* name : c.selected)
            ListView_SetItemState(List(), FindRow(name), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(c.remove, Enabled(ID_DELETE));
        EXPECT_EQ(c.rename, Enabled(ID_RENAME));
        EXPECT_EQ(c.editData, Enabled(ID_EDIT_DATA));
        // Properties follows Edit Data, Invert follows Select All, and Cut follows Copy.
        EXPECT_EQ(c.editData, Enabled(ID_PROPERTIES));
        EXPECT_EQ(c.selectAll, Enabled(ID_EDIT_SELECT_ALL));
        EXPECT_EQ(c.selectAll, Enabled(ID_INVERT_SELECTION));
        EXPECT_EQ(c.copy, Enabled(ID_EDIT_COPY));
        EXPECT_EQ(c.copy, Enabled(ID_EDIT_CUT));
        // In every case, whatever is selected, the list offers New Value but never New Key.
        EXPECT_FALSE(Enabled(ID_NEW_KEY));
        EXPECT_TRUE(Enabled(ID_NEW_VALUE));
    }
    // An empty list offers nothing to select.
    ASSERT_TRUE(m_key.CreateSubKey(L"empty"));
    Navigate(m_key.Path() + L"\\empty");
    // The new subkey has no values, so the list has no rows, not even a default value row.
    ASSERT_EQ(0, Count());
    EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
    EXPECT_FALSE(Enabled(ID_INVERT_SELECTION));
}

TEST_F(ListCommandsTest, CopyWithNothingSelectedLeavesTheClipboardAlone)
{
    SetValues({L"a"});
    OpenShown();
    // The text is put on the clipboard first, so any write by the copy would replace it.
    testsupport::PutClipboardText(L"marker");
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // Copy is tried through both the key and the frame's command, with no row selected or focused.
    PressKey(List(), 'C', kCtrl);
    m_frame->SendMessage(WM_COMMAND, ID_EDIT_COPY);

    EXPECT_EQ(L"marker", testsupport::ClipboardText());
    // The list's own clipboard format was not offered either.
    EXPECT_FALSE(IsClipboardFormatAvailable(g_cfRegItemList));
}

TEST_F(ListCommandsTest, TheContextMenuOffersTheListsCommandsWithTheDataLinksOnTop)
{
    const std::wstring guid = L"{12345678-1234-1234-1234-123456789ABC}";
    ASSERT_TRUE(m_key.SetString(L"", L"plain", L"text"));
    ASSERT_TRUE(m_key.SetString(L"", L"class", guid));
    OpenShown();
    // The spy has to be in place before any menu opens, because it only sees menus through its
    // hook.
    MenuSpy spy;
    // No focused row: no menu at all.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // A point of (-1, -1) is how a context menu asked for from the keyboard arrives, so the list
    // places the menu at the focused row itself.
    SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(-1, -1));
    // With no focused row the list opens no menu, so no popup was initialised.
    EXPECT_TRUE(spy.m_menus.empty());

    // From the keyboard, on a plain value: the resource's items, states from the pane.
    Select({L"plain"});
    SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(-1, -1));
    ASSERT_EQ(1u, spy.m_menus.size());
    std::vector<UINT> ids;
    for (const MenuSpy::Item& item : spy.m_menus[0])
        ids.push_back(item.id);
    // The zeros are the separators between groups.
    const std::vector<UINT> expected = {ID_WEB_SEARCH, ID_WEB_SEARCH_DATA, ID_SEARCH_FOR_NAME, ID_SEARCH_FOR_DATA,
                                        0,  ID_RENAME,    ID_EDIT_DATA,       ID_PROPERTIES,      0,
                                        ID_NEW_KEY,    ID_NEW_VALUE,        0,                  ID_EDIT_CUT,
                                        ID_EDIT_COPY,  ID_EDIT_PASTE,       0,                  ID_DELETE};
    EXPECT_EQ(expected, ids);
    // Looks only in the latest menu; an id that is not there counts as disabled.
    const auto state = [&](UINT id) {
        for (const MenuSpy::Item& item : spy.m_menus.back())
            if (item.id == id)
                return item.enabled;
        return false;
    };
    EXPECT_TRUE(state(ID_RENAME));
    EXPECT_TRUE(state(ID_DELETE));
    EXPECT_FALSE(state(ID_NEW_KEY));

    // A value whose data is a GUID: its "Go to definition" item comes first.
    Select({L"class"});
    SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(-1, -1));
    // One more menu than before, since each keyboard request opened exactly one.
    ASSERT_EQ(2u, spy.m_menus.size());
    ASSERT_FALSE(spy.m_menus[1].empty());
    EXPECT_EQ(ID_GOTO_DATA_DEFINITION, spy.m_menus[1][0].id);
    // The extra item's text is its command text, a space, and the GUID from the value's data.
    EXPECT_EQ(LoadStr(ID_GOTO_DATA_DEFINITION) + L" " + guid, spy.m_menus[1][0].text);
    // The GUID item is added on top of the plain value's items, not in place of any of them.
    EXPECT_EQ(expected.size() + 1, spy.m_menus[1].size());
}

TEST_F(ListCommandsTest, PropertiesEnterAndNewValueOpenTheValueEditorForTheKey)
{
    ASSERT_TRUE(m_key.SetString(L"", L"v", L"old"));
    OpenShown();
    Select({L"v"});
    std::vector<std::wstring> keys;
    // The first dialog (Alt+Enter, the properties) gets new text and OK; the later ones from
    // Ctrl+U and Enter are cancelled, so only the first one changes anything.
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& dialog) {
        keys.push_back(testsupport::WindowText(dialog.GetDlgItem(IDC_VALUE_KEY)));
        if (keys.size() == 1) {
            testsupport::SendToItem(dialog, IDC_VALUE_TEXT, WM_SETTEXT, 0,
                                    reinterpret_cast<LPARAM>(L"new"));
            testsupport::SendToItem(dialog, IDOK, BM_CLICK);
        } else {
            dialog.EndDialog(IDCANCEL);
        }
    });
    PressKey(List(), VK_RETURN, testsupport::kAlt);
    PressKey(List(), 'U', kCtrl);
    // Enter opens the focused row, as a double-click does.
    PressKey(List(), VK_RETURN);
    // Puts back the earlier handler so later tests see dialogs as before.
    SetDialogShownHandler(std::move(previous));

    // All three dialogs name the current key, whichever way they were opened.
    EXPECT_EQ((std::vector<std::wstring>{m_key.Path(), m_key.Path(), m_key.Path()}), keys);
    // The edit made through the first dialog shows in the row's data column.
    EXPECT_EQ(L"new", Cell(FindRow(L"v"), m_list->GetDataColumn()));
}

TEST_F(ListCommandsTest, NewValuesWhoseTextDoesNotConvertAreRefusedWithTheDialogKept)
{
    struct Case {
        int typeButton;
        const wchar_t* text;
        UINT message;
    };
    // 4294967296 is 2^32, one more than a DWORD holds, so it is refused like text that is not a
    // number. The no-type case is checked as bytes, like binary.
    const Case cases[] = {
        {IDC_TYPE_DWORD, L"twelve", IDS_NOT_A_NUMBER},
        {IDC_TYPE_DWORD, L"4294967296", IDS_NOT_A_NUMBER},
        {IDC_TYPE_QWORD, L"12 monkeys", IDS_NOT_A_NUMBER},
        {IDC_TYPE_BINARY, L"not bytes", IDS_NOT_HEX_BYTES},
        {IDC_TYPE_BINARY, L"\xFF10\xFF11", IDS_NOT_HEX_BYTES},  // fullwidth digits, not hexadecimal bytes
        {IDC_TYPE_BINARY, L"1 2 3", IDS_NOT_HEX_BYTES},
        {IDC_TYPE_NONE, L"xyz", IDS_NOT_HEX_BYTES},
    };
    ASSERT_TRUE(m_key.SetString(L"", L"", L"default"));
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        int showings = 0;
        std::wstring textAfterRefusal;
        bool stillOpen = false;
        // Picks the type, types the text and presses OK; the refusal's box comes up and is
        // answered inside the OK click, so the dialog can be checked before it is cancelled.
        DialogShownHandler previous = SetDialogShownHandler([&](CDialog& dialog) {
            ++showings;
            testsupport::SendToItem(dialog, c.typeButton, BM_CLICK);
            testsupport::SendToItem(dialog, IDC_VALUE_TEXT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
            testsupport::SendToItem(dialog, IDOK, BM_CLICK);
            // Refused: the dialog is still up with the typed text.
            stillOpen = IsWindow(dialog.m_hWnd) && IsWindowVisible(dialog.m_hWnd);
            textAfterRefusal = testsupport::WindowText(dialog.GetDlgItem(IDC_VALUE_TEXT));
            testsupport::SendToItem(dialog, IDCANCEL, BM_CLICK);
        });
        // Records the refusal box, so the test does not stop on it.
        CapturedBoxes boxes;
        PressKey(List(), 'U', kCtrl);
        SetDialogShownHandler(std::move(previous));

        // The dialog was shown once: after the refusal it stayed open and was not closed and
        // reopened.
        EXPECT_EQ(1, showings);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(c.text, textAfterRefusal);
        // The refusal is the message text followed by the text as typed.
        EXPECT_EQ(std::vector<std::wstring>{LoadStr(c.message) + c.text}, boxes.Texts());
        // No value was created under the name a new value would get.
        EXPECT_FALSE(HasValue(L"New Value"));
    }
}

TEST_F(ListCommandsTest, SearchAndOwnershipCommandsActOnTheFocusedRow)
{
    // The blanks around the data are kept in the value, so the data search has to trim them.
    ASSERT_TRUE(m_key.SetString(L"", L"text", L"  some data "));
    ASSERT_TRUE(m_key.SetDword(L"", L"num", 7));
    OpenShown();
    ASSERT_LE(0, m_list->InsertRow(L"sub", L"", REG_NONE, ROW_KEY));

    struct StateCase {
        const char* name;
        std::vector<const wchar_t*> selected;  // the last one focused
        bool byName, byData, owned;
    };
    // Name search and ownership follow any focused row, while data searches need a string value.
    const StateCase states[] = {
        {"nothing focused", {}, false, false, false},
        {"a string value", {L"text"}, true, true, true},
        {"a number value", {L"num"}, true, false, true},
        {"a key row", {L"sub"}, true, false, true},
    };
    for (const StateCase& c : states) {
        SCOPED_TRACE(c.name);
        // An empty list of names leaves nothing selected or focused.
        Select(c.selected);
        EXPECT_EQ(c.byName, Enabled(ID_SEARCH_FOR_NAME));
        EXPECT_EQ(c.byData, Enabled(ID_SEARCH_FOR_DATA));
        EXPECT_EQ(c.byData, Enabled(ID_WEB_SEARCH_DATA));
        EXPECT_EQ(c.owned, Enabled(ID_TAKE_OWNERSHIP));
    }

    // The web searches: a value by its key and name, a key row by its path, the data
    // by its text without the blanks around it.
    struct WebCase {
        const char* name;
        const wchar_t* row;
        UINT command;
        std::wstring query;
    };
    const WebCase web[] = {
        {"a value", L"text", ID_WEB_SEARCH, L"HKEY_" + m_key.Path() + L" text"},
        {"a key row", L"sub", ID_WEB_SEARCH, L"HKEY_" + m_key.Path() + L"\\sub"},
        {"the data", L"text", ID_WEB_SEARCH_DATA, L"some data"},
    };
    for (const WebCase& c : web) {
        SCOPED_TRACE(c.name);
        Select({c.row});
        // Records the shell launch instead of opening a browser; the query is recovered from the
        // launched address.
        testsupport::CapturedLaunches launches;
        m_frame->SendMessage(WM_COMMAND, c.command);
        ASSERT_EQ(1u, launches.Requests().size());
        EXPECT_EQ(c.query, testsupport::DecodeWebQuery(launches.Requests()[0].file));
    }

    // The registry searches open the find dialog (through the main window's Find
    // command) with the row's name or data.
    std::vector<std::wstring> findTexts;
    // Each find dialog records the text it opened with and is cancelled.
    testsupport::DialogScript script([&](CDialog& dialog) {
        findTexts.push_back(testsupport::WindowText(dialog.GetDlgItem(IDC_FIND_TEXT)));
        dialog.EndDialog(IDCANCEL);
    });
    Select({L"text"});
    // The searches go through the main window's Find command, so the frame must be the
    // application's main window.
    m_app->m_pMainWnd = m_frame;
    for (UINT command : {ID_SEARCH_FOR_NAME, ID_SEARCH_FOR_DATA}) {
        const size_t before = findTexts.size();
        m_frame->SendMessage(WM_COMMAND, command);
        // Waited for with pumping, since the dialog may open only when a later message is handled.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return findTexts.size() > before; }, 10000)) << command;
    }
    // The name search uses the value's name, and the data search uses its data with the blanks
    // trimmed.
    EXPECT_EQ((std::vector<std::wstring>{L"text", L"some data"}), findTexts);
}
