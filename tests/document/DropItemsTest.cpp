// Item lists dropped or pasted on a key through the document: the refusal box, the
// question and its answers, and a paste where only some items went through.
#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(texts[2].rfind(L"Registry changes were not saved.", 0), 0u) << texts[2];
}
