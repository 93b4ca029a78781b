// The rule for the key rows of a list pane (the search results): which keys may be
// deleted or renamed from a row. The same rule as the key tree's commands: never
// the computer level, a root key, a direct child of LOCAL_MACHINE, nor the root of
// a loaded hive.
#pragma once

#include <windows.h>

// TRUE when the key at the internal path may be deleted or renamed.
BOOL MayDeleteOrRenameKey(const wchar_t* path);
