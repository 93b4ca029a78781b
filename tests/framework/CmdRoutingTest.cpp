/*
 * Tests command routing and command-state updates in a single-document frame. SetUp has a
 * CSingleDocTemplate build a CRouteDoc and a CRouteFrame, and the frame creates two CRouteView
 * panes, A and B, in OnCreateClient. Each class's command map appends a tagged entry to the shared
 * g_log, so a test reads which handler ran, and in what order, from the log. Commands arrive as
 * WM_COMMAND sent to the frame, as messages posted to a window and pumped through the
 * application's PreTranslateMessage, or as WM_INITMENUPOPUP, which runs the update handlers over a
 * menu. CRouteFrame records each status text it is given, and on which thread.
 */
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/Handles.h"
#include "framework/StrUtil.h"
#include "framework/Thread.h"
#include "res/resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const UINT ID_EVERYONE = 40001;     // view, document and frame handle it
const UINT ID_DOC_FRAME = 40002;    // document and frame
const UINT ID_FRAME_ONLY = 40003;   // frame
const UINT ID_DISABLED = 40004;     // the frame's handler exists, its update disables it
const UINT ID_CHECKED = 40005;      // check mark
const UINT ID_RADIO = 40006;        // round mark, set by the active view
const UINT ID_UNHANDLED = 40007;    // nobody
const UINT ID_RENAMED = 40008;      // new text
const UINT ID_RANGE_FIRST = 40010;  // 40010..40019: one handler for the range
const UINT ID_RANGE_LAST = 40019;
const UINT ID_GROW = 40020;         // its update adds ID_ADDED_FIRST and the next after itself
const UINT ID_ADDED_FIRST = 40021;  // 40021..40029: updated (checked) by one range handler
const UINT ID_SHRINK = 40030;       // its update removes the two items after itself
const UINT ID_BOOKMARK = 1200;      // the frame gives its own prompt

// Shared by every handler; SetUp, Command and PressKey clear it first, so it only holds what one
// action caused.
std::vector<std::wstring> g_log;

class CRouteDoc : public CDocument {
protected:
    const CCommandMap& GetCommandMap() const override
    {
        // Built once on first use and chained to the base map, so ids this class lacks are looked
        // up in the base class's entries.
        static const CCommandMap map = CCommandMap(&CDocument::GetCommandMap())
                                           .On(ID_EVERYONE, &CRouteDoc::OnEveryone)
                                           .On(ID_DOC_FRAME, &CRouteDoc::OnDocFrame);
        return map;
    }

private:
    void OnEveryone() { g_log.push_back(L"doc:everyone"); }
    void OnDocFrame() { g_log.push_back(L"doc:doc-frame"); }
};

class CRouteView : public CView {
public:
    explicit CRouteView(const wchar_t* name) : m_name(name) {}
    std::wstring m_name;
    HACCEL m_accel = nullptr;  // the view's own keys, translated while it has the focus

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Translates only key-downs, and only when the view has its own table; anything else goes
        // on to the frame's tables.
        return m_accel != nullptr && msg->message == WM_KEYDOWN && TranslateAcceleratorW(m_hWnd, m_accel, msg);
    }

protected:
    const CCommandMap& GetCommandMap() const override
    {
        static const CCommandMap map = CCommandMap(&CView::GetCommandMap())
                                           .On(ID_EVERYONE, &CRouteView::OnEveryone)
                                           .On(ID_RADIO, &CRouteView::OnRadio)
                                           .OnUpdate(ID_RADIO, &CRouteView::OnUpdateRadio);
        return map;
    }

private:
    void OnEveryone() { g_log.push_back(m_name + L":everyone"); }
    void OnRadio() { g_log.push_back(m_name + L":radio"); }
    // Only the view named A sets the mark, so the checked state shows which view the update was
    // routed to.
    void OnUpdateRadio(CCmdUI* ui) { ui->SetRadio(m_name == L"A"); }
};

