/*
 * Creates a frame window from one resource id, builds its view, routes commands to it, and keeps
 * the status text and bar layout up to date. LoadFrame gathers the icon, menu, title and class,
 * then calls CreateEx. During WM_CREATE, WindowProc holds layout while OnCreate, OnCreateClient
 * and CreateView run, and lays the frame out once afterwards. m_pActiveView is the shared state:
 * it gets commands first, takes the focus passed on by the frame, and supplies the document that
 * closing goes through. Status text from SetMessageText and from menu selections all travels as
 * WM_SETMESSAGESTRING to OnSetMessageString and ShowMessageText.
 */
#include "framework/FrameWnd.h"

#include "framework/App.h"
#include "framework/BarState.h"
#include "framework/CmdUI.h"
#include "framework/ControlBar.h"
#include "framework/Document.h"
#include "framework/Handles.h"
#include "framework/StrUtil.h"

#include <algorithm>

// Clears the application's main-window pointer if it still names this frame, so a frame deleted
// without PostNcDestroy leaves no dangling pointer.
CFrameWnd::~CFrameWnd()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, HWND parent, CCreateContext* context)
{
    HINSTANCE instance = AfxGetResourceHandle();
    // A resource id with no icon or menu yields null, and the window is then created without one.
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(resourceId));
    // The wrapper destroys the menu on every path where the window did not take it over.
    CMenuHandle menu(LoadMenuW(instance, MAKEINTRESOURCEW(resourceId)));

    std::wstring title = LoadStr(resourceId);
    if (title.empty()) {
        CWinApp* app = AfxGetApp();
        title = app != nullptr ? app->m_strAppName : L"";
    } else {
        // Keeps only the text before the first line break: "Editor\nDoc" gives "Editor". With no
        // break, find returns npos, min picks size(), and the string stays whole.
        title.resize(std::min(title.find(L'\n'), title.size()));
    }

    CREATESTRUCTW cs = {};
    // A null class name means registration failed, and it is tested before PreCreateWindow is
    // called.
    cs.lpszClass = RegisterWndClass(CS_DBLCLKS, ArrowCursor(),
                                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), icon);
    cs.lpszName = title.c_str();
    cs.style = style;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    cs.hwndParent = parent;
    cs.hMenu = menu.Get();
    cs.hInstance = instance;
    // The context travels through creation so that OnCreate can read it back from lpCreateParams.
    cs.lpCreateParams = context;
    if (cs.lpszClass == nullptr || !PreCreateWindow(cs))
        return FALSE;

    // Reset before CreateEx so that only a WM_NCCREATE from this creation can set it.
    m_bWindowCreated = false;
    // Uses the structure as PreCreateWindow left it, so an override may change the class, style,
    // position or menu.
    BOOL created = CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                            cs.hwndParent, cs.hMenu, cs.lpCreateParams);
    // Once the window existed it owned the menu, and destroyed it if creation failed.
    if (m_bWindowCreated && cs.hMenu == menu.Get())
        menu.Release();
    // Accelerators are loaded only once the window exists, so a failed creation adds no table.
    if (!created)
        return FALSE;
    // A missing accelerator resource makes LoadAccelTable return FALSE, which is ignored: the
    // frame still counts as created.
    LoadAccelTable(resourceId);
    return TRUE;
}

