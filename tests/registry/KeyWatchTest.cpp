#include "registry/KeyWatch.h"

#include "registry/ChngMntr.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ScratchKey;

constexpr DWORD kNameChanges = REG_NOTIFY_CHANGE_NAME;

// The registry signals a watch as it makes the change; the bound only keeps a
// missed signal from hanging the test.
bool ShowsSoon(const std::function<BOOL()>& changed)
{
    return testsupport::PumpUntil([&] { return changed() != FALSE; }, 5000);
}

}  // namespace

TEST(KeyWatch, SubkeysMadeOrDeletedAnywhereBelowShowAndValuesDoNot)
{
    ScratchKey scratch(L"KeyWatch");
    ASSERT_TRUE(scratch.CreateSubKey(L"Watched"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Beside"));
    const struct {
        const char* change;
        std::function<void()> make;
        bool shows;
    } cases[] = {
        {"a value set", [&] { EXPECT_TRUE(scratch.SetDword(L"Watched", L"v", 1)); }, false},
        {"a subkey made deep below", [&] { EXPECT_TRUE(scratch.CreateSubKey(L"Watched\\B\\C")); }, true},
        {"a subkey deleted deep below",
         [&] { EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(scratch.Key(), L"Watched\\B\\C")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        CKeyWatch watch;
        {
            // The watch keeps a handle of its own: the one it was started from may close.
            CRegKey key;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(scratch.Key(), L"Watched", 0, KEY_READ, key.Put()));
            ASSERT_TRUE(watch.Start(key.Get(), TRUE, kNameChanges));
        }
        EXPECT_FALSE(watch.Changed());
        c.make();
        if (c.shows) {
            EXPECT_TRUE(ShowsSoon([&] { return watch.Changed(); }));
            continue;
        }
        // A subkey made beside it afterwards shows that the value's signal, had there
        // been one, would have arrived by now.
        CRegKey beside;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(scratch.Key(), L"Beside", 0, KEY_READ, beside.Put()));
        CKeyWatch later;
        ASSERT_TRUE(later.Start(beside.Get(), TRUE, kNameChanges));
        EXPECT_TRUE(scratch.CreateSubKey(L"Beside\\New"));
        EXPECT_TRUE(ShowsSoon([&] { return later.Changed(); }));
        EXPECT_FALSE(watch.Changed());
    }
}

// A root's predefined handle is the change monitor's: a watch must neither register
// on it nor close it. It watches the whole of CURRENT_USER, as the change monitors
// do, so it runs alone with their tests (tests/CMakeLists.txt).
TEST(KeyWatchRoots, RootsAreWatchedOnlyThroughAHandleOfTheirOwn)
{
    ScratchKey scratch(L"KeyWatchRoot");
    {
        CKeyWatch user;
        ASSERT_TRUE(user.Start(HKEY_CURRENT_USER, TRUE, kNameChanges));
        ASSERT_TRUE(scratch.CreateSubKey(L"Seen"));
        EXPECT_TRUE(ShowsSoon([&] { return user.Changed(); }));
    }
    CKeyWatch machine;
    EXPECT_FALSE(machine.Start(HKEY_LOCAL_MACHINE, TRUE, kNameChanges));

    // A monitor armed before a watch comes and goes still sees the next change.
    CChngMntr monitor(nullptr, L"CURRENT_USER");
    ASSERT_TRUE(monitor.Arm());
    {
        CKeyWatch user;
        ASSERT_TRUE(user.Start(HKEY_CURRENT_USER, TRUE, kNameChanges));
    }
    EXPECT_FALSE(monitor.m_event.IsSet());
    ASSERT_TRUE(scratch.CreateSubKey(L"New"));
    EXPECT_TRUE(ShowsSoon([&] { return monitor.m_event.IsSet(); }));
}