class CRouteFrame : public CFrameWnd {
public:
    std::vector<std::wstring> m_status;  // what the status hook was given
    std::vector<DWORD> m_statusThreads;  // on which thread
    bool m_statusBar = false;            // pass the text on to the default hook

    // These are filled only after both panes were created; if either Create fails, the unique_ptrs
    // delete both views on return.
    CRouteView* m_viewA = nullptr;
    CRouteView* m_viewB = nullptr;

    // Supplies prompts for two ids itself and leaves every other id to the base lookup; the status
    // test shows that a system-menu SC_CLOSE selection arrives here as AFX_IDS_SCFIRST + 6.
    void GetMessageString(UINT id, std::wstring& text) const override
    {
        if (id == ID_BOOKMARK)
            text = L"Go to CURRENT_USER\\Software";
        else if (id == AFX_IDS_SCFIRST + 6)
            text = L"Close the program";
        else
            CFrameWnd::GetMessageString(id, text);
    }

protected:
    BOOL OnCreateClient(CREATESTRUCTW*, CCreateContext* context) override
    {
        RECT rect = {0, 0, 50, 50};
        auto a = std::make_unique<CRouteView>(L"A");
        auto b = std::make_unique<CRouteView>(L"B");
        // View A is created first and gets AFX_IDW_PANE_FIRST; SetUp expects it to be the active
        // view.
        if (!a->Create(WS_CHILD | WS_VISIBLE, rect, m_hWnd, AFX_IDW_PANE_FIRST, context) ||
            !b->Create(WS_CHILD | WS_VISIBLE, rect, m_hWnd, AFX_IDW_PANE_FIRST + 1, context))
            return FALSE;
        m_viewA = a.release();
        m_viewB = b.release();
        return TRUE;
    }
    void ShowMessageText(const wchar_t* text) override
    {
        m_status.push_back(text);
        m_statusThreads.push_back(GetCurrentThreadId());
        // The default hook runs only on request, so most tests record status text without needing
        // a status bar.
        if (m_statusBar)
            CFrameWnd::ShowMessageText(text);
    }
    // Logs without calling the base close, so the ID_APP_EXIT case records frame:close and the
    // frame stays in place for the later cases.
    void OnClose() override { g_log.push_back(L"frame:close"); }

