/*
 * Applies an update handler's state either to a menu item, addressed by its position in m_hMenu,
 * or, in CCmdUIState, to fields the caller reads back. DoUpdate clears m_bEnableChanged and runs
 * the route's update handler. It then uses the flag to tell whether it must decide the enabled
 * state itself.
 */
#include "framework/CmdUI.h"

#include "framework/CmdTarget.h"

namespace {

// Sets the item's check state and whether its mark is round.
void SetMenuMark(HMENU menu, UINT index, BOOL checked, BOOL radio)
{
    MENUITEMINFOW info = {sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // Reading first keeps the item's other type and state bits; if the read fails, the item is
    // left as it was.
    if (!GetMenuItemInfoW(menu, index, TRUE, &info))
        return;
    info.fType = radio ? (info.fType | MFT_RADIOCHECK) : (info.fType & ~MFT_RADIOCHECK);
    info.fState = checked ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
    SetMenuItemInfoW(menu, index, TRUE, &info);
}

}  // namespace

void CCmdUI::Enable(BOOL on)
{
    // The flag is set before the menu check, so DoUpdate sees the handler's decision even when no
    // menu is attached.
    m_bEnableChanged = TRUE;
    if (m_hMenu != nullptr)
        EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
}

void CCmdUI::SetCheck(int check)
{
    if (m_hMenu != nullptr)
        SetMenuMark(m_hMenu, m_nIndex, check != 0, FALSE);
}

void CCmdUI::SetRadio(BOOL on)
{
    if (m_hMenu != nullptr)
        SetMenuMark(m_hMenu, m_nIndex, on, TRUE);
}

void CCmdUI::SetText(const wchar_t* text)
{
    if (m_hMenu == nullptr)
        return;
    MENUITEMINFOW info = {sizeof(info)};
    info.fMask = MIIM_STRING;
    // Null text gives the item an empty label rather than keeping the old one.
    info.dwTypeData = const_cast<wchar_t*>(text != nullptr ? text : L"");
    SetMenuItemInfoW(m_hMenu, m_nIndex, TRUE, &info);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (target == nullptr)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL ran = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    // The second OnCmdMsg only probes, so no command runs. Its Enable call sets m_bEnableChanged
    // again.
    if (disableIfNoHandler && !m_bEnableChanged)
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, TRUE));
    return ran;
}

void CCmdUIState::Enable(BOOL on)
{
    m_bEnableChanged = TRUE;
    m_bEnabled = on;
}

void CCmdUIState::SetCheck(int check)
{
    m_nCheck = check;
    // SetCheck clears the radio flag, so whichever of SetCheck or SetRadio is called last decides
    // the kind of mark.
    m_bRadio = FALSE;
}

void CCmdUIState::SetRadio(BOOL on)
{
    m_nCheck = on ? 1 : 0;
    m_bRadio = TRUE;
}

void CCmdUIState::SetText(const wchar_t* text)
{
    m_bTextSet = TRUE;
    m_strText = text != nullptr ? text : L"";
}
