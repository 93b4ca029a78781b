// Registry links inside a tree: a deletion removes a link as the link and never
// reaches its target, and the walks over a link that loops back end at the depth
// keys can nest to instead of recursing without end.
#include "registry/EzReg.h"

#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/RegistryLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::CapturedBoxes;
using testsupport::Dump;
using testsupport::DumpKey;
using testsupport::RegistryLink;
using testsupport::ScratchKey;

// Below the scratch key:
//   Sibling (values) s="kept"   Sibling\Inner (values) i=7
//   Parent\Holder\Sub (values) v="gone"
//   Parent\Other (values) o="stays"
// plus one link per case, made by the case.
class LinkDeletionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.SetString(L"Sibling", L"s", L"kept"));
        ASSERT_TRUE(m_scratch.SetDword(L"Sibling\\Inner", L"i", 7));
        ASSERT_TRUE(m_scratch.SetString(L"Parent\\Holder\\Sub", L"v", L"gone"));
        ASSERT_TRUE(m_scratch.SetString(L"Parent\\Other", L"o", L"stays"));
    }

    ScratchKey m_scratch{L"LinkDeletion"};
};

}  // namespace

TEST_F(LinkDeletionTest, DeletingRemovesLinksAsLinksAndLeavesTheirTargetsWhole)
{
    struct Case {
        const char* what;
        std::wstring link;    // made below the scratch key
        std::wstring target;  // the link's target, below the scratch key
        std::wstring deleted;
        std::wstring kept;    // whose whole subtree must be as it was
    } cases[] = {
        {"a link inside the deleted key to a sibling", L"Parent\\Holder\\Sub\\ToSibling", L"Sibling",
         L"Parent\\Holder", L"Sibling"},
        {"a link inside the deleted key back to that key", L"Parent\\Holder\\Sub\\Back", L"Parent\\Holder",
         L"Parent\\Holder", L"Sibling"},
        {"a link inside the deleted key back to its parent", L"Parent\\Holder\\Sub\\Up", L"Parent",
         L"Parent\\Holder", L"Parent\\Other"},
        {"the link itself", L"Parent\\Holder\\Link", L"Sibling", L"Parent\\Holder\\Link", L"Sibling"},
        {"a link with no subkeys of its own to a key with none", L"Parent\\Holder\\Sub\\ToInner", L"Sibling\\Inner",
         L"Parent\\Holder", L"Sibling\\Inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // each case on a fresh tree (a deletion removed part of the last one)
        RegistryLink link(m_scratch, c.link, c.target);
        ASSERT_TRUE(link.Made());
        const Dump kept = DumpKey(m_scratch.Key(), c.kept);
        const Dump other = DumpKey(m_scratch.Key(), L"Parent\\Other");
        CapturedBoxes boxes;
        EXPECT_TRUE(CEzReg::DeleteKeyPath((m_scratch.Path() + L"\\" + c.deleted).c_str()));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_FALSE(m_scratch.HasSubKey(c.deleted));
        EXPECT_EQ(kept, DumpKey(m_scratch.Key(), c.kept));
        EXPECT_EQ(other, DumpKey(m_scratch.Key(), L"Parent\\Other"));
        EXPECT_TRUE(m_scratch.HasSubKey(L"Parent"));
    }
}

TEST_F(LinkDeletionTest, MovingAKeyThatHoldsALinkLeavesTheLinksTargetWhole)
{
    RegistryLink link(m_scratch, L"Parent\\Holder\\ToSibling", L"Sibling");
    ASSERT_TRUE(link.Made());
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Dest"));
    const Dump sibling = DumpKey(m_scratch.Key(), L"Sibling");
    CapturedBoxes boxes;
    CEzReg dest(m_scratch.Path() + L"\\Dest");
    std::wstring written;
    ASSERT_TRUE(dest.PasteKey((m_scratch.Path() + L"\\Parent\\Holder").c_str(), TRUE, &written));
    EXPECT_EQ(L"Holder", written);
    EXPECT_FALSE(m_scratch.HasSubKey(L"Parent\\Holder"));
    EXPECT_EQ(sibling, DumpKey(m_scratch.Key(), L"Sibling"));
    // The copy read through the link: the moved key holds a copy of the target.
    EXPECT_EQ(L"kept", [&] {
        wchar_t data[16] = {};
        DWORD size = sizeof(data) - sizeof(wchar_t);
        RegGetValueW(m_scratch.Key(), L"Dest\\Holder\\ToSibling", L"s", RRF_RT_REG_SZ, nullptr, data, &size);
        return std::wstring(data);
    }());
}

namespace {

// Loop\Sub (values) v="in loop", and the link Loop\Sub\Ring back to Loop: walked
// from Loop, the keys are Loop, Sub, Ring (= Loop), Sub, Ring, ... without end.
class LinkLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.SetString(L"Loop\\Sub", L"v", L"in loop"));
        ASSERT_TRUE(m_ring.Made());
    }

    ScratchKey m_scratch{L"LinkLoop"};
    RegistryLink m_ring{m_scratch, L"Loop\\Sub\\Ring", L"Loop"};
    const std::wstring m_loop = m_scratch.Path() + L"\\Loop";
};

