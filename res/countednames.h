// Resource ids of the messages about registry names that hold a null character
// (block 63050-63099).
#pragma once

// An item whose name holds a null: refused, the shown name or path follows.
#define IDS_NULL_NAME_REFUSED 63050
// An item whose real name holds the mark that stands for a null: refused, the
// path follows.
#define IDS_NULL_SIGN_REFUSED 63052
