// A search through registry links that loop back to a key above them ends: the
// single and the shared walk both go into each key once, whatever links lead
// there, with the same rows and texts.
#include "tests/search/SearchPaneFixture.h"

#include "framework/Format.h"
#include "framework/Thread.h"
#include "search/ParallelSearch.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryLink.h"

#include <atomic>
#include <memory>
#include <regex>

using namespace testsupport;

namespace {

class SearchLinkLoopTest : public SearchPaneTest {
protected:
    ScratchKey m_scratch{L"SearchLoop"};
    const std::wstring m_loop = m_scratch.Path() + L"\\Loop";
};

// Two roads to one key, held in the order that walk order does not give: the road
// first in walk order waits at its claim until the later road has gone into the key
// (reached a key below it).
struct RoadOrder {
    std::wstring earlier;       // the earlier road's key
    std::wstring belowLater;    // a key with subkeys below the later road's key
    CEvent laterIn{FALSE, TRUE};
    std::atomic<bool> held{false};  // the earlier road waited until the later one was in
};
RoadOrder* g_roads = nullptr;

void HoldEarlierRoad(const std::wstring& path)
{
    if (path == g_roads->belowLater)
        g_roads->laterIn.SetEvent();
    else if (path == g_roads->earlier && ::WaitForSingleObject(g_roads->laterIn.Get(), 30000) == WAIT_OBJECT_0)
        g_roads->held = true;
}

}  // namespace

// A key reachable by two roads (one of them through a link) is listed under the one
// first in walk order by both walks, also when the later road reaches it first.
TEST_F(SearchLinkLoopTest, AKeyOfTwoRoadsIsListedUnderTheFirstInWalkOrder)
{
    // Top\A\L leads to Top\Z\K: the single walk goes into K as Top\A\L.
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Top\\A"));
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Top\\Z\\K\\Sub\\Deep"));
    ASSERT_TRUE(m_scratch.SetString(L"Top\\Z\\K", L"Match", L"x"));
    RegistryLink link(m_scratch, L"Top\\A\\L", L"Top\\Z\\K");
    ASSERT_TRUE(link.Made());
    const std::wstring top = m_scratch.Path() + L"\\Top";
    const std::vector<SearchRow> expected = {{L"Match", top + L"\\A\\L", L"REG_SZ", L"x"}};
    // Top, A, L, its Sub and Deep, Z, and Z\K (not gone into again).
    const std::wstring done = L"Found 1 matches in - ms. Searched 7 keys.";
    const SearchFlags valueNames{FALSE, TRUE, FALSE, FALSE, FALSE};

    m_pane->m_nSearchWalkers = 1;
    Search(L"Match", top, FALSE, valueNames);
    EXPECT_EQ(expected, Rows());
    EXPECT_EQ(done, std::regex_replace(LastText(), std::wregex(L"in \\d+ ms"), L"in - ms"));

    // The walkers share the subtrees as they come free: a run where one thread
    // walks both roads cannot hold them apart, and is run again.
    RoadOrder roads;
    roads.earlier = top + L"\\A\\L";
    roads.belowLater = top + L"\\Z\\K\\Sub";
    g_roads = &roads;
    CParallelSearch::s_pfnBeforeClaim = HoldEarlierRoad;
    m_pane->m_nSearchWalkers = 4;
    for (int run = 0; run < 5 && !roads.held; ++run) {
        roads.laterIn.ResetEvent();
        Search(L"Match", top, FALSE, valueNames);
        EXPECT_EQ(expected, Rows());
        EXPECT_EQ(done, std::regex_replace(LastText(), std::wregex(L"in \\d+ ms"), L"in - ms"));
    }
    CParallelSearch::s_pfnBeforeClaim = nullptr;
    g_roads = nullptr;
    EXPECT_TRUE(roads.held) << "the later road never reached the key first";
}

TEST_F(SearchLinkLoopTest, BothWalksGoIntoEachKeyOnce)
{
    const struct Case {
        const char* what;
        std::vector<std::wstring> links;  // below Loop, each back to Loop
        const wchar_t* text;  // the name of the key rows found
        std::vector<std::wstring> rowsAt;  // their locations, below Loop
        int keys;
    } cases[] = {
        // Loop, Sub, Ring (= Loop, not gone into again).
        {"one link", {L"Sub\\Ring"}, L"Sub", {L""}, 3},
        // Loop, A, its Up, B, its Up: without knowing where it has been, the walk
        // would double at every second level.
        {"two links", {L"A\\Up", L"B\\Up"}, L"Up", {L"\\A", L"\\B"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_scratch.CreateSubKey(L"Loop"));
        std::vector<std::unique_ptr<RegistryLink>> links;
        for (const std::wstring& link : c.links) {
            links.push_back(std::make_unique<RegistryLink>(m_scratch, L"Loop\\" + link, L"Loop"));
            ASSERT_TRUE(links.back()->Made());
        }
        std::vector<SearchRow> expected;
        for (const std::wstring& at : c.rowsAt)
            expected.push_back({c.text, m_loop + at, L"", L""});
        const std::wstring done = Format(L"Found %d matches in - ms. Searched %d keys.",
                                         static_cast<int>(expected.size()), c.keys);
        for (int walkers : {1, 4}) {
            SCOPED_TRACE(walkers);
            m_pane->m_nSearchWalkers = walkers;
            Search(c.text, m_loop, FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
            EXPECT_EQ(expected, Rows());
            ASSERT_EQ(2u, m_main.m_texts.size());
            EXPECT_EQ(m_loop, m_main.m_texts[0]);
            EXPECT_EQ(done, std::regex_replace(m_main.m_texts[1], std::wregex(L"in \\d+ ms"), L"in - ms"));
        }
        links.clear();
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_scratch.Key(), L"Loop"));
    }
}
