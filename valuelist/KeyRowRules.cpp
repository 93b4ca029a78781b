/*
 * Decides whether a key path may be deleted or renamed: never a protected path, nor a loaded hive.
 */
#include "valuelist/KeyRowRules.h"

#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"

BOOL MayDeleteOrRenameKey(const wchar_t* path)
{
    if (path == nullptr || IsProtectedKeyPath(path))
        return FALSE;
    CEzReg key(path);
    return !key.IsLoadedHive();
}
