// A search through a registry link that loops back to a key above it ends: the
// single and the shared walk both show the loop's keys down to the depth keys can
// nest to, once, with the same rows and texts.
#include "tests/search/SearchPaneFixture.h"

#include "framework/Format.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryLink.h"

#include <regex>

using namespace testsupport;

namespace {

// Loop\Sub, and the link Loop\Sub\Ring back to Loop: walked from Loop, the keys
// are Loop, then Sub at every odd depth and Ring (= Loop) at every even one.
class SearchLinkLoopTest : public SearchPaneTest {
protected:
    ScratchKey m_scratch{L"SearchLoop"};
    RegistryLink m_ring{m_scratch, L"Loop\\Sub\\Ring", L"Loop"};
    const std::wstring m_loop = m_scratch.Path() + L"\\Loop";
};

}  // namespace

TEST_F(SearchLinkLoopTest, BothWalksEndAtTheDepthKeysCanNestTo)
{
    ASSERT_TRUE(m_ring.Made());
    // Each key row follows its subtree, so the deepest Sub comes first.
    std::vector<SearchRow> expected;
    for (size_t k = MAX_KEY_DEPTH / 2; k-- > 0;) {
        std::wstring location = m_loop;
        for (size_t i = 0; i < k; ++i)
            location += L"\\Sub\\Ring";
        expected.push_back({L"Sub", location, L"", L""});
    }
    const std::wstring done =
        Format(L"Found %d matches in - ms. Searched %d keys.", static_cast<int>(expected.size()),
               static_cast<int>(MAX_KEY_DEPTH + 1));
    for (int walkers : {1, 4}) {
        SCOPED_TRACE(walkers);
        m_pane->m_nSearchWalkers = walkers;
        Search(L"sub", m_loop, FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
        EXPECT_EQ(expected, Rows());
        ASSERT_EQ(2u, m_main.m_texts.size());
        EXPECT_EQ(m_loop, m_main.m_texts[0]);
        EXPECT_EQ(done, std::regex_replace(m_main.m_texts[1], std::wregex(L"in \\d+ ms"), L"in - ms"));
    }
}
