// The registry-script export's reports of keys it could not write as read.
#pragma once

#define IDS_EXPORT_KEYS_UNREAD 63200  // %s: the keys, one per line
#define IDS_EXPORT_KEYS_LINKED 63201  // %s: the keys, one per line
#define IDS_EXPORT_NAMES_UNWRITABLE 63202  // %s: the keys and values, one per line
#define IDS_EXPORT_LINE_BREAK_IN_PATH 63203  // followed by the key's path
#define IDS_EXPORT_MORE_ITEMS 63204  // %lu: the items a box does not name