// The base changes nothing, and an override returning FALSE makes LoadFrame fail before any window
// exists.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCTW* cs)
{
    // The context is the one LoadFrame stored in lpCreateParams, and returning -1 from WM_CREATE
    // makes window creation fail.
    if (!OnCreateClient(cs, static_cast<CCreateContext*>(cs->lpCreateParams)))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTW*, CCreateContext* context)
{
    // Without a context or a view factory there is nothing to make, and that still counts as
    // success.
    if (context == nullptr || !context->m_newView)
        return TRUE;
    return CreateView(context) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (context == nullptr || !context->m_newView)
        return nullptr;
    // The factory returns a heap object, which is deleted here if its window cannot be created.
    CView* view = context->m_newView();
    if (view == nullptr)
        return nullptr;
    // An empty rect is enough here, because the pane gets its real size from the RecalcLayout that
    // follows WM_CREATE.
    RECT rect = {0, 0, 0, 0};
    if (!view->Create(WS_CHILD | WS_VISIBLE, rect, m_hWnd, id, context)) {
        delete view;
        return nullptr;
    }
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pActiveView;
    // Setting the same view again, including null to null, sends no notifications.
    if (view == old)
        return;
    // The member is updated before notifying, so handlers that call GetActiveView already see the
    // new view.
    m_pActiveView = view;
    if (!notify)
        return;
    // The old view is told first, then the new one, and both calls get the same (new, old) pair.
    if (old != nullptr)
        old->OnActivateView(FALSE, view, old);
    if (view != nullptr)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

CView* CFrameWnd::FindFirstPane() const
{
    // The view with the first pane's id, searched in depth: nested splitters give the
    // id to a splitter and to the view in its first pane alike.
    CView* found = nullptr;
    // EnumChildWindows visits all descendants, not only direct children; the callback stops at the
    // first window with the pane id that is a CView.
    EnumChildWindows(
        m_hWnd,
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (GetDlgCtrlID(hwnd) != AFX_IDW_PANE_FIRST)
                return TRUE;
            // Windows with this id that have no CView object, such as a splitter, are skipped and
            // the search goes on.
            CView* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(hwnd));
            if (view == nullptr)
                return TRUE;
            *reinterpret_cast<CView**>(param) = view;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    // The active view is chosen only when none is set, so a view set before this call is kept.
    if (m_pActiveView == nullptr) {
        CView* first = FindFirstPane();
        // Falls back to the document's first view when no child window carries the first pane id.
        if (first == nullptr && document != nullptr && !document->GetViews().empty())
            first = document->GetViews().front();
        // No notification here: activation is sent once below, after the views have been
        // initialised.
        SetActiveView(first, FALSE);
    }
    if (document != nullptr) {
        // Iterates a copy because OnInitialUpdate may add or remove views, and HasView skips any
        // view removed meanwhile.
        const std::vector<CView*> views = document->GetViews();
        for (CView* view : views) {
            if (document->HasView(view))
                view->OnInitialUpdate();
        }
    }
    // Old and new are both the active view, which marks a first activation with no previous view
    // to leave.
    if (m_pActiveView != nullptr)
        m_pActiveView->OnActivateView(TRUE, m_pActiveView, m_pActiveView);
    // The status bar shows the idle text from its first paint on, not in a second one.
    SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    if (makeVisible) {
        // The bars take their commands' states before they are first drawn: the
        // first idle pass would otherwise change some of them and draw those
        // buttons a second time.
        for (CControlBar* bar : CControlBar::FindBars(m_hWnd))
            bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        // Shown only after the bars are updated, and UpdateWindow then paints at once instead of
        // waiting for WM_PAINT.
        ShowWindow(SW_SHOW);
        ::UpdateWindow(m_hWnd);
    }
}

// Null text is sent as an empty string, so OnSetMessageString clears the bar rather than reading a
// null pointer.
void CFrameWnd::SetMessageText(const wchar_t* text)
{
    ::SendMessageW(m_hWnd, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : L""));
}

// With lParam 0, OnSetMessageString looks the text up by id; id 0 then shows an empty string.
void CFrameWnd::SetMessageText(UINT id)
{
    ::SendMessageW(m_hWnd, WM_SETMESSAGESTRING, id, 0);
}

void CFrameWnd::GetMessageString(UINT id, std::wstring& text) const
{
    text = LoadStr(id);
    size_t end = text.find(L'\n');
    if (end != std::wstring::npos)
        text.resize(end);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // The previous id is returned so a caller can restore the earlier prompt.
    UINT previous = m_nIDLastMessage;
    std::wstring text;
    // The idle text comes from the framework strings, not GetMessageString, so an override for
    // command prompts leaves it alone.
    if (wParam == AFX_IDS_IDLEMESSAGE)
        text = AfxGetFrameworkString(AFX_IDS_IDLEMESSAGE);
    else if (wParam != 0)
        GetMessageString(static_cast<UINT>(wParam), text);
    else if (lParam != 0)
        text = reinterpret_cast<const wchar_t*>(lParam);
    ShowMessageText(text.c_str());
    // Text passed by pointer has wParam 0, so the recorded last id becomes 0.
    m_nIDLastMessage = static_cast<UINT>(wParam);
    return previous;
}

void CFrameWnd::ShowMessageText(const wchar_t* text)
{
    HWND bar = GetMessageBar();
    if (bar != nullptr)
        ::SetWindowTextW(bar, text);
}

HWND CFrameWnd::GetMessageBar() const
{
    return ::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR);
}

void CFrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu)
{
    // The system sends flags 0xFFFF with a null menu when the menu closes, so the bar returns to
    // the idle text.
    if (flags == 0xFFFF && menu == nullptr) {
        SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    } else if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP)) != 0) {
        SetMessageText(L"");
    } else if (item >= 0xF000 && item < 0xF1F0) {
        // The system menu's commands have their prompts at AFX_IDS_SCFIRST on.
        SetMessageText(static_cast<UINT>(AFX_IDS_SCFIRST + ((item - 0xF000) >> 4)));
    } else {
        // Any other item is a command id whose prompt GetMessageString reads; a system item such
        // as 0xF020 took the branch above, giving AFX_IDS_SCFIRST + (0x20 >> 4) = AFX_IDS_SCFIRST
        // + 2.
        SetMessageText(item);
    }
}

void CFrameWnd::OnInitMenuPopup(HMENU popup, UINT, BOOL sysMenu)
{
    // The system menu and a null popup get no update handlers.
    if (sysMenu || popup == nullptr)
        return;
    CCmdUI state;
    state.m_hMenu = popup;
    // The count is read again after each item: a handler may rebuild part of the menu
    // (the recent-file list replaces its placeholder by its entries).
    for (int index = 0; index < GetMenuItemCount(popup); ++index) {
        UINT id = GetMenuItemID(popup, index);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // separator or submenu
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(index);
        // m_nIndexMax is read again on each pass, so a handler that inserts items sees the current
        // count.
        state.m_nIndexMax = static_cast<UINT>(GetMenuItemCount(popup));
        // System commands have no handlers here and stay as the system set them.
        state.DoUpdate(this, id < 0xF000);
    }
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // lParam is nonzero only for a control's notification; menu and accelerator commands go
    // straight to routing.
    if (lParam != 0 && AfxReflectNotify(WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    return AfxRouteCommandMessage(this, wParam, lParam);
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A WM_NOTIFY without an NMHDR is left to default processing.
    if (lParam == 0)
        return FALSE;
    if (AfxReflectNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    return OnNotifyMsg(reinterpret_cast<NMHDR*>(lParam), FALSE, result);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    return CControlBar::FromId(m_hWnd, id);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show)
{
    // A bar without a window is ignored, and no layout runs.
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    bar->Show(show);
    RecalcLayout();
}

BOOL CFrameWnd::SaveBarState(const wchar_t* prefix) const
{
    return AfxSaveBarState(m_hWnd, prefix);
}

BOOL CFrameWnd::LoadBarState(const wchar_t* prefix)
{
    // Layout runs again only when a saved state was applied.
    if (!AfxLoadBarState(m_hWnd, prefix))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    // Toggles the bar: a shown bar is hidden and a hidden one shown, with the command id doubling
    // as the bar's window id.
    if (bar != nullptr)
        ShowControlBar(bar, !bar->IsVisible());
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI)
{
    CControlBar* bar = GetControlBar(cmdUI->m_nID);
    // Without a bar, the menu item is disabled and unchecked.
    cmdUI->Enable(bar != nullptr);
    cmdUI->SetCheck(bar != nullptr && bar->IsVisible() ? 1 : 0);
}

const CCommandMap& CFrameWnd::GetCommandMap() const
{
    // Built on the first call as a function-local static, with CWnd's map chained as its base.
    static const CCommandMap map =
        CCommandMap(&CWnd::GetCommandMap())
            .OnRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
            .OnUpdateRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
            .On(ID_HELP_FINDER, &CFrameWnd::OnHelpFinder)
            .On(ID_DEFAULT_HELP, &CFrameWnd::OnHelpFinder)
            .On(ID_HELP, &CFrameWnd::OnHelp)
            .On(ID_CONTEXT_HELP, &CFrameWnd::OnContextHelp);
    return map;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe)
{
    // The active view is asked first, then the frame's own map, then the application, and the
    // first that handles the command ends the search, probes included.
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id, code, cmdUI, probe))
        return TRUE;
    if (CCmdTarget::OnCmdMsg(id, code, cmdUI, probe))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code, cmdUI, probe);
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId)
{
    HACCEL table = LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId));
    if (table == nullptr)
        return FALSE;
    // Appended, so a table added earlier is tried before it in PreTranslateMessage.
    AddAccelTable(table);
    return TRUE;
}

