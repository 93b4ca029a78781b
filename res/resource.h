// Resource identifiers, grouped by kind.
#pragma once

// ---- Main window: menu, accelerators, icon, toolbar -----------------------
#define IDR_MAINFRAME 101

// ---- Icons and cursors ---------------------------------------------------
#define IDI_KEY_TIME 103
#define IDC_HAND_CURSOR 150

// ---- Bitmaps and toolbars ------------------------------------------------
#define IDB_VALUE_IMAGES 129
#define IDB_TREE_IMAGES 131
#define IDB_TREE_OVERLAYS 132
#define IDB_CONTACT 149
#define IDR_ADDRESSBAR 165
#define IDR_MAINFRAME_LARGE 171
#define IDR_ADDRESSBAR_LARGE 172

// ---- Dialogs -------------------------------------------------------------
#define IDD_OPTIONS 140

// ---- Controls ------------------------------------------------------------
#define IDC_STATIC (-1)
#define IDC_NUMBER_FORMAT 1031
#define IDC_SAVE_LAYOUT 1037
#define IDC_RESTORE_LAST_KEY 1043

// ---- Resource types ------------------------------------------------------
// Dialog initialisation data (format in framework/Dialog.h).
#define RT_DIALOG_INIT 240

// ---- Strings -------------------------------------------------------------
#define IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE 61205
