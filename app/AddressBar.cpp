#include "app/AddressBar.h"

#include <commctrl.h>

#include <algorithm>

#include "document/RegistryACList.h"
#include "framework/StrUtil.h"

// ---- CComboBoxHA -------------------------------------------------------------

BOOL CComboBoxHA::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    if (!CreateEx(0, WC_COMBOBOXEXW, nullptr, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    if (HWND edit = GetEditCtrl())
        m_wndEdit.SubclassWindow(edit);
    return TRUE;
}

HWND CComboBoxHA::GetEditCtrl() const
{
    return m_hWnd != nullptr ? reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL)) : nullptr;
}

HWND CComboBoxHA::GetComboBoxCtrl() const
{
    return m_hWnd != nullptr ? reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL)) : nullptr;
}

void CComboBoxHA::SetExtendedStyle(DWORD mask, DWORD style)
{
    SendMessage(CBEM_SETEXTENDEDSTYLE, mask, style);
}

std::wstring CComboBoxHA::GetText() const
{
    // The edit field holds what the user typed or what was last shown.
    HWND edit = GetEditCtrl();
    return GetWindowTextOf(edit != nullptr ? edit : m_hWnd);
}

void CComboBoxHA::SetText(const wchar_t* text)
{
    HWND edit = GetEditCtrl();
    ::SetWindowTextW(edit != nullptr ? edit : m_hWnd, text != nullptr ? text : L"");
}

void CComboBoxHA::ResetContent()
{
    if (HWND list = GetComboBoxCtrl())
        ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
}

