// Item lists dropped or pasted on a key through the document: the refusal box, the
// question and its answers, a paste where only some items went through, and keys
// whose copy would reach the target by another road.
#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "registry/EzReg.h"
#include "registry/RegistrySeams.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring StringValue(HKEY key, const wchar_t* sub, const wchar_t* name)
{
    wchar_t data[256] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(key, sub, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

class DropItemsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.SetString(L"A", L"Path", L"p"));
        ASSERT_TRUE(m_scratch.CreateSubKey(L"B"));
    }
    std::wstring Key(const wchar_t* relative) const { return m_scratch.Path() + L"\\" + relative; }

    testsupport::ScratchKey m_scratch{L"DropItems"};
    CVestuDoc m_doc{L""};
};

}  // namespace

TEST_F(DropItemsTest, ARefusedTargetIsShownWithOkAndNoIconAndNothingIsAsked)
{
    CRegItemList list;
    list.AddItem(Key(L"A"), L"Path", 1);
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_FALSE(m_doc.DropItems(list, Key(L"A").c_str(), TRUE));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, L"The source and destination keys are the same.");
    EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(StringValue(m_scratch.Key(), L"A", L"Path"), L"p");
}

TEST_F(DropItemsTest, TheQuestionNamesTheItemsAndTheTargetAndNoChangesNothing)
{
    struct Case {
        BOOL move;
        int answer;
        const wchar_t* verb;
        const wchar_t* inA;
        const wchar_t* inB;
    };
    const Case cases[] = {
        {TRUE, IDNO, L"Move", L"p", L"<missing>"},
        {FALSE, IDYES, L"Copy", L"p", L"p"},
        {TRUE, IDYES, L"Move", L"<missing>", L"p"},
    };
    for (const Case& c : cases) {
        m_scratch.SetString(L"A", L"Path", L"p");
        RegDeleteKeyValueW(m_scratch.Key(), L"B", L"Path");
        CRegItemList list;
        list.AddItem(Key(L"A"), L"Path", 1);
        testsupport::CapturedBoxes boxes(c.answer);
        EXPECT_EQ(m_doc.DropItems(list, Key(L"B").c_str(), c.move), c.answer == IDYES);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, std::wstring(c.verb) + L" \"Path\" from \"" + Key(L"A") +
                                                L"\"\n\nto\n\n\"" + Key(L"B") + L"\"?");
        EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(StringValue(m_scratch.Key(), L"A", L"Path"), c.inA) << c.verb;
        EXPECT_EQ(StringValue(m_scratch.Key(), L"B", L"Path"), c.inB) << c.verb;
    }
}

TEST_F(DropItemsTest, APasteWhereSomeItemsFailedSaysHowManyAndIsAFailure)
{
    CRegItemList list;
    list.AddItem(Key(L"A"), L"Path", 1);
    list.AddItem(Key(L"A"), L"Vanished", 1);
    list.AddItem(Key(L"A"), L"AlsoGone", 1);
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_FALSE(m_doc.DropItems(list, Key(L"B").c_str(), FALSE));
    EXPECT_EQ(StringValue(m_scratch.Key(), L"B", L"Path"), L"p");  // what could be pasted was
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], L"2 of 3 items could not be pasted.");
    // What happened to them, not advice about permissions that were never refused.
    EXPECT_EQ(texts[2], L"The value Vanished no longer exists in " + Key(L"A") +
                            L", so it was not pasted.\n\n1 more items could not be pasted either.");
}

