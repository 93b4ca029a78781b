// CGotoDlg: the modal go-to-key dialog (Ctrl+G). It proposes a registry path found
// in the clipboard's text, else the newest text of the "GoTo" list that it shares
// with the address bar, and lists that list's texts sorted. OK records the text in
// the list; the caller navigates.
#pragma once

#include <string>
#include <string_view>

#include "document/RecentStrings.h"
#include "framework/Dialog.h"
#include "res/resource.h"

class CGotoDlg : public CDialog {
public:
    enum { IDD = IDD_GOTO };

    // Loads the list and picks the proposal (clipboard first) at once.
    explicit CGotoDlg(CWnd* parent = nullptr);
    ~CGotoDlg() override;

    CRecentLocations m_recentGoTo;
    CWnd m_combo;            // the path combo box (control 1039)
    std::wstring m_strPath;  // the path text; after OK the text as typed

    // The base shows the path text, then the list's texts go into the combo box.
    BOOL OnInitDialog() override;

    // The registry path in a text: from the first place where one of the root
    // markers (HKEY_, HKLM, LOCAL_MACHINE, ...) begins, case ignored, to the end,
    // with every control character left out. "" when no marker is found.
    static std::wstring PickPathFromText(std::wstring_view text);
    // The clipboard's Unicode text, read only within its block: up to the first NUL
    // or the block's last whole character. "" when there is none or it cannot be opened.
    static std::wstring ReadClipboardText();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // A non-empty text goes to the front of the list, which is saved; then IDOK.
    void OnOK() override;
};
