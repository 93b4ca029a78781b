// Registry links inside a tree: a deletion removes a link as the link and never
// reaches its target, and the walks over links that loop back go into each key
// once instead of recursing without end.
#include "registry/EzReg.h"

#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/RegExport.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/RegistryLink.h"

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace

// Loop and Sub are written once; Ring leads back to Loop, which the text holds
// already: it adds only its empty line and is named in the report.
TEST_F(LinkLoopTest, ExportWritesEachKeyOnceAndNamesTheLinkBack)
{
    CEzReg loop(m_loop);
    std::wstring text;
    CRegTextReport report;
    ASSERT_EQ(ERROR_SUCCESS, loop.BuildRegText(text, nullptr, &report));
    const std::wstring line = L"[HKEY_" + m_loop;
    EXPECT_EQ(L"\r\n" + line + L"]\r\n\r\n" + line + L"\\Sub]\r\n\"v\"=\"in loop\"\r\n", text);
    EXPECT_EQ(std::vector<std::wstring>{m_loop + L"\\Sub\\Ring"}, report.linkedKeys);
    EXPECT_TRUE(report.unreadKeys.empty());
}

TEST_F(LinkLoopTest, SubKeyCountCountsTheLinkAsOneKey)
{
    CEzReg loop(m_loop);
    int count = 0;
    EXPECT_EQ(2, loop.CountSubKeys(count, FALSE));  // Sub and Ring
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

namespace {

// Runs a walk on a thread of its own and waits for its end. A walk that has not
// ended within the bound fails the test; it is left running, since a walk that
// never ends cannot be stopped from outside.
bool EndsWithin(DWORD milliseconds, std::function<void()> walk)
{
    auto* job = new std::function<void()>(std::move(walk));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(param));
            (*owned)();
            return 0;
        },
        job, 0, nullptr);
    if (thread == nullptr) {
        delete job;
        return false;
    }
    const bool ended = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

// Two links that loop inside one tree: Loop\A\Up and Loop\B\Up both lead back to
// Loop. A walk that follows them without knowing where it has been doubles at
// every second level.
class TwoLinkLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.SetDword(L"Loop\\A", L"a", 1));
        ASSERT_TRUE(m_scratch.SetDword(L"Loop\\B", L"b", 2));
        ASSERT_TRUE(m_upA.Made());
        ASSERT_TRUE(m_upB.Made());
    }

    ScratchKey m_scratch{L"TwoLinkLoop"};
    RegistryLink m_upA{m_scratch, L"Loop\\A\\Up", L"Loop"};
    RegistryLink m_upB{m_scratch, L"Loop\\B\\Up", L"Loop"};
    const std::wstring m_loop = m_scratch.Path() + L"\\Loop";
};

// Seconds, where the walk would otherwise take longer than the registry has keys.
constexpr DWORD kWalkBound = 60000;

}  // namespace

TEST_F(TwoLinkLoopTest, ExportEndsWithEachKeyOnceAndSaysWhereItMetTheLinks)
{
    wchar_t folder[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = Format(L"%stolvaren-%lu-loops.reg", folder, GetCurrentProcessId());
    CapturedBoxes boxes;
    BOOL exported = FALSE;
    ASSERT_TRUE(EndsWithin(kWalkBound, [&] { exported = CEzReg(m_loop).ExportToRegFile(file.c_str()); }));
    EXPECT_TRUE(exported);

    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ReadFile(handle, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(handle);
    DeleteFileW(file.c_str());
    text.resize(read / sizeof(wchar_t));
    const std::wstring line = L"[HKEY_" + m_loop;
    EXPECT_EQ(L"\xFEFF" L"Windows Registry Editor Version 5.00\r\n"
              L"\r\n" + line + L"]\r\n"
              L"\r\n" + line + L"\\A]\r\n\"a\"=dword:00000001\r\n\r\n"
              L"\r\n" + line + L"\\B]\r\n\"b\"=dword:00000002\r\n"
              L"\r\n\r\n",
              text);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(Format(LoadStr(IDS_EXPORT_KEYS_LINKED).c_str(), (m_loop + L"\\A\\Up\n" + m_loop + L"\\B\\Up").c_str()),
              boxes.Texts()[0]);
}

TEST_F(TwoLinkLoopTest, CountAndNameSearchEndWithEachKeyOnce)
{
    int count = 0;
    ASSERT_TRUE(EndsWithin(kWalkBound, [&] {
        CEzReg loop(m_loop);
        loop.CountSubKeys(count, FALSE);
    }));
    EXPECT_EQ(4, count);  // A, its Up, B, its Up
    for (const wchar_t* name : {L"Up", L"Nowhere"}) {
        BOOL found = FALSE;
        ASSERT_TRUE(EndsWithin(kWalkBound, [&] { found = CEzReg(m_loop).FindSubKeyNamed(name); }))
            << testing::PrintToString(std::wstring(name));
        EXPECT_EQ(wcscmp(name, L"Up") == 0, found != FALSE);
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
