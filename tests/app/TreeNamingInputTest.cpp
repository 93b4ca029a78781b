// Naming keys in the tree with the real keyboard and mouse, at a user's pace: the
// control's own timers and the change monitors' reports meet the program's edits
// here as they do for a user, which messages sent to the panes never show.
#include "tests/app/TreeInputFixture.h"

#include "framework/StrUtil.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "res/countednames.h"
#include "tests/app/LabelEditSpy.h"
#include "tests/registry/NullNamesFixture.h"

#include <algorithm>

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeNamingInputTest : public TreeInputTest {
protected:
    // The subkeys of the key in the registry and the texts of its item's children,
    // both sorted without regard to case.
    std::vector<std::wstring> RegistryChildren(const std::wstring& relative) const
    {
        std::vector<std::wstring> names;
        CEzReg key(PathOf(relative));
        for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey())
            names.emplace_back(key.m_szSubKeyName);
        return Sorted(names);
    }
    std::vector<std::wstring> ShownChildren(const std::wstring& relative) const
    {
        return Sorted(ChildTexts(Item(relative)));
    }
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
    {
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
        return names;
    }
    std::wstring SelectedPath() const { return m_tree->GetItemPath(m_tree->GetSelectedItem()); }
};

// A new key named at once, a rename with F2 and a delete, each by the keyboard:
// after each, once the workers are idle, the branch shows each key once, and the
// selected item is where the document is.
TEST_F(TreeNamingInputTest, KeysNamedRenamedAndDeletedShowOnceEach)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Alpha"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Beta"));
    ASSERT_TRUE(OpenShown(PathOf(L"Parent")));
    testsupport::CapturedBoxes answers(IDYES);

    struct Step {
        const wchar_t* what;
        UINT key;
        unsigned modifiers;
        const wchar_t* name;  // typed into the label edit, then Enter; null: no edit
    };
    const Step steps[] = {
        {L"new key", 'Y', testsupport::kCtrl, L"Named"},
        {L"F2", VK_F2, testsupport::kNoModifier, L"Renamed"},
        {L"new key below it", 'Y', testsupport::kCtrl, L"Second"},
        {L"delete", VK_DELETE, testsupport::kNoModifier, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        RealInput input;
        input.Key(step.key, step.modifiers);
        if (step.name != nullptr) {
            input.WaitFor([this] { return LabelEdit() != nullptr; }, L"the label edit")
                .Type(step.name)
                .Key(VK_RETURN);
        }
        ASSERT_TRUE(Play(input));
        EXPECT_EQ(RegistryChildren(L"Parent"), ShownChildren(L"Parent"));
        if (Item(L"Parent\\Renamed") != nullptr) {
            EXPECT_EQ(RegistryChildren(L"Parent\\Renamed"), ShownChildren(L"Parent\\Renamed"));
        }
        EXPECT_EQ(Document()->GetPath(), SelectedPath());
    }
    EXPECT_FALSE(m_key.HasSubKey(L"Parent\\New Key"));
}

// A click on the key that is already selected arms the control's own delayed edit
// of that key; the user presses Ctrl+Y a moment later, before, at or after the
// moment that edit would start, and names the new key. The name goes to the new
// key, and the clicked key keeps its name and its subtree.
TEST_F(TreeNamingInputTest, ANewKeyAfterAClickOnTheSelectedKeyTakesTheTypedName)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Clicked\\Inner"));
    ASSERT_TRUE(OpenShown(PathOf(L"Parent")));
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Item(L"Parent")));
    HTREEITEM clicked = Item(L"Parent\\Clicked");
    ASSERT_NE(nullptr, clicked);
    const UINT doubleClick = GetDoubleClickTime();

    for (DWORD pace : {300u, 500u, 800u}) {
        SCOPED_TRACE(pace);
        const std::wstring name = L"Typed" + std::to_wstring(pace);
        RealInput input;
        // The first click selects the key; the second, once it cannot make a double
        // click, is the click on the selected key.
        input.Click(LabelPoint(clicked))
            .WaitFor([this, clicked] { return m_tree->GetSelectedItem() == clicked; }, L"the key selected")
            .Pause(doubleClick + 200)
            .Click(LabelPoint(clicked))
            .Pause(pace)
            .Key('Y', testsupport::kCtrl)
            .WaitFor([this] { return LabelEdit() != nullptr; }, L"the label edit")
            .Type(name)
            .Key(VK_RETURN);
        ASSERT_TRUE(Play(input));
        EXPECT_TRUE(m_key.HasSubKey(L"Parent\\Clicked\\Inner"));
        EXPECT_TRUE(m_key.HasSubKey(L"Parent\\Clicked\\" + name));
        EXPECT_FALSE(m_key.HasSubKey(L"Parent\\Clicked\\New Key"));
        EXPECT_FALSE(m_key.HasSubKey(L"Parent\\" + name));
        EXPECT_EQ(L"Clicked", m_tree->GetItemText(clicked));
        EXPECT_EQ(RegistryChildren(L"Parent"), ShownChildren(L"Parent"));
        EXPECT_EQ(RegistryChildren(L"Parent\\Clicked"), ShownChildren(L"Parent\\Clicked"));
        EXPECT_EQ(PathOf(L"Parent\\Clicked\\" + name), SelectedPath());
    }
}