    const CCommandMap& GetCommandMap() const override
    {
        // ID_EVERYONE and ID_DOC_FRAME reach OnLog only when no view or the document takes them
        // first; one range entry covers all ten ids from 40010 to 40019.
        static const CCommandMap map = CCommandMap(&CFrameWnd::GetCommandMap())
                                           .On(ID_EVERYONE, &CRouteFrame::OnLog)
                                           .On(ID_DOC_FRAME, &CRouteFrame::OnLog)
                                           .On(ID_FRAME_ONLY, &CRouteFrame::OnFrameOnly)
                                           .On(ID_DISABLED, &CRouteFrame::OnDisabled)
                                           .OnUpdate(ID_DISABLED, &CRouteFrame::OnUpdateDisabled)
                                           .On(ID_CHECKED, &CRouteFrame::OnLog)
                                           .OnUpdate(ID_CHECKED, &CRouteFrame::OnUpdateChecked)
                                           .On(ID_RENAMED, &CRouteFrame::OnLog)
                                           .OnUpdate(ID_RENAMED, &CRouteFrame::OnUpdateRenamed)
                                           .OnRange(ID_RANGE_FIRST, ID_RANGE_LAST, &CRouteFrame::OnRange)
                                           .OnUpdate(ID_GROW, &CRouteFrame::OnUpdateGrow)
                                           .OnUpdateRange(ID_ADDED_FIRST, ID_ADDED_FIRST + 8, &CRouteFrame::OnUpdateChecked)
                                           .OnUpdate(ID_SHRINK, &CRouteFrame::OnUpdateShrink);
        return map;
    }

private:
    void OnLog() { g_log.push_back(L"frame:log"); }
    void OnFrameOnly() { g_log.push_back(L"frame:frame-only"); }
    void OnDisabled() { g_log.push_back(L"frame:disabled"); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdateRenamed(CCmdUI* ui) { ui->SetText(L"Renamed"); }
    // The range handler receives the id, so ID_RANGE_FIRST + 3 logs "frame:range 40013".
    void OnRange(UINT id) { g_log.push_back(L"frame:range " + std::to_wstring(id)); }
    void OnUpdateGrow(CCmdUI* ui)
    {
        // GetMenuState returns -1 for an id that is not in the menu, so the two items are inserted
        // only on the first update.
        if (GetMenuState(ui->m_hMenu, ID_ADDED_FIRST, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
            // Inserting right after this item shifts every later item down, so the menu update
            // must see the new count and the moved items.
            InsertMenuW(ui->m_hMenu, ui->m_nIndex + 1, MF_BYPOSITION | MF_STRING, ID_ADDED_FIRST, L"Added 1");
            InsertMenuW(ui->m_hMenu, ui->m_nIndex + 2, MF_BYPOSITION | MF_STRING, ID_ADDED_FIRST + 1, L"Added 2");
        }
    }
    void OnUpdateShrink(CCmdUI* ui)
    {
        // Both calls use the same position: the first deletion moves the next item into it, so the
        // second call removes what was at m_nIndex + 2.
        DeleteMenu(ui->m_hMenu, ui->m_nIndex + 1, MF_BYPOSITION);
        DeleteMenu(ui->m_hMenu, ui->m_nIndex + 1, MF_BYPOSITION);
    }
};

// Passes queued messages through the application's pre-translation, as its loop does.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A WM_QUIT left in the queue is dropped instead of ending the loop, so the rest of the
        // queue still drains.
        if (msg.message == WM_QUIT)
            continue;
        // The application gets the first look, which is where accelerator tables and a view's own
        // keys turn a key-down into a command; only messages it leaves are dispatched.
        if (!AfxGetApp()->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

struct MenuItemState {
    bool enabled;
    bool checked;
    bool radio;
    std::wstring text;
};

MenuItemState ReadItem(HMENU menu, UINT id)
{
    wchar_t text[128] = L"";
    MENUITEMINFOW info = {sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 128;
    // FALSE selects the item by command id, not by position; cch limits the text to the
    // 128-character buffer.
    EXPECT_TRUE(GetMenuItemInfoW(menu, id, FALSE, &info)) << id;
    return {(info.fState & MFS_DISABLED) == 0, (info.fState & MFS_CHECKED) != 0,
            (info.fType & MFT_RADIOCHECK) != 0, text};
}

HMENU MakePopup(HMENU bar, const std::vector<UINT>& ids)
{
    HMENU popup = CreatePopupMenu();
    // An id of 0 becomes a separator; other items are named "Item <id>", the texts the state tests
    // expect.
    for (UINT id : ids) {
        if (id == 0)
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(popup, MF_STRING, id, (L"Item " + std::to_wstring(id)).c_str());
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Popup");
    return popup;
}

class CmdRoutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        m_template = std::make_unique<CSingleDocTemplate>(9999, NewObject<CRouteDoc>, NewObject<CRouteFrame>, nullptr);
        m_doc = m_template->OpenDocumentFile(nullptr, TRUE, FALSE);
        ASSERT_NE(nullptr, m_doc);
        // The cast holds because the template's frame factory is NewObject<CRouteFrame>.
        m_frame = static_cast<CRouteFrame*>(m_template->GetFrame());
        ASSERT_EQ(m_frame->m_viewA, m_frame->GetActiveView());
        // Messages queued while the frame was being built are handled now, and the status records
        // are then cleared so tests see only their own texts.
        PumpMessages();
        m_frame->m_status.clear();
        m_frame->m_statusThreads.clear();
    }
    void TearDown() override
    {
        // The application stops pointing at the frame before the template that owns the document
        // and frame is reset.
        AfxGetApp()->m_pMainWnd = nullptr;
        m_template.reset();
        PumpMessages();
        // Accelerator tables are destroyed last, after the windows that used them are gone.
        for (HACCEL table : m_tables)
            DestroyAcceleratorTable(table);
    }

    std::vector<std::wstring> Command(UINT id, WORD source)
    {
        g_log.clear();
        // Sent straight to the frame, whose routing tries the active view, the document, itself
        // and the application in turn; the high word gives the source, 0 for a menu and 1 for an
        // accelerator.
        m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, source), 0);
        return g_log;
    }
    HMENU SetMenuWith(const std::vector<UINT>& ids)
    {
        HMENU bar = CreateMenu();
        HMENU popup = MakePopup(bar, ids);
        HMENU old = ::GetMenu(m_frame->m_hWnd);
        ::SetMenu(m_frame->m_hWnd, bar);  // the window destroys it with itself
        // SetMenu does not destroy the menu it replaces, so the old bar is destroyed here.
        if (old != nullptr)
            DestroyMenu(old);
        return popup;
    }
    HACCEL Accelerators(std::vector<ACCEL> keys)
    {
        // Tables are kept for TearDown; a view's m_accel points at one of them too.
        m_tables.push_back(CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
        return m_tables.back();
    }
    std::vector<std::wstring> PressKey(HWND focus, WORD key)
    {
        g_log.clear();
        // Posted and then pumped, so the key takes the same PreTranslateMessage path as a real
        // keystroke; an lParam of 1 is a repeat count of 1.
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PumpMessages();
        return g_log;
    }

    std::unique_ptr<CSingleDocTemplate> m_template;
    CDocument* m_doc = nullptr;
    CRouteFrame* m_frame = nullptr;
    std::vector<HACCEL> m_tables;
};

using Log = std::vector<std::wstring>;

}  // namespace

TEST_F(CmdRoutingTest, CommandsGoToTheActiveViewThenDocumentThenFrameThenApplication)
{
    struct Case {
        UINT id;
        Log expected;
    };
    const Case cases[] = {
        {ID_EVERYONE, {L"A:everyone"}},
        {ID_DOC_FRAME, {L"doc:doc-frame"}},
        {ID_FRAME_ONLY, {L"frame:frame-only"}},
        {ID_RANGE_FIRST + 3, {L"frame:range 40013"}},
        {ID_APP_EXIT, {L"frame:close"}},  // the application closes the main window
        {ID_UNHANDLED, {}},
    };
    for (const Case& c : cases) {
        // The first handler on the route ends it: ID_EVERYONE logs only A, although the document
        // and the frame handle it too.
        EXPECT_EQ(c.expected, Command(c.id, 0)) << c.id;
        EXPECT_EQ(c.expected, Command(c.id, 1)) << c.id;  // from an accelerator
    }
    // Changing the active view changes the first stop of the route.
    m_frame->SetActiveView(m_frame->m_viewB);
    EXPECT_EQ(Log{L"B:everyone"}, Command(ID_EVERYONE, 0));
}

TEST_F(CmdRoutingTest, AViewHandlesCommandsPostedToItsOwnWindow)
{
    struct Case {
        UINT id;
        Log expected;
    };
    // B is not the active view; its own route is B, then its document.
    const Case cases[] = {
        {ID_EVERYONE, {L"B:everyone"}},
        {ID_DOC_FRAME, {L"doc:doc-frame"}},
        {ID_FRAME_ONLY, {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // Posted to B's own window, so routing starts at B rather than at the frame, and the frame
        // is never reached.
        m_frame->m_viewB->PostMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        PumpMessages();
        EXPECT_EQ(c.expected, g_log) << c.id;
    }
}

TEST_F(CmdRoutingTest, ClickingAPaneMakesItTheActiveView)
{
    // WM_MOUSEACTIVATE with HTCLIENT and a left button press is how a click on the pane begins.
    m_frame->m_viewB->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_frame->m_hWnd),
                                  MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(m_frame->m_viewB, m_frame->GetActiveView());
    EXPECT_EQ(Log{L"B:everyone"}, Command(ID_EVERYONE, 0));
    // A view that goes away is no longer the active one.
    m_frame->m_viewB->DestroyWindow();
    EXPECT_EQ(nullptr, m_frame->GetActiveView());
    // With no active view the document is skipped too, although CRouteDoc handles ID_EVERYONE: the
    // frame reaches the document only through the active view.
    EXPECT_EQ(Log{L"frame:log"}, Command(ID_EVERYONE, 0));
}

TEST_F(CmdRoutingTest, ACommandThatItsUpdateHandlerDisablesIsDropped)
{
    // The update handler runs before dispatch and disables the command, so OnDisabled is never
    // called, whichever source the command has.
    EXPECT_EQ(Log{}, Command(ID_DISABLED, 0));
    EXPECT_EQ(Log{}, Command(ID_DISABLED, 1));
    // The same command from a key of an accelerator table.
    m_frame->AddAccelTable(Accelerators({{FVIRTKEY, VK_F8, ID_DISABLED}, {FVIRTKEY, VK_F7, ID_FRAME_ONLY}}));
    // F8 maps to ID_DISABLED and is dropped like the menu command, while F7 in the same table
    // still arrives.
    EXPECT_EQ(Log{}, PressKey(*m_frame->m_viewA, VK_F8));
    EXPECT_EQ(Log{L"frame:frame-only"}, PressKey(*m_frame->m_viewA, VK_F7));
}

TEST_F(CmdRoutingTest, AcceleratorsAreLookedUpFromTheFocusWindowUpToTheFrame)
{
    m_frame->AddAccelTable(Accelerators({{FVIRTKEY, VK_F7, ID_FRAME_ONLY}}));
    m_frame->AddAccelTable(Accelerators({{FVIRTKEY, VK_F6, ID_DOC_FRAME}, {FVIRTKEY, VK_F7, ID_CHECKED}}));
    // View B has its own key F7; view A has none.
    m_frame->m_viewB->m_accel = Accelerators({{FVIRTKEY, VK_F7, ID_EVERYONE}});

    // F7 is in both frame tables; the table added first is searched first.
    EXPECT_EQ(Log{L"frame:frame-only"}, PressKey(*m_frame->m_viewA, VK_F7));  // the first table wins
    EXPECT_EQ(Log{L"doc:doc-frame"}, PressKey(*m_frame->m_viewA, VK_F6));      // the second table
    // B's PreTranslateMessage turns F7 into ID_EVERYONE for B's own window before the frame's
    // tables are searched.
    EXPECT_EQ(Log{L"B:everyone"}, PressKey(*m_frame->m_viewB, VK_F7));         // the view's own key
    EXPECT_EQ(Log{}, PressKey(*m_frame->m_viewA, VK_F9));                      // no key
}

TEST_F(CmdRoutingTest, OpeningAMenuSetsEachItemsStateFromTheHandlers)
{
    HMENU popup = SetMenuWith({ID_EVERYONE, 0, ID_DISABLED, ID_CHECKED, ID_RADIO, ID_UNHANDLED, ID_RENAMED,
                               ID_RANGE_FIRST + 1});
    // Start from the opposite of what the handlers will set.
    EnableMenuItem(popup, ID_EVERYONE, MF_GRAYED);
    EnableMenuItem(popup, ID_RANGE_FIRST + 1, MF_GRAYED);
    CheckMenuItem(popup, ID_RADIO, MF_UNCHECKED);

    // The low word of lParam is the popup's position, the high word FALSE means it is not the
    // system menu.
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, FALSE));

