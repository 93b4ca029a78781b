#include "registry/ChngMntr.h"

#include "core/AppExit.h"
#include "core/Messages.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Wnd.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ScratchKey;

// Bounds on the delay between the last change and the message.
constexpr ULONGLONG kMinDelay = 250;
constexpr DWORD kMaxDelay = 3000;
// Other processes on the same registry (test programs running alongside) may change
// a root at any moment: a further message, or, while the changes go on, none at all,
// since the monitor waits for 300 quiet ms. Each scenario therefore starts once the
// roots have been quiet for a while, and one whose outcome is not the expected one is
// run again, up to kAttempts times in all, when such a change was seen meanwhile.
constexpr int kAttempts = 5;
constexpr DWORD kQuietTime = 500;
constexpr ULONGLONG kMaxQuietWait = 60000;

ULONGLONG Now()
{
    return GetTickCount64();
}

// Handles this thread's messages (sent ones included) until done() or the time-out.
template <typename Done>
bool PumpUntil(Done done, DWORD timeout)
{
    const ULONGLONG end = Now() + timeout;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        const ULONGLONG now = Now();
        if (now >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                                  QS_ALLINPUT);
    }
}

void PumpFor(DWORD time)
{
    PumpUntil([] { return false; }, time);
}

int ThreadsOfThisProcess()
{
    CFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {sizeof(entry)};
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    return count;
}

// Waits for the process to be back at a number of threads. A thread that has
// ended can still be listed for a moment on a loaded machine, and the system's
// own helper threads come and go; a thread left running keeps the count up.
bool ThreadCountReturnsTo(int count)
{
    return PumpUntil([count] { return ThreadsOfThisProcess() <= count; }, 10000);
}

// Tells whether anything changed below a root outside one key of ours: every key
// beside the path down to ours is watched with its subtree, the keys on that path
// for their own values and direct subkeys only. An empty path watches the whole root.
// The predefined handle is never registered on, since the monitor under test registers
// there (under Wine the registrations on one handle interfere), and RegOpenKeyExW on it
// with no subkey gives it back: CURRENT_USER is watched through RegOpenCurrentUser,
// LOCAL_MACHINE through its top-level keys.
class CForeignChangeWatch {
public:
    CForeignChangeWatch(HKEY root, const std::wstring& ownSubPath)
    {
        HKEY key = root;
        CRegKey user;
        if (root == HKEY_CURRENT_USER && RegOpenCurrentUser(kAccess, user.Put()) == ERROR_SUCCESS)
            key = Keep(std::move(user));
        size_t start = 0;
        for (; key != nullptr && start < ownSubPath.size();) {
            const size_t end = std::min(ownSubPath.find(L'\\', start), ownSubPath.size());
            const std::wstring own = ownSubPath.substr(start, end - start);
            WatchBeside(key, own);
            key = Open(key, own.c_str());
            start = end + 1;
        }
        if (ownSubPath.empty())
            WatchBeside(key, L"");
    }
    bool Seen() const { return m_changed.IsSet(); }

private:
    static constexpr REGSAM kAccess = KEY_NOTIFY | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY;

    // Watches the key's own values and subkey names, and every subkey but own with its subtree.
    void WatchBeside(HKEY key, const std::wstring& own)
    {
        if (key == nullptr)
            return;
        if (!IsPredefinedRootKey(key))
            Watch(key, FALSE);  // first, so that a subkey added meanwhile is seen
        wchar_t name[256];
        for (DWORD i = 0, length = 256;
             RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, length = 256) {
            if (_wcsicmp(name, own.c_str()) != 0)
                Watch(Open(key, name), TRUE);
        }
    }
    HKEY Open(HKEY parent, const wchar_t* subKey)
    {
        CRegKey key;
        return RegOpenKeyExW(parent, subKey, 0, kAccess, key.Put()) == ERROR_SUCCESS ? Keep(std::move(key)) : nullptr;
    }
    HKEY Keep(CRegKey key)
    {
        m_keys.push_back(std::move(key));
        return m_keys.back().Get();
    }
    void Watch(HKEY key, BOOL subtree)
    {
        if (key != nullptr)
            RegNotifyChangeKeyValue(key, subtree,
                                    REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY,
                                    m_changed.Get(), TRUE);
    }

