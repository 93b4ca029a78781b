// The program's own window messages, in one place.
#pragma once

#include <windows.h>

// Registered messages. Their ids are obtained during static initialisation, before
// the application object runs; read them at run time, not from another static
// initialiser (whose order against these is not defined).

// "RegKeyChangeEvent": a change monitor to the main window, sent (synchronous) once
// changes under a root have settled. wParam: REGKEYCHANGE_WPARAM (the view update hint HINT_KEY_CHANGED);
// lParam: the sending CChngMntr*, valid while the message is handled. Result 0.
extern const UINT g_uRegKeyChangeMsg;
// The wParam of "RegKeyChangeEvent": the view update hint the frame forwards it as.
constexpr WPARAM REGKEYCHANGE_WPARAM = 1;

// "EndCellEditMsg": an in-place cell editor to its parent window when an edit is
// committed. wParam and lParam: 0.
extern const UINT g_uEndCellEditMsg;

// Private messages, numbered from WM_APP, each with its wParam, lParam and result
// documented beside it. Workers reach windows only through such messages (or the
// registered ones above).

// ---- Tree workers to the key tree's window (payload types: tree/TreeWorker.h) ----
// Each is sent (never posted); lParam points at the payload; the result is TRUE
// when the item named still existed and the message was carried out. Once the view
// is stopping every one of them answers FALSE and changes nothing.

// The item's path, state and children. lParam: CTreeItemQuery*.
constexpr UINT TWM_QUERY_ITEM = WM_APP + 0x300;
// Sets the children flag of each listed item that still exists. lParam: CTreeChildFlags*.
constexpr UINT TWM_SET_CHILD_FLAGS = WM_APP + 0x301;
// The outcome of re-checking a partially expanded item. lParam: CTreePartialCheck*.
constexpr UINT TWM_APPLY_PARTIAL = WM_APP + 0x302;
// Brings an item's children in line with the registry's names (a walk of all of
// them, for a branch whose last list is not known). lParam: CTreeSyncRequest*.
constexpr UINT TWM_SYNC_CHILDREN = WM_APP + 0x303;
// Applies what changed in a filled branch since its last list. lParam: CTreeBranchChange*.
constexpr UINT TWM_APPLY_BRANCH = WM_APP + 0x304;


// ---- The subkey counter to the key properties page ----
// Sent (never posted) by the counting worker: wParam the number of keys counted so
// far (the total in the last one), lParam the UTF-16 name of the subkey just
// counted, valid during the call only, or 0 in the last one. Result 0.
constexpr UINT WM_SUBKEY_COUNT = WM_USER + 22;
// ---- Search and scan workers to the search results pane's window ----
// Posted by a worker when it queues rows or a status text for the pane (see
// CRegFindView::HandOver), at most one at a time; sent once more, and waited for,
// as the worker's last act before idle. Carries nothing: wParam, lParam 0.
// Result 0.
constexpr UINT SWM_HAND_OVER = WM_APP + 0x400;