// The same delayed edit, when the program's own edit (F2) came first and ended, stays
// refused after a press that arms no edit of its own (the key's expand button).
TEST_F(TreeNamingInputTest, ADelayedEditOvertakenByF2NeverOpensAfterAnotherPress)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Clicked\\Inner"));
    ASSERT_TRUE(OpenShown(PathOf(L"Parent\\Clicked")));
    HTREEITEM clicked = Item(L"Parent\\Clicked");
    ASSERT_EQ(clicked, m_tree->GetSelectedItem());
    const UINT doubleClick = GetDoubleClickTime();

    RealInput input;
    input.Click(LabelPoint(clicked))
        .Pause(300)
        .Key(VK_F2)
        .WaitFor([this] { return LabelEdit() != nullptr; }, L"the label edit")
        .Key(VK_ESCAPE)
        .Click(ButtonPoint(clicked))
        // The user looks at the branch a moment: longer than the control waits
        // before its delayed edit.
        .Pause(doubleClick + 300)
        .MoveTo(LabelPoint(clicked));
    ASSERT_TRUE(Play(input));
    EXPECT_EQ(nullptr, LabelEdit());
    EXPECT_TRUE(m_key.HasSubKey(L"Parent\\Clicked\\Inner"));
    EXPECT_EQ(L"Clicked", m_tree->GetItemText(clicked));
}

// A key whose name holds a null cannot be renamed (the rename would reach another
// key). A second plain click on it arms the control's own edit, which nobody asked
// for: it is refused without a word. F2 asks for the rename, and is told why not.
TEST_F(TreeNamingInputTest, AKeyWithANullRefusesTheEditOfASecondClickQuietlyAndTellsF2Why)
{
    ASSERT_TRUE(testsupport::BuildNullNames(m_key, L"Parent"));
    ASSERT_TRUE(OpenShown(PathOf(L"Parent")));
    HTREEITEM parent = Item(L"Parent");
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    PumpLikeLoop();
    HTREEITEM nullKey = m_tree->GetChild(parent);
    while (nullKey != nullptr && m_tree->GetItemName(nullKey) != testsupport::WithNull(L"x", L"y"))
        nullKey = m_tree->GetNextSibling(nullKey);
    ASSERT_NE(nullptr, nullKey);
    const std::wstring shown = m_tree->GetItemText(nullKey);
    const UINT doubleClick = GetDoubleClickTime();
    testsupport::LabelEditSpy spy(m_tree->m_hWnd);

    {
        testsupport::CapturedBoxes boxes(IDOK);
        RealInput input;
        // The first click selects the key; the second, once it cannot make a double
        // click, is the click on the selected key.
        input.Click(LabelPoint(nullKey))
            .WaitFor([this, nullKey] { return m_tree->GetSelectedItem() == nullKey; }, L"the key selected")
            .Pause(doubleClick + 200)
            .Click(LabelPoint(nullKey))
            .WaitFor([&spy] { return spy.Asked() > 0; }, L"the control's own edit");
        ASSERT_TRUE(Play(input));
        EXPECT_EQ(std::vector<std::wstring>{}, boxes.Texts());
        EXPECT_EQ(nullptr, LabelEdit());
    }
    {
        testsupport::CapturedBoxes boxes(IDOK);
        RealInput input;
        input.Key(VK_F2).WaitFor([&boxes] { return !boxes.Requests().empty(); }, L"the box");
        ASSERT_TRUE(Play(input));
        const std::wstring refusal = LoadStr(IDS_NULL_NAME_REFUSED) + PathOf(L"Parent") + L'\\' + shown;
        EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
        EXPECT_EQ(nullptr, LabelEdit());
    }
    EXPECT_EQ(nullKey, m_tree->GetSelectedItem());
    EXPECT_EQ(testsupport::WithNull(L"x", L"y"), m_tree->GetItemName(nullKey));
    EXPECT_NE(FALSE, CEzReg(m_tree->GetItemKeyPath(nullKey)).IsAccessible());
}

}  // namespace
}  // namespace treecommandstest