int CComboBoxHA::AddString(const wchar_t* text)
{
    COMBOBOXEXITEMW item = {};
    item.mask = CBEIF_TEXT;
    item.iItem = -1;  // at the end
    item.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    return static_cast<int>(SendMessage(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CComboBoxHA::GetCount() const
{
    return static_cast<int>(SendMessage(CB_GETCOUNT));
}

int CComboBoxHA::GetCurSel() const
{
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}

std::wstring CComboBoxHA::GetItemText(int index) const
{
    if (index < 0 || index >= GetCount())
        return std::wstring();
    // The control tells no length: the buffer grows until the text fits with room to spare.
    std::wstring text;
    for (size_t capacity = 512;; capacity *= 2) {
        text.assign(capacity, L'\0');
        COMBOBOXEXITEMW item = {};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(capacity);
        if (!SendMessage(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            return std::wstring();
        const size_t length = wcsnlen(text.c_str(), capacity);
        if (length + 1 < capacity) {
            text.resize(length);
            return text;
        }
    }
}

UINT CComboBoxHA::OnToolHitTest(HWND window) const
{
    if (m_hWnd == nullptr || window == nullptr || (window != m_hWnd && !::IsChild(m_hWnd, window)))
        return 0;
    return static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
}

LRESULT CComboBoxHA::CEditField::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS && m_combo.m_firstFocusHandler) {
        const std::function<void()> handler = std::move(m_combo.m_firstFocusHandler);
        m_combo.m_firstFocusHandler = nullptr;
        handler();
    }
    if (message == WM_KEYDOWN) {
        const KeyUse use = m_combo.m_keyHandler ? m_combo.m_keyHandler(m_hWnd, wParam) : KeyUse::Ignored;
        m_bDropChar = use != KeyUse::Ignored;
        if (use == KeyUse::Taken)
            return 0;
    } else if (message == WM_CHAR && m_bDropChar) {
        // The control character of the key just acted on (Ctrl+A, Ctrl+Backspace, Escape).
        m_bDropChar = FALSE;
        if (wParam < L' ' || wParam == 0x7F)
            return 0;
    }
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_KILLFOCUS && m_combo.m_hWnd != nullptr)
        ::SendMessageW(m_combo.GetParent(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_combo.m_hWnd), CBN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(m_combo.m_hWnd));
    return result;
}

// ---- CAddressContainer -------------------------------------------------------

CAddressContainer::CAddressContainer() = default;

CAddressContainer::~CAddressContainer()
{
    // Destroyed here, while this class still handles the window's WM_DESTROY, so
    // that the autocomplete object is released.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    m_pCombo.reset();
    ReleaseAutoComplete(&m_pAutoComplete);
}

BOOL CAddressContainer::Create(CWnd* parentFrame)
{
    if (parentFrame == nullptr ||
        !CToolBar::Create(parentFrame->m_hWnd, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, CBRS_TOP, AFX_IDW_TOOLBAR))
        return FALSE;

    if (m_pCombo != nullptr) {
        m_pCombo->DestroyWindow();
        m_pCombo.reset();
    }
    m_pCombo = std::make_unique<CComboBoxHA>();
    // No width yet: the bar's layout gives the combo box its room.
    const RECT rect = {0, 0, 0, kDropDownHeight};
    if (!m_pCombo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, rect, m_hWnd, kComboId))
        return FALSE;

    m_bComboTools = FALSE;
    m_pCombo->SetKeyHandler([this](HWND edit, WPARAM key) { return OnEditKey(edit, key); });
    ReleaseAutoComplete(&m_pAutoComplete);
    m_pCombo->SetFirstFocusHandler([this] {
        if (m_pCombo != nullptr && m_pAutoComplete == nullptr)
            SetupRegistryAutoComplete(&m_pAutoComplete, m_pCombo->GetEditCtrl());
    });
    // Word-wise moves and deletions stop at backslashes, slashes and dots.
    m_pCombo->SetExtendedStyle(CBES_EX_PATHWORDBREAKPROC, CBES_EX_PATHWORDBREAKPROC);
    // A pasted path is taken whole: the edit field's own limit would cut it silently
    // at 30,000 characters, and the move would then go somewhere else.
    if (HWND edit = m_pCombo->GetEditCtrl())
        ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    return TRUE;
}

void CAddressContainer::AddComboTools(HWND tip)
{
    // The mouse over the combo box is over its windows, never over the bar: the bar's
    // own hit test would find only the separator below it.
    if (m_bComboTools || tip == nullptr || m_pCombo == nullptr || m_pCombo->m_hWnd == nullptr)
        return;
    m_bComboTools = TRUE;
    for (HWND window : {m_pCombo->m_hWnd, m_pCombo->GetComboBoxCtrl(), m_pCombo->GetEditCtrl()}) {
        if (window == nullptr)
            continue;
        TTTOOLINFOW tool = {};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring CAddressContainer::GetTipText(UINT id) const
{
    if (id == kComboId)
        return LoadStr(id);
    return CToolBar::GetTipText(id);
}

int CAddressContainer::GetComboHeight() const
{
    if (m_pCombo == nullptr || m_pCombo->m_hWnd == nullptr)
        return 0;
    RECT rect = {};
    ::GetWindowRect(m_pCombo->m_hWnd, &rect);
    return rect.bottom - rect.top;
}

BOOL CAddressContainer::HasFocus() const
{
    if (m_pCombo == nullptr || m_pCombo->m_hWnd == nullptr ||
        (::GetWindowLongW(m_pCombo->m_hWnd, GWL_STYLE) & WS_VISIBLE) == 0)
        return FALSE;
    for (HWND hwnd = ::GetFocus(); hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        if (hwnd == m_pCombo->m_hWnd)
            return TRUE;
    }
    return FALSE;
}

void CAddressContainer::SetText(const wchar_t* text)
{
    // The location moved on: a key the autocomplete still enumerates is of no use now,
    // and an open key would keep its hive from being unloaded.
    ReleaseAutoCompleteHandles(m_pAutoComplete);
    m_strLocation = text != nullptr ? text : L"";
    if (m_pCombo != nullptr && m_pCombo->m_hWnd != nullptr)
        m_pCombo->SetText(text);
}

void CAddressContainer::RepositionCombo()
{
    if (m_pCombo == nullptr || m_pCombo->m_hWnd == nullptr)
        return;
    const int count = GetCount();
    int placeholder = -1;
    int othersWidth = 0;
    for (int index = count - 1; index >= 0; --index) {
        if (GetItemID(index) == kComboId) {
            placeholder = index;
            continue;
        }
        RECT item = {};
        if (GetItemRect(index, &item))
            othersWidth += item.right - item.left;
    }
    if (placeholder < 0)
        return;

    RECT bar = {};
    ::GetWindowRect(m_hWnd, &bar);
    const int separatorWidth = std::max(0, static_cast<int>(bar.right - bar.left) - othersWidth - 1);
    UINT id = 0;
    BYTE style = 0;
    int width = 0;
    if (!GetButtonInfo(placeholder, id, style, width) || (style & BTNS_SEP) == 0 || width != separatorWidth)
        SetButtonInfo(placeholder, kComboId, BTNS_SEP, separatorWidth);

    RECT place = {};
    if (!GetItemRect(placeholder, &place))
        return;
    const int comboHeight = GetComboHeight();
    if (comboHeight + 1 < place.bottom - place.top) {
        place.top += (place.bottom - place.top - comboHeight) / 2;
        place.bottom = place.top + comboHeight;
    }
    place.left += kComboIndent;
    RECT combo = {};
    ::GetWindowRect(m_pCombo->m_hWnd, &combo);
    // Only a new width moves it: the combo box keeps the height it chose itself.
    if (place.right - place.left != combo.right - combo.left)
        ::MoveWindow(m_pCombo->m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     TRUE);
}

int CAddressContainer::UpdateButtonHeight()
{
    const SIZE button = GetButtonSize();
    const int bandHeight = std::max(GetComboHeight() + 1, static_cast<int>(button.cy));
    if (button.cy < bandHeight)
        SetButtonSize({button.cx, bandHeight});
    return bandHeight;
}

BOOL CAddressContainer::IsListDropped() const
{
    HWND list = m_pCombo != nullptr ? m_pCombo->GetComboBoxCtrl() : nullptr;
    return list != nullptr && ::SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

namespace {

bool IsKeyHeld(int virtualKey)
{
    return ::GetKeyState(virtualKey) < 0;
}

// Where a word deletion stops: the parts of a path and the words of a name.
bool IsWordBreak(wchar_t c)
{
    return c == L'\\' || c == L' ';
}

}  // namespace

// The keys are taken before the field and the combo box see them: the field itself
// acts on neither Ctrl+A nor Ctrl+Backspace, and the combo box's own Escape would put
// back the text it showed when an entry was last chosen, not the current location.
CComboBoxHA::KeyUse CAddressContainer::OnEditKey(HWND edit, WPARAM key)
{
    using KeyUse = CComboBoxHA::KeyUse;
    const bool ctrl = IsKeyHeld(VK_CONTROL);
    const bool shift = IsKeyHeld(VK_SHIFT);
    const bool alt = IsKeyHeld(VK_MENU);
    if (key == 'A' && ctrl && !shift && !alt) {
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        return KeyUse::Done;
    }
    if (key == VK_BACK && ctrl && !shift && !alt) {
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start == end) {
            // The word before the caret with the breaks that follow it: at the end of
            // "CURRENT_USER\\Software\\" that is "Software\\".
            const std::wstring text = GetWindowTextOf(edit);
            size_t from = std::min<size_t>(start, text.size());
            while (from > 0 && IsWordBreak(text[from - 1]))
                --from;
            while (from > 0 && !IsWordBreak(text[from - 1]))
                --from;
            start = static_cast<DWORD>(from);
        }
        if (start != end) {
            ::SendMessageW(edit, EM_SETSEL, start, end);
            ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
        }
        return KeyUse::Done;
    }
    if (key == VK_ESCAPE && !ctrl && !shift && !alt && !IsListDropped() &&
        !IsAutoCompleteDropDownVisible(&m_pAutoComplete)) {
        m_pCombo->SetText(m_strLocation.c_str());
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        return KeyUse::Taken;
    }
    return KeyUse::Ignored;
}

BOOL CAddressContainer::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || m_pCombo == nullptr || m_hWndOwner == nullptr ||
        msg->hwnd != m_pCombo->GetEditCtrl())
        return CToolBar::PreTranslateMessage(msg);
    const BOOL listDropped = IsListDropped();
    if (!listDropped && !IsAutoCompleteDropDownVisible(&m_pAutoComplete))
        return CToolBar::PreTranslateMessage(msg);  // a plain Enter: the Go command

    // A list is open over the field: it takes the key first. The autocomplete closes
    // its suggestions and leaves the chosen one in the field; the drop-down list
    // closes and shows its highlighted entry there. Left out, either list would
    // hang open over the window after the move.
    const int picked = listDropped ? m_pCombo->GetCurSel() : CB_ERR;
    m_bPickReported = FALSE;
    ::DispatchMessageW(msg);
    if (m_bPickReported)
        return TRUE;  // the combo box reported the pick itself
    if (picked < 0) {
        ::SendMessageW(m_hWndOwner, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);  // gone to as typed
        return TRUE;
    }
    // The extended combo box closed its list without telling: the pick is reported
    // as a click on the entry would have been, with the entry selected.
    m_pCombo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(picked));
    ::SendMessageW(m_hWndOwner, WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(m_pCombo->m_hWnd));
    return TRUE;
}