    CEvent m_changed{FALSE, TRUE};
    std::vector<CRegKey> m_keys;
};

// A window that records the change messages it receives, with what the monitor
// said while the message was handled (the only time its pointer is valid).
class CNoticeWnd : public CWnd {
public:
    struct Notice {
        WPARAM wParam;
        LPARAM lParam;
        std::wstring root;
        ULONGLONG time;
    };
    std::vector<Notice> notices;
    // Run while a report is being handled, after it was recorded.
    std::function<void()> whileHandling;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == g_uRegKeyChangeMsg) {
            notices.push_back({wParam, lParam, reinterpret_cast<CChngMntr*>(lParam)->m_strRoot, Now()});
            if (whileHandling)
                whileHandling();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A monitor that counts its deletions, which only its thread performs.
class CCountedMonitor : public CChngMntr {
public:
    using CChngMntr::CChngMntr;
    ~CCountedMonitor() override { ++s_deleted; }
    static inline std::atomic<int> s_deleted{0};
};

class ChngMntrTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_evAppExit.ResetEvent();
        CCountedMonitor::s_deleted = 0;
        ASSERT_NE(nullptr, m_scratch.Key());
        ASSERT_TRUE(CreateNoticeWnd(m_wnd));
        // GoogleTest starts a thread of its own, for good, the first time a thread
        // uses SCOPED_TRACE: it must exist before the threads are counted.
        {
            SCOPED_TRACE("");
        }
        m_threadsBefore = ThreadsOfThisProcess();
    }
    void TearDown() override { StartAfresh(); }

    // Ends every monitor still running and forgets what was received. The exit
    // event is the program's and never reset there; the tests reset it to go on.
    void StartAfresh()
    {
        g_evAppExit.SetEvent();
        WaitForMonitorThreads(5000);
        g_evAppExit.ResetEvent();
        CCountedMonitor::s_deleted = 0;
        m_wnd.notices.clear();
    }

    // Runs the scenario, once the roots are quiet, again while it reports an outcome
    // other than the expected one and another process changed a root meanwhile (see
    // kAttempts); the caller then checks the last outcome.
    template <typename Scenario>
    void RepeatIfDisturbed(Scenario scenario)
    {
        for (int attempt = 1;; ++attempt) {
            WaitForQuietRoots();
            m_warmedUp = true;
            CForeignChangeWatch user(HKEY_CURRENT_USER, m_scratch.SubPath());
            CForeignChangeWatch machine(HKEY_LOCAL_MACHINE, L"");
            if (scenario() || !(user.Seen() || machine.Seen()) || attempt == kAttempts)
                break;
            StartAfresh();
        }
        EXPECT_TRUE(m_warmedUp) << "the monitor never reported a change";
    }

    void WaitForQuietRoots()
    {
        const ULONGLONG end = Now() + kMaxQuietWait;
        for (;;) {
            CForeignChangeWatch user(HKEY_CURRENT_USER, m_scratch.SubPath());
            CForeignChangeWatch machine(HKEY_LOCAL_MACHINE, L"");
            PumpFor(kQuietTime);
            if (!(user.Seen() || machine.Seen()) || Now() >= end)
                return;
        }
    }

    static BOOL CreateNoticeWnd(CNoticeWnd& wnd)
    {
        return wnd.CreateEx(0, CWnd::RegisterWndClass(0), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    }

    // Starts a counted monitor notifying the window; the result is for comparison only.
    CChngMntr* Start(const wchar_t* root, HWND notifyWnd)
    {
        CChngMntr* monitor = new CCountedMonitor(notifyWnd, root);
        EXPECT_TRUE(StartMonitorThread(monitor));
        return monitor;
    }

    // Changes the scratch key until the window has a report, which shows that the
    // monitors run and are armed (a new thread may take a while to start), then waits
    // until they are quiet again and forgets the report. FALSE when none came.
    bool WarmUp(CNoticeWnd& wnd)
    {
        PumpFor(100);
        for (DWORD i = 0; i < 3 && wnd.notices.empty(); ++i) {
            Change(100 + i);
            PumpUntil([&] { return !wnd.notices.empty(); }, 1500);
        }
        m_warmedUp = !wnd.notices.empty();
        PumpUntil([] { return AreMonitorsQuiet() != FALSE; }, kMaxDelay);
        wnd.notices.clear();
        return m_warmedUp;
    }

    // Changes a value below the scratch key; returns when.
    ULONGLONG Change(DWORD n)
    {
        EXPECT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(m_scratch.Key(), L"Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), sizeof(n)));
        return Now();
    }

    // Waits for the first message, then long enough to see any further one.
    void CollectNotices()
    {
        PumpUntil([&] { return !m_wnd.notices.empty(); }, kMaxDelay);
        PumpFor(1000);
    }

    // Sets the exit event and waits for every monitor thread; returns the time taken.
    ULONGLONG EndMonitors()
    {
        g_evAppExit.SetEvent();
        const ULONGLONG start = Now();
        EXPECT_TRUE(WaitForMonitorThreads(5000));
        return Now() - start;
    }

    // Exactly one message, from the monitor, between kMinDelay and kMaxDelay after the last change.
    testing::AssertionResult OneNoticeAfter(ULONGLONG lastChange, CChngMntr* monitor, const wchar_t* root) const
    {
        if (m_wnd.notices.size() != 1)
            return testing::AssertionFailure() << m_wnd.notices.size() << " messages";
        const CNoticeWnd::Notice& notice = m_wnd.notices[0];
        if (notice.wParam != 1 || notice.lParam != reinterpret_cast<LPARAM>(monitor) || notice.root != root)
            return testing::AssertionFailure() << "wParam " << notice.wParam << ", another monitor or root";
        if (notice.time < lastChange + kMinDelay || notice.time > lastChange + kMaxDelay)
            return testing::AssertionFailure() << "sent " << notice.time - lastChange << " ms after the change";
        return testing::AssertionSuccess();
    }

    // Changes a value below the scratch key from a thread of its own.
    void ChangeFromAnotherThread(DWORD n)
    {
        std::thread([this, n] { Change(n); }).join();
    }

    ScratchKey m_scratch{L"ChngMntr"};
    CNoticeWnd m_wnd;
    int m_threadsBefore = 0;
    bool m_warmedUp = true;
};

// Runs a command line and handles this thread's messages until it ends; its exit code.
DWORD RunProcess(const wchar_t* program, std::wstring commandLine)
{
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
        return ~0u;
    CHandle process(info.hProcess);
    CHandle thread(info.hThread);
    DWORD code = ~0u;
    if (PumpUntil([&] { return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, 30000))
        GetExitCodeProcess(process.Get(), &code);
    return code;
}

}  // namespace

TEST(Messages, AreRegisteredBeforeTheProgramRuns)
{
    const struct {
        UINT id;
        const wchar_t* name;
    } cases[] = {{g_uRegKeyChangeMsg, L"RegKeyChangeEvent"}, {g_uEndCellEditMsg, L"EndCellEditMsg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id);
        EXPECT_GE(c.id, 0xC000u);
        EXPECT_EQ(RegisterWindowMessageW(c.name), c.id);
    }
    EXPECT_NE(g_uRegKeyChangeMsg, g_uEndCellEditMsg);
}

TEST(ChngMntr, RootNameGivesTheWatchedKey)
{
    const struct {
        const wchar_t* root;
        HKEY key;
    } cases[] = {
        {L"CURRENT_USER", HKEY_CURRENT_USER},
        {L"local_machine", HKEY_LOCAL_MACHINE},
        {L"NOT_A_ROOT", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "root " << std::string(c.root, c.root + wcslen(c.root)));
        CChngMntr monitor(nullptr, c.root);
        EXPECT_EQ(c.key, monitor.m_hKey);
        EXPECT_EQ(c.root, monitor.m_strRoot);
        EXPECT_EQ(c.key != nullptr, monitor.Arm() != FALSE);
    }
}

TEST_F(ChngMntrTest, OneChangeGivesOneMessageFromItsRootOnly)
{
    CChngMntr* user = nullptr;
    ULONGLONG changed = 0, ended = 0;
    int deleted = 0;
    RepeatIfDisturbed([&] {
        user = Start(L"CURRENT_USER", m_wnd);
        Start(L"LOCAL_MACHINE", m_wnd);
        if (!WarmUp(m_wnd))
            return false;
        changed = Change(1);
        CollectNotices();
        // Ending after the notification, armed again and waiting: nothing further.
        ended = EndMonitors();
        deleted = CCountedMonitor::s_deleted;
        PumpFor(300);
        return bool(OneNoticeAfter(changed, user, L"CURRENT_USER"));
    });
    EXPECT_TRUE(OneNoticeAfter(changed, user, L"CURRENT_USER"));
    EXPECT_LT(ended, 1000u);
    EXPECT_EQ(2, deleted);
}

TEST_F(ChngMntrTest, OneThreadWatchesSeveralRootsAndEachReportsItsOwnChanges)
{
    CChngMntr* user = nullptr;
    ULONGLONG changed = 0;
    int endedAtOnce = -1, addedThreads = -1, deleted = -1;
    RepeatIfDisturbed([&] {
        user = new CCountedMonitor(m_wnd, L"CURRENT_USER");
        // A root that cannot be watched ends alone; the others go on.
        EXPECT_TRUE(StartMonitorThreads({new CCountedMonitor(m_wnd, L"NOT_A_ROOT"), user,
                                         new CCountedMonitor(m_wnd, L"LOCAL_MACHINE")}));
        PumpUntil([] { return CCountedMonitor::s_deleted == 1; }, 2000);
        endedAtOnce = CCountedMonitor::s_deleted;
        addedThreads = ThreadsOfThisProcess() - m_threadsBefore;
        if (!WarmUp(m_wnd))
            return false;
        changed = Change(1);
        CollectNotices();
        EndMonitors();
        deleted = CCountedMonitor::s_deleted;
        return bool(OneNoticeAfter(changed, user, L"CURRENT_USER"));
    });
    EXPECT_EQ(1, endedAtOnce);
    EXPECT_LE(addedThreads, 1);
    EXPECT_TRUE(OneNoticeAfter(changed, user, L"CURRENT_USER"));
    EXPECT_EQ(3, deleted);
    EXPECT_TRUE(ThreadCountReturnsTo(m_threadsBefore));
}

TEST_F(ChngMntrTest, AChangeMadeAsSoonAsTheMonitorStartsIsReported)
{
    // No warm-up: the change follows the start at once, before the monitor's own
    // thread has had any chance to run.
    CChngMntr* user = nullptr;
    ULONGLONG changed = 0;
    RepeatIfDisturbed([&] {
        user = Start(L"CURRENT_USER", m_wnd);
        changed = Change(1);
        CollectNotices();
        return bool(OneNoticeAfter(changed, user, L"CURRENT_USER"));
    });
    EXPECT_TRUE(OneNoticeAfter(changed, user, L"CURRENT_USER"));
}

TEST_F(ChngMntrTest, ChangesInQuickSuccessionGiveOneMessageAfterTheLast)
{
    CChngMntr* user = nullptr;
    ULONGLONG last = 0;
    RepeatIfDisturbed([&] {
        user = Start(L"CURRENT_USER", m_wnd);
        if (!WarmUp(m_wnd))
            return false;
        for (DWORD i = 0; i < 10; ++i) {
            if (i > 0)
                PumpFor(100);
            last = Change(i);
        }
        CollectNotices();
        return bool(OneNoticeAfter(last, user, L"CURRENT_USER"));
    });
    EXPECT_TRUE(OneNoticeAfter(last, user, L"CURRENT_USER"));
}

TEST_F(ChngMntrTest, SeesAChangeMadeByAnotherProcess)
{
    const std::wstring command =
        Format(L"reg.exe add \"HKCU\\%s\" /v FromReg /t REG_SZ /d yes /f", m_scratch.SubPath().c_str());
    DWORD exitCode = ~0u;
    RepeatIfDisturbed([&] {
        Start(L"CURRENT_USER", m_wnd);
        if (!WarmUp(m_wnd))
            return false;
        exitCode = RunProcess(L"C:\\windows\\system32\\reg.exe", command);
        CollectNotices();
        return !m_wnd.notices.empty();
    });
    ASSERT_EQ(0u, exitCode);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_scratch.Key(), L"FromReg", nullptr, nullptr, nullptr, nullptr));
    ASSERT_FALSE(m_wnd.notices.empty());
    for (const CNoticeWnd::Notice& notice : m_wnd.notices)
        EXPECT_EQ(L"CURRENT_USER", notice.root);
}

