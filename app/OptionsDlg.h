// COptionsDlg: the modal options dialog: the number format of DWORD and QWORD
// data, whether the last key is reopened at start-up, and whether the window
// layout is saved on exit (that flag belongs to the caller, the main frame).
#pragma once

#include "framework/Dialog.h"
#include "res/resource.h"

class COptionsDlg : public CDialog {
public:
    enum { IDD = IDD_OPTIONS };

    explicit COptionsDlg(CWnd* parent = nullptr);
    ~COptionsDlg() override;

    int m_nNumberFormat;     // index of the format's combo selection; -1 for none
    BOOL m_bSaveLayout;      // set by the caller and read back after IDOK
    BOOL m_bRestoreLastKey;

    // Shows the current number format, then lets the base fill and load the controls.
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Stores the number format and the restore option at once and tells the
    // views, on every OK, changed or not.
    void OnOK() override;
};
