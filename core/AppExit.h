// The application-exit event: set once, as the first step of closing the main
// window, and never reset. Every worker thread and pane consults it; being a
// manual-reset event it stays signalled for all of them, so no lock is needed.
#pragma once

#include "framework/Thread.h"

// Manual reset, initially not signalled, unnamed.
extern CEvent g_evAppExit;

// TRUE once the application is closing (tests the event without waiting).
BOOL IsAppExiting();
