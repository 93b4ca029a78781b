// Pastes whose destination lies inside the source by another road than its path:
// the same key under USERS\<sid> and CURRENT_USER, and registry links. Such a copy
// would go on copying its own copy; it is refused with the same text whether the
// few opens before the copy or the copy's own walk find the road, it leaves no
// part copy and no guard key behind, and a move keeps its source.
#include "registry/EzReg.h"

#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/RegistryLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::CapturedBoxes;
using testsupport::Dump;
using testsupport::RegistryLink;
using testsupport::ScratchKey;

const wchar_t kRelated[] = L"The source and destination keys are related so that recursive copy is not allowed.";
const wchar_t kGuard[] = L"Tolvaren-CopyKey-Infinite-Recursion-Guard";
const wchar_t kLoops[] =
    L"The source key contains a link back to itself or to a key above it, so that recursive copy is not allowed.";

std::wstring ValueText(const ScratchKey& scratch, const std::wstring& relative, const wchar_t* name)
{
    wchar_t data[64] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(scratch.Key(), relative.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

}  // namespace

TEST(CopyRoads, ACopyIntoItsOwnSubtreeByAnotherRoadIsRefusedAndLeavesEverythingAsItWas)
{
    const std::wstring sid = testsupport::CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    ScratchKey scratch(L"Roads");
    ASSERT_TRUE(scratch.SetString(L"Outer\\Dest", L"own", L"d"));
    ASSERT_TRUE(scratch.SetString(L"Outer\\Dest\\Inner", L"x", L"i"));
    ASSERT_TRUE(scratch.SetDword(L"Src", L"n", 1));
    ASSERT_TRUE(scratch.SetString(L"Src\\Deep", L"v", L"s"));
    ASSERT_TRUE(scratch.SetString(L"Src\\Deep\\Zed", L"z", L"z"));
    RegistryLink toOuter(scratch, L"ToOuter", L"Outer");
    // Walked depth first, this link is met after Deep's other keys were copied.
    RegistryLink back(scratch, L"Src\\Deep\\Back", L"Outer");
    ASSERT_TRUE(toOuter.Made());
    ASSERT_TRUE(back.Made());

    const std::wstring destination = scratch.Path() + L"\\Outer\\Dest";
    struct Road {
        const char* what;
        std::wstring source;
    };
    const Road roads[] = {
        {"the destination's parent under USERS\\<sid>, root in lower case",
         L"users\\" + sid + L"\\" + scratch.SubPath() + L"\\Outer"},
        {"the destination itself under USERS\\<sid>", L"USERS\\" + sid + L"\\" + scratch.SubPath() + L"\\Outer\\Dest"},
        {"the destination's parent through a link", scratch.Path() + L"\\ToOuter"},
        {"a link deep inside the source back to the destination's parent", scratch.Path() + L"\\Src"},
    };
    const Dump before = testsupport::DumpKey(scratch.Key(), L"");
    for (const Road& road : roads) {
        // Checked: the caller ran the checks before the copy (a drop), so only the
        // copy's walk stands between the paste and the endless copy.
        for (BOOL checked : {FALSE, TRUE}) {
            for (BOOL move : {FALSE, TRUE}) {
                SCOPED_TRACE(testing::Message() << road.what << (checked ? ", walk alone" : ", opens first")
                                                << (move ? ", move" : ", copy"));
                CapturedBoxes boxes(IDYES);
                CEzReg target(destination);
                std::wstring refusal = L"stale";
                std::wstring written = L"stale";
                EXPECT_FALSE(target.PasteKey(road.source.c_str(), move, &written, checked, &refusal));
                EXPECT_EQ(kRelated, refusal);
                EXPECT_EQ(L"", written);
                EXPECT_TRUE(boxes.Texts().empty());
                // No part copy, no guard, the source (seen through the links too) whole.
                EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L""));
            }
        }
    }
}

TEST(CopyRoads, ALinkToAKeyOutsideTheDestinationIsCopiedAsItsTarget)
{
    ScratchKey scratch(L"RoadsOut");
    ASSERT_TRUE(scratch.SetString(L"Elsewhere\\Leaf", L"e", L"far"));
    ASSERT_TRUE(scratch.SetString(L"Src", L"v", L"s"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
    RegistryLink link(scratch, L"Src\\There", L"Elsewhere");
    ASSERT_TRUE(link.Made());
    CEzReg target(scratch.Path() + L"\\Dest");
    std::wstring refusal = L"stale";
    EXPECT_TRUE(target.PasteKey((scratch.Path() + L"\\Src").c_str(), FALSE, nullptr, FALSE, &refusal));
    EXPECT_EQ(L"", refusal);
    // The source seen through its link holds the target's keys and values, and so
    // does the copy, as keys and values of its own.
    const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");
    EXPECT_EQ((Dump{L"K \\", L"K \\There", L"K \\There\\Leaf", L"V \\\tv\t1\t73000000",
                    L"V \\There\\Leaf\te\t1\t6600610072000000"}),
              source);
    EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"Dest\\Src"));
}

