#include "framework/App.h"
#include "framework/BarState.h"
#include "framework/CmdUI.h"
#include "framework/FrameWnd.h"
#include "framework/StatusBar.h"
#include "framework/StrUtil.h"
#include "framework/ToolBar.h"
#include "res/resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT ID_TOGGLE = 40101;   // its update handler sets the state from the frame's members
const UINT ID_HANDLED = 40102;  // a command handler and no update handler
const UINT ID_ORPHAN = 40103;   // no handler at all
const UINT ID_PROMPTED = IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE;  // a "prompt\ntip" string, a handler
const UINT kButtons[] = {ID_TOGGLE, ID_SEPARATOR, ID_HANDLED, ID_ORPHAN, ID_PROMPTED};
const SIZE kImage = {16, 15};

// Makes a window the application's main window while it lives.
class MainWindowFor {
public:
    explicit MainWindowFor(CWnd* wnd) : m_previous(AfxGetApp()->m_pMainWnd) { AfxGetApp()->m_pMainWnd = wnd; }
    ~MainWindowFor() { AfxGetApp()->m_pMainWnd = m_previous; }
    MainWindowFor(const MainWindowFor&) = delete;
    MainWindowFor& operator=(const MainWindowFor&) = delete;

private:
    CWnd* m_previous;
};

class CBarsFrame : public CFrameWnd {
public:
    BOOL m_bEnable = TRUE;
    int m_nCheck = 0;
    std::vector<UINT> m_commands;

protected:
    const CCommandMap& GetCommandMap() const override
    {
        static const CCommandMap map = CCommandMap(&CFrameWnd::GetCommandMap())
                                           .On(ID_TOGGLE, &CBarsFrame::OnToggle)
                                           .OnUpdate(ID_TOGGLE, &CBarsFrame::OnUpdateToggle)
                                           .On(ID_HANDLED, &CBarsFrame::OnHandled)
                                           .On(ID_PROMPTED, &CBarsFrame::OnPrompted)
                                           .On(IDOK, &CBarsFrame::OnOk);
        return map;
    }

private:
    void OnToggle() { m_commands.push_back(ID_TOGGLE); }
    void OnHandled() { m_commands.push_back(ID_HANDLED); }
    void OnPrompted() { m_commands.push_back(ID_PROMPTED); }
    void OnOk() { m_commands.push_back(IDOK); }
    void OnUpdateToggle(CCmdUI* ui)
    {
        ui->Enable(m_bEnable);
        ui->SetCheck(m_nCheck);
    }
};

