/*
 * Tests the recent-text lists against the application's profile settings. A list is built from a
 * settings name and two flags, normalises each added text, keeps at most 32 entries with the
 * newest first, and Load and Save read and write numbered entries in a section named "Recent" plus
 * that name. The fixture deletes all four sections around every test, so Stored sees only what
 * that test wrote. Lists are often filled directly with assign, which sets up a state without
 * Add's normalisation.
 */
#include "document/RecentStrings.h"

#include "framework/App.h"
#include "framework/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::wstring>;

// Copies the entries front to back through the list's iterators, so a whole list can be compared
// with one EXPECT_EQ.
Texts Entries(const CRecentStrings& list)
{
    return Texts(list.begin(), list.end());
}

// Each test starts and ends with the lists' settings sections gone.
class RecentStringsTest : public testing::Test {
protected:
    void SetUp() override { RemoveSections(); }
    void TearDown() override { RemoveSections(); }

    static void RemoveSections()
    {
        // Builds "Recent" plus each list name, the section form the first test expects the lists
        // to use. A null entry name given to WriteProfileString removes the whole section with its
        // entries.
        for (const wchar_t* name : {MRU_PATH, MRU_GOTO, MRU_LOCATION, MRU_STRING})
            AfxGetApp()->WriteProfileString(Format(L"Recent%s", name).c_str(), nullptr, nullptr);
    }

    static std::wstring Stored(const wchar_t* section, int n)
    {
        // Entries are keyed by their decimal index, the "%d" entry format every list reports. The
        // "<missing>" default tells an absent entry from a stored empty text.
        return AfxGetApp()->GetProfileString(section, std::to_wstring(n).c_str(), L"<missing>");
    }
};

TEST_F(RecentStringsTest, TheFourListsKeepTheirOwnSectionsAndRules)
{
    // The two flags are read back below as case sensitivity, then trimming. The path list ignores
    // case and trims, while the string list keeps case and leaves text untouched.
    CRecentStrings path(MRU_PATH, FALSE, TRUE);
    CRecentLocations goTo(MRU_GOTO);
    CRecentLocations location(MRU_LOCATION);
    CRecentStrings text(MRU_STRING, TRUE, FALSE);
    struct Case {
        const CRecentStrings& list;
        const wchar_t* section;
        BYTE caseSensitive;
        BYTE trim;
        const wchar_t* trimRight;
    };
    // Only the two location lists also strip trailing backslashes. Every list starts empty and
    // reads its settings through the application object.
    const Case cases[] = {
        {path, L"RecentPath", 0, 1, L""},
        {goTo, L"RecentGoTo", 0, 1, L"\\"},
        {location, L"RecentLocation", 0, 1, L"\\"},
        {text, L"RecentString", 1, 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.section, c.list.m_strSection);
        EXPECT_EQ(c.caseSensitive, c.list.m_bCaseSensitive) << c.section;
        EXPECT_EQ(c.trim, c.list.m_bTrim) << c.section;
        EXPECT_EQ(c.trimRight, c.list.m_strTrimRight) << c.section;
        EXPECT_EQ(L"%d", c.list.m_strEntryFormat) << c.section;
        EXPECT_EQ(AfxGetApp(), c.list.m_pApp) << c.section;
        EXPECT_EQ(0, c.list.GetSize()) << c.section;
    }
}

