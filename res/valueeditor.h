// Resource ids of the value editor's own messages (block 63100-63149).
#pragma once

// The note under a value's data too long to be edited as text; %u is its size in bytes.
#define IDS_LONG_DATA_SHOWN_IN_PART 63100
// The notes on data whose display text leaves part of it out; %u is the data's size
// in bytes (for a number: the bytes the number shows, 4 or 8, then the size).
#define IDS_DATA_HIDDEN_AFTER_NULL 63101
#define IDS_DATA_HIDDEN_AFTER_EMPTY_STRING 63102
#define IDS_DATA_HIDDEN_BEYOND_NUMBER 63103

// What happened to the old name of a value edited under a new one while the editor
// was open: %s the old value (a phrase, IDS_VALUE_PHRASE), %s the new one.
#define IDS_EDITED_VALUE_DELETED 63104
#define IDS_EDITED_VALUE_CHANGED 63105

// The band that the value editor adds for those notes and the one on long data.
#define IDC_VALUE_NOTE 1014