TEST(CopyRoads, TheGuardNeverTakesTheNameTheCopyGets)
{
    struct Case {
        const wchar_t* inDestination;  // a key there before the paste; null: none
        std::wstring leaf;             // the pasted key's name, which stays free
    };
    const Case cases[] = {
        {nullptr, kGuard},
        {kGuard, std::wstring(kGuard) + L" 01"},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"GuardName");
        ASSERT_TRUE(scratch.SetString(L"Src\\" + c.leaf, L"v", L"kept"));
        ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
        if (c.inDestination != nullptr) {
            ASSERT_TRUE(scratch.CreateSubKey(std::wstring(L"Dest\\") + c.inDestination));
        }
        CapturedBoxes boxes;
        CEzReg target(scratch.Path() + L"\\Dest");
        std::wstring written;
        EXPECT_TRUE(target.PasteKey((scratch.Path() + L"\\Src\\" + c.leaf).c_str(), TRUE, &written));
        EXPECT_EQ(c.leaf, written);
        EXPECT_TRUE(boxes.Texts().empty());
        Dump expected = {L"K \\", L"K \\" + c.leaf, L"V \\" + c.leaf + L"\tv\t1\t6B006500700074000000"};
        if (c.inDestination != nullptr)
            expected.push_back(std::wstring(L"K \\") + c.inDestination);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, testsupport::DumpKey(scratch.Key(), L"Dest"));
        EXPECT_FALSE(scratch.HasSubKey(L"Src\\" + c.leaf)) << "the move took its source";
    }
}

// A link inside the source back to the source or above it makes a walk without
// end that never meets the destination: the copy stops where keys can nest no
// deeper, the paste removes what it made, and nothing else changes.
TEST(CopyRoads, ASourceThatLinksBackIntoItselfIsNotCopiedWithoutEnd)
{
    ScratchKey scratch(L"Loops");
    ASSERT_TRUE(scratch.SetString(L"Top\\Src\\Deep", L"v", L"s"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
    struct Case {
        const char* what;
        const wchar_t* linkTarget;
        const wchar_t* seenThroughLink;  // a key that the link's target holds
    };
    const Case cases[] = {
        {"a link to the source itself", L"Top\\Src", L"Deep"},
        {"a link to the source's parent", L"Top", L"Src"},
    };
    for (const Case& c : cases) {
        RegistryLink loop(scratch, L"Top\\Src\\Deep\\Loop", c.linkTarget);
        ASSERT_TRUE(loop.Made());
        // The tree cannot be dumped (the dump would go round too): the source is
        // its value and the link that still leads round.
        const Dump dest = testsupport::DumpKey(scratch.Key(), L"Dest");
        auto sourceWhole = [&] {
            return ValueText(scratch, L"Top\\Src\\Deep", L"v") == L"s" &&
                   scratch.HasSubKey(std::wstring(L"Top\\Src\\Deep\\Loop\\") + c.seenThroughLink);
        };
        ASSERT_TRUE(sourceWhole());
        for (BOOL move : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << c.what << (move ? ", move" : ", copy"));
            CapturedBoxes boxes(IDYES);
            CEzReg target(scratch.Path() + L"\\Dest");
            std::wstring refusal;
            EXPECT_FALSE(target.PasteKey((scratch.Path() + L"\\Top\\Src").c_str(), move, nullptr, FALSE, &refusal));
            EXPECT_EQ(kLoops, refusal);
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(dest, testsupport::DumpKey(scratch.Key(), L"Dest"));
            EXPECT_TRUE(sourceWhole());
        }
        // The plain copy fails the same way, leaving its part copy as every failed copy does.
        CEzReg source(scratch.Path() + L"\\Top\\Src");
        EXPECT_FALSE(source.CopyTreeTo(scratch.Key(), L"Plain")) << c.what;
        CEzReg plain(scratch.Path() + L"\\Plain");
        plain.DeleteKeyTree();
    }
}
