// CMainFrame: which help page belongs to which part of the window.
#include "app/MainFrame.h"

#include "app/AddressBar.h"
#include "app/HelpTopics.h"
#include "framework/Dialog.h"
#include "framework/PropertySheet.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>

namespace {

bool IsWindowOf(const CWnd* wnd, HWND hwnd)
{
    return wnd != nullptr && hwnd != nullptr && wnd->m_hWnd == hwnd;
}

// The program's own dialogs, by their templates, and their pages.
struct DialogTopic {
    UINT templateId;
    const wchar_t* topic;
};
constexpr DialogTopic kDialogTopics[] = {
    {IDD_OPTIONS, helptopic::kOptions},
    {IDD_FIND, helptopic::kFind},
    {IDD_GOTO, helptopic::kGoTo},
    {IDD_NEW_BOOKMARK, helptopic::kBookmarks},
    {IDD_VALUE, helptopic::kValueEditor},
    {IDD_KEY_PROPERTIES, helptopic::kKeyProperties},
    {IDD_ABOUTBOX, helptopic::kAbout},
};

// The page of one of our dialogs; null for a dialog of another template.
const wchar_t* TopicOfDialog(const CDialog& dialog)
{
    for (const DialogTopic& entry : kDialogTopics) {
        if (entry.templateId == dialog.GetTemplateId())
            return entry.topic;
    }
    return nullptr;
}

}  // namespace

// The window and its ancestors are looked at in turn (a list's header, the combo
// box's edit field and a dialog's controls find the page of what holds them); a
// window of the frame that is part of no pane gets the window's page, and no window
// at all the general page. A property sheet's own buttons and tabs lie outside its
// pages: they get the page of the sheet's current page.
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
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (dynamic_cast<const CPropertySheet*>(wnd) != nullptr) {
            const HWND page = reinterpret_cast<HWND>(::SendMessageW(hwnd, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (const CDialog* dialog = dynamic_cast<const CDialog*>(CWnd::FromHandlePermanent(page))) {
                if (const wchar_t* topic = TopicOfDialog(*dialog))
                    return topic;
            }
            break;
        }
        if (const CDialog* dialog = dynamic_cast<const CDialog*>(wnd)) {
            if (const wchar_t* topic = TopicOfDialog(*dialog))
                return topic;
            // A page of a sheet goes on to its sheet; any other dialog has no page.
            if (dynamic_cast<const CPropertyPage*>(dialog) == nullptr)
                break;
        }
    }
    return helptopic::kWindow;
}
