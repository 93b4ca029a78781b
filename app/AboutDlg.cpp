/*
 * Runs the about box. It fills the path field with the long form of the running program's path and
 * gives both link buttons an underlined copy of the contact link's font. WindowProc sends the two
 * owner-drawn link buttons to OnDrawItem, which paints them blue on the face colour, and sends
 * cursor requests to OnSetCursor, which shows the hand over the links, the picture and the icon.
 * The command map sends clicks on the links and the picture to the shell, and a click on the icon
 * to Explorer with the program file selected.
 */
#include "app/AboutDlg.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "framework/App.h"
#include "framework/MsgBox.h"
#include "framework/SystemPaths.h"

#include <iterator>

namespace {

// The controls over which the pointer becomes the hand, in the order they are tested.
const int kLinkItems[] = {IDC_ABOUT_CONTACT_LINK, IDC_ABOUT_HOME_LINK, IDC_ABOUT_CONTACT_PICTURE, IDC_ABOUT_ICON};

// Only these two controls are drawn by OnDrawItem; WM_DRAWITEM for any other control goes to the
// base dialog.
bool IsLinkButton(UINT id)
{
    return id == IDC_ABOUT_HOME_LINK || id == IDC_ABOUT_CONTACT_LINK;
}

// The running program's path as the module gives it (at most MAX_PATH characters).
std::wstring ModulePath()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the name was cut off, and 0 means the call failed: both give an
    // empty string rather than a partial path.
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

void OpenPage(HWND owner, const wchar_t* address)
{
    // A missing browser is not reported here: the addresses stand in the box.
    AfxShellExecute(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

std::wstring LongPathOrAsGiven(const std::wstring& path)
{
    wchar_t longPath[MAX_PATH] = L"";
    // When the buffer is too small the call returns the size it needs, counting the NUL, so a
    // result of MAX_PATH or more means the long form did not fit.
    const DWORD length = ::GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return path;
    return std::wstring(longPath, length);
}

CAboutDlg::CAboutDlg()
    : CDialog(IDD, AfxGetMainWnd()),
      // A shared resource cursor: it is never destroyed.
      m_hLinkCursor(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_HAND_CURSOR)))
{
}

CAboutDlg::~CAboutDlg() = default;

const CCommandMap& CAboutDlg::GetCommandMap() const
{
    // The statics notify with STN_CLICKED, the buttons with BN_CLICKED: both are 0.
    static const CCommandMap map = CCommandMap(&CDialog::GetCommandMap())
                                       .OnControl(IDC_ABOUT_HOME_LINK, BN_CLICKED, &CAboutDlg::OnHomePage)
                                       .OnControl(IDC_ABOUT_CONTACT_LINK, BN_CLICKED, &CAboutDlg::OnContact)
                                       .OnControl(IDC_ABOUT_CONTACT_PICTURE, STN_CLICKED,
                                                  &CAboutDlg::OnContactPicture)
                                       .OnControl(IDC_ABOUT_ICON, STN_CLICKED, &CAboutDlg::OnProgramIcon);
    return map;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ABOUT_PROGRAM_PATH, m_strProgramPath);
}

