// The key tree's commands: its context menu and the texts of its questions and refusals.
#pragma once

// The tree's context menu: its first submenu is the popup.
#define IDR_TREE_CONTEXT 108

#define IDS_DELETE_QUESTION 61204  // "Delete %s?" (%s: the key path or the value names; the tree and the value list)
// Refusals and failures of the tree's commands (62400-62415).
#define IDS_ROOT_NOT_DELETED 62400
#define IDS_KEY_NOT_DELETED 62401
#define IDS_HIVE_NOT_DELETED 62402     // %s: the hive's path
#define IDS_KEY_NAME_TAKEN 62403       // %s: the name typed