    struct Case {
        UINT id;
        MenuItemState expected;
    };
    const Case cases[] = {
        {ID_EVERYONE, {true, false, false, L"Item 40001"}},        // handled: enabled again
        {ID_DISABLED, {false, false, false, L"Item 40004"}},
        {ID_CHECKED, {true, true, false, L"Item 40005"}},
        {ID_RADIO, {true, true, true, L"Item 40006"}},             // active view A sets the mark
        {ID_UNHANDLED, {false, false, false, L"Item 40007"}},      // no handler anywhere
        {ID_RENAMED, {true, false, false, L"Renamed"}},
        {ID_RANGE_FIRST + 1, {true, false, false, L"Item 40011"}},  // a range handler counts
    };
    for (const Case& c : cases) {
        MenuItemState state = ReadItem(popup, c.id);
        EXPECT_EQ(c.expected.enabled, state.enabled) << c.id;
        EXPECT_EQ(c.expected.checked, state.checked) << c.id;
        EXPECT_EQ(c.expected.radio, state.radio) << c.id;
        EXPECT_EQ(c.expected.text, state.text) << c.id;
    }

    // With view B active the radio mark goes.
    m_frame->SetActiveView(m_frame->m_viewB);
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, FALSE));
    // The update goes to the active view B, whose OnUpdateRadio clears the mark.
    EXPECT_FALSE(ReadItem(popup, ID_RADIO).checked);
}