TEST_F(DropItemsTest, EachFailureSaysWhatHappenedAndAFailedKeyCopyLeavesNothing)
{
    ASSERT_TRUE(m_scratch.SetString(L"Src\\Deep", L"d", L"x"));
    const std::wstring longName(CEzReg::kMaxValueNameLength, L'n');
    ASSERT_TRUE(m_scratch.SetString(L"B", longName.c_str(), L"long"));
    struct Case {
        const char* what;
        std::function<void(CRegItemList&)> fill;
        std::wstring box;
    };
    const Case cases[] = {
        {"a value gone since it was copied", [&](CRegItemList& l) { l.AddItem(Key(L"A"), L"Gone", 1); },
         L"The value Gone no longer exists in " + Key(L"A") + L", so it was not pasted."},
        {"a value whose name would be too long in the target",
         [&](CRegItemList& l) { l.AddItem(Key(L"B"), longName, 1); },
         L"The value cannot be pasted into " + Key(L"B") +
             L" under the name it would get there. A value name cannot be longer than 16383 characters."},
        {"a key gone since it was copied", [&](CRegItemList& l) { l.AddKey(Key(L"Gone").c_str()); },
         Key(L"Gone") + L" no longer exists, so it was not pasted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRegItemList list;
        c.fill(list);
        testsupport::CapturedBoxes boxes(IDYES);
        EXPECT_FALSE(m_doc.DropItems(list, Key(L"B").c_str(), FALSE));
        const std::vector<std::wstring> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), 2u);  // the question, then what happened
        EXPECT_EQ(texts[1], c.box);
        EXPECT_EQ(boxes.Requests()[1].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    }
}

namespace {

const wchar_t kRelated[] = L"The source and destination keys are related so that recursive copy is not allowed.";

// Every key below sub and every value there, as "relative path" and "relative
// path TAB value name", read with the plain registry functions.
void ListTree(HKEY parent, const std::wstring& sub, const std::wstring& relative, std::vector<std::wstring>& out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    wchar_t name[256];
    DWORD length = 256;
    for (DWORD i = 0; RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = 256)
        out.push_back(relative + L"\t" + name);
    std::vector<std::wstring> children;
    length = 256;
    for (DWORD i = 0; RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = 256)
        children.push_back(name);
    for (const std::wstring& child : children) {
        out.push_back(relative + L"\\" + child);
        ListTree(key, child, relative + L"\\" + child, out);
    }
    RegCloseKey(key);
}

std::vector<std::wstring> Tree(HKEY parent, const std::wstring& sub)
{
    std::vector<std::wstring> out;
    ListTree(parent, sub, L"", out);
    return out;
}

// Counts the subkey listings of every registry object while it lives: each key a
// walk lists costs one call per subkey and one more.
int g_listings = 0;
LONG WINAPI CountingEnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved, LPWSTR className,
                            LPDWORD classLength, PFILETIME written)
{
    ++g_listings;
    return RegEnumKeyExW(key, index, name, length, reserved, className, classLength, written);
}

class CountedListings {
public:
    CountedListings() : m_previous(seams::g_pfnRegEnumKeyEx)
    {
        g_listings = 0;
        seams::g_pfnRegEnumKeyEx = CountingEnumKey;
    }
    ~CountedListings() { seams::g_pfnRegEnumKeyEx = m_previous; }
    CountedListings(const CountedListings&) = delete;
    CountedListings& operator=(const CountedListings&) = delete;
    int Count() const { return g_listings; }

private:
    seams::RegEnumKeyExFn m_previous;
};

}  // namespace

