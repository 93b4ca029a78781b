/*
 * Runs modal dialogs through the framework's window procedure and moves values between a dialog's
 * controls and its members. DoModal passes the object as the creation parameter, and DialogProc
 * subclasses the window at WM_INITDIALOG; from then on WindowProc handles initialisation, OK,
 * Cancel and command routing. OnInitDialog first applies the initialisation data (combo box
 * strings from a resource or from InitModalIndirect's buffer), then loads the controls with
 * UpdateData(FALSE). A failing DDX_ routine throws through CDataExchange::Fail out of
 * DoDataExchange, and UpdateData catches it, so OnOK ends the dialog only after a complete save. A
 * process-wide shown handler, guarded by a mutex, is reached through a registered message posted
 * when a dialog first becomes visible.
 */
#include "framework/Dialog.h"

#include "framework/App.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"

#include <climits>
#include <cstring>
#include <mutex>

namespace {

// Thrown by CDataExchange::Fail and caught by CDialog::UpdateData only; it
// never leaves the framework.
struct DataExchangeFailure {};

// Guards g_shownHandler, which SetDialogShownHandler writes and CurrentShownHandler reads,
// possibly from different threads.
std::mutex g_shownLock;
DialogShownHandler g_shownHandler;

// Returns a copy taken under the lock, so the caller can run the handler after the lock is
// released even if another thread replaces it meanwhile.
DialogShownHandler CurrentShownHandler()
{
    std::lock_guard<std::mutex> guard(g_shownLock);
    return g_shownHandler;
}

// Posted to a modal dialog once it is initialised, when a shown handler is installed.
UINT ShownMessage()
{
    // A function-local static, so the message is registered once, on first use, and every later
    // call returns the same id.
    static const UINT message = RegisterWindowMessageW(L"Tolvaren.DialogShown");
    return message;
}

// Empty when CB_GETLBTEXTLEN answers CB_ERR, as for index -1 (no selection); the buffer has one
// extra character for the terminating null that CB_GETLBTEXT writes.
std::wstring ComboItemText(HWND combo, int index)
{
    LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    // Trims the buffer to the characters actually copied, and to nothing if CB_GETLBTEXT itself
    // failed with CB_ERR (-1).
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

BOOL IsDropDownList(HWND combo)
{
    // The low two style bits hold the combo type (CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST
    // 3); only the drop-down list has no edit field.
    return (::GetWindowLongPtrW(combo, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
}

// A whole number with an optional sign and blanks around it, within int's range.
BOOL ParseInt(std::wstring text, int& value)
{
    // The text is taken by value, so trimming leaves the caller's string alone.
    Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Rejects an empty or blank text and a lone sign.
    if (i == text.size())
        return FALSE;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return FALSE;
        magnitude = magnitude * 10 + (text[i] - L'0');
        // The limit is the magnitude of INT_MIN, 2147483648, checked after each digit, so the long
        // long never overflows and "-2147483648" is accepted; "2147483648" passes this test but
        // fails the INT_MAX check below.
        if (magnitude > -static_cast<long long>(INT_MIN))
            return FALSE;
    }
    long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX)
        return FALSE;
    // value is written only on success, so a failed parse leaves it untouched.
    value = static_cast<int>(result);
    return TRUE;
}

std::wstring AnsiToWide(const BYTE* bytes, DWORD length)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    // strnlen stops at the first null inside the entry, so the terminating null that the length
    // counts is not converted: "Decimal\0" with length 8 gives count 7.
    int count = static_cast<int>(strnlen(text, length));
    // The first call only measures; 0 (empty text or a failed conversion) yields an empty string
    // and skips the second call.
    int wide = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
    std::wstring result(static_cast<size_t>(wide), L'\0');
    if (wide > 0)
        MultiByteToWideChar(CP_ACP, 0, text, count, result.data(), wide);
    return result;
}

// Applies initialisation data (format in Dialog.h). FALSE when the data are
// cut short or an entry could not be applied; the other entries still are.
BOOL ApplyDlgInit(HWND dialog, const BYTE* data, DWORD size)
{
    // Records any entry that could not be applied while the loop goes on with the rest.
    BOOL applied = TRUE;
    DWORD pos = 0;
    for (;;) {
        WORD id = 0;
        // pos never passes size, because every advance below is checked against the remaining
        // bytes, so the unsigned difference cannot wrap.
        if (size - pos < sizeof(id))
            return FALSE;
        memcpy(&id, data + pos, sizeof(id));
        if (id == 0)
            return applied;
        WORD code = 0;
        DWORD length = 0;
        // The entry header is 8 bytes: WORD id, WORD code and DWORD length, packed without
        // padding, which is why the fields are copied out with memcpy rather than read through
        // aligned pointers.
        if (size - pos < sizeof(id) + sizeof(code) + sizeof(length))
            return FALSE;
        memcpy(&code, data + pos + sizeof(id), sizeof(code));
        memcpy(&length, data + pos + sizeof(id) + sizeof(code), sizeof(length));
        pos += sizeof(id) + sizeof(code) + sizeof(length);
        // The text must fit in what remains; otherwise the data are cut short.
        if (length > size - pos)
            return FALSE;
        // Entries with any other code are skipped by the advance at the end of the loop.
        if (code == kDlgInitAddComboString) {
            HWND combo = ::GetDlgItem(dialog, id);
            std::wstring text = AnsiToWide(data + pos, length);
            // A missing control counts as an entry that could not be applied.
            LRESULT index = combo != nullptr
                                ? ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))
                                : CB_ERR;
            if (index == CB_ERR || index == CB_ERRSPACE)
                applied = FALSE;
        }
        pos += length;
    }
}

}  // namespace