TEST_F(CmdRoutingTest, AMenuThatChangesItselfDuringTheUpdateHasEveryItemUpdated)
{
    HMENU grows = SetMenuWith({ID_GROW, ID_CHECKED});
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(grows), MAKELPARAM(0, FALSE));
    // Four items: the grow item, the two inserted after it, and ID_CHECKED pushed from position 1
    // to position 3.
    ASSERT_EQ(4, GetMenuItemCount(grows));
    // The inserted items are checked by the frame's range update handler, so the pass visited
    // items that appeared during it.
    EXPECT_TRUE(ReadItem(grows, ID_ADDED_FIRST).checked);
    EXPECT_TRUE(ReadItem(grows, ID_ADDED_FIRST + 1).checked);
    EXPECT_TRUE(ReadItem(grows, ID_CHECKED).checked);

    HMENU shrinks = SetMenuWith({ID_SHRINK, ID_RANGE_FIRST, ID_RANGE_FIRST + 1, ID_UNHANDLED, ID_CHECKED});
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(shrinks), MAKELPARAM(0, FALSE));
    // SHRINK deletes the two range items, leaving SHRINK, ID_UNHANDLED and ID_CHECKED; both of the
    // latter got their update, so the pass neither skipped nor ran past the end.
    ASSERT_EQ(3, GetMenuItemCount(shrinks));
    EXPECT_FALSE(ReadItem(shrinks, ID_UNHANDLED).enabled);
    EXPECT_TRUE(ReadItem(shrinks, ID_CHECKED).checked);
}

