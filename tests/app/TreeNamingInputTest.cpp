// Naming keys in the tree with the real keyboard and mouse, at a user's pace: the
// control's own timers and the change monitors' reports meet the program's edits
// here as they do for a user, which messages sent to the panes never show.
#include "tests/app/TreeCommandsFixture.h"

#include "registry/EzReg.h"
#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"

#include <algorithm>

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeNamingInputTest : public TreeCommandsTest {
protected:
    // The window shown and in front at the key, the tree focused, the panes idle.
    bool OpenShown(const std::wstring& relative)
    {
        if (Open(PathOf(relative)) == nullptr)
            return false;
        SetWindowPos(*m_frame, nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
        ShowWindow(*m_frame, SW_SHOW);
        SetForegroundWindow(*m_frame);
        SetFocus(m_tree->m_hWnd);
        PumpLikeLoop();
        return testsupport::WaitForPanesIdle(m_frame);
    }

    // The middle of the item's label on the screen.
    POINT LabelPoint(HTREEITEM item) const
    {
        RECT rect = {};
        memcpy(&rect, &item, sizeof(item));  // the rectangle carries the item in
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        return testsupport::ScreenPoint(m_tree->m_hWnd,
                                        POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }

    // The item's expand button on the screen.
    POINT ButtonPoint(HTREEITEM item) const
    {
        RECT rect = {};
        memcpy(&rect, &item, sizeof(item));  // the rectangle carries the item in
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        const int y = (rect.top + rect.bottom) / 2;
        for (int x = rect.left - 1; x >= 0; --x) {
            TVHITTESTINFO hit = {{x, y}};
            m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON) != 0)
                return testsupport::ScreenPoint(m_tree->m_hWnd, POINT{x, y});
        }
        ADD_FAILURE() << "no expand button";
        return POINT{};
    }

    bool Play(RealInput& input)
    {
        const bool played = input.Play();
        EXPECT_TRUE(played) << input.Failure();
        return played && testsupport::WaitForPanesIdle(m_frame);
    }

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
    ASSERT_TRUE(OpenShown(L"Parent"));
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
    ASSERT_TRUE(OpenShown(L"Parent"));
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
    ASSERT_TRUE(OpenShown(L"Parent\\Clicked"));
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

}  // namespace
}  // namespace treecommandstest
