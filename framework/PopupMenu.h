// Context menus through a replaceable handler, so that tests can look at the menu a
// window would show (its items and their states) and choose an item; by default the
// system's TrackPopupMenu shows it.
#pragma once

#include <windows.h>

#include <functional>

// What a popup menu handler receives. The menu belongs to the caller and lives
// while the handler runs.
struct PopupMenuRequest {
    HMENU menu;
    UINT flags;  // TPM_ options
    POINT at;    // screen coordinates
    HWND owner;  // receives WM_INITMENUPOPUP and the chosen command
};
// Returns what TrackPopupMenu would: nonzero when the menu was shown.
using PopupMenuHandler = std::function<BOOL(const PopupMenuRequest&)>;
// Installs a handler (an empty one restores the system's menu); returns the previous one.
PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);

// Shows the popup through the installed handler.
BOOL AfxTrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner);