TEST_F(ChngMntrTest, ExitEventEndsTheMonitorWithoutAFurtherMessage)
{
    const struct {
        const char* state;
        bool changeFirst;  // settling on a change when the event comes, else waiting for one
    } cases[] = {{"waiting", false}, {"settling", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        StartAfresh();
        ULONGLONG refused = 0, ended = 0;
        int deleted = 0;
        bool threadsEnded = false;
        RepeatIfDisturbed([&] {
            Start(L"CURRENT_USER", m_wnd);
            if (!WarmUp(m_wnd))
                return false;
            // Without the exit event the monitors never end: no wait at all.
            const ULONGLONG start = Now();
            refused = WaitForMonitorThreads(5000) ? ~0ull : Now() - start;
            if (c.changeFirst) {
                Change(7);
                PumpFor(100);
            }
            ended = EndMonitors();
            deleted = CCountedMonitor::s_deleted;
            threadsEnded = ThreadCountReturnsTo(m_threadsBefore);
            PumpFor(500);
            return m_wnd.notices.empty();
        });
        EXPECT_LT(refused, 100u);
        EXPECT_LT(ended, 1000u);
        EXPECT_EQ(1, deleted);
        EXPECT_TRUE(threadsEnded);
        EXPECT_TRUE(m_wnd.notices.empty());
    }
}

TEST_F(ChngMntrTest, ExitWhileAMonitorIsSendingToTheWaitingThreadDoesNotHang)
{
    ULONGLONG ended = 0;
    RepeatIfDisturbed([&] {
        Start(L"CURRENT_USER", m_wnd);
        if (!WarmUp(m_wnd))
            return false;
        Change(5);
        Sleep(1500);  // not handling messages: the monitor is now blocked sending to m_wnd
        ended = EndMonitors();
        return m_wnd.notices.size() == 1;  // handled during the wait, which let the monitor end
    });
    EXPECT_EQ(1u, m_wnd.notices.size());
    EXPECT_LT(ended, 1000u);
    EXPECT_EQ(1, CCountedMonitor::s_deleted.load());
    EXPECT_TRUE(ThreadCountReturnsTo(m_threadsBefore));
}

TEST_F(ChngMntrTest, UnknownRootEndsAtOnce)
{
    Start(L"NOT_A_ROOT", m_wnd);
    EXPECT_TRUE(PumpUntil([] { return CCountedMonitor::s_deleted == 1; }, 2000));
    EXPECT_FALSE(IsAppExiting());
    Change(3);
    PumpFor(500);
    EXPECT_TRUE(m_wnd.notices.empty());
    EXPECT_TRUE(ThreadCountReturnsTo(m_threadsBefore));
}

TEST_F(ChngMntrTest, DestroyedWindowIsNotSentAnythingAndTheMonitorRunsOn)
{
    std::unique_ptr<CNoticeWnd> gone;
    int deleted = 0;
    RepeatIfDisturbed([&] {
        gone = std::make_unique<CNoticeWnd>();
        if (!CreateNoticeWnd(*gone))
            return false;
        Start(L"CURRENT_USER", *gone);
        if (!WarmUp(*gone))  // it did reach the window while it existed
            return false;
        gone->DestroyWindow();
        for (DWORD i = 0; i < 2; ++i) {
            Change(i);
            PumpFor(1000);
        }
        deleted = CCountedMonitor::s_deleted;
        return true;
    });
    EXPECT_TRUE(gone->notices.empty());
    EXPECT_EQ(0, deleted);
    EXPECT_LT(EndMonitors(), 1000u);
    EXPECT_EQ(1, CCountedMonitor::s_deleted.load());
}

// The monitors are quiet only once every change made so far has been reported: a
// change counts from the moment its call returns (before the thread wakes), through
// the settling, until the window has handled the message.
TEST_F(ChngMntrTest, MonitorsAreQuietOnlyOnceEveryChangeWasReported)
{
    bool busyAfterChange = false, quietAgain = false;
    size_t noticesWhenQuiet = 0;
    RepeatIfDisturbed([&] {
        Start(L"CURRENT_USER", m_wnd);
        if (!WarmUp(m_wnd) || !PumpUntil([] { return AreMonitorsQuiet() != FALSE; }, kMaxDelay))
            return false;
        Change(1);
        busyAfterChange = !AreMonitorsQuiet();
        quietAgain = PumpUntil([] { return AreMonitorsQuiet() != FALSE; }, kMaxDelay);
        noticesWhenQuiet = m_wnd.notices.size();
        return busyAfterChange && quietAgain && noticesWhenQuiet == 1;
    });
    EXPECT_TRUE(busyAfterChange);
    EXPECT_TRUE(quietAgain);
    EXPECT_EQ(1u, noticesWhenQuiet);
}

// A window reads the registry while it handles a report: a change made meanwhile, or
// as the handling ends, must be reported again, or the window keeps what it read.
TEST_F(ChngMntrTest, AChangeMadeWhileAReportIsHandledIsReportedAgain)
{
    const struct {
        const char* moment;
        bool whileHandling;  // else by a thread that waits for the handling to end
    } cases[] = {{"while the window handles the report", true}, {"as the handling ends", false}};
    constexpr int kRounds = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        StartAfresh();
        int reportedAgain = 0;
        RepeatIfDisturbed([&] {
            reportedAgain = 0;
            Start(L"CURRENT_USER", m_wnd);
            if (!WarmUp(m_wnd))
                return false;
            for (int round = 0; round < kRounds; ++round) {
                m_wnd.notices.clear();
                CEvent handled{FALSE, TRUE};
                std::thread late;
                if (c.whileHandling) {
                    m_wnd.whileHandling = [&] {
                        m_wnd.whileHandling = nullptr;
                        ChangeFromAnotherThread(200 + round);
                    };
                } else {
                    late = std::thread([&] {
                        if (WaitForSingleObject(handled.Get(), kMaxDelay) == WAIT_OBJECT_0)
                            Change(300 + round);
                    });
                    m_wnd.whileHandling = [&] {
                        m_wnd.whileHandling = nullptr;
                        handled.SetEvent();
                    };
                }
                Change(round);
                PumpUntil([&] { return m_wnd.notices.size() >= 2; }, 2 * kMaxDelay);
                if (late.joinable())
                    late.join();
                m_wnd.whileHandling = nullptr;
                if (m_wnd.notices.size() >= 2)
                    ++reportedAgain;
                // The next round starts once every report of this one has come.
                PumpUntil([] { return AreMonitorsQuiet() != FALSE; }, kMaxDelay);
            }
            return reportedAgain == kRounds;
        });
        EXPECT_EQ(kRounds, reportedAgain);
    }
}