// A key reached from inside the dropped source by another road: found either by
// the few opens before anything is copied (the target's parent under USERS\<sid>),
// or only by the copy's walk (a link deep inside the source). Either way the user
// reads the same refusal in a box, nothing is left in the target, and a move keeps
// its source.
TEST(DropRoads, ATargetInsideADroppedKeyByAnotherRoadIsRefusedAndNothingChanges)
{
    const std::wstring sid = testsupport::CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    testsupport::ScratchKey scratch(L"DropRoads");
    ASSERT_TRUE(scratch.SetString(L"Outer\\Dest", L"own", L"d"));
    ASSERT_TRUE(scratch.SetString(L"Src\\Deep", L"v", L"s"));
    ASSERT_TRUE(scratch.SetString(L"Other", L"o", L"o"));
    testsupport::RegistryLink back(scratch, L"Src\\Deep\\Back", L"Outer");
    ASSERT_TRUE(back.Made());
    const std::wstring target = scratch.Path() + L"\\Outer\\Dest";
    struct Case {
        const char* what;
        std::vector<std::wstring> keys;
        bool asked;  // the list passed the checks before the copy: the question came first
    };
    const Case cases[] = {
        {"a link deep inside the key back to the target's parent", {scratch.Path() + L"\\Src"}, true},
        {"a second key that is the target's parent under USERS\\<sid>",
         {scratch.Path() + L"\\Other", L"USERS\\" + sid + L"\\" + scratch.SubPath() + L"\\Outer"},
         false},
    };
    // Seen through the link too: the source's tree holds the target's.
    const std::vector<std::wstring> before = Tree(scratch.Key(), L"");
    ASSERT_EQ(before, (std::vector<std::wstring>{L"\\Other", L"\\Other\to", L"\\Outer", L"\\Outer\\Dest",
                                                 L"\\Outer\\Dest\town", L"\\Src", L"\\Src\\Deep",
                                                 L"\\Src\\Deep\tv", L"\\Src\\Deep\\Back",
                                                 L"\\Src\\Deep\\Back\\Dest",
                                                 L"\\Src\\Deep\\Back\\Dest\town"}));
    CVestuDoc doc(L"");
    for (const Case& c : cases) {
        for (BOOL move : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << c.what << (move ? ", move" : ", copy"));
            CRegItemList list;
            for (const std::wstring& key : c.keys)
                list.AddKey(key.c_str());
            testsupport::CapturedBoxes boxes(IDYES);
            EXPECT_FALSE(doc.DropItems(list, target.c_str(), move));
            const std::vector<MessageBoxRequest>& shown = boxes.Requests();
            ASSERT_EQ(shown.size(), c.asked ? 2u : 1u);
            if (c.asked) {
                EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
            }
            EXPECT_EQ(shown.back().text, kRelated);
            EXPECT_EQ(shown.back().type, static_cast<UINT>(MB_OK));
            EXPECT_EQ(before, Tree(scratch.Key(), L""));
        }
    }
}

// The recursion test rides on the copy's own walk: a drop, and a paste from the
// tree, list the source's keys no more often than a plain copy of the same key.
TEST(DropRoads, ADropOrAPasteListsTheSourceOnceAsAPlainCopyDoes)
{
    testsupport::ScratchKey scratch(L"DropWalk");
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 4; ++j)
            ASSERT_TRUE(scratch.SetDword(L"Src\\K" + std::to_wstring(i) + L"\\L" + std::to_wstring(j), L"v", j));
    }
    for (const wchar_t* name : {L"Copied", L"Dropped", L"Pasted"})
        ASSERT_TRUE(scratch.CreateSubKey(name));
    const std::wstring source = scratch.Path() + L"\\Src";

    int copied = 0;
    {
        CEzReg from(source);
        CEzReg to(scratch.Path() + L"\\Copied");
        ASSERT_TRUE(to.EnsureOpen(KEY_CREATE_SUB_KEY));
        CountedListings listings;
        ASSERT_TRUE(from.CopyTreeTo(to.m_hKey, L"Src"));
        copied = listings.Count();
    }
    // Src and its six keys list their subkeys; the 24 leaves have none to list.
    EXPECT_EQ(copied, 7 + 6 * 5);

    int dropped = 0;
    {
        CVestuDoc doc(L"");
        CRegItemList list;
        list.AddKey(source.c_str());
        testsupport::CapturedBoxes yes(IDYES);
        CountedListings listings;
        ASSERT_TRUE(doc.DropItems(list, (scratch.Path() + L"\\Dropped").c_str(), FALSE));
        dropped = listings.Count();
    }
    int pasted = 0;
    {
        CRegItemList list;
        list.AddKey(source.c_str());
        CountedListings listings;
        ASSERT_TRUE(list.Paste((scratch.Path() + L"\\Pasted").c_str()));
        pasted = listings.Count();
    }
    // A second walk would list at least every key with subkeys again (37 more).
    EXPECT_LE(dropped, copied + 2);
    EXPECT_LE(pasted, copied + 2);
    const std::vector<std::wstring> copy = Tree(scratch.Key(), L"Copied");
    EXPECT_EQ(copy.size(), 1u + 6 + 24 + 24);  // Src, its keys and leaves, a value in each leaf
    EXPECT_EQ(copy, Tree(scratch.Key(), L"Dropped"));
    EXPECT_EQ(copy, Tree(scratch.Key(), L"Pasted"));
}