TEST_F(RecentStringsTest, NormalizeTrimsWhiteSpaceThenTheTrailingCharacters)
{
    CRecentLocations locations(MRU_GOTO);
    CRecentStrings untrimmed(MRU_STRING, TRUE, FALSE);
    struct Case {
        const CRecentStrings& list;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // First case: the tab, spaces and line break go from both ends, then both trailing
    // backslashes, leaving "LOCAL_MACHINE\\Software". A text of backslashes alone normalises to
    // empty.
    const Case cases[] = {
        {locations, L" \tLOCAL_MACHINE\\Software\\\\ \r\n", L"LOCAL_MACHINE\\Software"},
        // White space is only trimmed from the ends, before the backslashes.
        {locations, L"CURRENT_USER\\ \\", L"CURRENT_USER\\ "},
        {locations, L"\\\\\\", L""},
        {untrimmed, L"  text\\ ", L"  text\\ "},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        // Normalize is called on a const list and rewrites only the given string in place.
        c.list.Normalize(text);
        EXPECT_EQ(c.expected, text) << c.text;
    }
}

TEST_F(RecentStringsTest, BlanksAndTrailingBackslashesAreNotStored)
{
    CRecentLocations list(MRU_GOTO);
    // Both blank adds normalise to empty and are dropped. Only the middle text is kept, without
    // its two trailing backslashes.
    list.Add(L" ");
    list.Add(L"LOCAL_MACHINE\\Software\\\\");
    list.Add(L"  \t ");
    EXPECT_EQ(Texts{L"LOCAL_MACHINE\\Software"}, Entries(list));

    // Save writes the one entry under "0" and nothing under "1".
    list.Save();
    EXPECT_EQ(L"LOCAL_MACHINE\\Software", Stored(L"RecentGoTo", 0));
    EXPECT_EQ(L"<missing>", Stored(L"RecentGoTo", 1));
}

TEST_F(RecentStringsTest, AnEqualEntryMovesToTheFrontInTheNewSpelling)
{
    const Texts start = {L"LOCAL_MACHINE", L"CURRENT_USER", L"USERS"};
    CRecentStrings path(MRU_PATH, FALSE, TRUE);
    CRecentStrings text(MRU_STRING, TRUE, FALSE);
    path.assign(start.begin(), start.end());
    text.assign(start.begin(), start.end());

    // The path list turns "current_user " into "current_user", finds "CURRENT_USER"
    // case-insensitively and moves it to the front in the new spelling, so it still has three
    // entries. The string list keeps case, so the text is new and the list grows to four.
    path.Add(L"current_user ");
    text.Add(L"current_user");

    EXPECT_EQ((Texts{L"current_user", L"LOCAL_MACHINE", L"USERS"}), Entries(path));
    EXPECT_EQ((Texts{L"current_user", L"LOCAL_MACHINE", L"CURRENT_USER", L"USERS"}), Entries(text));
}

TEST_F(RecentStringsTest, EntriesAreComparedInTheirNormalisedForm)
{
    // Loading keeps stored texts as they are; adding still finds them.
    CRecentLocations list(MRU_LOCATION);
    // assign stores the second text with its spaces and trailing backslash. Add compares
    // normalised forms, so the lower-case text replaces it and moves to the front.
    list.assign({L"USERS", L" CURRENT_USER\\Software\\ "});
    list.Add(L"current_user\\software");
    EXPECT_EQ((Texts{L"current_user\\software", L"USERS"}), Entries(list));
}

TEST_F(RecentStringsTest, AFullListDropsItsOldestEntry)
{
    CRecentStrings list(MRU_STRING, TRUE, FALSE);
    // This makes thirty-three adds into a list of at most 32, each new text going to index 0.
    // "text 32" ends up first, and "text 0", the oldest, is pushed off, leaving "text 1" last.
    for (int i = 0; i < 33; ++i)
        list.Add(Format(L"text %d", i));
    ASSERT_EQ(32, list.GetSize());
    EXPECT_EQ(L"text 32", list.GetAt(0));
    EXPECT_EQ(L"text 1", list.GetAt(31));
}

TEST_F(RecentStringsTest, TheLastEntryOfAFullListIsReplacedNotDuplicated)
{
    // Only indexes 0 to 30 are searched; the text equal to entry 31 takes the
    // place that a new text frees up, so the list still holds it once.
    CRecentStrings list(MRU_STRING, TRUE, FALSE);
    // Adding 31 down to 0 leaves "text 0" first and "text 31" at index 31, the last place of a
    // full list.
    for (int i = 31; i >= 0; --i)
        list.Add(Format(L"text %d", i));
    ASSERT_EQ(L"text 31", list.GetAt(31));

    // The text is not found in 0 to 30, so it goes to the front and the full list drops its last
    // entry, the old "text 31". Every other entry shifts down one.
    list.Add(L"text 31");

    ASSERT_EQ(32, list.GetSize());
    EXPECT_EQ(L"text 31", list.GetAt(0));
    EXPECT_EQ(L"text 0", list.GetAt(1));
    EXPECT_EQ(L"text 30", list.GetAt(31));
}

TEST_F(RecentStringsTest, WhiteSpaceAloneChangesNothing)
{
    CRecentStrings list(MRU_PATH, FALSE, TRUE);
    list.assign({L"A", L"B"});
    // Both adds normalise to empty under trimming, so the list stays as assigned.
    list.Add(L" \t\r\n");
    list.Add(L"");
    EXPECT_EQ((Texts{L"A", L"B"}), Entries(list));
}

TEST_F(RecentStringsTest, GapsCloseOnLoadAndSave)
{
    // This stores entries 0 and 2 with a gap at 1, plus an empty entry at 31, the highest index of
    // a 32-entry list.
    AfxGetApp()->WriteProfileString(L"RecentGoTo", L"0", L"A");
    AfxGetApp()->WriteProfileString(L"RecentGoTo", L"2", L"B");
    AfxGetApp()->WriteProfileString(L"RecentGoTo", L"31", L"");  // empty counts as missing

    CRecentLocations list(MRU_GOTO);
    // Load skips the absent index 1 and the empty 31, so the two texts become entries 0 and 1.
    list.Load();
    EXPECT_EQ((Texts{L"A", L"B"}), Entries(list));

    // Save renumbers from 0 and removes every other index up to 31, including the old "B" at 2 and
    // the empty 31.
    list.Save();
    EXPECT_EQ(L"A", Stored(L"RecentGoTo", 0));
    EXPECT_EQ(L"B", Stored(L"RecentGoTo", 1));
    for (int n = 2; n < 32; ++n)
        EXPECT_EQ(L"<missing>", Stored(L"RecentGoTo", n)) << n;
}

TEST_F(RecentStringsTest, LoadKeepsStoredTextsAsTheyAre)
{
    // Two stored texts are identical and one differs only by case and spacing. Load normalises
    // none of them and merges none.
    const Texts stored = {L"CURRENT_USER\\", L" current_user", L"CURRENT_USER\\"};
    for (size_t n = 0; n < stored.size(); ++n)
        AfxGetApp()->WriteProfileString(L"RecentGoTo", std::to_wstring(n).c_str(), stored[n].c_str());

    CRecentLocations list(MRU_GOTO);
    list.assign({L"replaced"});
    // Load replaces what the list held rather than appending to it, so "replaced" is gone.
    list.Load();
    EXPECT_EQ(stored, Entries(list));
}

TEST_F(RecentStringsTest, SaveSkipsEmptyEntriesAndAnEmptyListDeletesAll)
{
    CRecentStrings list(MRU_STRING, TRUE, FALSE);
    // The empty middle entry is not written, so "y" moves up to index 1.
    list.assign({L"x", L"", L"y"});
    list.Save();
    EXPECT_EQ(L"x", Stored(L"RecentString", 0));
    EXPECT_EQ(L"y", Stored(L"RecentString", 1));
    EXPECT_EQ(L"<missing>", Stored(L"RecentString", 2));

    list.RemoveAll();
    // Saving an empty list leaves no numbered entry behind.
    list.Save();
    EXPECT_EQ(L"<missing>", Stored(L"RecentString", 0));
    EXPECT_EQ(L"<missing>", Stored(L"RecentString", 1));
}

TEST_F(RecentStringsTest, TwoObjectsOfOneListMeetThroughTheSettings)
{
    // Two objects on one section share nothing in memory. Each sees the other's changes only
    // through a Save followed by its own Load.
    CRecentLocations frame(MRU_GOTO);
    CRecentLocations dialog(MRU_GOTO);
    frame.Load();
    frame.Add(L"USERS");
    frame.Save();

    dialog.Load();
    dialog.Add(L"CURRENT_USER\\Software");
    dialog.Save();

    // Reloading brings in the dialog's entry, newest first, ahead of the frame's own.
    frame.Load();
    EXPECT_EQ((Texts{L"CURRENT_USER\\Software", L"USERS"}), Entries(frame));
}

}  // namespace
