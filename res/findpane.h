// The find dialog and the search results pane: the dialog, its controls and texts.
#pragma once

#define IDD_FIND 135

// The find dialog's controls, in the dialog's order: the text with its history,
// the case box, the start key (an extended combo box with the root icons), a quick
// selection list that nothing fills, and the five boxes of what is tested.
#define IDC_FIND_TEXT 1025
#define IDC_FIND_CASE_SENSITIVE 1024
#define IDC_FIND_LOCATION 1023
#define IDC_FIND_QUICK_LIST 1078
#define IDC_FIND_KEY_NAMES 1020
#define IDC_FIND_VALUE_NAMES 1021
#define IDC_FIND_STRINGS 1026
#define IDC_FIND_BINARY 1022
#define IDC_FIND_MULTI_STRINGS 1028

// The pane's row that opens the find dialog.
#define IDS_FIND_COMMAND_ROW 32809
// The location box's first entry: search LOCAL_MACHINE, then USERS.
#define IDS_ALL_REGISTRY_KEYS 61211
