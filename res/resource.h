// Resource identifiers, grouped by kind.
#pragma once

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
