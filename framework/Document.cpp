/*
 * Ties views to their document and loads and saves the document through an archive. Each view sits
 * in its document's m_views and points back through m_pDocument; AddView and RemoveView keep both
 * sides in step, and the destructor of either side cuts the link. CView::Create joins the document
 * before its window exists and uses a thread-local WH_CBT hook to attach the object to a
 * control-class window before its first message. Opening and saving run Serialize over a CArchive
 * and report failures in a message box; OnCloseDocument destroys the frames, then hands the
 * document to its template for deletion.
 */
#include "framework/Document.h"

#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"

#include <algorithm>

// ---- CView ------------------------------------------------------------------

CView::~CView()
{
    // Clears the frame's active view so the frame keeps no pointer to a deleted view.
    if (m_hWnd != nullptr) {
        CFrameWnd* frame = GetParentFrame();
        if (frame != nullptr && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
    }
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    HWND desktop = ::GetDesktopWindow();
    // Follows parents, not owners, up to the desktop and returns the nearest ancestor whose
    // attached object is a CFrameWnd; null when there is none.
    for (HWND hwnd = ::GetAncestor(m_hWnd, GA_PARENT); hwnd != nullptr && hwnd != desktop;
         hwnd = ::GetAncestor(hwnd, GA_PARENT)) {
        if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(hwnd)))
            return frame;
    }
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Only when the caller chose no class: double-clicks, the arrow cursor and the window colour
    // (COLOR_WINDOW + 1 is how a system colour is given as a class brush).
    if (cs.lpszClass == nullptr)
        cs.lpszClass = RegisterWndClass(CS_DBLCLKS, ArrowCursor(),
                                        reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // A failed registration stops Create before any window is made.
    return cs.lpszClass != nullptr;
}

namespace {

// The view whose window is being created on this thread, until its window is caught.
thread_local CView* t_viewBeingCreated = nullptr;

// Removes the thread's window-creation hook when the creation is over.
class CCreationHook {
public:
    // Saves the view of an enclosing creation so the destructor can restore it; the hook watches
    // only the current thread.
    CCreationHook(HOOKPROC proc, CView* view)
        : m_hook(SetWindowsHookExW(WH_CBT, proc, nullptr, GetCurrentThreadId())), m_previous(t_viewBeingCreated)
    {
        t_viewBeingCreated = view;
    }
    ~CCreationHook()
    {
        t_viewBeingCreated = m_previous;
        if (m_hook != nullptr)
            UnhookWindowsHookEx(m_hook);
    }
    CCreationHook(const CCreationHook&) = delete;
    CCreationHook& operator=(const CCreationHook&) = delete;

private:
    HHOOK m_hook;
    CView* m_previous;
};

}  // namespace

LRESULT CALLBACK CView::CatchControlWindow(int code, WPARAM wParam, LPARAM lParam)
{
    // The first window created is the view's own. A window of a control class is
    // subclassed here, before its first message, so that the view sees WM_NCCREATE and
    // WM_CREATE; a window of the framework's own classes attaches itself.
    if (code == HCBT_CREATEWND && t_viewBeingCreated != nullptr) {
        CView* view = t_viewBeingCreated;
        // Cleared at once, so only the first window created on this thread during Create is
        // caught, not the children made from its WM_CREATE.
        t_viewBeingCreated = nullptr;
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
        // Windows whose procedure is the framework's thunk attach themselves and are left alone.
        if (view->m_hWnd == nullptr && proc != &CWnd::WndProcThunk)
            view->SubclassWindow(hwnd);
    }
    // Every hook call is passed on, whatever it was.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CView::Create(DWORD style, const RECT& rect, HWND parent, UINT id, CCreateContext* context)
{
    CREATESTRUCTW cs = {};
    cs.style = style;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = parent;
    // For a child window hMenu carries the control id.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
    cs.hInstance = GetModuleHandleW(nullptr);
    cs.lpCreateParams = context;
    if (!PreCreateWindow(cs))
        return FALSE;
    // Joining before the window exists lets messages during creation already see m_pDocument.
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    // A window destroyed during a failed creation must not take the object with it.
    BOOL autoDelete = m_bAutoDelete;
    // With auto-delete off, PostNcDestroy does not delete the object if the window is destroyed
    // during creation; the saved value is restored after.
    m_bAutoDelete = FALSE;
    BOOL created = FALSE;
    {
        CCreationHook hook(&CView::CatchControlWindow, this);
        created = CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                           cs.hwndParent, cs.hMenu, cs.lpCreateParams);
    }
    m_bAutoDelete = autoDelete;
    // A view whose window was never made leaves the document it joined above.
    if (!created && m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
    return created;
}

void CView::OnUpdate(CView*, LPARAM, void*)
{
}

void CView::OnInitialUpdate()
{
    // The initial update is a full update with no sender or hint.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnActivateView(BOOL activate, CView* activated, CView*)
{
    // Only the view being activated takes the focus.
    if (!activate || activated != this || m_hWnd == nullptr)
        return;
    HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    // The focus moves only when the view's top-level window is the active one, so a background
    // window does not take it.
    if (top != nullptr && ::GetActiveWindow() == top)
        ::SetFocus(m_hWnd);
}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe)
{
    // The view's own map is tried first, so its handler wins over the document's for the same id.
    if (CCmdTarget::OnCmdMsg(id, code, cmdUI, probe))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, cmdUI, probe);
}

