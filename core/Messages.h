// The program's own window messages, in one place.
#pragma once

#include <windows.h>

// Registered messages. Their ids are obtained during static initialisation, before
// the application object runs; read them at run time, not from another static
// initialiser (whose order against these is not defined).

// "RegKeyChangeEvent": a change monitor to the main window, sent (synchronous) once
// changes under a root have settled. wParam: REGKEYCHANGE_WPARAM (the view update hint HINT_KEY_CHANGED);
// lParam: the sending CChngMntr*, valid while the message is handled. Result 0.
extern const UINT g_uRegKeyChangeMsg;
// The wParam of "RegKeyChangeEvent": the view update hint the frame forwards it as.
constexpr WPARAM REGKEYCHANGE_WPARAM = 1;

// "EndCellEditMsg": an in-place cell editor to its parent window when an edit is
// committed. wParam and lParam: 0.
extern const UINT g_uEndCellEditMsg;

// Private messages, numbered from WM_APP, are declared here as they are needed,
// each with its wParam, lParam and result documented beside it; none exist yet.
// Workers reach windows only through such messages (or the registered ones above).