BOOL CAboutDlg::OnInitDialog()
{
    m_strProgramPath = LongPathOrAsGiven(ModulePath());
    CDialog::OnInitDialog();

    // The link captions are the addresses they open.
    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_HOME_LINK, g_pszHomePage);
    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_CONTACT_LINK, g_pszContactPage);

    const HWND contact = GetDlgItem(IDC_ABOUT_CONTACT_LINK);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(contact, WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    // A control without its own font reports null, so the stock GUI font is the one underlined
    // instead.
    if (::GetObjectW(font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont) != 0) {
        logFont.lfUnderline = TRUE;
        // The font is kept in a member because WM_SETFONT only lends it to the controls, so it
        // must outlive their use of it; if creation fails, the links keep their plain font.
        m_linkFont.Reset(::CreateFontIndirectW(&logFont));
    }
    if (m_linkFont) {
        const auto wParam = reinterpret_cast<WPARAM>(m_linkFont.Get());
        ::SendMessageW(contact, WM_SETFONT, wParam, TRUE);
        ::SendMessageW(GetDlgItem(IDC_ABOUT_HOME_LINK), WM_SETFONT, wParam, TRUE);
    }

    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, g_szVersionText);
    ::SetFocus(GetDlgItem(IDOK));
    // Returns FALSE because the focus was already put on OK; TRUE would let the dialog manager
    // move it to the first control.
    return FALSE;
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item != nullptr && IsLinkButton(item->CtlID)) {
            OnDrawItem(item);
            return TRUE;
        }
        break;
    }
    case WM_SETCURSOR:
        return OnSetCursor();
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAboutDlg::OnDrawItem(DRAWITEMSTRUCT* item)
{
    const HDC dc = item->hDC;
    RECT rect = item->rcItem;

    // The face colour all over: the button shows no frame of its own.
    CGdiBrush face(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
    ::FillRect(dc, &rect, face ? face.Get() : ::GetSysColorBrush(COLOR_BTNFACE));

    // Drawn and measured in the control's own (underlined) font.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    const std::wstring caption = GetWindowTextOf(item->hwndItem);
    const COLORREF oldColor = ::SetTextColor(dc, RGB(0, 0, 255));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, caption.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColor);

    // The focus rectangle is drawn only when the button has the focus and the action repaints,
    // selects or changes focus.
    if ((item->itemState & ODS_FOCUS) != 0 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) != 0) {
        RECT text = {0, 0, 0, 0};
        ::DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
        const int width = text.right - text.left;
        const int height = text.bottom - text.top;
        // This centres the text and rounds up: a 101-pixel-wide item with 40-pixel text gives (101
        // - 40 + 1) / 2 = 31 pixels of offset.
        const int left = rect.left + (rect.right - rect.left - width + 1) / 2;
        const int top = rect.top + (rect.bottom - rect.top - height + 1) / 2;
        // Two pixels of margin keep the dotted frame clear of the underlined text.
        RECT focus = {left - 2, top - 2, left + width + 2, top + height + 2};
        ::DrawFocusRect(dc, &focus);
    }
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
}

BOOL CAboutDlg::OnSetCursor()
{
    // The default handling first: a cursor it reports set stays.
    if (Default())
        return TRUE;
    for (int id : kLinkItems) {
        if (IsCursorOverItem(id)) {
            ::SetCursor(m_hLinkCursor);
            return TRUE;
        }
    }
    // FALSE means no cursor was set here.
    return FALSE;
}

BOOL CAboutDlg::IsCursorOverItem(int id) const
{
    const HWND item = GetDlgItem(id);
    POINT point = {};
    RECT rect = {};
    // Both the pointer position and the window rectangle are in screen coordinates, so no
    // conversion is needed.
    return item != nullptr && ::GetCursorPos(&point) && ::GetWindowRect(item, &rect) && ::PtInRect(&rect, point);
}

void CAboutDlg::OnHomePage()
{
    OpenPage(m_hWnd, g_pszHomePage);
}

void CAboutDlg::OnContact()
{
    OpenPage(m_hWnd, g_pszContactPage);
}

void CAboutDlg::OnContactPicture()
{
    // The picture opens the same contact page as the contact link.
    OpenPage(m_hWnd, g_pszContactPage);
}

void CAboutDlg::OnProgramIcon()
{
    const std::wstring explorer = WindowsFolderFile(L"explorer.exe");
    // Without Explorer's full path nothing is started.
    if (explorer.empty())
        return;
    // /n opens a new window and /select highlights the file; the quotes keep a path with spaces in
    // one piece.
    const std::wstring parameters = L"/n,/select,\"" + m_strProgramPath + L"\"";
    AfxShellExecute(m_hWnd, L"Open", explorer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}
