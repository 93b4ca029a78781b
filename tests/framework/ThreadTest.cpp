/*
 * Tests that a wait on thread handles still serves messages sent to the waiting thread, and checks
 * CEvent reset behaviour. Workers start suspended, each one SendMessage-s to a window of the test
 * thread, and WaitPumpingSentMessages must handle those sends while it waits, whether for any
 * handle or for all, or it would hit its time limit.
 */
#include "framework/Thread.h"
#include "framework/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

class CCountingWnd : public CWnd {
public:
    std::atomic<int> received{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 1) {
            ++received;
            return 42;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct WorkerArgs {
    HWND target;
    LRESULT answer = 0;
};

UINT SendFromWorker(LPVOID param)
{
    WorkerArgs* args = static_cast<WorkerArgs*>(param);
    // Blocks until the window thread handles it: a plain wait there would deadlock.
    args->answer = SendMessageW(args->target, WM_APP + 1, 0, 0);
    return 7;
}

}  // namespace

TEST(Thread, WaitKeepsHandlingMessagesSentByTheWorkers)
{
    // Waiting for any and waiting for all: either way a worker blocked in SendMessage
    // to this thread must be served, or the wait runs into its time limit.
    for (BOOL waitAll : {FALSE, TRUE}) {
        SCOPED_TRACE(waitAll ? "all" : "any");
        CCountingWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, CWnd::RegisterWndClass(0), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        const int workers = waitAll ? 3 : 1;
        // The vector is sized before any thread starts, so the address each worker is given stays
        // valid.
        std::vector<WorkerArgs> args(static_cast<size_t>(workers), WorkerArgs{wnd.m_hWnd});
        std::vector<std::unique_ptr<CWinThread>> threads;
        std::vector<HANDLE> handles;
        for (WorkerArgs& arg : args) {
            // Suspended, so that m_bAutoDelete is cleared and the handle kept before the thread
            // can run and end; the unique_ptr then owns the object.
            CWinThread* thread = AfxBeginThread(SendFromWorker, &arg, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
            ASSERT_NE(nullptr, thread);
            thread->m_bAutoDelete = FALSE;
            threads.emplace_back(thread);
            handles.push_back(thread->Handle());
        }
        for (auto& thread : threads)
            thread->ResumeThread();
        // In both modes a finished wait gives WAIT_OBJECT_0, within 10000 ms.
        EXPECT_EQ(WAIT_OBJECT_0, WaitPumpingSentMessages(static_cast<DWORD>(handles.size()), handles.data(), 10000,
                                                         waitAll));
        for (HANDLE h : handles) {
            DWORD code = 0;
            // An exit code of 7 shows that SendFromWorker returned after its send was answered.
            GetExitCodeThread(h, &code);
            EXPECT_EQ(7u, code);
        }
        EXPECT_EQ(workers, wnd.received.load());
        for (const WorkerArgs& arg : args)
            EXPECT_EQ(42, arg.answer);
        wnd.DestroyWindow();
    }
}

TEST(Thread, EventsResetAsAsked)
{
    // The first argument is the initial state and the second selects manual reset, as the checks
    // below show.
    CEvent manual(FALSE, TRUE);
    EXPECT_FALSE(manual.IsSet());
    manual.SetEvent();
    EXPECT_TRUE(manual.IsSet());
    EXPECT_TRUE(manual.IsSet());  // stays signalled
    manual.ResetEvent();
    // A zero time-out only tests the state, so the reset event fails at once.
    EXPECT_FALSE(manual.Lock(0));

    CEvent automatic(TRUE, FALSE);
    EXPECT_TRUE(automatic.Lock(0));
    EXPECT_FALSE(automatic.Lock(0));  // one waiter released it
}

TEST(Thread, WaitTimesOut)
{
    CEvent never(FALSE, TRUE);
    HANDLE h = never.Get();
    // Nothing signals the event, so the wait ends after 50 ms with WAIT_TIMEOUT.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitPumpingSentMessages(1, &h, 50));
}
