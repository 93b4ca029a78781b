#include "app/MainFrame.h"

#include <commctrl.h>

#include <algorithm>

#include "app/AddressBar.h"
#include "core/AppExit.h"
#include "core/Messages.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

namespace {

const wchar_t kMainWindowSection[] = L"MainWindow";
const wchar_t kToolbarSection[] = L"Toolbar";
const wchar_t kGoBarSection[] = L"GoBar";
const wchar_t kBarStatePrefix[] = L"Bars";
const wchar_t kVisibleEntry[] = L"Visible";

constexpr UINT kAddressBarId = 165;
constexpr int kMinUpperRowHeight = 10;
constexpr int kAddressBandMinWidth = 300;
constexpr int kAddressBandIdealWidth = 500;
// How long closing waits for the change monitors, and then for the tree workers.
constexpr DWORD kShutdownWaitTime = 5000;

int ReadInt(const wchar_t* section, const wchar_t* entry, int defaultValue)
{
    return static_cast<int>(AfxGetApp()->GetProfileInt(section, entry, defaultValue));
}

void WriteInt(const wchar_t* section, const wchar_t* entry, int value)
{
    AfxGetApp()->WriteProfileInt(section, entry, value);
}

// A proportion packs a whole length in its high 16 bits and a part of it in its low
// 16 bits. One that is not stored, or that could not come from a usable window (a
// whole of 0, a pane narrower than the minimum or leaving less than that beside it),
// is replaced by the fallback.
int UsableProportion(int stored, int fallback)
{
    const int whole = HIWORD(static_cast<DWORD>(stored));
    const int part = LOWORD(static_cast<DWORD>(stored));
    if (stored == CMainFrame::kNotStored || part < CMainFrame::kMinPaneSize ||
        part > whole - CMainFrame::kMinPaneSize)
        return fallback;
    return stored;
}

// A pane length keeps the minimum on both sides of its splitter bar whenever the
// length has room for that.
int ClampPane(int pane, int length)
{
    if (length < 2 * CMainFrame::kMinPaneSize)
        return pane;
    return std::clamp(pane, CMainFrame::kMinPaneSize, length - CMainFrame::kMinPaneSize);
}

int ApplyProportion(int length, int proportion)
{
    const int whole = HIWORD(static_cast<DWORD>(proportion));
    const int part = LOWORD(static_cast<DWORD>(proportion));
    return ClampPane(length * part / whole, length);
}

int MakeProportion(LONG whole, LONG part)
{
    part = ClampPane(part, whole);
    return static_cast<int>(((static_cast<DWORD>(whole) & 0xFFFF) << 16) | (static_cast<DWORD>(part) & 0xFFFF));
}

// A stored rectangle is used only when a usable window could have had it: a size
// between the minimum and the system's limit, and a place on a monitor.
bool IsUsableRectangle(int x, int y, int cx, int cy)
{
    constexpr int kNotStored = CMainFrame::kNotStored;
    if (x == kNotStored || y == kNotStored || cx == kNotStored || cy == kNotStored)
        return false;
    if (cx < CMainFrame::kMinWindowWidth || cy < CMainFrame::kMinWindowHeight ||
        cx > CMainFrame::kMaxWindowExtent || cy > CMainFrame::kMaxWindowExtent ||
        x < -CMainFrame::kMaxWindowExtent || y < -CMainFrame::kMaxWindowExtent ||
        x > CMainFrame::kMaxWindowExtent || y > CMainFrame::kMaxWindowExtent)
        return false;
    // A rectangle on no monitor (a screen since removed) would put the window out
    // of reach: the system places it instead.
    const RECT rect = {x, y, x + cx, y + cy};
    return ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

SIZE WindowSize(HWND hwnd)
{
    RECT rect = {};
    ::GetWindowRect(hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

CMainFrame::CMainFrame() : m_recentGoTo(MRU_GOTO)
{
    // Kept out of the base's list of tables: PreTranslateMessage decides where they apply.
    HINSTANCE resources = AfxGetResourceHandle();
    m_hPaneKeys = ::LoadAcceleratorsW(resources, MAKEINTRESOURCEW(IDR_PANE_KEYS));
    m_hTabKeys = ::LoadAcceleratorsW(resources, MAKEINTRESOURCEW(IDR_TAB_KEYS));
}

CMainFrame::~CMainFrame() = default;

// ---- Panes ------------------------------------------------------------------

CRegFindView* CMainFrame::GetSearchView() const
{
    if (!m_bSearchPane)
        return nullptr;
    return dynamic_cast<CRegFindView*>(m_wndOuterSplitter.GetPane(1, 0));
}

CLeftView* CMainFrame::GetLeftView() const
{
    return dynamic_cast<CLeftView*>(m_wndInnerSplitter.GetPane(0, 0));
}

CVestuView* CMainFrame::GetListView() const
{
    return dynamic_cast<CVestuView*>(m_wndInnerSplitter.GetPane(0, 1));
}

// ---- Creation ---------------------------------------------------------------

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    m_bSaveLayout = ReadInt(kMainWindowSection, L"SaveWindowLayoutOnExit", kNotStored);
    if (m_bSaveLayout == kNotStored) {
        m_bSaveLayout = 1;
    } else if (m_bSaveLayout != 0) {
        const int x = ReadInt(kMainWindowSection, L"x", kNotStored);
        const int y = ReadInt(kMainWindowSection, L"y", kNotStored);
        const int cx = ReadInt(kMainWindowSection, L"cx", kNotStored);
        const int cy = ReadInt(kMainWindowSection, L"cy", kNotStored);
        m_nLeftPaneWidth = ReadInt(kMainWindowSection, L"LeftPaneWidth", kNotStored);
        m_nLeftPaneHeight = ReadInt(kMainWindowSection, L"LeftPaneHeight", kNotStored);
        if (IsUsableRectangle(x, y, cx, cy)) {
            cs.x = x;
            cs.y = y;
            cs.cx = cx;
            cs.cy = cy;
        }
    }
    // The framework never adds the document's name to the title: the document sets
    // the whole title itself.
    return TRUE;
}

BOOL CMainFrame::OnCreateClient(CREATESTRUCTW*, CCreateContext* context)
{
    HWND innerParent = m_hWnd;
    UINT innerId = AFX_IDW_PANE_FIRST;
    if (m_bSearchPane) {
        if (!m_wndOuterSplitter.CreateStatic(m_hWnd, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
            !m_wndOuterSplitter.CreateView(1, 0, new CRegFindView, {100, 100}, context)) {
            m_wndOuterSplitter.DestroyWindow();
            return FALSE;
        }
        innerParent = m_wndOuterSplitter.m_hWnd;
        innerId = m_wndOuterSplitter.IdFromRowCol(0, 0);
    }
    if (!m_wndInnerSplitter.CreateStatic(innerParent, 1, 2, WS_CHILD | WS_VISIBLE, innerId)) {
        m_wndOuterSplitter.DestroyWindow();
        return FALSE;
    }

    m_nLeftPaneWidth = UsableProportion(m_nLeftPaneWidth, kDefaultLeftPaneWidth);
    m_nLeftPaneHeight = UsableProportion(m_nLeftPaneHeight, kDefaultLeftPaneHeight);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // The proportions were taken against the whole client area, bars included.
    m_wndOuterSplitter.SetRowInfo(0, std::max(ApplyProportion(client.bottom, m_nLeftPaneHeight), kMinUpperRowHeight),
                                  kMinUpperRowHeight);
    const SIZE treeSize = {ApplyProportion(client.right, m_nLeftPaneWidth), 100};
    if (!m_wndInnerSplitter.CreateView(0, 0, new CLeftView, treeSize, context))
        return FALSE;
    return m_wndInnerSplitter.CreateView(0, 1, new CVestuView, {10, 10}, context);
}

int CMainFrame::OnCreate(CREATESTRUCTW* cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_wndStatusBar.Create(m_hWnd, WS_CHILD | WS_VISIBLE, CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return -1;
    if (!m_wndReBar.Create(m_hWnd, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           CBRS_TOP, AFX_IDW_REBAR))
        return -1;
    CreateBars();
    if (m_bSaveLayout != 0) {
        LoadBarState(kBarStatePrefix);
        if (ReadInt(kToolbarSection, kVisibleEntry, 1) == 0)
            ShowToolbar(FALSE);
        if (ReadInt(kGoBarSection, kVisibleEntry, 1) == 0)
            ShowAddressBar(FALSE);
    }
    return 0;
}

// ---- Bars -------------------------------------------------------------------

void CMainFrame::DestroyBars(BOOL& toolbarWasVisible, BOOL& addressWasVisible, std::wstring& addressText)
{
    toolbarWasVisible = m_pToolBar == nullptr || IsToolbarVisible();
    if (m_pToolBar != nullptr) {
        if (m_pToolBar->IsWindow())
            m_pToolBar->DestroyWindow();
        m_pToolBar.reset();
    }
    addressWasVisible = m_pAddressBar == nullptr || IsAddressBarVisible();
    addressText.clear();
    if (m_pAddressBar != nullptr) {
        if (CComboBoxHA* combo = m_pAddressBar->GetCombo()) {
            addressText = combo->GetText();
            combo->DestroyWindow();
            m_pAddressBar->m_pCombo.reset();
        }
        if (m_pAddressBar->IsWindow())
            m_pAddressBar->DestroyWindow();
        m_pAddressBar.reset();
    }
    for (int band = m_wndReBar.GetBandCount(); band-- > 0;)
        m_wndReBar.DeleteBand(band);
}

BOOL CMainFrame::CreateBars()
{
    BOOL toolbarWasVisible = TRUE;
    BOOL addressWasVisible = TRUE;
    std::wstring addressText;
    const std::wstring location = m_pAddressBar != nullptr ? m_pAddressBar->GetLocation() : std::wstring();
    DestroyBars(toolbarWasVisible, addressWasVisible, addressText);

    auto toolBar = std::make_unique<CToolBar>();
    if (!toolBar->Create(m_hWnd, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, CBRS_TOP, AFX_IDW_TOOLBAR))
        return FALSE;
    m_pToolBar = std::move(toolBar);
    auto addressBar = std::make_unique<CAddressContainer>();
    if (!addressBar->Create(this))
        return FALSE;
    m_pAddressBar = std::move(addressBar);
    // The new bar knows the location still, and shows what was typed over it.
    m_pAddressBar->SetText(location.c_str());
    if (!addressText.empty())
        m_pAddressBar->GetCombo()->SetText(addressText.c_str());

    // A large system font makes a tall combo box: the large images match it.
    m_nComboHeight = m_pAddressBar->GetComboHeight();
    const bool large = m_nComboHeight > kLargeIconComboHeight;
    if (!m_pAddressBar->LoadToolBar(large ? IDR_ADDRESSBAR_LARGE : IDR_ADDRESSBAR) ||
        !m_pToolBar->LoadToolBar(large ? IDR_MAINFRAME_LARGE : IDR_MAINFRAME))
        return FALSE;
    for (CToolBar* bar : {m_pToolBar.get(), static_cast<CToolBar*>(m_pAddressBar.get())}) {
        const LRESULT style = bar->SendMessage(TB_GETSTYLE);
        bar->SendMessage(TB_SETSTYLE, 0, style | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    }
    ::SetWindowLongPtrW(m_pAddressBar->m_hWnd, GWLP_ID, kAddressBarId);

    if (!AddBands())
        return FALSE;
    if (!toolbarWasVisible)
        ShowToolbar(FALSE);
    if (!addressWasVisible)
        ShowAddressBar(FALSE);
    return TRUE;
}

BOOL CMainFrame::AddBands()
{
    const DWORD rowStart = RBBS_BREAK | RBBS_GRIPPERALWAYS;
    if (!m_wndReBar.AddBar(m_pToolBar.get(), rowStart | RBBS_USECHEVRON))
        return FALSE;
    RECT first = {};
    m_pToolBar->GetItemRect(0, &first);
    REBARBANDINFOW band = {sizeof(band)};
    band.fMask = RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    band.wID = AFX_IDW_TOOLBAR;
    band.cxMinChild = static_cast<UINT>(first.right - first.left);
    band.cyMinChild = band.cyChild = static_cast<UINT>(first.bottom - first.top);
    band.cxIdeal = static_cast<UINT>(m_pToolBar->GetItemsWidth());
    m_wndReBar.SetBandInfo(m_wndReBar.GetBandCount() - 1, band);

    if (!m_wndReBar.AddBar(m_pAddressBar.get(), rowStart))
        return FALSE;
    band.wID = kAddressBarId;
    band.cxMinChild = kAddressBandMinWidth;
    band.cyMinChild = band.cyChild = static_cast<UINT>(m_pAddressBar->UpdateButtonHeight());
    band.cxIdeal = kAddressBandIdealWidth;
    return m_wndReBar.SetBandInfo(m_wndReBar.GetBandCount() - 1, band);
}

void CMainFrame::UpdateAddressBandHeight()
{
    if (m_pAddressBar == nullptr || !m_pAddressBar->IsWindow())
        return;
    const int index = m_wndReBar.IdToIndex(kAddressBarId);
    if (index < 0)
        return;
    REBARBANDINFOW band = {sizeof(band)};
    band.fMask = RBBIM_CHILDSIZE;
    if (!m_wndReBar.GetBandInfo(index, band))
        return;
    band.cyMinChild = band.cyChild = static_cast<UINT>(m_pAddressBar->UpdateButtonHeight());
    m_wndReBar.SetBandInfo(index, band);
}

void CMainFrame::SetAddressText(const wchar_t* text)
{
    if (m_pAddressBar != nullptr)
        m_pAddressBar->SetText(text);
}

BOOL CMainFrame::IsToolbarVisible() const
{
    return m_pToolBar != nullptr && m_pToolBar->IsWindow() && m_pToolBar->IsVisible();
}

BOOL CMainFrame::IsAddressBarVisible() const
{
    return m_pAddressBar != nullptr && m_pAddressBar->IsWindow() && m_pAddressBar->IsVisible();
}

BOOL CMainFrame::IsAddressBarFocused() const
{
    return m_pAddressBar != nullptr && m_pAddressBar->HasFocus();
}

namespace {

// Shows or hides the bar's window and the rebar band that bears its window number.
void ShowBandBar(CReBar& rebar, CControlBar* bar, BOOL show)
{
    if (bar == nullptr || !bar->IsWindow())
        return;
    bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    const int index = rebar.IdToIndex(bar->GetDlgCtrlID());
    if (index >= 0)
        rebar.ShowBand(index, show);
}

}  // namespace

void CMainFrame::ShowToolbar(BOOL show)
{
    ShowBandBar(m_wndReBar, m_pToolBar.get(), show);
}

void CMainFrame::ShowAddressBar(BOOL show)
{
    ShowBandBar(m_wndReBar, m_pAddressBar.get(), show);
}

void CMainFrame::OnSettingChange()
{
    const int comboHeight = m_pAddressBar != nullptr ? m_pAddressBar->GetComboHeight() : 0;
    if (comboHeight != m_nComboHeight) {
        CreateBars();
        RecalcLayout();
    } else {
        UpdateAddressBandHeight();
    }
}

// ---- Search pane and layout -----------------------------------------------------

void CMainFrame::ToggleSearchPane()
{
    if (m_wndOuterSplitter.m_hWnd == nullptr || m_wndInnerSplitter.m_hWnd == nullptr)
        return;
    if (m_bSearchPane) {
        CView* search = GetSearchView();
        if (search != nullptr && GetActiveView() == search)
            FocusNextPane();
        // Saved in place of the hidden layout at close, so that the pane gets its
        // room back at the next start.
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        CLeftView* tree = GetLeftView();
        m_nShownPaneHeight = tree != nullptr ? MakeProportion(client.bottom, WindowSize(*tree).cy) : 0;
        ::SetParent(m_wndInnerSplitter, m_hWnd);
        m_wndOuterSplitter.ShowWindow(SW_HIDE);
        m_bSearchPane = false;
    } else {
        ::SetParent(m_wndOuterSplitter, m_hWnd);
        m_wndOuterSplitter.ShowWindow(SW_SHOWNOACTIVATE);
        ::SetParent(m_wndInnerSplitter, m_wndOuterSplitter);
        m_bSearchPane = true;
        // One pixel more makes every splitter lay out its panes again.
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        ::SetWindowPos(m_hWnd, nullptr, window.left, window.top, window.right - window.left,
                       window.bottom - window.top + 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    RecalcLayout(TRUE);
    if (m_bSearchPane)
        m_wndOuterSplitter.RecalcLayout();
}

void CMainFrame::RecalcLayout(BOOL notify)
{
    if (IsLayoutHeld())
        return;
    if (m_bSearchPane || m_wndOuterSplitter.m_hWnd == nullptr) {
        CFrameWnd::RecalcLayout(notify);
        return;
    }
    // The hidden outer splitter bears the client window's number too: away from the
    // frame for the layout, it leaves the client area to the inner splitter.
    ::SetParent(m_wndOuterSplitter, nullptr);
    CFrameWnd::RecalcLayout(notify);
    ::SetParent(m_wndOuterSplitter, m_hWnd);
}

// ---- Closing ----------------------------------------------------------------------

void CMainFrame::OnClose()
{
    // First of all: workers and panes stop acting while the window goes. The change
    // monitors and the tree workers are waited for while their messages are still
    // served (they may be blocked sending to this thread), so that none of them
    // outlives the windows it reaches.
    g_evAppExit.SetEvent();
    WaitForMonitorThreads(kShutdownWaitTime);
    if (CLeftView* tree = GetLeftView())
        tree->StopWorkers(CLeftView::kWorkerStopTimeout);
    WriteInt(kMainWindowSection, L"SaveWindowLayoutOnExit", m_bSaveLayout);
    if (m_bSaveLayout != 0 && !::IsIconic(m_hWnd) && !::IsZoomed(m_hWnd))
        SaveLayout();
    CFrameWnd::OnClose();
}

void CMainFrame::SaveLayout()
{
    WriteInt(kToolbarSection, kVisibleEntry, IsToolbarVisible() ? 1 : 0);
    WriteInt(kGoBarSection, kVisibleEntry, IsAddressBarVisible() ? 1 : 0);

    CLeftView* tree = GetLeftView();
    const SIZE treeSize = tree != nullptr ? WindowSize(*tree) : SIZE{0, 0};
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    WriteInt(kMainWindowSection, L"x", window.left);
    WriteInt(kMainWindowSection, L"y", window.top);
    // The frame never gets smaller than the minimum (OnGetMinMaxInfo); what is saved
    // keeps it as well, whatever the system allowed.
    WriteInt(kMainWindowSection, L"cx", std::max<int>(window.right - window.left, kMinWindowWidth));
    WriteInt(kMainWindowSection, L"cy", std::max<int>(window.bottom - window.top, kMinWindowHeight));

    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_nLeftPaneWidth = MakeProportion(client.right, treeSize.cx);
    // With the search pane hidden the tree fills the height: its proportion would
    // leave the pane no room once shown again.
    if (m_bSearchPane)
        m_nLeftPaneHeight = MakeProportion(client.bottom, treeSize.cy);
    else if (m_nShownPaneHeight != 0)
        m_nLeftPaneHeight = m_nShownPaneHeight;
    WriteInt(kMainWindowSection, L"LeftPaneWidth", m_nLeftPaneWidth);
    WriteInt(kMainWindowSection, L"LeftPaneHeight", m_nLeftPaneHeight);
    SaveBarState(kBarStatePrefix);
}

// ---- Pane focus -----------------------------------------------------------------

BOOL CMainFrame::IsUsable(Place place) const
{
    switch (place) {
    case Place::Tree:
        return GetLeftView() != nullptr;
    case Place::List: {
        CVestuView* list = GetListView();
        return list != nullptr && list->HasItems();
    }
    case Place::Search: {
        CRegFindView* search = GetSearchView();
        return search != nullptr && search->HasItems();
    }
    case Place::Address:
        return IsAddressBarVisible();
    }
    return FALSE;
}

CMainFrame::Place CMainFrame::CurrentPlace() const
{
    if (IsAddressBarFocused())
        return Place::Address;
    const CView* active = GetActiveView();
    if (active != nullptr && active == GetLeftView())
        return Place::Tree;
    if (active != nullptr && active == GetListView())
        return Place::List;
    return Place::Search;
}

void CMainFrame::FocusPlace(Place place)
{
    CView* view = nullptr;
    switch (place) {
    case Place::Tree:
    case Place::Address:
        view = GetLeftView();
        break;
    case Place::List:
        view = GetListView();
        break;
    case Place::Search:
        view = GetSearchView();
        break;
    }
    if (view != nullptr) {
        SetActiveView(view, TRUE);
        ::SetFocus(view->m_hWnd);
    }
    if (place == Place::Address && m_pAddressBar != nullptr && m_pAddressBar->GetCombo() != nullptr) {
        CComboBoxHA* combo = m_pAddressBar->GetCombo();
        HWND edit = combo->GetEditCtrl();
        ::SetFocus(edit != nullptr ? edit : combo->m_hWnd);
    }
}

BOOL CMainFrame::MoveFocus(std::initializer_list<Place> targets)
{
    for (Place target : targets) {
        if (IsUsable(target)) {
            FocusPlace(target);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CMainFrame::FocusNextPane()
{
    switch (CurrentPlace()) {
    case Place::Address:
        return MoveFocus({Place::Tree});
    case Place::Tree:
        return MoveFocus({Place::List, Place::Search, Place::Address});
    case Place::List:
        return MoveFocus({Place::Search, Place::Address});
    case Place::Search:
        break;
    }
    return MoveFocus({Place::Address, Place::Tree});
}

BOOL CMainFrame::FocusPrevPane()
{
    switch (CurrentPlace()) {
    case Place::Address:
        return MoveFocus({Place::Search, Place::List, Place::Tree});
    case Place::Tree:
        return MoveFocus({Place::Address, Place::Search, Place::List});
    case Place::List:
        return MoveFocus({Place::Tree});
    case Place::Search:
        break;
    }
    return MoveFocus({Place::List, Place::Tree});
}

// ---- Messages and commands ---------------------------------------------------------

void CMainFrame::GetMessageString(UINT id, std::wstring& text) const
{
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
        // One prompt for every entry: the entries are shortcut files, not keys.
        text = Format(LoadStr(IDS_GO_TO).c_str(), L"Saved Address");
        return;
    }
    if (id >= ID_BOOKMARK_FIRST && id <= ID_BOOKMARK_LAST) {
        const size_t index = id - ID_BOOKMARK_FIRST;
        if (index < m_bookmarkPaths.size() && !m_bookmarkPaths[index].empty()) {
            text = Format(LoadStr(IDS_GO_TO).c_str(), m_bookmarkPaths[index].c_str());
            // A target naming a value holds the value name after a tab.
            ReplaceAll(text, L"\t", L", value ");
            return;
        }
    }
    CFrameWnd::GetMessageString(id, text);
}

namespace {

bool IsEditField(HWND hwnd)
{
    wchar_t className[16] = L"";
    return hwnd != nullptr && ::GetClassNameW(hwnd, className, 16) > 0 && _wcsicmp(className, L"Edit") == 0;
}

bool IsKeyHeld(int virtualKey)
{
    return ::GetKeyState(virtualKey) < 0;
}

// The keys an edit field acts on itself (the modifiers as they are held now).
bool IsEditingKey(WPARAM virtualKey)
{
    const bool ctrl = IsKeyHeld(VK_CONTROL);
    const bool shift = IsKeyHeld(VK_SHIFT);
    const bool alt = IsKeyHeld(VK_MENU);
    switch (virtualKey) {
    case VK_BACK:  // Ctrl+Backspace deletes a word
        return true;
    case VK_RETURN:
    case VK_DELETE:  // Delete, Shift+Delete (cut)
        return !alt;
    case VK_INSERT:  // Ctrl+Insert (copy), Shift+Insert (paste)
        return !alt && ctrl != shift;
    case 'A':
    case 'Z':
    case 'C':
    case 'X':
    case 'V':
        return ctrl && !shift && !alt;
    case VK_DOWN:  // Alt+Down opens a combo box's list
        return alt && !ctrl && !shift;
    default:
        return false;
    }
}

}  // namespace

// Keys are translated in this order: table 101, then the pane keys (Enter there ends
// a pane's in-place edit or opens its focused row), then Tab and Shift+Tab.
// While an edit field has the keys (the address bar, an in-place editor), the keys
// that it acts on itself (Backspace with any modifier, Ctrl+A/Z/C/X/V, Ctrl+Insert,
// Shift+Insert, Delete, Shift+Delete, Enter, Alt+Down) stay the field's; every other
// key (F5, Ctrl+G, Alt+Left, Tab...) still reaches the frame's commands. Keys of
// windows outside this frame (the dialogs it owns) are theirs.
BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    const BOOL translated = TranslateKeys(msg);
    // Alt's release after an Alt key ran a command must not enter the menu bar (it
    // would then take the next typed text as menu keys): the system may still count
    // such a release as Alt pressed alone, when it comes before the other key's.
    m_bAltKeyRan = translated && msg->message == WM_SYSKEYDOWN;
    return translated;
}

BOOL CMainFrame::TranslateKeys(MSG* msg)
{
    if (IsEditField(msg->hwnd) && IsEditingKey(msg->wParam))
        return FALSE;
    if (CFrameWnd::PreTranslateMessage(msg))
        return TRUE;
    if (m_hPaneKeys != nullptr && ::TranslateAcceleratorW(m_hWnd, m_hPaneKeys, msg))
        return TRUE;
    return m_hTabKeys != nullptr && ::TranslateAcceleratorW(m_hWnd, m_hTabKeys, msg);
}

LRESULT CMainFrame::OnRegKeyChange(WPARAM wParam, LPARAM lParam)
{
    if (IsAppExiting())
        return 0;
    if (CDocument* document = GetActiveDocument())
        document->UpdateAllViews(nullptr, static_cast<LPARAM>(wParam),
                                 MakeHintArgument<HINT_KEY_CHANGED>(reinterpret_cast<const CChngMntr*>(lParam)));
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_uRegKeyChangeMsg && g_uRegKeyChangeMsg != 0)
        return OnRegKeyChange(wParam, lParam);
    if (message == WM_GETMINMAXINFO) {
        LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, kMinWindowWidth);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, kMinWindowHeight);
        return result;
    }
    // The keyboard's way into the menu bar (no mnemonic) after an Alt key ran a command.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam == 0 && m_bAltKeyRan) {
        m_bAltKeyRan = FALSE;
        return 0;
    }
    if (message == WM_SETTINGCHANGE) {
        LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
        OnSettingChange();
        return result;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

const CCommandMap& CMainFrame::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CFrameWnd::GetCommandMap())
                                       .On(ID_REFRESH_TITLE, &CMainFrame::OnRefreshTitle)
                                       .On(ID_VIEW_SEARCH_PANE, &CMainFrame::OnViewSearchPane)
                                       .OnUpdate(ID_VIEW_SEARCH_PANE, &CMainFrame::OnUpdateViewSearchPane)
                                       .On(ID_FOCUS_NEXT_PANE, &CMainFrame::OnFocusNextPane)
                                       .On(ID_FOCUS_PREV_PANE, &CMainFrame::OnFocusPrevPane)
                                       .On(ID_FOCUS_LEFT_PANE, &CMainFrame::OnFocusLeftPane)
                                       .OnUpdate(ID_FOCUS_LEFT_PANE, &CMainFrame::OnUpdateFocusLeftPane)
                                       .On(ID_FOCUS_RIGHT_PANE, &CMainFrame::OnFocusRightPane)
                                       .OnUpdate(ID_FOCUS_RIGHT_PANE, &CMainFrame::OnUpdateFocusRightPane)
                                       .On(ID_FOCUS_SEARCH_PANE, &CMainFrame::OnFocusSearchPane)
                                       .OnUpdate(ID_FOCUS_SEARCH_PANE, &CMainFrame::OnUpdateFocusSearchPane)
                                       .On(ID_FOCUS_ADDRESS_BAR, &CMainFrame::OnFocusAddressBar)
                                       .OnUpdate(ID_FOCUS_ADDRESS_BAR, &CMainFrame::OnUpdateFocusAddressBar)
                                       .On(ID_GO_BACK, &CMainFrame::OnGoBack)
                                       .OnUpdate(ID_GO_BACK, &CMainFrame::OnUpdateGoBack)
                                       .On(ID_GO_FORWARD, &CMainFrame::OnGoForward)
                                       .OnUpdate(ID_GO_FORWARD, &CMainFrame::OnUpdateGoForward)
                                       .On(ID_REFRESH, &CMainFrame::OnRefresh)
                                       .On(ID_OPTIONS, &CMainFrame::OnOptions)
                                       .OnUpdate(ID_UNLOAD_HIVE, &CMainFrame::OnUpdateUnloadHive)
                                       .On(ID_VIEW_ADDRESS_BAR, &CMainFrame::OnViewAddressBar)
                                       .OnUpdate(ID_VIEW_ADDRESS_BAR, &CMainFrame::OnUpdateViewAddressBar)
                                       .On(ID_OPEN_IN_REGEDIT, &CMainFrame::OnOpenInRegedit)
                                       .On(ID_LOAD_HIVE, &CMainFrame::OnLoadHive)
                                       .On(ID_SAVE_AS_HIVE, &CMainFrame::OnSaveAsHive)
                                       .On(ID_VISIT_WEB_SITE, &CMainFrame::OnVisitWebSite)
                                       .On(ID_FEEDBACK, &CMainFrame::OnFeedback)
                                       .OnRange(ID_BOOKMARK_FIRST, ID_BOOKMARK_LAST, &CMainFrame::OnBookmark)
                                       .On(ID_GOTO_KEY, &CMainFrame::OnGoToKey)
                                       .On(ID_ORGANIZE_BOOKMARKS, &CMainFrame::OnOrganizeBookmarks)
                                       .OnUpdate(ID_ORGANIZE_BOOKMARKS, &CMainFrame::OnUpdateOrganizeBookmarks)
                                       .On(ID_FIND, &CMainFrame::OnFind)
                                       .OnUpdate(ID_FIND, &CMainFrame::OnUpdateSearchIdle)
                                       .On(ID_LIST_INVALID_CLSIDS, &CMainFrame::OnListInvalidClsids)
                                       .OnUpdate(ID_LIST_INVALID_CLSIDS, &CMainFrame::OnUpdateSearchIdle)
                                       .On(ID_CANCEL_SEARCH, &CMainFrame::OnCancelSearch)
                                       .OnUpdate(ID_CANCEL_SEARCH, &CMainFrame::OnUpdateCancelSearch)
                                       .OnControl(CAddressContainer::kComboId, CBN_DROPDOWN, &CMainFrame::OnAddressDropDown)
                                       .OnControl(CAddressContainer::kComboId, CBN_SELENDOK, &CMainFrame::OnAddressSelEndOk)
                                       .OnControl(CAddressContainer::kComboId, CBN_KILLFOCUS, &CMainFrame::OnAddressKillFocus)
                                       .On(ID_ADDRESS_GO, &CMainFrame::OnAddressGo)
                                       .On(IDOK, &CMainFrame::OnAddressGo);
    return map;
}

void CMainFrame::OnRefreshTitle()
{
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->UpdateTitle();
}

void CMainFrame::OnViewSearchPane()
{
    ToggleSearchPane();
}

void CMainFrame::OnUpdateViewSearchPane(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_bSearchPane ? 1 : 0);
}

void CMainFrame::OnFocusNextPane()
{
    FocusNextPane();
}

void CMainFrame::OnFocusPrevPane()
{
    FocusPrevPane();
}