size_t CountLinesStartingWith(const std::wstring& text, const std::wstring& start)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(L"\r\n", at);
        if (text.compare(at, start.size(), start) == 0)
            ++count;
        if (end == std::wstring::npos)
            break;
        at = end + 2;
    }
    return count;
}

}  // namespace

// The keys at depth 0 to MAX_KEY_DEPTH below Loop are walked once each: Loop, then
// Sub at every odd depth and Ring at every even one.
TEST_F(LinkLoopTest, ExportShowsTheLoopDownToTheDepthKeysCanNestToOnce)
{
    CEzReg loop(m_loop);
    std::wstring text;
    ASSERT_EQ(ERROR_SUCCESS, loop.BuildRegText(text));
    EXPECT_EQ(MAX_KEY_DEPTH + 1, CountLinesStartingWith(text, L"["));
    EXPECT_EQ(MAX_KEY_DEPTH / 2, CountLinesStartingWith(text, L"\"v\"=\"in loop\""));
    std::wstring deepest = L"[HKEY_CURRENT_USER\\" + m_scratch.SubPath() + L"\\Loop";
    for (size_t depth = 0; depth < MAX_KEY_DEPTH / 2; ++depth)
        deepest += L"\\Sub\\Ring";
    EXPECT_EQ(1u, CountLinesStartingWith(text, deepest + L"]"));
}

TEST_F(LinkLoopTest, SubKeyCountStopsAtTheDepthKeysCanNestTo)
{
    CEzReg loop(m_loop);
    int count = 0;
    EXPECT_EQ(static_cast<int>(MAX_KEY_DEPTH), loop.CountSubKeys(count, FALSE));
}

TEST_F(LinkLoopTest, FindingANameEndsWithOrWithoutAMatch)
{
    struct Case {
        const wchar_t* name;
        BOOL found;
    } cases[] = {{L"Sub", TRUE}, {L"Ring", TRUE}, {L"Nowhere", FALSE}};
    for (const Case& c : cases) {
        CEzReg loop(m_loop);
        EXPECT_EQ(c.found, loop.FindSubKeyNamed(c.name)) << testing::PrintToString(std::wstring(c.name));
    }
}

TEST_F(LinkLoopTest, TestDumpEndsToo)
{
    const Dump dump = DumpKey(m_scratch.Key(), L"Loop");
    size_t keys = 0;
    for (const std::wstring& line : dump)
        keys += line.rfind(L"K ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(MAX_KEY_DEPTH + 1, keys);
    EXPECT_EQ(MAX_KEY_DEPTH / 2, dump.size() - keys);
}

// A failing test's cleanup must not reach through a link it left: the scratch key's
// removal deletes the link and leaves its target outside the scratch key.
TEST(ScratchKeyRemoval, RemovesLinksBelowItAndNotTheirTargets)
{
    ScratchKey outside(L"OutsideTarget");
    ASSERT_TRUE(outside.SetString(L"Keep", L"k", L"kept"));
    const Dump before = DumpKey(outside.Key(), L"");
    {
        auto scratch = std::make_unique<ScratchKey>(L"WithLink");
        // A link to a key outside this scratch key, left behind by the test.
        HKEY link = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch->Key(), L"Out", 0, nullptr,
                                                 REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                                                 KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr));
        const std::wstring target =
            L"\\Registry\\User\\" + testsupport::CurrentUserSid() + L"\\" + outside.SubPath();
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                                reinterpret_cast<const BYTE*>(target.data()),
                                                static_cast<DWORD>(target.size() * sizeof(wchar_t))));
        RegCloseKey(link);
        ASSERT_TRUE(scratch->HasSubKey(L"Out\\Keep"));
        scratch.reset();
    }
    EXPECT_EQ(before, DumpKey(outside.Key(), L""));
    HKEY gone = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExW(HKEY_CURRENT_USER, (testsupport::RunKeyPath() + L"\\WithLink").c_str(), 0, KEY_READ,
                            &gone));
}
