// The registry-script export's reports of keys it could not write as read.
#pragma once

#define IDS_EXPORT_KEYS_UNREAD 63200  // %s: the keys, one per line
#define IDS_EXPORT_KEYS_LINKED 63201  // %s: the keys, one per line
