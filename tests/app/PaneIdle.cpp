#include "tests/app/PaneIdle.h"

#include "app/MainFrame.h"
#include "registry/ChngMntr.h"
#include "tests/TestSupport.h"
#include "tree/LeftView.h"

namespace testsupport {

namespace {

bool IsIdleNow(CMainFrame* frame)
{
    // The monitors first: a report they send starts tree workers before it returns.
    if (!AreMonitorsQuiet())
        return false;
    CLeftView* tree = frame != nullptr ? frame->GetLeftView() : nullptr;
    if (tree != nullptr && tree->RunningWorkerCount() != 0)
        return false;
    // Timers (the tree's own, the caret's) and painting never end: they do not count.
    return HIWORD(::GetQueueStatus(QS_ALLINPUT & ~(QS_TIMER | QS_PAINT))) == 0;
}

}  // namespace

bool WaitForPanesIdle(CMainFrame* frame, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    int quietRounds = 0;
    while (quietRounds < 2) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        PumpLikeLoop();
        if (IsIdleNow(frame)) {
            ++quietRounds;
        } else {
            quietRounds = 0;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

}  // namespace testsupport
