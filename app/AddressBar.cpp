#include "app/AddressBar.h"

#include <commctrl.h>

#include <algorithm>

#include "registry/RegistryACList.h"

// ---- CComboBoxHA -------------------------------------------------------------

BOOL CComboBoxHA::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    return CreateEx(0, WC_COMBOBOXEXW, nullptr, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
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
    HWND source = edit != nullptr ? edit : m_hWnd;
    int length = ::GetWindowTextLengthW(source);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::GetWindowTextW(source, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

void CComboBoxHA::SetText(const wchar_t* text)
{
    HWND edit = GetEditCtrl();
    ::SetWindowTextW(edit != nullptr ? edit : m_hWnd, text != nullptr ? text : L"");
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

    ReleaseAutoComplete(&m_pAutoComplete);
    SetupRegistryAutoComplete(&m_pAutoComplete, m_pCombo->GetEditCtrl());
    // Word-wise moves and deletions stop at backslashes, slashes and dots.
    m_pCombo->SetExtendedStyle(CBES_EX_PATHWORDBREAKPROC, CBES_EX_PATHWORDBREAKPROC);
    return TRUE;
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
        if (m_pCombo != nullptr && reinterpret_cast<HWND>(lParam) == m_pCombo->m_hWnd && m_hWndOwner != nullptr)
            return ::SendMessageW(m_hWndOwner, message, wParam, lParam);
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (m_pCombo != nullptr && header->hwndFrom == m_pCombo->m_hWnd && m_hWndOwner != nullptr)
            return ::SendMessageW(m_hWndOwner, message, wParam, lParam);
        break;
    }
    default:
        break;
    }
    return CToolBar::WindowProc(message, wParam, lParam);
}