// ---- CDataExchange ----------------------------------------------------------

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    // Remembered even when null; Fail then skips moving the focus.
    m_hWndLastControl = control;
    // Cleared here so that only PrepareEditCtrl, which sets it after this call, marks an edit
    // field.
    m_bEditLastControl = FALSE;
    if (control == nullptr)
        Fail();
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // Focus and selection change only while the dialog window and the last prepared control both
    // exist.
    HWND dialog = m_pDlgWnd->m_hWnd;
    if (dialog != nullptr && m_hWndLastControl != nullptr) {
        // The dialog's own way of moving the focus keeps the default button in step.
        ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
        if (m_bEditLastControl)
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    // Unwinds through DoDataExchange to UpdateData; members already assigned earlier in the same
    // exchange keep their new values.
    throw DataExchangeFailure{};
}

// ---- CDialog ----------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

CDialog::~CDialog() = default;

void CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, const BYTE* initData, DWORD initDataSize)
{
    // With a template set, ExecuteDlgInit no longer looks for the initialisation data resource.
    m_lpDialogTemplate = dialogTemplate;
    m_lpDialogInit = initData;
    // The size is kept only together with a buffer, so ExecuteDlgInit never reads a size without
    // data.
    m_nDialogInitSize = initData != nullptr ? initDataSize : 0;
}

HWND CDialog::ChooseOwner() const
{
    // Falls back to the application's main window; with neither, the dialog has no owner.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : AfxGetMainHwnd();
    // A child window (a pane) cannot own a dialog: its top-level window does.
    return owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    // A dialog whose window is still attached is not shown a second time.
    if (m_hWnd != nullptr)
        return -1;
    HWND owner = ChooseOwner();
    // Arrives as the lParam of WM_INITDIALOG, where DialogProc attaches this object to the new
    // window.
    LPARAM self = reinterpret_cast<LPARAM>(this);
    if (m_lpDialogTemplate != nullptr)
        return ::DialogBoxIndirectParamW(AfxGetResourceHandle(), m_lpDialogTemplate, owner, &DialogProc, self);
    return ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner, &DialogProc,
                             self);
}

void CDialog::EndDialog(int result)
{
    if (m_hWnd != nullptr)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // A fresh exchange per call, so the last prepared control never carries over from an earlier
    // exchange.
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::ExecuteDlgInit()
{
    const BYTE* data = m_lpDialogInit;
    DWORD size = m_nDialogInitSize;
    // The resource is looked up only when neither an initialisation buffer nor an in-memory
    // template was given, so a template dialog without a buffer has no initialisation data.
    if (data == nullptr && m_lpDialogTemplate == nullptr) {
        HINSTANCE module = AfxGetResourceHandle();
        HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(m_nIDTemplate),
                                      MAKEINTRESOURCEW(kDlgInitResourceType));
        if (found == nullptr)
            return TRUE;  // a dialog without initialisation data
        // Loaded resources belong to the module and are never freed.
        data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
        size = ::SizeofResource(module, found);
    }
    // A resource that could not be loaded or locked counts as no data.
    return data != nullptr ? ApplyDlgInit(m_hWnd, data, size) : TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // The combo strings must exist before UpdateData(FALSE), so that DDX_CBIndex and DDX_CBString
    // can select among them; the result is not used.
    ExecuteDlgInit();
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed save keeps the dialog open with the focus already moved by Fail.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Reset on every initialisation so that each showing of the dialog posts the message once.
        m_bShownPosted = FALSE;
        return OnInitDialog();
    case WM_SHOWWINDOW:
        // The system shows a modal dialog once its queue first runs empty; the
        // shown handler runs after that, on a dialog the user could see.
        if (wParam && !m_bShownPosted && CurrentShownHandler()) {
            m_bShownPosted = TRUE;
            // Posted rather than called, so the handler runs only after the messages already
            // queued.
            PostMessage(ShownMessage());
        }
        break;
    case WM_COMMAND:
        // Buttons, Enter and Escape (which the dialog turns into these commands) and menus.
        if (HIWORD(wParam) == BN_CLICKED) {
            // IDOK and IDCANCEL return here, so command map entries for these ids are never
            // reached by button clicks.
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return 0;
            }
        }
        if (AfxRouteCommandMessage(this, wParam, lParam))
            return 0;
        break;
    default:
        // The registered id is known only at run time, so it cannot be a case label.
        if (message == ShownMessage()) {
            // The handler is read again at delivery; if it was removed meanwhile, the message is
            // still consumed.
            if (DialogShownHandler handler = CurrentShownHandler())
                handler(*this);
            return 0;
        }
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // At WM_INITDIALOG the object subclasses its dialog window, so that every
    // later message reaches CWnd::WindowProc first, like any other window's;
    // from then on this procedure only asks for the system's default handling.
    if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd) != nullptr)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (dialog == nullptr || !dialog->SubclassWindow(hwnd))
        return FALSE;
    try {
        // Dispatch runs the WM_INITDIALOG message through WindowProc, whose answer is
        // OnInitDialog's result.
        return dialog->Dispatch(WM_INITDIALOG, wParam, lParam);
    } catch (...) {
        ReportWindowException(WM_INITDIALOG);
        return TRUE;  // the system's default: the focus goes to the first control
    }
}

