// CMainFrame: which help page belongs to which part of the window.
#include "app/MainFrame.h"

#include "app/AddressBar.h"
#include "app/HelpTopics.h"
#include "framework/Dialog.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

namespace {

bool IsWindowOf(const CWnd* wnd, HWND hwnd)
{
    return wnd != nullptr && hwnd != nullptr && wnd->m_hWnd == hwnd;
}

}  // namespace

// The window and its ancestors are looked at in turn (a list's header, the combo
// box's edit field and a dialog's controls find the page of what holds them); a
// window of the frame that is part of no pane gets the window's page, and no window
// at all the general page.
std::wstring CMainFrame::GetHelpTopic(HWND window) const
{
    if (window == nullptr)
        return helptopic::kContents;
    for (HWND hwnd = window; hwnd != nullptr && hwnd != m_hWnd; hwnd = ::GetParent(hwnd)) {
        if (IsWindowOf(GetLeftView(), hwnd))
            return helptopic::kTree;
        if (IsWindowOf(GetListView(), hwnd))
            return helptopic::kValueList;
        if (IsWindowOf(GetSearchView(), hwnd))
            return helptopic::kSearchPane;
        if (IsWindowOf(m_pAddressBar.get(), hwnd))
            return helptopic::kAddressBar;
        if (const CDialog* dialog = dynamic_cast<const CDialog*>(CWnd::FromHandlePermanent(hwnd))) {
            if (dialog->GetTemplateId() == IDD_OPTIONS)
                return helptopic::kOptions;
            break;
        }
    }
    return helptopic::kWindow;
}
