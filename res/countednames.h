// Resource ids of the messages about registry names that hold a null character
// (block 63050-63099).
#pragma once

// An item whose name holds a null: refused, the shown name or path follows.
#define IDS_NULL_NAME_REFUSED 63050
