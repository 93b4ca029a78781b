// The key properties page and the permissions editor.
#pragma once

// ---- Dialogs -------------------------------------------------------------
#define IDD_KEY_PROPERTIES 105

// ---- Controls ------------------------------------------------------------
#define IDC_SUBKEY_COUNT 1054
#define IDC_KEY_CLASS 1055
#define IDC_LAST_WRITE_TIME 1056

// ---- Icons ---------------------------------------------------------------
// The class name's icon: the resources hold none, so its place stays empty.
#define IDI_KEY_CLASS 102

// ---- Strings -------------------------------------------------------------
#define IDS_KEY_CLASS 107            // "Class name is %s"
#define IDS_LAST_WRITE_TIME 109      // "Last modification time is %s"
#define IDS_SUBKEY_COUNT 61213       // "Subkey count: %d"
#define IDS_NO_SECURITY_EDITOR 61597 // the access-control library or its editor is missing
