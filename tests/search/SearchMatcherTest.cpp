// The search's substring test on names, string data and binary data.
#include "search/SearchMatcher.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Picks which of the matcher's three methods a case goes through.
enum class Kind { Text, StringData, Binary };

struct MatchCase {
    const wchar_t* pattern;
    BOOL ignoreCase;
    Kind kind;
    // For Binary the bytes are the raw value data and are not read as text.
    Bytes candidate;  // UTF-16 bytes for Text and StringData
    bool matches;
};

// Reads the bytes as UTF-16 units. A trailing odd byte is dropped because the size is halved
// first: 5 bytes give 2 units.
std::wstring Units(const Bytes& bytes)
{
    std::wstring text(bytes.size() / 2, L'\0');
    memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

TEST(SearchMatcherTest, Cases)
{
    const MatchCase cases[] = {
        {L"run", TRUE, Kind::Text, Utf16(L"RunOnce"), true},
        {L"run", FALSE, Kind::Text, Utf16(L"RunOnce"), false},
        {L"Once", FALSE, Kind::Text, Utf16(L"RunOnce"), true},
        {L"", FALSE, Kind::Text, Utf16(L""), true},
        {L"", TRUE, Kind::Binary, {}, true},
        {L"x", FALSE, Kind::Text, Utf16(L""), false},
        // String data: up to the first null, never past the bytes.
        {L"ab", FALSE, Kind::StringData, Utf16(std::wstring_view(L"ab\0cd", 5)), true},
        {L"cd", FALSE, Kind::StringData, Utf16(std::wstring_view(L"ab\0cd", 5)), false},
        {L"abc", FALSE, Kind::StringData, Bytes{'a', 0, 'b', 0, 'c'}, false},
        {L"ab", FALSE, Kind::StringData, Bytes{'a', 0, 'b', 0, 'c'}, true},
        {L"B", TRUE, Kind::StringData, Bytes{'a', 0, 'b', 0}, true},
        // Binary data by its display text.
        {L"0a 1b", FALSE, Kind::Binary, Bytes{0x0A, 0x1B}, true},
        {L"0A 1B", FALSE, Kind::Binary, Bytes{0x0A, 0x1B}, false},
        {L"0A 1B", TRUE, Kind::Binary, Bytes{0x0A, 0x1B}, true},
        {L"a 1", FALSE, Kind::Binary, Bytes{0x0A, 0x1B}, true},
        {L"0a1b", FALSE, Kind::Binary, Bytes{0x0A, 0x1B}, false},
        {L"1b ", FALSE, Kind::Binary, Bytes{0x0A, 0x1B}, false},
        {L"ff", FALSE, Kind::Binary, Bytes{0xFF}, true},
    };
    // Each case gets a fresh matcher, so no state carries over from one case to the next.
    for (const MatchCase& c : cases) {
        CSearchMatcher matcher(c.pattern, c.ignoreCase);
        BOOL result = FALSE;
        switch (c.kind) {
        case Kind::Text:
            result = matcher.MatchText(Units(c.candidate));
            break;
        case Kind::StringData:
            // The byte count goes in unchanged. The cases show the matcher stops at the first null
            // unit and never reads a lone last byte: {'a',0,'b',0,'c'} matches "ab" but not "abc".
            result = matcher.MatchStringData(c.candidate.data(), static_cast<DWORD>(c.candidate.size()));
            break;
        case Kind::Binary:
            // Binary data is matched against its display text: lower-case two-digit hex with one
            // blank between bytes. So "0A 1B" matches only with case ignored, "0a1b" never
            // matches, and "1b " fails because nothing follows the last byte.
            result = matcher.MatchBinary(c.candidate.data(), static_cast<DWORD>(c.candidate.size()));
            break;
        }
        // BOOL results may be any nonzero value, so the result is compared as a bool.
        EXPECT_EQ(result != FALSE, c.matches)
            << testing::PrintToString(std::wstring(c.pattern)) << " ignoreCase " << c.ignoreCase << " kind "
            << static_cast<int>(c.kind);
    }
}

TEST(SearchMatcherTest, PatternLongerThanAnyCandidateNeverMatches)
{
    // A 9999-unit candidate is too short to hold the 10000-unit pattern. The 10001 upper-case
    // units hold it because case is ignored.
    CSearchMatcher matcher(std::wstring(10000, L'a'), TRUE);
    EXPECT_FALSE(matcher.MatchText(std::wstring(9999, L'a')));
    EXPECT_TRUE(matcher.MatchText(std::wstring(10001, L'A')));
}

}  // namespace
