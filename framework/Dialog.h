// CDialog: modal dialogs from resources (or from a template built in memory),
// dispatched through CWnd::WindowProc like every other window, with data
// exchange between the controls and the dialog's members (CDataExchange and
// the DDX_ functions). OK and Cancel reach OnOK and OnCancel; every other
// command and control notification goes to the dialog's command map.
//
// Dialog initialisation data: a resource of type 240 with the dialog's id holds
// entries that the base OnInitDialog applies before the controls are loaded
// from the members. The entries follow each other without padding:
//   WORD   control id; 0 ends the data
//   WORD   what to do; 0x0403 adds the text to a combo box (CB_ADDSTRING)
//   DWORD  byte length of the text that follows, its terminating null included
//   BYTE[] the text, 8-bit in the system's ANSI code page
// An entry with another code is skipped. In the .rc file:
//   140 240
//   BEGIN
//       IDC_SOME_COMBO, 0x0403, 8L, "Decimal\0",
//       0
//   END
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/CmdTarget.h"
#include "framework/Wnd.h"

constexpr WORD kDlgInitResourceType = 240;
constexpr WORD kDlgInitAddComboString = 0x0403;

class CDialog;

// One exchange between the controls and the members: loading (controls from
// members) or saving (members from controls, with validation).
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

    // The control an exchange is about to read or write; it becomes the control
    // that Fail puts the focus on. A missing control fails the exchange.
    HWND PrepareCtrl(int id);
    // The same for an edit field, whose text Fail selects.
    HWND PrepareEditCtrl(int id);

    // Abandons the exchange: the dialog stays open with the focus on the last
    // prepared control, and UpdateData returns FALSE. Does not return.
    [[noreturn]] void Fail();

private:
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog from a template in memory instead of the resource; the
    // template must outlive DoModal. initData (may be null) replaces the
    // initialisation data resource.
    void InitModalIndirect(const DLGTEMPLATE* dialogTemplate, const BYTE* initData = nullptr,
                           DWORD initDataSize = 0);

    // Shows the dialog modally, owned by the parent or else by the main window.
    // Returns the code given to EndDialog (IDOK, IDCANCEL...), or -1 when the
    // dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // TRUE: members from controls (validated); FALSE: controls from members.
    // Returns FALSE when the exchange failed; the dialog then stays as it is.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT GetTemplateId() const { return m_nIDTemplate; }

    // Applies the initialisation data, then loads the controls from the members.
    // Return TRUE to let the system put the focus on the first control.
    virtual BOOL OnInitDialog();

protected:
    // Saves the members and ends the dialog with IDOK, unless the exchange fails.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL; the members keep their values.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    // Applies the initialisation data (the format is described at the top of
    // this file); TRUE when there were none or every entry was applied.
    BOOL ExecuteDlgInit();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    HWND ChooseOwner() const;
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    const BYTE* m_lpDialogInit = nullptr;
    DWORD m_nDialogInitSize = 0;
    BOOL m_bShownPosted = FALSE;  // the shown handler's message is on its way
};

// Data exchange for one control each; a CWnd member attached with DDX_Control
// stays attached while the dialog is shown and is attached again next time.
void DDX_Text(CDataExchange* pDX, int id, std::wstring& value);
// Saving fails, with a message, when the text is not a whole number that fits.
void DDX_Text(CDataExchange* pDX, int id, int& value);
// 0 unchecked, 1 checked, 2 indeterminate; other values show unchecked.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// id is the first radio button of a group (ended by the next WS_GROUP control);
// value is the index of the checked button, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// The selected item's index, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& value);
// The item text matching value (without regard to case) is selected; a combo
// box with an edit field that has no such item shows the text itself.
void DDX_CBString(CDataExchange* pDX, int id, std::wstring& value);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

// Tests drive modal dialogs that commands open deep inside the program: once a
// modal dialog is on screen and its message loop runs, the installed handler
// (if any) is called with it on the dialog's thread. Returns the previous handler; an empty one
// removes it.
using DialogShownHandler = std::function<void(CDialog&)>;
DialogShownHandler SetDialogShownHandler(DialogShownHandler handler);