LRESULT CAddressContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        ReleaseAutoComplete(&m_pAutoComplete);
        break;
    case WM_ERASEBKGND:
        RepositionCombo();
        break;
    case WM_COMMAND:
        // The combo box's notifications belong to the frame that owns the bar.
        if (m_pCombo != nullptr && reinterpret_cast<HWND>(lParam) == m_pCombo->m_hWnd && m_hWndOwner != nullptr) {
            if (HIWORD(wParam) == CBN_SELENDOK)
                m_bPickReported = TRUE;
            return ::SendMessageW(m_hWndOwner, message, wParam, lParam);
        }
        break;
    case TB_GETTOOLTIPS: {
        const LRESULT tip = CToolBar::WindowProc(message, wParam, lParam);
        AddComboTools(reinterpret_cast<HWND>(tip));
        return tip;
    }
    case WM_SETCURSOR:
        // The pointer is over the bar or the combo box: the tooltip is made now if it
        // was not, and learns where the pointer is (it follows it by itself from here).
        if (!m_bComboTools) {
            HWND tip = reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS));
            MSG move = {reinterpret_cast<HWND>(wParam), WM_MOUSEMOVE};
            POINT point = {};
            if (tip != nullptr && move.hwnd != nullptr && ::GetCursorPos(&point) && ::ScreenToClient(move.hwnd, &point)) {
                move.lParam = MAKELPARAM(point.x, point.y);
                ::SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
            }
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (m_pCombo != nullptr && header->hwndFrom == m_pCombo->m_hWnd && m_hWndOwner != nullptr)
            return ::SendMessageW(m_hWndOwner, message, wParam, lParam);
        // The tooltip asks about a window of the combo box: the combo box answers with
        // its command, whose tip the bar gives and whose prompt the status bar shows.
        const bool fromTip = header->code == TTN_SHOW || header->code == TTN_POP || header->code == TTN_GETDISPINFOW;
        const UINT id = fromTip && m_pCombo != nullptr &&
                                header->hwndFrom == reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS))
                            ? m_pCombo->OnToolHitTest(reinterpret_cast<HWND>(header->idFrom))
                            : 0;
        if (id != 0) {
            const bool flyBy = (m_dwBarStyle & CBRS_FLYBY) != 0 && m_hWndOwner != nullptr;
            if (header->code == TTN_SHOW && flyBy)
                ::SendMessageW(m_hWndOwner, WM_SETMESSAGESTRING, id, 0);
            else if (header->code == TTN_POP && flyBy)
                ::SendMessageW(m_hWndOwner, WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
            else if (header->code == TTN_GETDISPINFOW)
                header->idFrom = reinterpret_cast<UINT_PTR>(m_pCombo->m_hWnd);  // the base reads its number
        }
        break;
    }
    default:
        break;
    }
    return CToolBar::WindowProc(message, wParam, lParam);
}
