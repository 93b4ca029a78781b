// Waiting until the main window's panes have nothing left to do in the background,
// so that a test looks at them only once every change made so far has reached them.
#pragma once

#include <windows.h>

class CMainFrame;

namespace testsupport {

// Handles this thread's messages (the program's idle pass included) until every
// change monitor has reported every change made so far, the key tree has no worker
// left, and no message waits; the value list and the search pane read on the
// window thread, so they are done once their messages are. TRUE when that state
// came within the time; it holds across one more round of messages.
bool WaitForPanesIdle(CMainFrame* frame, DWORD timeoutMs = 15000);

}  // namespace testsupport
