#include "registry/EzReg.h"

#include "framework/Format.h"
#include "registry/Ownership.h"
#include "registry/SubKeyCount.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchKey;

constexpr UINT kCountMessage = WM_USER + 22;
constexpr int kInterval = CSubKeyCount::kProgressInterval;

struct CountMessage {
    int count;
    std::wstring name;  // "" for the final message (lParam 0)
    bool operator==(const CountMessage& other) const { return count == other.count && name == other.name; }
};

void PrintTo(const CountMessage& m, std::ostream* os)
{
    *os << "{" << m.count << ", \"" << std::string(m.name.begin(), m.name.end()) << "\"}";
}

// A message-only window that keeps every count message it gets; onMessage (when
// set) runs after each one is kept, inside the sender's call.
class CountReceiver {
public:
    CountReceiver()
    {
        static const ATOM atom = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"TolvarenCountReceiver";
            return RegisterClassW(&wc);
        }();
        m_hwnd = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), this);
    }
    ~CountReceiver() { Destroy(); }
    void Destroy()
    {
        if (m_hwnd != nullptr && IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }
    std::vector<CountMessage> messages;
    std::function<void(CountReceiver&)> onMessage;
    bool HasFinal() const { return !messages.empty() && messages.back().name.empty(); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<CountReceiver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == kCountMessage && self != nullptr) {
            self->messages.push_back({static_cast<int>(wParam),
                                      lParam != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(lParam)) : L""});
            if (self->onMessage)
                self->onMessage(*self);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND m_hwnd = nullptr;
};

// count leaf keys named K0000, K0001, ... below relative (created first).
void CreateLeaves(const ScratchKey& scratch, const std::wstring& relative, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(scratch.CreateSubKey(Format(L"%s\\K%04d", relative.c_str(), i)));
}

std::wstring Leaf(int i)
{
    return Format(L"K%04d", i);
}

// The shapes whose totals fall on and around the progress interval.
struct CountFixture {
    ScratchKey scratch{L"SubKeyCount"};
    CountFixture()
    {
        scratch.CreateSubKey(L"Empty");
        CreateLeaves(scratch, L"Exact", kInterval);
        // 4320 leaves, then a key with three subkeys: 4321 is reached as that key is
        // counted, before its subtree, so the test after it sees 4324.
        CreateLeaves(scratch, L"Around", kInterval - 1);
        for (const wchar_t* name : {L"Z\\A", L"Z\\B", L"Z\\C"})
            scratch.CreateSubKey(std::wstring(L"Around\\") + name);
        // One subkey holding 4320 leaves: 4321 at its last leaf and again after it.
        CreateLeaves(scratch, L"Deep\\One", kInterval - 1);
    }
    std::wstring Path(const wchar_t* relative) const { return scratch.Path() + L"\\" + relative; }
};

CountFixture& Fixture()
{
    static CountFixture* fixture = new CountFixture;  // built once, removed at the end of the run
    return *fixture;
}

class SubKeyCountTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        // The fixture's keys go with the scratch key.
        delete &Fixture();
    }
};

}  // namespace

TEST_F(SubKeyCountTest, ReportsEachExactMultipleAfterASubtreeAndTheFinalTotal)
{
    const CountFixture& fixture = Fixture();
    const struct {
        const wchar_t* key;
        std::vector<CountMessage> expected;
    } cases[] = {
        {L"Empty", {{0, L""}}},
        {L"Exact", {{kInterval, Leaf(kInterval - 1)}, {kInterval, L""}}},
        {L"Around", {{kInterval + 3, L""}}},
        {L"Deep", {{kInterval, Leaf(kInterval - 2)}, {kInterval, L"One"}, {kInterval, L""}}},
        {L"Missing", {}},  // a start key that cannot be listed sends nothing
    };
    for (const auto& c : cases) {
        CountReceiver receiver;
        CEzReg key(fixture.Path(c.key));
        key.m_hNotifyWnd = receiver.Hwnd();
        key.m_nNotifyMsg = kCountMessage;
        int count = 0;
        const int returned = key.CountSubKeys(count, TRUE);
        EXPECT_EQ(c.expected, receiver.messages) << c.key;
        EXPECT_EQ(c.expected.empty() ? 0 : c.expected.back().count, returned) << c.key;
        EXPECT_EQ(returned, count) << c.key;
    }
}

TEST_F(SubKeyCountTest, CountsOnTheCallersRunningTotalAndWithoutAWindow)
{
    const CountFixture& fixture = Fixture();
    CountReceiver receiver;
    CEzReg key(fixture.Path(L"Around\\Z"));
    key.m_hNotifyWnd = receiver.Hwnd();
    key.m_nNotifyMsg = kCountMessage;
    int count = kInterval - 3;  // a parent's walk so far: its third subkey makes a multiple
    EXPECT_EQ(kInterval, key.CountSubKeys(count, FALSE));
    EXPECT_EQ((std::vector<CountMessage>{{kInterval, L"C"}}), receiver.messages);  // and no final one

    CEzReg whole(fixture.scratch.Path());
    int total = 0;
    EXPECT_EQ(4 + kInterval + (kInterval - 1 + 4) + (1 + kInterval - 1), whole.CountSubKeys(total, TRUE));
}