TEST_F(CmdRoutingTest, StatusTextComesFromTextsStringIdsAndMenuPrompts)
{
    std::wstring idle = LoadStr(AFX_IDS_IDLEMESSAGE);
    // The expected idle text is the resource string, or "Ready" when that string loads empty.
    if (idle.empty())
        idle = L"Ready";
    const std::wstring prompt =
        L"Changing data for this value type is not supported by this version of the program.";
    HMENU popup = SetMenuWith({IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE, 0, ID_BOOKMARK});
    // The low word of wParam is the item, the high word the flags; lParam is the menu.
    auto menuSelect = [&](UINT item, UINT flags, HMENU menu) {
        m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
    };

    // Expected in order: the direct text, the prompt of the id, idle, the prompt of the selected
    // item, the frame's bookmark prompt, its close prompt, an empty text for the separator, and
    // idle once the menu closes.
    m_frame->SetMessageText(L"Searching...");
    m_frame->SendMessage(WM_SETMESSAGESTRING, IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE, 0);
    m_frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    menuSelect(IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE, MF_STRING, popup);
    menuSelect(ID_BOOKMARK, MF_STRING, popup);          // the frame's own prompt
    menuSelect(SC_CLOSE, MF_STRING | MF_SYSMENU, popup);  // the system menu's prompt number
    menuSelect(0, MF_SEPARATOR, popup);
    menuSelect(0, 0xFFFF, nullptr);                      // the menu closed

    const Log expected = {L"Searching...", prompt, idle, prompt, L"Go to CURRENT_USER\\Software",
                          L"Close the program", L"", idle};
    EXPECT_EQ(expected, m_frame->m_status);
}

