// A search through registry links that loop back to a key above them ends: the
// single and the shared walk both go into each key once, whatever links lead
// there, with the same rows and texts.
#include "tests/search/SearchPaneFixture.h"

#include "framework/Format.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryLink.h"

#include <memory>
#include <regex>

using namespace testsupport;

namespace {

class SearchLinkLoopTest : public SearchPaneTest {
protected:
    ScratchKey m_scratch{L"SearchLoop"};
    const std::wstring m_loop = m_scratch.Path() + L"\\Loop";
};

}  // namespace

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