BOOL CView::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Commands posted to the view's own window.
        if (AfxRouteCommandMessage(this, wParam, lParam))
            return 0;
        break;
    case WM_MOUSEACTIVATE: {
        // Clicking a pane makes it the active view.
        LRESULT result = DefWindowProcW(message, wParam, lParam);
        if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
            return result;
        CFrameWnd* frame = GetParentFrame();
        if (frame != nullptr && frame->GetActiveView() != this)
            frame->SetActiveView(this);
        return result;
    }
    case WM_DESTROY: {
        // Cleared before the window is gone, so the frame keeps no active view without a window.
        CFrameWnd* frame = GetParentFrame();
        if (frame != nullptr && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CView::PostNcDestroy()
{
    // The last message a window receives; auto-delete views free themselves here.
    if (m_bAutoDelete)
        delete this;
}

// ---- CDocument: views ---------------------------------------------------------

CDocument::~CDocument()
{
    // The views outlive the document; clearing their pointers keeps ~CView from calling RemoveView
    // on a freed document.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view)
{
    // A view already in the list is not added twice.
    if (view == nullptr || HasView(view))
        return;
    // A view belongs to one document at a time, so it first leaves its former one.
    if (view->m_pDocument != nullptr && view->m_pDocument != this)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it != m_views.end()) {
        m_views.erase(it);
        view->m_pDocument = nullptr;
    }
}

BOOL CDocument::HasView(const CView* view) const
{
    return std::find(m_views.begin(), m_views.end(), view) != m_views.end();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* argument)
{
    UpdateAllViewsUntil(sender, hint, argument, [] { return false; });
}

void CDocument::UpdateAllViewsUntil(CView* sender, LPARAM hint, void* argument,
                                    const std::function<bool()>& superseded)
{
    // A copy, because OnUpdate may add or remove views; removed views are skipped by HasView and
    // views added meanwhile get no update.
    const std::vector<CView*> snapshot = m_views;
    for (CView* view : snapshot) {
        // Asked before each view, so a newer update can stop the remaining views from being
        // updated.
        if (superseded())
            return;
        if (view == sender || !HasView(view))
            continue;
        view->OnUpdate(sender, hint, argument);
    }
}

// ---- CDocument: name and file form ------------------------------------------

BOOL CDocument::SetPathName(const wchar_t* path, BOOL addToMru)
{
    if (path == nullptr || *path == L'\0')
        return FALSE;
    wchar_t full[MAX_PATH];
    wchar_t* fileName = nullptr;
    // A result of MAX_PATH or more is the buffer size the full path would need, so such paths are
    // refused.
    DWORD length = GetFullPathNameW(path, MAX_PATH, full, &fileName);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    m_strPathName.assign(full, length);
    // fileName points at the last component inside full, so "C:\dir\x.s2r" gets the title "x.s2r".
    SetTitle(fileName != nullptr ? fileName : full);
    if (addToMru) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName.c_str());
    }
    return TRUE;
}

void CDocument::SetTitle(const wchar_t* title)
{
    m_strTitle = title != nullptr ? title : L"";
}

void CDocument::Serialize(CArchive&)
{
}

void CDocument::DeleteContents()
{
}

BOOL CDocument::OnNewDocument()
{
    // Clears the contents and the path; the title is set by the caller.
    DeleteContents();
    m_strPathName.clear();
    return TRUE;
}

