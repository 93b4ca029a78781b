#include "framework/PropertySheet.h"

#include "framework/App.h"

namespace {

// The sheet that DoModal is showing on this thread, for the sheet's callback,
// which learns nothing but the window.
thread_local CPropertySheet* t_pShowing = nullptr;

}  // namespace

// ---- CPropertyPage ----------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId) : CDialog(templateId), m_psp{}
{
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_DEFAULT;
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
    m_psp.pfnDlgProc = &CPropertyPage::PageProc;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
}

CPropertyPage::~CPropertyPage() = default;

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // As for a dialog: the page subclasses its window at WM_INITDIALOG, whose lParam
    // is the system's copy of the page description, and from then on every message
    // goes through CWnd::WindowProc; this procedure only asks for the default.
    if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd) != nullptr)
        return FALSE;
    const auto* description = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* page = description != nullptr ? reinterpret_cast<CPropertyPage*>(description->lParam) : nullptr;
    if (page == nullptr || !page->SubclassWindow(hwnd))
        return FALSE;
    try {
        return page->Dispatch(WM_INITDIALOG, wParam, lParam);
    } catch (...) {
        ReportWindowException(WM_INITDIALOG);
        return TRUE;
    }
}

// ---- CPropertySheet ----------------------------------------------------------------

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent)
    : m_strCaption(caption != nullptr ? caption : L""), m_pParentWnd(parent)
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (page != nullptr)
        m_pages.push_back(page);
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT message, LPARAM) noexcept
{
    // Once the sheet's window exists its messages go through the framework's dispatch.
    if (message == PSCB_INITIALIZED && t_pShowing != nullptr && t_pShowing->m_hWnd == nullptr)
        t_pShowing->SubclassWindow(hwnd);
    return 0;
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd != nullptr || m_pages.empty())
        return -1;
    std::vector<PROPSHEETPAGEW> pages;
    pages.reserve(m_pages.size());
    for (CPropertyPage* page : m_pages) {
        pages.push_back(page->GetPageDescription());
        pages.back().hInstance = AfxGetResourceHandle();
    }
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : AfxGetMainHwnd();
    // A child window (a pane) cannot own a sheet: its top-level window does.
    if (owner != nullptr)
        owner = ::GetAncestor(owner, GA_ROOT);

    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    header.hwndParent = owner;
    header.hInstance = AfxGetResourceHandle();
    header.pszCaption = m_strCaption.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = 0;
    header.ppsp = pages.data();
    header.pfnCallback = &CPropertySheet::SheetCallback;

    CPropertySheet* const outer = t_pShowing;
    t_pShowing = this;
    // Positive after OK, 0 after Cancel or the close box, -1 on failure.
    const INT_PTR result = ::PropertySheetW(&header);
    t_pShowing = outer;
    if (m_hWnd != nullptr)
        UnsubclassWindow();  // a sheet that failed part way
    if (result < 0)
        return -1;
    return result > 0 ? IDOK : IDCANCEL;
}
