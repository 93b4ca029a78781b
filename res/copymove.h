// Texts of the copy, move, rename and paste of keys and values (63152-63199).
#pragma once

#define IDS_KEY_NOT_COPIED 63152       // %s: the key that could not be copied; %s: the system's text
#define IDS_MOVED_KEY_CHANGED 63153    // %s: the key another program changed during a move or rename
#define IDS_MOVED_KEYS_CHANGED 63154   // %s: the first such key; %d: how many others
#define IDS_PASTED_KEY_GONE 63155      // %s: the key's path
#define IDS_PASTED_VALUE_GONE 63156    // %s: the value's name; %s: its key's path
#define IDS_PASTED_DEFAULT_GONE 63157  // %s: the key's path
#define IDS_PASTED_NAME_REFUSED 63158  // %s: the target key; %s: the reason the name is refused
#define IDS_PASTE_STOP_HINT 63159      // appended to the taken-name question of a paste of several items
#define IDS_PASTE_MORE_FAILED 63160    // %s: the first failure's text; %d: how many other items failed
#define IDS_COPY_DELETED_MEANWHILE 63180   // %s: the key being copied; %s: where its copy was being made
#define IDS_PART_COPY_LEFT 63181           // %s: the key not copied; %s: the system's text; %s: the part copy
#define IDS_PASTED_KEY_NAME_REFUSED 63182  // %s: the target key; %s: the reason the name is refused
// How the texts below name a value, and what a value's move or rename kept.
#define IDS_VALUE_PHRASE 63170            // %s: the value's name
#define IDS_DEFAULT_VALUE_PHRASE 63171
#define IDS_MOVED_VALUE_CHANGED 63172     // %s: the value (a phrase above); %s: its key's path
#define IDS_OLD_VALUE_NOT_REMOVED 63173   // %s: the value (a phrase); %s: its key's path; %s: the system's text
#define IDS_RENAMED_VALUE_GONE 63174      // %s: the value (a phrase); %s: its key's path
#define IDS_ROOT_NOT_COPIED 63190      // %s: the root key a copy list names
