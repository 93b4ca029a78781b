/*
 * Sends every popup menu through one process-wide replaceable handler: an installed handler
 * receives the request, and otherwise the system's TrackPopupMenu shows the menu.
 */
#include "framework/PopupMenu.h"

#include "framework/ReplaceableHandler.h"

namespace {

CReplaceableHandler<PopupMenuHandler> g_popupMenuHandler;

}  // namespace

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler)
{
    return g_popupMenuHandler.Set(std::move(handler));
}

BOOL AfxTrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner)
{
    PopupMenuRequest request{menu, flags, at, owner};
    PopupMenuHandler handler = g_popupMenuHandler.Get();
    // Get returned a copy, so the handler runs without the lock held.
    if (handler)
        return handler(request);
    return ::TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr);
}
