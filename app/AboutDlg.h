// CAboutDlg: the about box. It shows the program's icon, its version and the full
// path of the running program file, and two links drawn like web links: the
// maker's home page and contact page. A click on the icon opens Explorer with the
// program file selected.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    // The box is owned by the application's main window.
    CAboutDlg();
    ~CAboutDlg() override;

    // Fills the path, underlines the links, shows the version and puts the focus on OK.
    BOOL OnInitDialog() override;

    // The long form of the running program's path (shown in the path field).
    const std::wstring& GetProgramPath() const { return m_strProgramPath; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CCommandMap& GetCommandMap() const override;

    // Draws a link button: its caption in blue on the face colour, with a focus
    // rectangle around the caption when the button has the focus.
    void OnDrawItem(DRAWITEMSTRUCT* item);
    // The hand over the links, the picture and the icon. TRUE when a cursor was set.
    BOOL OnSetCursor();
    // TRUE when the control exists and the pointer lies inside its window.
    BOOL IsCursorOverItem(int id) const;

    void OnHomePage();
    void OnContact();
    void OnContactPicture();
    void OnProgramIcon();

private:
    HCURSOR m_hLinkCursor;
    CGdiFont m_linkFont;
    std::wstring m_strProgramPath;
};

// The long form of a path; the path as given when it cannot be converted or its
// long form does not fit in MAX_PATH characters.
std::wstring LongPathOrAsGiven(const std::wstring& path);

// Explorer's full path in the Windows folder, "" when that folder is unknown. Never
// the bare name, which would be looked for in the program's own folder first.
std::wstring ExplorerPath();
