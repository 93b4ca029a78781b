#include "registry/RegistrySeams.h"

namespace seams {

RegDeleteKeyExFn g_pfnRegDeleteKeyEx = RegDeleteKeyExW;
SetNamedSecurityInfoFn g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW;
GetNamedSecurityInfoFn g_pfnGetNamedSecurityInfo = GetNamedSecurityInfoW;
RegLoadKeyFn g_pfnRegLoadKey = RegLoadKeyW;
RegUnLoadKeyFn g_pfnRegUnLoadKey = RegUnLoadKeyW;
RegDeleteValueFn g_pfnRegDeleteValue = RegDeleteValueW;
RegEnumKeyExFn g_pfnRegEnumKeyEx = RegEnumKeyExW;

}  // namespace seams
