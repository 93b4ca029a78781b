// CPropertySheet and CPropertyPage: modal property sheets over the common
// controls' PropertySheetW. Each page is a dialog from a resource template that
// goes through the framework's dialog dispatch (CDialog: OnInitDialog, the command
// map, every message through CWnd::WindowProc); the sheet's own window goes
// through CWnd::WindowProc too while it is shown. Only what a sheet of
// information pages needs: no wizard mode, no apply handling of the pages'.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/Dialog.h"

class CPropertyPage : public CDialog {
public:
    // The page on the dialog template; its caption is the tab's title.
    explicit CPropertyPage(UINT templateId);
    ~CPropertyPage() override;

    // The page's description for PropertySheetW; valid while the object lives.
    const PROPSHEETPAGEW& GetPageDescription() const { return m_psp; }

    // A page is never shown by itself: its sheet shows it.
    INT_PTR DoModal() override { return -1; }

private:
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    PROPSHEETPAGEW m_psp;
};

class CPropertySheet : public CWnd {
public:
    // A sheet with the caption, owned by the parent's top-level window, or else
    // by the main window.
    explicit CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr);
    ~CPropertySheet() override;

    // The page must outlive DoModal.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    // Shows the sheet modally with its pages, the first one active. IDOK when it
    // was closed with OK, IDCANCEL otherwise, -1 when it could not be shown.
    INT_PTR DoModal();

private:
    static int CALLBACK SheetCallback(HWND hwnd, UINT message, LPARAM lParam) noexcept;

    std::wstring m_strCaption;
    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;
};