// ---- Data exchange ------------------------------------------------------------

void DDX_Text(CDataExchange* pDX, int id, std::wstring& value)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = GetWindowTextOf(edit);
    else
        ::SetWindowTextW(edit, value.c_str());
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowTextW(edit, Format(L"%d", value).c_str());
        return;
    }
    int parsed = 0;
    if (!ParseInt(GetWindowTextOf(edit), parsed)) {
        AfxMessageBox(Format(L"Please enter a whole number between %d and %d.", INT_MIN, INT_MAX),
                      MB_OK | MB_ICONEXCLAMATION);
        // Fail does not return, so the member below is assigned only after a successful parse.
        pDX->Fail();
    }
    value = parsed;
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    HWND button = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        // BM_GETCHECK answers 0, 1 or 2, the same values the member uses.
        value = static_cast<int>(::SendMessageW(button, BM_GETCHECK, 0, 0));
        return;
    }
    // Out-of-range values show unchecked, e.g. 5 or -1 both send BST_UNCHECKED.
    int state = value >= BST_UNCHECKED && value <= BST_INDETERMINATE ? value : BST_UNCHECKED;
    ::SendMessageW(button, BM_SETCHECK, state, 0);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    HWND first = pDX->PrepareCtrl(id);
    int index = 0;
    int checked = -1;
    // Walks the siblings after the first button in z-order until the next control with WS_GROUP;
    // the first button may carry WS_GROUP itself.
    for (HWND button = first; button != nullptr; button = ::GetWindow(button, GW_HWNDNEXT)) {
        if (button != first && (::GetWindowLongPtrW(button, GWL_STYLE) & WS_GROUP) != 0)
            break;
        // Controls that are not radio buttons are skipped without taking an index: in a group of
        // radio, static, radio, radio, value 2 checks the fourth control.
        if ((::SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0)
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                checked = index;
        } else {
            ::SendMessageW(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
    if (pDX->m_bSaveAndValidate)
        value = checked;
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value)
{
    HWND combo = pDX->PrepareCtrl(id);
    // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected; loading -1 clears the selection.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageW(combo, CB_SETCURSEL, value, 0);
}

void DDX_CBString(CDataExchange* pDX, int id, std::wstring& value)
{
    HWND combo = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        // A drop-down list has no edit field, so its value is the selected item's text; with
        // nothing selected ComboItemText gets CB_ERR and returns an empty string.
        if (IsDropDownList(combo))
            value = ComboItemText(combo, static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)));
        else
            value = GetWindowTextOf(combo);
        return;
    }
    // Start index -1 searches the whole list from its first item.
    LRESULT index = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(value.c_str()));
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    // Only a combo box with an edit field can show text that is not one of its items.
    if (index == CB_ERR && !IsDropDownList(combo))
        ::SetWindowTextW(combo, value.c_str());
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    HWND hwnd = pDX->PrepareCtrl(id);
    // Already attached to this very control, as on a later exchange while the dialog is shown.
    if (control.m_hWnd == hwnd)
        return;
    // A CWnd attached to another window, or a subclassing that fails, fails the exchange.
    if (control.m_hWnd != nullptr || !control.SubclassWindow(hwnd))
        pDX->Fail();
}

DialogShownHandler SetDialogShownHandler(DialogShownHandler handler)
{
    std::lock_guard<std::mutex> guard(g_shownLock);
    // Swapped under the lock; installing an empty handler makes CurrentShownHandler false, so no
    // shown message is posted any more.
    DialogShownHandler previous = std::move(g_shownHandler);
    g_shownHandler = std::move(handler);
    return previous;
}
