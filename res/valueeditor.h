// Resource ids of the value editor's own messages (block 63100-63149).
#pragma once

// The note under a value's data too long to be edited as text; %u is its size in bytes.
#define IDS_LONG_DATA_SHOWN_IN_PART 63100