TEST_F(SubKeyCountTest, WorkerSendsToTheWindowAndEnds)
{
    CountReceiver receiver;
    auto counter = CEzReg::StartSubKeyCount(receiver.Hwnd(), kCountMessage, Fixture().Path(L"Deep").c_str());
    ASSERT_NE(nullptr, counter);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return receiver.HasFinal(); }, 30000));
    EXPECT_TRUE(counter->Wait(10000));
    EXPECT_EQ((std::vector<CountMessage>{{kInterval, Leaf(kInterval - 2)}, {kInterval, L"One"}, {kInterval, L""}}),
              receiver.messages);
}

TEST_F(SubKeyCountTest, WalkEndsWhenStoppedOrWhenTheWindowIsGone)
{
    const struct {
        const char* what;
        std::function<void(CountReceiver&, CSubKeyCount&)> atFirstMessage;
    } cases[] = {
        // A stop asked during the first progress message ends the walk before its
        // next key: the second progress message and the final one never come.
        {"stop", [](CountReceiver&, CSubKeyCount& counter) { counter.RequestStop(); }},
        // The window destroyed while the worker waits on its message: the next
        // progress test finds it gone and ends the whole walk.
        {"window gone", [](CountReceiver& receiver, CSubKeyCount&) { receiver.Destroy(); }},
    };
    for (const auto& c : cases) {
        CountReceiver receiver;
        std::unique_ptr<CSubKeyCount> counter;
        receiver.onMessage = [&](CountReceiver& r) {
            if (r.messages.size() == 1)
                c.atFirstMessage(r, *counter);
        };
        counter = CEzReg::StartSubKeyCount(receiver.Hwnd(), kCountMessage, Fixture().Path(L"Deep").c_str());
        ASSERT_NE(nullptr, counter);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return counter->Wait(0); }, 30000)) << c.what;
        EXPECT_EQ((std::vector<CountMessage>{{kInterval, Leaf(kInterval - 2)}}), receiver.messages) << c.what;
    }
}

TEST_F(SubKeyCountTest, DestroyingTheCounterEndsTheWalkAndWaitsForTheThread)
{
    CountReceiver receiver;
    std::unique_ptr<CSubKeyCount> counter =
        CEzReg::StartSubKeyCount(receiver.Hwnd(), kCountMessage, Fixture().scratch.Path().c_str());
    ASSERT_NE(nullptr, counter);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !receiver.messages.empty(); }, 30000));
    // The worker cannot pass its next progress message without this thread, so it
    // is still walking: the destructor's wait serves that message, the walk ends.
    counter.reset();
    ASSERT_FALSE(receiver.messages.empty());
    EXPECT_FALSE(receiver.HasFinal());
    // Nothing more arrives once the thread is gone.
    const size_t seen = receiver.messages.size();
    testsupport::DrainMessages();
    EXPECT_EQ(seen, receiver.messages.size());
}

TEST_F(SubKeyCountTest, HoldsNoKeyThatWouldKeepAHiveLoaded)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring fileName = Format(L"count%lu.dat", GetCurrentProcessId());
    const std::wstring file = std::wstring(temp) + fileName;
    testsupport::CapturedBoxes boxes(IDNO);
    ASSERT_TRUE(CEzReg(Fixture().Path(L"Deep")).SaveHive(file.c_str()));
    std::wstring hivePath = L"USERS";
    ASSERT_TRUE(CEzReg::LoadHive(file.c_str(), hivePath));
    const std::wstring hiveName = hivePath.substr(hivePath.find(L'\\') + 1);
    CPrivilegeScope privileges({SE_RESTORE_NAME, SE_BACKUP_NAME});
    struct Cleanup {
        std::wstring name, file;
        ~Cleanup()
        {
            RegUnLoadKeyW(HKEY_USERS, name.c_str());
            DeleteFileW(file.c_str());
        }
    } cleanup{hiveName, file};

    // The platform refuses to unload a hive while a key of it is open (Windows any
    // key, Wine its root: the key a walk starts at).
    HKEY held = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, hiveName.c_str(), 0,
                                           KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &held));
    EXPECT_NE(ERROR_SUCCESS, RegUnLoadKeyW(HKEY_USERS, hiveName.c_str()));
    RegCloseKey(held);

    // The first progress message comes from two levels down in the hive, with the
    // worker waiting on it: the unload must go through then.
    CountReceiver receiver;
    LONG unloaded = -1;
    receiver.onMessage = [&](CountReceiver& r) {
        if (r.messages.size() == 1)
            unloaded = RegUnLoadKeyW(HKEY_USERS, hiveName.c_str());
    };
    auto counter = CEzReg::StartSubKeyCount(receiver.Hwnd(), kCountMessage, hivePath.c_str());
    ASSERT_NE(nullptr, counter);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return counter->Wait(0); }, 30000));
    EXPECT_EQ(ERROR_SUCCESS, unloaded);
    EXPECT_FALSE(CEzReg::KeyExists(hivePath.c_str()));
    ASSERT_FALSE(receiver.messages.empty());
    EXPECT_EQ((CountMessage{kInterval, Leaf(kInterval - 2)}), receiver.messages.front());
}
