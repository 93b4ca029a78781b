/*
 * Holds the application-exit event that IsAppExiting tests without waiting.
 */
#include "core/AppExit.h"

CEvent g_evAppExit(FALSE, TRUE);

BOOL IsAppExiting()
{
    return g_evAppExit.IsSet();
}
