// Resource identifiers of the go-to dialog and the bookmarks.
#pragma once

// ---- Dialogs -------------------------------------------------------------
#define IDD_GOTO 142
#define IDD_NEW_BOOKMARK 143

// ---- Controls ------------------------------------------------------------
// The go-to dialog's path combo box.
#define IDC_GOTO_PATH 1039
// The new-bookmark dialog: the target (read-only), the menu name, the folder tree
// and the new-folder button.
#define IDC_BOOKMARK_TARGET 1041
#define IDC_BOOKMARK_NAME 1042
#define IDC_BOOKMARK_FOLDERS 1044
#define IDC_NEW_FOLDER 1046

// ---- Strings -------------------------------------------------------------
#define IDS_ORGANIZE 32812            // the Organize item at the end of each bookmark folder
#define IDS_REGEDIT_FAVORITES 61210   // the submenu of the system registry editor's favorites
#define IDS_BOOKMARK_FAILED 61212     // a bookmark or a bookmark folder could not be created
