/*
 * Commands and notifications are dispatched through command maps chained from the most derived
 * class to its bases, and the first matching entry wins. OnCmdMsg and OnNotifyMsg are the virtual
 * entry points: each fetches the class's map through GetCommandMap and hands it the target.
 * AfxRouteCommandMessage turns a WM_COMMAND into these calls, and for a menu or accelerator
 * command it first asks the update handler whether the command is enabled.
 */
#include "framework/CmdTarget.h"

#include "framework/CmdUI.h"

BOOL CCommandMap::Dispatch(CCmdTarget& target, UINT id, int code, CCmdUI* cmdUI, BOOL probe) const
{
    for (const CCommandMap* map = this; map != nullptr; map = map->m_pBase) {
        for (const Entry& entry : map->m_entries) {
            // An entry matches its own code and an inclusive id range: OnRange(100, 105) takes id
            // 103 but not 106. When entries of one map overlap, the one added first wins.
            if (entry.code != code || id < entry.first || id > entry.last)
                continue;
            if (!probe)
                entry.call(target, id, cmdUI);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCommandMap::DispatchNotify(CCmdTarget& target, NMHDR* header, BOOL reflected, LRESULT* result) const
{
    if (header == nullptr)
        return FALSE;
    for (const CCommandMap* map = this; map != nullptr; map = map->m_pBase) {
        for (const NotifyEntry& entry : map->m_notifyEntries) {
            // Reflected entries ignore idFrom because the window sent the notification itself.
            // Direct entries need both the code and the sending control's id to match.
            if (entry.code != header->code || entry.reflected != (reflected != FALSE) ||
                (!entry.reflected && entry.id != header->idFrom))
                continue;
            entry.call(target, header, result);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnNotifyMsg(NMHDR* header, BOOL reflected, LRESULT* result)
{
    LRESULT ignored = 0;
    // Handlers may always write *result, so a local takes the place of a missing one.
    if (result == nullptr)
        result = &ignored;
    *result = 0;
    return GetCommandMap().DispatchNotify(*this, header, reflected, result);
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe)
{
    // An update handler would otherwise be handed a null CCmdUI.
    if (code == CN_UPDATE_COMMAND_UI && cmdUI == nullptr)
        return FALSE;
    return GetCommandMap().Dispatch(*this, id, code, cmdUI, probe);
}

const CCommandMap& CCmdTarget::GetCommandMap() const
{
    static const CCommandMap empty;
    return empty;
}

BOOL AfxRouteCommandMessage(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    if (target == nullptr)
        return FALSE;
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    // lParam 0 means no control sent the command.
    if (lParam == 0) {
        // A menu item (code 0) or an accelerator (code 1). A menu item or key may
        // still send a command whose state changed since the menu was drawn.
        if (id == 0)
            return FALSE;
        CCmdUIState state;
        state.m_nID = id;
        // CCmdUIState only records Enable calls and starts enabled, so a command with no update
        // handler still runs.
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
        // Reporting TRUE keeps the default handling from running the disabled command.
        if (!state.m_bEnabled)
            return TRUE;
        // Menu code 0 and accelerator code 1 both become CN_COMMAND, so no handler ever sees code
        // 1.
        code = CN_COMMAND;
    }
    return target->OnCmdMsg(id, code, nullptr);
}
