// Names of registry keys for the system's security functions
// (GetNamedSecurityInfoW, SetNamedSecurityInfoW and the permissions editor).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The object name of a key for the security functions (object type
// SE_REGISTRY_KEY): the internal key path with its root spelled as the system
// expects it, whatever case the path was typed in: CLASSES_ROOT, CURRENT_USER,
// MACHINE (for LOCAL_MACHINE) and USERS. CURRENT_CONFIG has no name of its own
// there and becomes the LOCAL_MACHINE key it stands for. A path with any other
// first component is returned as it is.
std::wstring SecurityObjectName(std::wstring_view path);
