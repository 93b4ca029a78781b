// Resource ids of the value list's commands: its context menu and its messages.
#pragma once

// The value list's context menu (first popup).
#define IDR_LIST_MENU 106

// "Delete %s?": the question before a deletion.

// Messages of the in-place editing of a row (block 61744-61759).
#define IDS_EMPTY_NAME 61744       // a name emptied in place
#define IDS_NOT_A_NUMBER 61745     // number data typed in place that is not a number of its type
#define IDS_NOT_HEX_BYTES 61746    // byte data typed in place that is not hexadecimal bytes
#define IDS_KEY_PROTECTED 61747    // a key row that may be neither deleted nor renamed; the path follows
#define IDS_KEY_EXISTS 61748       // a key renamed in place to a name taken; the name follows
#define IDS_VALUE_EXISTS 61749     // a value renamed in place to a name taken; the name follows
