// The framework's standard window, command, string and message ids.
#pragma once

// Window ids.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_PANE_FIRST 0xE900  // the frame's client window (a view or a splitter)
#define AFX_IDW_PANE_LAST 0xE9FF

// Standard commands.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_MRU_FILE1 57616  // the recent-file entries take the numbers from here on
#define ID_FILE_MRU_FIRST 57616
#define ID_FILE_MRU_LAST 57631   // room for 16 entries
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_HELP_FINDER 57667
#define ID_CONTEXT_HELP 57669
#define ID_HELP 57670
#define ID_DEFAULT_HELP 57671
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_STATUS_BAR 59393

// Strings. A program's string table may define any of them; the framework has its
// own English and French text for those it needs (AfxGetFrameworkString).
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
// The prompts of the system menu's commands: AFX_IDS_SCFIRST + (SC_xxx - 0xF000) / 16,
// so the Close command's prompt is 0xEF06.
#define AFX_IDS_SCFIRST 0xEF00
#define AFX_IDS_ALLFILTER 0xF100            // "All Files (*.*)"
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101   // %s: the file name
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102   // %s: the file name
#define AFX_IDP_FAILED_INVALID_FORMAT 0xF103  // %s: the file name
#define AFX_IDP_HELP_FILE_MISSING 0xF104    // %s: the help file's path
#define AFX_IDP_HELP_NOT_SHOWN 0xF105       // %s: the help file's path

// Messages.
// WM_SETMESSAGESTRING: the frame's status text. wParam a string id (its prompt is
// shown; AFX_IDS_IDLEMESSAGE shows the idle text), or 0 with lParam a text pointer.
// May be sent from any thread.
#define WM_SETMESSAGESTRING 0x0362
// WM_SIZEPARENT: sent by the frame's layout to each visible child but the client
// pane; lParam a SIZEPARENTPARAMS (FrameWnd.h) whose rect the bar shrinks.
#define WM_SIZEPARENT 0x0361
// WM_IDLEUPDATECMDUI: sent at idle to the main window and each of its descendants
// that the framework owns, so that bars refresh their buttons' states.
#define WM_IDLEUPDATECMDUI 0x0363
// WM_REGISTERDROPTARGET: posted to a window whose drop target is to be registered
// when its thread next dispatches messages (COleDropTarget::RegisterSoon). It
// carries nothing: the targets waiting for that window are kept by the framework.
#define WM_REGISTERDROPTARGET 0x0364
