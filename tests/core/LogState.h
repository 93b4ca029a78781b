// Puts the diagnostic log back as at program start, for the tests that use it.
#pragma once

#include "core/Log.h"

namespace testsupport {

// No log file, no elevation asked yet.
inline void ResetLogState()
{
    CloseLogFile();
    g_bLogging = 0;
    g_pszLogFileName = nullptr;
    g_bLogStartPending = 1;
    g_bElevationKnown = 0;
    g_bElevated = 0;
}

}  // namespace testsupport
