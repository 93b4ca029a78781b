// The framework's standard window, command, string and message ids.
#pragma once

// Window ids.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PANE_FIRST 0xE900

// Standard commands.
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_MRU_FILE1 57616
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_STATUS_BAR 59393

// Strings.
#define AFX_IDS_IDLEMESSAGE 0xE001

// Messages. WM_SETMESSAGESTRING: wParam a string id, or 0 with lParam a text pointer.
#define WM_SETMESSAGESTRING 0x0362
