/*
 * Exercises the registry key-path helpers: the fixed table of root keys and lookup by root name,
 * whole-component path comparisons, the protected-path rule, subkey creation through CreateRegKey
 * and the message text of ShowRegError. Tests that write to the registry work below a
 * testsupport::ScratchKey. ClassOf reads a key's class string back, which tells both whether the
 * key exists and whether its class was kept. ShowRegError is checked through the requests that
 * testsupport::CapturedBoxes records.
 */
#include "registry/RegKeyPath.h"

#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opens subKey with query access only and returns its class string, or "<missing>" when the open
// fails, so callers use it both as an existence test and as a class check. The RegQueryInfoKeyW
// result is not checked.
std::wstring ClassOf(HKEY parent, const wchar_t* subKey)
{
    CRegKey key;
    if (RegOpenKeyExW(parent, subKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return L"<missing>";
    // Zero-filled so the returned string is terminated even if the query writes nothing into it.
    wchar_t text[MAX_PATH] = {};
    // RegQueryInfoKeyW takes the class buffer size in characters, not bytes.
    DWORD capacity = MAX_PATH;
    RegQueryInfoKeyW(key.Get(), text, &capacity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    return text;
}

}  // namespace

TEST(RootKeyTable, HoldsTheFiveRootsInTheirFixedOrder)
{
    const struct {
        const wchar_t* name;
        HKEY handle;
    } expected[] = {
        {L"CLASSES_ROOT", HKEY_CLASSES_ROOT}, {L"CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"CURRENT_USER", HKEY_CURRENT_USER}, {L"LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"USERS", HKEY_USERS},
    };
    // expected holds one row per table index, so this loop assumes ROOT_KEY_COUNT is five; index i
    // must give that row's name and handle, in this order.
    for (int i = 0; i < ROOT_KEY_COUNT; ++i) {
        EXPECT_STREQ(expected[i].name, GetRootKeyName(i));
        EXPECT_EQ(expected[i].handle, GetRootKeyHandle(i));
        EXPECT_TRUE(IsPredefinedRootKey(expected[i].handle));
    }
    // The shared line-break constant is pinned to CR LF here as well.
    EXPECT_EQ(L"\r\n", g_strCrLf);
}

// Names are the short forms without "HKEY_", matched regardless of case. The "HKEY_" form, a name
// with extra trailing characters and the empty string all give null.
TEST(RootKeyTable, FindsRootsByNameWithoutCase)
{
    const struct {
        const wchar_t* name;
        HKEY handle;
    } cases[] = {
        {L"LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"current_user", HKEY_CURRENT_USER}, {L"Users", HKEY_USERS},
        {L"HKEY_CURRENT_USER", nullptr},         {L"CURRENT_USERX", nullptr},           {L"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.handle, RootKeyFromName(c.name)) << c.name;
}

TEST(RootKeyTable, AnOpenedKeyIsNotPredefined)
{
    testsupport::ScratchKey scratch(L"Predefined");
    // A valid handle from opening a key is still not one of the predefined roots, and null is not
    // one either.
    EXPECT_FALSE(IsPredefinedRootKey(scratch.Key()));
    EXPECT_FALSE(IsPredefinedRootKey(nullptr));
}

// base must match path whole, up to a backslash or the end of path: "CURRENT_USERX" fails against
// "CURRENT_USER" because X is not a backslash. An empty base matches only an empty path, and a
// null path behaves like an empty one.
TEST(IsSameOrSubPath, ComparesWholeComponentsWithoutCase)
{
    const struct {
        const wchar_t* path;
        const wchar_t* base;
        BOOL expected;
    } cases[] = {
        {L"CURRENT_USER\\Software", L"current_user", TRUE},
        {L"CURRENT_USER", L"CURRENT_USER", TRUE},
        {L"current_user\\software\\x", L"CURRENT_USER\\Software", TRUE},
        {L"CURRENT_USERX", L"CURRENT_USER", FALSE},
        {L"CURRENT_USER", L"CURRENT_USER\\Software", FALSE},
        {L"CURRENT_USER\\Soft", L"CURRENT_USER\\Software", FALSE},
        {L"", L"", TRUE},
        {L"USERS", L"", FALSE},
        {L"", L"USERS", FALSE},
        {nullptr, L"", TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsSameOrSubPath(c.path, c.base))
            << (c.path ? c.path : L"(null)") << " against " << c.base;
}

// Only the first component counts and it must match whole: "USERS2" and "USER" do not match USERS,
// and a root later in the path is ignored. A null root gives FALSE.
TEST(PathIsUnderRoot, ComparesTheFirstComponentWithoutCase)
{
    const struct {
        const wchar_t* path;
        const wchar_t* root;
        BOOL expected;
    } cases[] = {
        {L"LOCAL_MACHINE\\SOFTWARE", L"LOCAL_MACHINE", TRUE},
        {L"local_machine\\software", L"LOCAL_MACHINE", TRUE},
        {L"Users", L"USERS", TRUE},
        {L"USERS2\\x", L"USERS", FALSE},
        {L"USER\\x", L"USERS", FALSE},
        {L"CURRENT_USER\\LOCAL_MACHINE", L"LOCAL_MACHINE", FALSE},
        {L"", L"USERS", FALSE},
        {L"USERS", nullptr, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PathIsUnderRoot(c.path, c.root)) << c.path;
}

// Protected: the empty path, a root on its own, and LOCAL_MACHINE\SOFTWARE and \SYSTEM in any
// case, also with a trailing backslash or as a lone backslash. Any deeper key, and children of
// CURRENT_USER or USERS, are not protected.
TEST(IsProtectedKeyPath, GuardsTheComputerLevelRootsAndMachineChildren)
{
    const struct {
        const wchar_t* path;
        BOOL expected;
    } cases[] = {
        {L"", TRUE},
        {L"CURRENT_USER", TRUE},
        {L"current_user", TRUE},
        {L"LOCAL_MACHINE\\SOFTWARE", TRUE},
        {L"LOCAL_MACHINE\\SYSTEM", TRUE},
        {L"local_machine\\software", TRUE},
        {L"Local_Machine\\System", TRUE},
        {L"LOCAL_MACHINE\\SOFTWARE\\", TRUE},
        {L"CURRENT_USER\\", TRUE},
        {L"\\", TRUE},
        {L"LOCAL_MACHINE\\SOFTWARE\\Vendor", FALSE},
        {L"local_machine\\software\\Vendor", FALSE},
        {L"CURRENT_USER\\Software", FALSE},
        {L"USERS\\S-1-5-21", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsProtectedKeyPath(c.path)) << c.path;
}

// CreateRegKey returns TRUE for a new key; for a key that already exists it returns
// acceptExisting. "Deep\Er" shows that missing intermediate keys are created too.
TEST(CreateRegKey, ResultDependsOnWhetherTheKeyWasNew)
{
    testsupport::ScratchKey scratch(L"CreateRegKey");
    ASSERT_TRUE(scratch.CreateSubKey(L"Existing"));
    const struct {
        const wchar_t* subKey;
        BOOL acceptExisting;
        BOOL expected;
    } cases[] = {
        {L"New1", FALSE, TRUE},
        {L"New2", TRUE, TRUE},
        {L"Existing", TRUE, TRUE},
        {L"Existing", FALSE, FALSE},
        {L"Deep\\Er", FALSE, TRUE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, CreateRegKey(scratch.Key(), c.subKey, c.acceptExisting, nullptr, KEY_SET_VALUE))
            << c.subKey;
        // The key exists after every call, including the FALSE case, since "Existing" was created
        // beforehand.
        EXPECT_NE(L"<missing>", ClassOf(scratch.Key(), c.subKey)) << c.subKey;
    }
    // A null parent makes the call fail.
    EXPECT_FALSE(CreateRegKey(nullptr, L"X", TRUE, nullptr, KEY_SET_VALUE));
}

// The returned handle carries exactly the access asked for: KEY_SET_VALUE lets the write through,
// while the read is refused with ERROR_ACCESS_DENIED.
TEST(CreateRegKey, HandsOutAHandleWithTheAccessAsked)
{
    testsupport::ScratchKey scratch(L"CreateRegKeyHandle");
    CRegKey key;
    ASSERT_TRUE(CreateRegKey(scratch.Key(), L"Out", FALSE, key.Put(), KEY_SET_VALUE));
    ASSERT_TRUE(key);
    const DWORD data = 7;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Get(), L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                            sizeof(data)));
    DWORD read = 0;
    DWORD size = sizeof(read);
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegQueryValueExW(key.Get(), L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size));
}

TEST(CreateRegKey, LeavesTheClassOfAnExistingKey)
{
    testsupport::ScratchKey scratch(L"CreateRegKeyClass");
    CRegKey made;
    // A writable array, because RegCreateKeyExW takes the class as a non-const pointer.
    wchar_t keyClass[] = L"KeepMe";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch.Key(), L"Classy", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr,
                                             made.Put(), nullptr));
    made.Reset();
    ASSERT_EQ(L"KeepMe", ClassOf(scratch.Key(), L"Classy"));

    // Both the accepted and the refused create on an existing key must leave its class "KeepMe"
    // unchanged.
    EXPECT_TRUE(CreateRegKey(scratch.Key(), L"Classy", TRUE, nullptr, KEY_SET_VALUE));
    EXPECT_EQ(L"KeepMe", ClassOf(scratch.Key(), L"Classy"));
    CRegKey out;
    EXPECT_FALSE(CreateRegKey(scratch.Key(), L"Classy", FALSE, out.Put(), KEY_SET_VALUE));
    EXPECT_EQ(L"KeepMe", ClassOf(scratch.Key(), L"Classy"));
}

// A nonzero code appends "\n" and the system text for that code to the caller's text. Code 0 shows
// the caller's text alone, and FALSE as the last argument shows nothing.
TEST(ShowRegError, AppendsTheSystemTextAndShowsOnlyWhenAsked)
{
    const std::wstring accessDenied = SystemErrorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(accessDenied.empty());
    {
        testsupport::CapturedBoxes recorder;
        ShowRegError(ERROR_ACCESS_DENIED, L"Delete failed.", TRUE);
        ASSERT_EQ(1u, recorder.Requests().size());
        const MessageBoxRequest& box = recorder.Requests()[0];
        EXPECT_EQ(static_cast<UINT>(MB_OK), box.type);
        const std::wstring start = L"Delete failed.\n";
        ASSERT_EQ(start, box.text.substr(0, start.size()));
        std::wstring systemPart = box.text.substr(start.size());
        // System message text ends with a line break, so it is trimmed before comparing.
        TrimRight(systemPart);
        EXPECT_EQ(accessDenied, systemPart);
    }
    {
        testsupport::CapturedBoxes recorder;
        ShowRegError(0, L"Just the text", TRUE);
        ASSERT_EQ(1u, recorder.Requests().size());
        EXPECT_EQ(L"Just the text", recorder.Requests()[0].text);
    }
    {
        // An empty text still gets the line break; a null one does not.
        testsupport::CapturedBoxes recorder;
        ShowRegError(ERROR_ACCESS_DENIED, L"", TRUE);
        ShowRegError(ERROR_ACCESS_DENIED, nullptr, TRUE);
        ASSERT_EQ(2u, recorder.Requests().size());
        // The empty text yields "\n" followed by the system text, so the first character is the
        // break; the null text starts directly with the system text.
        EXPECT_EQ(L'\n', recorder.Requests()[0].text.front());
        EXPECT_NE(L'\n', recorder.Requests()[1].text.front());
    }
    {
        testsupport::CapturedBoxes recorder;
        ShowRegError(ERROR_ACCESS_DENIED, L"Silent", FALSE);
        EXPECT_TRUE(recorder.Requests().empty());
    }
}