TEST_F(CmdRoutingTest, WorkersSetTheStatusTextOnTheWindowThread)
{
    struct Work {
        HWND frame;
    } work = {m_frame->m_hWnd};
    CHandle thread(CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            HWND frame = static_cast<Work*>(param)->frame;
            // With wParam 0 the text comes from lParam; the next call passes a string id instead.
            SendMessageW(frame, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(L"Found 12 matches"));
            SendMessageW(frame, WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
            return 0;
        },
        &work, 0, nullptr));
    ASSERT_TRUE(thread);
    HANDLE handle = thread.Get();
    // The worker's SendMessageW calls block until this thread handles them, so the wait must
    // process sent messages or both threads would stall; 10000 ms bounds it.
    ASSERT_EQ(WAIT_OBJECT_0, WaitPumpingSentMessages(1, &handle, 10000));
    ASSERT_EQ(2u, m_frame->m_status.size());
    EXPECT_EQ(L"Found 12 matches", m_frame->m_status[0]);
    // Both texts were shown on the test thread, which owns the frame, not on the worker.
    EXPECT_EQ(std::vector<DWORD>(2, GetCurrentThreadId()), m_frame->m_statusThreads);
}

TEST_F(CmdRoutingTest, TheDefaultStatusHookWritesTheStatusBarAndLayoutLeavesItsStrip)
{
    // A status bar control with the framework's window id, as the program's frame has.
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_frame->m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_STATUS_BAR)), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, bar);
    m_frame->m_statusBar = true;
    m_frame->SetMessageText(L"Saved");
    wchar_t text[64] = L"";
    // SB_GETTEXTW reads part 0, where the default hook put the text.
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(L"Saved", text);

    // A bar that answers the layout's question takes the top 30 pixels; the pane gets the rest.
    class CTopBar : public CWnd {
    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // Answers the layout's WM_SIZEPARENT query by taking the top 30 pixels of the
            // remaining rectangle and shrinking it, so RecalcLayout gives the pane what is left.
            if (message == WM_SIZEPARENT) {
                auto* params = reinterpret_cast<SIZEPARENTPARAMS*>(lParam);
                params->hdwp = DeferWindowPos(params->hdwp, m_hWnd, nullptr, params->rect.left, params->rect.top,
                                              params->rect.right - params->rect.left, 30, SWP_NOZORDER);
                params->rect.top += 30;
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } top;
    ASSERT_TRUE(top.CreateEx(0, CWnd::RegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_frame->m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_TOOLBAR))));
    m_frame->RecalcLayout();
    RECT client;
    GetClientRect(m_frame->m_hWnd, &client);
    RECT pane;
    GetWindowRect(*m_frame->m_viewA, &pane);
    MapWindowPoints(nullptr, m_frame->m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
    // The pane starts below the 30-pixel strip and keeps the full width; its bottom may be higher
    // than the client's because the status bar's strip lies below it.
    EXPECT_EQ(30, pane.top);
    EXPECT_EQ(client.right, pane.right);
    EXPECT_GE(client.bottom, pane.bottom);
}
