// The deepest existing key along a key path, found by opening the keys down the
// path once: long paths in pieces, the end inside a piece by halving.
#include "registry/KeyPathWalker.h"

#include "framework/Format.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ScratchKey;

// Joins Format(format, i) for i from first to first + count - 1. For example, Names(L"\\s%02d", 0,
// 3) gives "\s00\s01\s02", four characters per name.
std::wstring Names(const wchar_t* format, int first, int count)
{
    std::wstring text;
    for (int i = first; i < first + count; ++i)
        text += Format(format, i);
    return text;
}

}  // namespace

TEST(KeyPathWalker, ExistingKeyPathLengthFindsTheDeepestExistingKey)
{
    ScratchKey scratch(L"Walker");
    // Three 199-character names give the path below the scratch key that the cases call three
    // pieces.
    const std::wstring a(199, L'a');
    const std::wstring b(199, L'b');
    const std::wstring c(199, L'c');
    // Forty short names: the path ends inside one piece of many names.
    const std::wstring shortNames = Names(L"\\s%02d", 0, 40);
    ASSERT_TRUE(scratch.CreateSubKey(a + L"\\" + b + L"\\" + c));
    // substr(1) drops the leading backslash, making the forty names one relative subkey path.
    ASSERT_TRUE(scratch.CreateSubKey(shortNames.substr(1)));
    // One key whose name contains a slash, not two levels.
    ASSERT_TRUE(scratch.CreateSubKey(L"x/y"));
    const std::wstring p = scratch.Path();
    std::wstring lower = p;
    // Only the root's spelling changes. The expected length is the whole path, so the root is
    // matched in any case.
    lower.replace(0, wcslen(L"CURRENT_USER"), L"current_user");

    // With four characters per short name, 20 * 4 covers s00 to s19, and substr(84) skips "\s20"
    // to go on at "\s21". The "\m" format has no number, so 16,000 levels give exactly 32,000
    // characters. A path without a valid root, and the computer level, give 0.
    const struct {
        const wchar_t* label;
        std::wstring path;
        std::wstring existing;
    } cases[] = {
        {L"computer level", L"", L""},
        {L"no root", L"NOT_A_ROOT\\Software", L""},
        {L"a single name that is no root", L"NOT_A_ROOT", L""},
        {L"a root", L"CURRENT_USER", L"CURRENT_USER"},
        {L"a missing key below a root", L"CURRENT_USER\\NoSuchKeyHere\\x", L"CURRENT_USER"},
        {L"the key itself, root in any case", lower, lower},
        {L"a path of three pieces", p + L"\\" + a + L"\\" + b + L"\\" + c, p + L"\\" + a + L"\\" + b + L"\\" + c},
        {L"ends in the third piece", p + L"\\" + a + L"\\" + b + L"\\Missing\\More", p + L"\\" + a + L"\\" + b},
        {L"missing below the deepest", p + L"\\" + a + L"\\" + b + L"\\" + c + L"\\m\\n",
         p + L"\\" + a + L"\\" + b + L"\\" + c},
        {L"16,000 missing levels", p + Names(L"\\m", 0, 16000).substr(0, 32000), p},
        {L"ends inside a piece of many names", p + shortNames.substr(0, 20 * 4) + L"\\nope" + shortNames.substr(84),
         p + shortNames.substr(0, 20 * 4)},
        {L"every short name, then missing ones", p + shortNames + Names(L"\\z%05d", 0, 1000),
         p + shortNames},
        {L"a slash is part of a name", p + L"\\x/y\\z", p + L"\\x/y"},
        {L"a name longer than any key name", p + L"\\" + std::wstring(300, L'x'), p},
        {L"a long name below a key", p + L"\\" + a + L"\\" + std::wstring(300, L'x'), p + L"\\" + a},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.label)));
        // Only lengths are compared: the result is the number of leading characters of the path
        // that name an existing key.
        EXPECT_EQ(test.existing.size(), ExistingKeyPathLength(test.path));
    }
}

TEST(KeyPathWalker, DescendsOnlyToKeysThatExistAndStaysOtherwise)
{
    ScratchKey scratch(L"WalkerSteps");
    const std::wstring deep = std::wstring(199, L'a') + L"\\" + std::wstring(199, L'b');
    ASSERT_TRUE(scratch.CreateSubKey(deep + L"\\leaf"));

    // The walker starts at the root handle itself.
    CKeyPathWalker walker(HKEY_CURRENT_USER);
    EXPECT_EQ(HKEY_CURRENT_USER, walker.Key());
    ASSERT_TRUE(walker.Descend(scratch.SubPath() + L"\\" + deep));
    const HKEY reached = walker.Key();
    EXPECT_TRUE(walker.Exists(L"leaf"));
    EXPECT_FALSE(walker.Exists(L"missing"));
    // A failed descent leaves the walker on the key it had reached.
    EXPECT_FALSE(walker.Descend(L"leaf\\missing"));
    EXPECT_EQ(reached, walker.Key());
    ASSERT_TRUE(walker.Descend(L"leaf"));
    EXPECT_NE(reached, walker.Key());

    // With no starting key, Descend and Exists both answer false.
    CKeyPathWalker none(nullptr);
    EXPECT_FALSE(none.Descend(L"Software"));
    EXPECT_FALSE(none.Exists(L""));
}
