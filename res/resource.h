// Resource identifiers, grouped by kind. The framework's standard ids (file open,
// copy, about, toolbar, status bar, ...) are in framework/Ids.h.
#pragma once

// ---- Main window: menu, accelerators, icon, toolbar, document string ------
#define IDR_MAINFRAME 101
// Keys shown in the menu that the frame's own table does not carry (clipboard,
// address bar, search pane, Enter in a pane) and the pane-cycling keys.
#define IDR_PANE_KEYS 103
#define IDR_TAB_KEYS 157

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
#define IDD_VALUE 130
#define IDD_OPTIONS 140

// ---- Controls ------------------------------------------------------------
#define IDC_STATIC (-1)
// The value editor: the name, the type radios (in the order of g_editableTypes:
// 1001 1002 1004 1003 1006 1011 1012), the text, the preview, the spin, the
// multi-line text, the key, and the number base with its "always" check box.
#define IDC_VALUE_NAME 1000
#define IDC_TYPE_SZ 1001
#define IDC_TYPE_DWORD 1002
#define IDC_TYPE_BINARY 1003
#define IDC_TYPE_QWORD 1004
#define IDC_VALUE_TEXT 1005
#define IDC_TYPE_MULTI_SZ 1006
#define IDC_VALUE_SPIN 1009
#define IDC_TYPE_EXPAND_SZ 1011
#define IDC_TYPE_NONE 1012
#define IDC_VALUE_PREVIEW 1013
#define IDC_VALUE_MULTI_TEXT 1027
#define IDC_VALUE_KEY 1041
#define IDC_FORMAT_DECIMAL 1061
#define IDC_FORMAT_HEX 1062
#define IDC_ALWAYS_USE_FORMAT 1063
#define IDC_NUMBER_FORMAT 1031
#define IDC_SAVE_LAYOUT 1037
#define IDC_RESTORE_LAST_KEY 1043
// The address combo box's window number (its toolbar placeholder and its prompt).
#define IDC_ADDRESS_COMBO 32885

// ---- Resource types ------------------------------------------------------
// Dialog initialisation data (format in framework/Dialog.h).
#define RT_DIALOG_INIT 240

// ---- Strings -------------------------------------------------------------
#define IDS_GO_TO 113           // "Go to %s": the prompt of recent-file and bookmark items
#define IDS_APP_TITLE 57344     // the application name, also the framework's AFX_IDS_APP_TITLE
#define IDS_IDLE_TEXT 57345     // the status bar's idle text, also AFX_IDS_IDLEMESSAGE
#define IDS_CLOSE_PROMPT 61190  // the prompt of the system menu's Close command
#define IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE 61205
#define IDS_EXPANDS_TO 32811    // "Expands to: %s": the value editor's expansion preview
// Column titles of the value list and the search pane.
#define IDS_COLUMN_NAME 61206
#define IDS_COLUMN_TYPE 61207
#define IDS_COLUMN_LOCATION 61208
#define IDS_COLUMN_DATA 61209
#define IDS_COLUMN_INFO 61214
// Tips of partially expanded tree items (%s: the item's text).
#define IDS_TIP_PARTIAL 61594
#define IDS_TIP_SIBLINGS 61595
#define IDS_TIP_PARTIAL_SIBLINGS 61596
// A page of the maker that no program could open (%s: its address).
#define IDS_LAUNCH_FAILED 61600

// ---- Commands ------------------------------------------------------------
// Internal: the document posts it to the main window to have the title updated.
#define ID_REFRESH_TITLE 1035
// The bookmark items of the bookmarks menu take 1125 to 1324; the frame's
// handler covers the range up to ID_BOOKMARK_LAST.
#define ID_BOOKMARK_FIRST 1125
#define ID_BOOKMARK_LAST 1325

#define ID_NEW_KEY 32772
#define ID_NEW_VALUE 32773
#define ID_DELETE 32774
#define ID_RENAME 32775
#define ID_EXPORT 32776
#define ID_REFRESH 32777
#define ID_PROPERTIES 32792
#define ID_END_EDIT 32793
#define ID_EDIT_DATA 32794
#define ID_VISIT_WEB_SITE 32803
#define ID_INVERT_SELECTION 32807
#define ID_FIND 32808
#define ID_FOCUS_NEXT_PANE 32821
#define ID_FOCUS_LEFT_PANE 32826
#define ID_FOCUS_RIGHT_PANE 32827
#define ID_FOCUS_SEARCH_PANE 32828
#define ID_FEEDBACK 32838
#define ID_EXPLORE 32840
#define ID_OPTIONS 32842
#define ID_GOTO_DEFINITION 32849
#define ID_GOTO_DATA_DEFINITION 32850
#define ID_GO_BACK 32851
#define ID_GO_FORWARD 32852
#define ID_GOTO_KEY 32854
#define ID_ORGANIZE_BOOKMARKS 32855
#define ID_NEW_BOOKMARK 32856
#define ID_LIST_INVALID_CLSIDS 32880
#define ID_CANCEL_SEARCH 32884
#define ID_FOCUS_ADDRESS_BAR 32893
#define ID_VIEW_ADDRESS_BAR 32894
#define ID_FOCUS_PREV_PANE 32895
#define ID_COLLAPSE 32896
#define ID_HIDE_SIBLINGS 32897
#define ID_EXPAND 32898
#define ID_LOAD_HIVE 32918
#define ID_SAVE_AS_HIVE 32919
#define ID_UNLOAD_HIVE 32920
#define ID_OPEN_IN_REGEDIT 32921
#define ID_PERMISSIONS 32935
#define ID_WEB_SEARCH 32948
#define ID_SEARCH_FOR_DATA 32950
#define ID_SEARCH_FOR_NAME 32951
#define ID_WEB_SEARCH_DATA 32952
#define ID_TAKE_OWNERSHIP 32954
#define ID_GOTO_PARENT 32964
#define ID_ADDRESS_GO 32965
#define ID_COPY_VALUES 32967
#define ID_VIEW_SEARCH_PANE 32968
#define ID_GOTO_MACHINE_KEY 32974
#define ID_GOTO_USER_KEY 32976
#define ID_GOTO_CONFIG_KEY 32978
#define ID_GOTO_CLASSES_KEY 32979
#include "props.h"
#include "treecmds.h"
#include "bookmarks.h"
#include "listcmds.h"
#include "links.h"
#include "doccommands.h"
#include "findpane.h"
#include "searchworker.h"
#include "about.h"
#include "countednames.h"
#include "valueeditor.h"
#include "copymove.h"
#include "export.h"