namespace {

// "Cannot open the file C:\x.s2r." and, for a system error, its text on a new line.
void ReportFileError(UINT messageId, const wchar_t* path, DWORD error)
{
    std::wstring text = Format(AfxGetFrameworkString(messageId).c_str(), path);
    // A format error gets no system error text; other errors add it on a second line when the
    // system has any.
    std::wstring cause = messageId == AFX_IDP_FAILED_INVALID_FORMAT ? L"" : SystemErrorText(error);
    if (!cause.empty())
        text += L"\n" + cause;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

BOOL CDocument::OnOpenDocument(const wchar_t* path)
{
    // Read access shared with other readers, and only for a file that already exists.
    CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ReportFileError(AFX_IDP_FAILED_TO_OPEN_DOC, path, GetLastError());
        return FALSE;
    }
    // Contents are cleared only after the file opened, so a file that cannot be opened leaves the
    // document as it was.
    DeleteContents();
    CArchive ar(file.Get(), CArchive::load);
    Serialize(ar);
    if (!ar.IsOk()) {
        // A format error gets its own message and no system text.
        UINT messageId = ar.IsFormatError() ? AFX_IDP_FAILED_INVALID_FORMAT : AFX_IDP_FAILED_TO_OPEN_DOC;
        ReportFileError(messageId, path, ar.GetError());
        return FALSE;
    }
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const wchar_t* path)
{
    // CREATE_ALWAYS replaces an existing file; no sharing while it is written.
    CFileHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ReportFileError(AFX_IDP_FAILED_TO_SAVE_DOC, path, GetLastError());
        return FALSE;
    }
    CArchive ar(file.Get(), CArchive::store);
    Serialize(ar);
    if (!ar.Flush()) {
        // The handle is closed before the partly written file is deleted.
        file.Reset();
        DeleteFileW(path);
        ReportFileError(AFX_IDP_FAILED_TO_SAVE_DOC, path, ar.GetError());
        return FALSE;
    }
    return TRUE;
}

BOOL CDocument::DoSave(const wchar_t* path, BOOL replace)
{
    std::wstring fileName = path != nullptr ? path : L"";
    if (fileName.empty()) {
        FileDialogRequest request;
        request.openFileDialog = FALSE;
        request.fileName = m_strPathName;
        if (request.fileName.empty()) {
            // Without a path the title is proposed, cut at the first ':', '/' or '\': "a:b"
            // becomes "a"; with none found, min keeps the whole title.
            request.fileName = m_strTitle;
            request.fileName.resize(std::min(request.fileName.find_first_of(L":/\\"), request.fileName.size()));
        }
        if (m_pDocTemplate != nullptr)
            m_pDocTemplate->FillFileDialog(request);
        // The proposed name always carries the document's extension.
        const std::wstring& ext = request.defaultExt;
        // Appends the extension unless the name already ends with it, regardless of case:
        // "Untitled" with "s2r" becomes "Untitled.s2r", "x.S2R" stays.
        if (!ext.empty() && !request.fileName.empty() &&
            !EqualsNoCase(Right(request.fileName, ext.size() + 1), L"." + ext))
            request.fileName += L"." + ext;
        request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
        if (!AfxShowFileDialog(request, fileName))
            return FALSE;
    }
    if (!OnSaveDocument(fileName.c_str()))
        return FALSE;
    // Without replace the document is saved as a copy and keeps its path and title.
    if (replace)
        SetPathName(fileName.c_str(), TRUE);
    return TRUE;
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr, TRUE);
}

const CCommandMap& CDocument::GetCommandMap() const
{
    // Built once, chained to the base map so its entries stay reachable.
    static const CCommandMap map = CCommandMap(&CCmdTarget::GetCommandMap()).On(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs);
    return map;
}

void CDocument::OnCloseDocument()
{
    // Destroying a frame destroys its views, which leave the document.
    std::vector<HWND> frames;
    // Frame handles are gathered first because destroying a frame removes views from m_views; a
    // frame shared by several views is listed once.
    for (CView* view : m_views) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame->m_hWnd) == frames.end())
            frames.push_back(frame->m_hWnd);
    }
    for (HWND frame : frames)
        ::DestroyWindow(frame);
    DeleteContents();
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);  // deletes this document
}

CDocument* AfxGetActiveDocument()
{
    // Null when the main window is not a frame.
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return frame != nullptr ? frame->GetActiveDocument() : nullptr;
}

BOOL AfxReflectNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_NOTIFY names the sending control in its NMHDR; WM_COMMAND carries the control's handle in
    // lParam.
    HWND child = nullptr;
    if (message == WM_NOTIFY && lParam != 0)
        child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    else if (message == WM_COMMAND)
        child = reinterpret_cast<HWND>(lParam);
    CView* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(child));
    if (view == nullptr)
        return FALSE;
    LRESULT answer = 0;
    // The answer is passed back only when the view handled the notification.
    if (!view->OnChildNotify(message, wParam, lParam, &answer))
        return FALSE;
    if (result != nullptr)
        *result = answer;
    return TRUE;
}