// A frame laid out as the main window is: a rebar on top with a toolbar band and a
// combo box band, each on its own row; a status bar below; a client pane between.
class ControlBars : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.LoadFrame(7001, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
        ASSERT_TRUE(m_status.Create(m_frame));
        ASSERT_TRUE(m_rebar.Create(m_frame));
        ASSERT_TRUE(m_toolBar.Create(m_frame, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT, WS_CHILD | WS_VISIBLE,
                                     CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
        ASSERT_TRUE(m_toolBar.SetBitmap(MakeStrip(4), kImage));
        ASSERT_TRUE(m_toolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons))));
        ASSERT_TRUE(m_rebar.AddBar(&m_toolBar, RBBS_BREAK | RBBS_GRIPPERALWAYS | RBBS_USECHEVRON));
        ASSERT_TRUE(m_combo.CreateEx(0, WC_COMBOBOXEXW, nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 0,
                                     200, m_frame, reinterpret_cast<HMENU>(32885)));
        ASSERT_TRUE(m_rebar.AddBar(&m_combo, RBBS_BREAK | RBBS_GRIPPERALWAYS));
        ASSERT_TRUE(m_client.CreateEx(WS_EX_CLIENTEDGE, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      m_frame, reinterpret_cast<HMENU>(AFX_IDW_PANE_FIRST)));
        ::SetWindowPos(m_frame, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        m_frame.RecalcLayout();
    }

    void TearDown() override
    {
        m_frame.DestroyWindow();
        if (m_strip != nullptr)
            ::DeleteObject(m_strip);
    }

    // A strip of count 16 x 15 images.
    HBITMAP MakeStrip(int count)
    {
        HDC screen = ::GetDC(nullptr);
        m_strip = ::CreateCompatibleBitmap(screen, kImage.cx * count, kImage.cy);
        ::ReleaseDC(nullptr, screen);
        return m_strip;
    }

    // A window's rectangle in the frame's client coordinates.
    RECT RectOf(HWND hwnd) const
    {
        RECT rect = {};
        ::GetWindowRect(hwnd, &rect);
        ::MapWindowPoints(nullptr, m_frame, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    RECT Client() const
    {
        RECT rect = {};
        ::GetClientRect(m_frame, &rect);
        return rect;
    }

    POINT ButtonCentre(UINT id) const
    {
        RECT rect = {};
        m_toolBar.GetItemRect(m_toolBar.CommandToIndex(id), &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    BYTE ButtonState(UINT id) const { return static_cast<BYTE>(m_toolBar.SendMessage(TB_GETSTATE, id)); }

    std::wstring TipOf(UINT id) const
    {
        HWND tooltip = reinterpret_cast<HWND>(m_toolBar.SendMessage(TB_GETTOOLTIPS));
        wchar_t text[1024] = L"unchanged";
        TTTOOLINFOW tool = {sizeof(tool)};
        tool.hwnd = m_toolBar;
        tool.uId = id;
        tool.lpszText = text;
        ::SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        return text;
    }

    // The client pane lies exactly between the rebar and the status bar.
    void ExpectClientBetweenBars() const
    {
        const RECT client = Client();
        const RECT pane = RectOf(m_client);
        const RECT rebar = RectOf(m_rebar);
        const RECT status = RectOf(m_status);
        EXPECT_EQ(m_rebar.IsVisible() ? rebar.bottom : 0, pane.top);
        EXPECT_EQ(m_status.IsVisible() ? status.top : client.bottom, pane.bottom);
        EXPECT_EQ(0, pane.left);
        EXPECT_EQ(client.right, pane.right);
    }

    CBarsFrame m_frame;
    CStatusBar m_status;
    CReBar m_rebar;
    CToolBar m_toolBar;
    CWnd m_combo;
    CWnd m_client;
    HBITMAP m_strip = nullptr;
};

}  // namespace

TEST_F(ControlBars, TheFrameStacksTheRebarAboveAndTheStatusBarBelowTheClient)
{
    const RECT client = Client();
    const RECT rebar = RectOf(m_rebar);
    const RECT status = RectOf(m_status);
    EXPECT_EQ(0, rebar.top);
    EXPECT_EQ(client.right, rebar.right - rebar.left);
    EXPECT_EQ(client.bottom, status.bottom);
    EXPECT_EQ(client.right, status.right - status.left);
    EXPECT_GT(status.bottom - status.top, 10);
    ExpectClientBetweenBars();

    // Each band is on its own row, tall enough for its bar, and the rebar holds both.
    RECT toolBand = {};
    RECT comboBand = {};
    ASSERT_TRUE(m_rebar.GetBandRect(0, &toolBand));
    ASSERT_TRUE(m_rebar.GetBandRect(1, &comboBand));
    EXPECT_GE(toolBand.bottom - toolBand.top, m_toolBar.GetButtonSize().cy);
    RECT combo = RectOf(m_combo);
    EXPECT_GE(comboBand.bottom - comboBand.top, combo.bottom - combo.top);
    EXPECT_GE(comboBand.top, toolBand.bottom);
    EXPECT_GE(rebar.bottom - rebar.top, comboBand.bottom);
}

TEST_F(ControlBars, HidingABarGivesItsRoomToTheClient)
{
    const int fullRebar = RectOf(m_rebar).bottom;
    const int statusTop = RectOf(m_status).top;

    // A bar in a band takes its band along; the rebar shrinks and the frame follows.
    m_toolBar.Show(FALSE);
    EXPECT_FALSE(m_toolBar.IsVisible());
    REBARBANDINFOW band = {};
    band.fMask = RBBIM_STYLE;
    ASSERT_TRUE(m_rebar.GetBandInfo(0, band));
    EXPECT_NE(0u, band.fStyle & RBBS_HIDDEN);
    EXPECT_LT(RectOf(m_rebar).bottom, fullRebar);
    ExpectClientBetweenBars();

    m_status.Show(FALSE);
    EXPECT_EQ(Client().bottom, RectOf(m_client).bottom);
    ExpectClientBetweenBars();

    m_toolBar.Show(TRUE);
    m_status.Show(TRUE);
    EXPECT_EQ(fullRebar, RectOf(m_rebar).bottom);
    EXPECT_EQ(statusTop, RectOf(m_status).top);
    ExpectClientBetweenBars();
}

TEST_F(ControlBars, ToolBarButtonsFollowTheIdListAndSendTheirCommandsToTheOwner)
{
    ASSERT_EQ(5, m_toolBar.GetCount());
    UINT id = 0;
    BYTE style = 0;
    int image = 0;
    ASSERT_TRUE(m_toolBar.GetButtonInfo(1, id, style, image));
    EXPECT_NE(0, style & BTNS_SEP);
    // Separators take no image: the buttons after one take the next images in the strip.
    ASSERT_TRUE(m_toolBar.GetButtonInfo(4, id, style, image));
    EXPECT_EQ(ID_PROMPTED, id);
    EXPECT_EQ(3, image);
    EXPECT_EQ(3, m_toolBar.CommandToIndex(ID_ORPHAN));
    const SIZE button = m_toolBar.GetButtonSize();
    EXPECT_GE(button.cx, kImage.cx);
    EXPECT_GE(button.cy, kImage.cy);
    RECT last = {};
    ASSERT_TRUE(m_toolBar.GetItemRect(4, &last));
    EXPECT_EQ(last.right, m_toolBar.GetItemsWidth());

    // A click reaches the frame although the bar is now a child of the rebar.
    const LPARAM at = MAKELPARAM(ButtonCentre(ID_HANDLED).x, ButtonCentre(ID_HANDLED).y);
    m_toolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_toolBar.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(std::vector<UINT>{ID_HANDLED}, m_frame.m_commands);

    // A button turned into a separator of a given width (the address bar's placeholder).
    ASSERT_TRUE(m_toolBar.SetButtonInfo(3, ID_ORPHAN, BTNS_SEP, 120));
    RECT placeholder = {};
    ASSERT_TRUE(m_toolBar.GetItemRect(3, &placeholder));
    EXPECT_EQ(120, placeholder.right - placeholder.left);
}

TEST_F(ControlBars, TooltipsShowTheTipPartOfTheCommandString)
{
    const std::wstring full = LoadStr(ID_PROMPTED);
    ASSERT_NE(std::wstring::npos, full.find(L'\n'));
    EXPECT_EQ(full.substr(full.find(L'\n') + 1), TipOf(ID_PROMPTED));
    EXPECT_EQ(L"", TipOf(ID_HANDLED)) << "no string, no tip";

    m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() & ~CBRS_TOOLTIPS);
    EXPECT_EQ(L"", TipOf(ID_PROMPTED)) << "tips switched off";
}

TEST_F(ControlBars, TheStatusBarShowsThePromptOfTheButtonUnderThePointer)
{
    m_frame.SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    const std::wstring idle = m_status.GetPaneText(0);
    const std::wstring full = LoadStr(ID_PROMPTED);
    const std::wstring prompt = full.substr(0, full.find(L'\n'));

    const POINT over = ButtonCentre(ID_PROMPTED);
    m_toolBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    EXPECT_EQ(prompt, m_status.GetPaneText(0));

    m_toolBar.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(idle, m_status.GetPaneText(0));

    // The frame's own status texts land in the same pane.
    m_frame.SetMessageText(L"Searching CURRENT_USER\\Software");
    EXPECT_EQ(L"Searching CURRENT_USER\\Software", m_status.GetPaneText(0));
}

TEST_F(ControlBars, ButtonStatesFollowTheUpdateHandlersAtIdle)
{
    // Without "disable when unhandled" a button nobody handles keeps its state.
    m_toolBar.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
    EXPECT_NE(0, ButtonState(ID_ORPHAN) & TBSTATE_ENABLED);

    // The application's idle pass reaches the bars of the main window.
    CWinApp* app = AfxGetApp();
    const MainWindowFor mainWindow(&m_frame);
    app->OnIdle(0);
    EXPECT_EQ(0, ButtonState(ID_ORPHAN) & TBSTATE_ENABLED);
    EXPECT_NE(0, ButtonState(ID_HANDLED) & TBSTATE_ENABLED) << "a command handler enables it";

    struct Case {
        BOOL enable;
        int check;
        BYTE expected;  // of TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_INDETERMINATE
    };
    const Case cases[] = {
        {TRUE, 0, TBSTATE_ENABLED},
        {FALSE, 1, TBSTATE_CHECKED},
        {TRUE, 2, TBSTATE_ENABLED | TBSTATE_INDETERMINATE},
        {TRUE, 1, TBSTATE_ENABLED | TBSTATE_CHECKED},
    };
    for (const Case& c : cases) {
        m_frame.m_bEnable = c.enable;
        m_frame.m_nCheck = c.check;
        app->OnIdle(0);
        EXPECT_EQ(c.expected, ButtonState(ID_TOGGLE) & (TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_INDETERMINATE))
            << "enable " << c.enable << " check " << c.check;
    }

    // A hidden bar is left alone.
    m_frame.m_bEnable = FALSE;
    m_toolBar.Show(FALSE);
    app->OnIdle(0);
    EXPECT_NE(0, ButtonState(ID_TOGGLE) & TBSTATE_ENABLED);
}

// The frame shown for the first time already shows the states its idle pass would
// give the buttons, so that no button is drawn twice.
TEST_F(ControlBars, TheFirstShowingTakesTheButtonStatesBeforeDrawing)
{
    m_frame.m_bEnable = FALSE;
    m_frame.m_nCheck = 1;
    ASSERT_NE(0, ButtonState(ID_TOGGLE) & TBSTATE_ENABLED);
    ASSERT_NE(0, ButtonState(ID_ORPHAN) & TBSTATE_ENABLED);
    m_frame.InitialUpdateFrame(nullptr, TRUE);
    EXPECT_TRUE(::IsWindowVisible(m_frame));
    EXPECT_EQ(TBSTATE_CHECKED, ButtonState(ID_TOGGLE) & (TBSTATE_ENABLED | TBSTATE_CHECKED));
    EXPECT_EQ(0, ButtonState(ID_ORPHAN) & TBSTATE_ENABLED) << "nobody handles it";
    EXPECT_NE(0, ButtonState(ID_HANDLED) & TBSTATE_ENABLED);
}

TEST_F(ControlBars, EnterInTheComboBoxOfABandIsTheOwnersOkCommand)
{
    HWND edit = reinterpret_cast<HWND>(m_combo.SendMessage(CBEM_GETEDITCONTROL));
    ASSERT_NE(nullptr, edit);
    MSG key = {edit, WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_TRUE(AfxGetApp()->PreTranslateMessage(&key));
    EXPECT_EQ(std::vector<UINT>{IDOK}, m_frame.m_commands);

    MSG other = {edit, WM_KEYDOWN, VK_TAB, 0};
    EXPECT_FALSE(AfxGetApp()->PreTranslateMessage(&other));

    // With its list open the combo box takes Enter to pick an entry.
    m_combo.SendMessage(CB_SHOWDROPDOWN, TRUE);
    ASSERT_TRUE(m_combo.SendMessage(CB_GETDROPPEDSTATE));
    EXPECT_FALSE(AfxGetApp()->PreTranslateMessage(&key));
    m_combo.SendMessage(CB_SHOWDROPDOWN, FALSE);
    EXPECT_EQ(std::vector<UINT>{IDOK}, m_frame.m_commands);
}

TEST_F(ControlBars, BarStateRoundTripsThroughTheSettings)
{
    CWinApp* app = AfxGetApp();
    m_toolBar.Show(FALSE);
    m_status.Show(FALSE);
    ASSERT_TRUE(AfxSaveBarState(m_frame, L"BarsTest"));

    // One section per bar with a window number, in window order, the toolbar in its band too.
    ASSERT_EQ(3u, app->GetProfileInt(L"BarsTest-Summary", L"Bars", 0));
    struct Saved {
        UINT id;
        UINT visible;
    };
    const Saved saved[] = {{AFX_IDW_STATUS_BAR, 0}, {AFX_IDW_REBAR, 1}, {AFX_IDW_TOOLBAR, 0}};
    for (int i = 0; i < 3; ++i) {
        std::wstring section = L"BarsTest-Bar" + std::to_wstring(i);
        EXPECT_EQ(saved[i].id, app->GetProfileInt(section.c_str(), L"BarID", 0)) << i;
        EXPECT_EQ(saved[i].visible, app->GetProfileInt(section.c_str(), L"Visible", 9)) << i;
    }

    m_toolBar.Show(TRUE);
    m_status.Show(TRUE);
    EXPECT_FALSE(AfxLoadBarState(m_frame, L"NothingSaved"));
    EXPECT_TRUE(m_toolBar.IsVisible());
    ASSERT_TRUE(AfxLoadBarState(m_frame, L"BarsTest"));
    EXPECT_FALSE(m_toolBar.IsVisible());
    EXPECT_FALSE(m_status.IsVisible());
    EXPECT_TRUE(m_rebar.IsVisible());
    ExpectClientBetweenBars();

    // A bar that is gone leaves no stale section behind.
    m_status.DestroyWindow();
    ASSERT_TRUE(AfxSaveBarState(m_frame, L"BarsTest"));
    EXPECT_EQ(2u, app->GetProfileInt(L"BarsTest-Summary", L"Bars", 0));
    EXPECT_EQ(12345u, app->GetProfileInt(L"BarsTest-Bar2", L"BarID", 12345));

    for (const wchar_t* section : {L"BarsTest-Summary", L"BarsTest-Bar0", L"BarsTest-Bar1"})
        app->WriteProfileString(section, nullptr, nullptr);
}

TEST_F(ControlBars, AStoredBarCountBeyondTheFramesBarsReadsAndRemovesOnlyWhatExists)
{
    // Edited or damaged settings: the count is anything, the sections are those of
    // the frame (plus one stale one). Loading and saving must end, apply what names a
    // bar, and leave the state of the frame's bars behind.
    CWinApp* app = AfxGetApp();
    const wchar_t* const sections[] = {L"Hostile-Summary", L"Hostile-Bar0", L"Hostile-Bar1", L"Hostile-Bar2",
                                       L"Hostile-Bar3"};
    for (int stored : {0x7FFFFFFF, 100000, 4}) {
        SCOPED_TRACE(stored);
        m_toolBar.Show(TRUE);
        ASSERT_TRUE(app->WriteProfileInt(L"Hostile-Summary", L"Bars", stored));
        ASSERT_TRUE(app->WriteProfileInt(L"Hostile-Bar0", L"BarID", AFX_IDW_TOOLBAR));
        ASSERT_TRUE(app->WriteProfileInt(L"Hostile-Bar0", L"Visible", 0));
        ASSERT_TRUE(app->WriteProfileInt(L"Hostile-Bar3", L"BarID", AFX_IDW_TOOLBAR));
        ASSERT_TRUE(app->WriteProfileInt(L"Hostile-Bar3", L"Visible", 1));

        ASSERT_TRUE(AfxLoadBarState(m_frame, L"Hostile"));
        EXPECT_FALSE(m_toolBar.IsVisible());

        ASSERT_TRUE(AfxSaveBarState(m_frame, L"Hostile"));
        EXPECT_EQ(3u, app->GetProfileInt(L"Hostile-Summary", L"Bars", 0));
        EXPECT_EQ(12345u, app->GetProfileInt(L"Hostile-Bar3", L"BarID", 12345));
        for (const wchar_t* section : sections)
            app->WriteProfileString(section, nullptr, nullptr);
    }
    m_toolBar.Show(TRUE);
}

TEST(ToolBarResource, BothLayoutsAreRead)
{
    // As the platform's resource compilers write it: WORD version 1, width, height, count, ids.
    const WORD platform[] = {1, 16, 15, 3, 32851, 0, 32852};
    // As GNU windres writes its TOOLBAR statement: DWORD width, height, count, ids.
    const DWORD windres[] = {32, 31, 3, 32851, 0, 32852};
    const WORD badVersion[] = {2, 16, 15, 1, 32851};
    const WORD truncated[] = {1, 16, 15, 3, 32851};
    struct Case {
        const void* data;
        DWORD size;
        BOOL ok;
        SIZE image;
    };
    const Case cases[] = {
        {platform, sizeof(platform), TRUE, {16, 15}},
        {windres, sizeof(windres), TRUE, {32, 31}},
        {badVersion, sizeof(badVersion), FALSE, {}},
        {truncated, sizeof(truncated), FALSE, {}},
        {windres, sizeof(windres) - 2, FALSE, {}},
    };
    for (const Case& c : cases) {
        CToolBarLayout layout;
        ASSERT_EQ(c.ok, ParseToolBarResource(c.data, c.size, layout)) << c.size;
        if (!c.ok)
            continue;
        EXPECT_EQ(c.image.cx, layout.image.cx);
        EXPECT_EQ(c.image.cy, layout.image.cy);
        EXPECT_EQ((std::vector<UINT>{32851, 0, 32852}), layout.ids);
    }

    CToolBar bar;
    HWND parent = ::CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(bar.Create(parent));
    EXPECT_FALSE(bar.LoadToolBar(7002)) << "no such resource";
    ::DestroyWindow(parent);
}

namespace {

// A window that counts the idle updates it is sent.
class CIdleCounter : public CWnd {
public:
    int m_nUpdates = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_IDLEUPDATECMDUI)
            ++m_nUpdates;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// The idle pass reaches the main window and every framework window below it, however
// deep and whatever lies between, and no framework window elsewhere.
TEST(IdlePass, ReachesTheFrameworkWindowsBelowTheMainWindowOnly)
{
    const wchar_t* className = CWnd::RegisterWndClass(0);
    CIdleCounter main, deep, elsewhere;
    ASSERT_TRUE(main.CreateEx(0, className, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // A control of the system between the main window and the deep one.
    HWND between = ::CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD, 0, 0, 20, 20, main.m_hWnd, nullptr, nullptr,
                                     nullptr);
    ASSERT_NE(nullptr, between);
    ASSERT_TRUE(deep.CreateEx(0, className, L"", WS_CHILD, 0, 0, 10, 10, between, nullptr));
    ASSERT_TRUE(elsewhere.CreateEx(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));

    const MainWindowFor mainWindow(&main);
    AfxGetApp()->OnIdle(0);
    EXPECT_EQ(1, main.m_nUpdates);
    EXPECT_EQ(1, deep.m_nUpdates);
    EXPECT_EQ(0, elsewhere.m_nUpdates);

    elsewhere.DestroyWindow();
    main.DestroyWindow();
}