void CFrameWnd::AddAccelTable(HACCEL table)
{
    if (table != nullptr)
        m_accelTables.push_back(table);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages can be accelerators; every other message passes through untouched.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    for (HACCEL table : m_accelTables) {
        // The first table that translates the message ends the search.
        if (TranslateAcceleratorW(m_hWnd, table, msg))
            return TRUE;
    }
    return FALSE;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // A re-entry guard: a bar that resizes the frame while handling WM_SIZEPARENT would otherwise
    // start a nested layout.
    if (m_bInRecalcLayout || m_bHoldLayout || m_hWnd == nullptr)
        return;
    m_bInRecalcLayout = true;
    std::vector<HWND> bars;
    // The pane is kept out of the bar list and gets whatever rectangle remains.
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    // Bars are visited in child z-order, and each takes its strip from what earlier bars left.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child != pane && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0)
            bars.push_back(child);
    }
    // The count is the bars plus the pane; if BeginDeferWindowPos fails, hdwp is null and the pane
    // is moved directly.
    SIZEPARENTPARAMS params = {BeginDeferWindowPos(static_cast<int>(bars.size()) + 1), {}};
    ::GetClientRect(m_hWnd, &params.rect);
    // Recorded before the bars run, so a WM_SIZE reporting this same size does not lay out again.
    m_laidOutSize = {params.rect.right, params.rect.bottom};
    for (HWND bar : bars)
        ::SendMessageW(bar, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&params));
    if (pane != nullptr) {
        const RECT& r = params.rect;
        // Clamped because bars can take more than the client area: a 100-pixel-high client with
        // 120 pixels of bars leaves -20, which is moved as 0.
        int width = std::max(0L, r.right - r.left);
        int height = std::max(0L, r.bottom - r.top);
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (params.hdwp != nullptr)
            params.hdwp = DeferWindowPos(params.hdwp, pane, nullptr, r.left, r.top, width, height, flags);
        else
            ::SetWindowPos(pane, nullptr, r.left, r.top, width, height, flags);
    }
    if (params.hdwp != nullptr)
        EndDeferWindowPos(params.hdwp);
    // Cleared last, so any call arriving during the moves above returns at once.
    m_bInRecalcLayout = false;
}

void CFrameWnd::OnClose()
{
    // The document's closing destroys its frames and then deletes the document.
    CDocument* document = GetActiveDocument();
    // Only a document from a template goes through OnCloseDocument, and nothing touches the frame
    // after that call.
    if (document != nullptr && document->GetDocTemplate() != nullptr) {
        document->OnCloseDocument();
        return;
    }
    // With no template-managed document, only the window is destroyed.
    DestroyWindow();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Tells LoadFrame that the window came into being and so took over the menu.
        m_bWindowCreated = true;
        break;
    case WM_CREATE: {
        // Holds layout so that RecalcLayout calls from OnCreate and from view creation return at
        // once.
        m_bHoldLayout = true;
        const int result = OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        m_bHoldLayout = false;
        // Only a successful creation is laid out; -1 goes back to the system, which then fails
        // CreateEx.
        if (result != -1)
            RecalcLayout();
        return result;
    }
    case WM_SIZE:
        // The bars and panes change only through RecalcLayout: a size the layout
        // was made for already (the first showing reports it again) needs none.
        if (wParam != SIZE_MINIMIZED &&
            (LOWORD(lParam) != m_laidOutSize.cx || HIWORD(lParam) != m_laidOutSize.cy))
            RecalcLayout();
        return 0;
    case WM_SETFOCUS:
        // The frame passes the focus on to the pane the user worked in last.
        if (m_pActiveView != nullptr && m_pActiveView->IsWindow()) {
            ::SetFocus(m_pActiveView->m_hWnd);
            return 0;
        }
        break;
    case WM_COMMAND:
        // Unhandled commands fall through to CWnd::WindowProc.
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        // result holds the handler's answer only when OnNotify returns TRUE.
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    }
    case WM_INITMENUPOPUP:
        // For this message, lParam's low word is the item index and its high word flags the window
        // menu.
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MENUSELECT:
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_SETMESSAGESTRING:
        return OnSetMessageString(wParam, lParam);
    case WM_IDLEUPDATECMDUI:
        // The frame has nothing of its own to update, so it answers 0 without default processing.
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_HELP:
        OnHelpInfo(reinterpret_cast<const HELPINFO*>(lParam));
        // TRUE tells the system that the help request was handled.
        return TRUE;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Clearing the flag ends TrackHelpClick's loop when the mouse is taken away.
        m_bTrackingHelp = false;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    // Only destroying the main window posts the quit message that ends the message loop.
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}
