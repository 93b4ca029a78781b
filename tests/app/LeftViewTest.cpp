#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/DocTemplate.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "registry/CountedNames.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/NullNamesFixture.h"
#include "tests/app/ClosedKey.h"
#include "tests/app/LabelEditSpy.h"
#include "tests/app/MainWindowTest.h"
#include "tests/app/PaneIdle.h"
#include "tree/LeftView.h"
#include "tree/TreeRedrawGuard.h"

#include <aclapi.h>
#include <commctrl.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using CTreeFrameTemplate = testsupport::CMainWindowTemplate;

using testsupport::DrainMessages;

using testsupport::PumpUntil;

using testsupport::RunRegExe;

int ThreadCountOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry = {sizeof(entry)};
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

class LeftViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = AfxGetApp();
        m_previousMainWnd = m_app->m_pMainWnd;
    }

    void TearDown() override
    {
        if (m_template != nullptr && m_template->Frame() != nullptr)
            Close();
        m_template.reset();
        DrainMessages();
        g_evAppExit.ResetEvent();
        m_app->m_pMainWnd = m_previousMainWnd;
    }

    // The real frame with its panes, hidden, starting at the scratch key.
    CLeftView* Open()
    {
        DrainMessages();
        g_evAppExit.ResetEvent();
        m_app->m_pMainWnd = nullptr;
        m_template = std::make_unique<CTreeFrameTemplate>(m_key.Path());
        if (m_template->OpenDocumentFile(nullptr, FALSE, FALSE) == nullptr)
            return nullptr;
        m_tree = m_template->Frame()->GetLeftView();
        return m_tree;
    }

    // Closes the frame as the user does.
    void Close()
    {
        m_app->m_pMainWnd = nullptr;  // its end must not post WM_QUIT
        m_template->Frame()->SendMessage(WM_CLOSE);
        DrainMessages();
        m_tree = nullptr;
    }

    CVestuDoc* Document() const { return m_tree->GetDocument(); }
    HTREEITEM ScratchItem() const { return m_tree->FindItem(m_key.Path().c_str(), nullptr); }

    std::vector<std::wstring> ChildTexts(HTREEITEM item) const
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM child = m_tree->GetChild(item); child != nullptr; child = m_tree->GetNextSibling(child))
            texts.push_back(m_tree->GetItemText(child));
        return texts;
    }

    // Clicks the item's expand button, as the user does: the control then notifies
    // even for an item that was expanded before (an expansion from code would not).
    bool ClickButton(HTREEITEM item)
    {
        RECT text = {};
        memcpy(&text, &item, sizeof(item));  // the rectangle carries the item in
        if (!m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)))
            return false;
        const int y = (text.top + text.bottom) / 2;
        for (int x = text.left - 1; x >= 0; --x) {
            TVHITTESTINFO hit = {{x, y}};
            m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON) != 0) {
                m_tree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                m_tree->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                return true;
            }
        }
        return false;
    }

    std::wstring InfoTip(HTREEITEM item)
    {
        wchar_t buffer[256] = L"unchanged";
        NMTVGETINFOTIPW tip = {};
        tip.hdr.hwndFrom = *m_tree;
        tip.hdr.idFrom = GetDlgCtrlID(*m_tree);
        tip.hdr.code = TVN_GETINFOTIPW;
        tip.pszText = buffer;
        tip.cchTextMax = 256;
        tip.hItem = item;
        ::SendMessageW(m_tree->GetParent(), WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
        return buffer;
    }

    UINT Overlay(HTREEITEM item) { return (m_tree->GetItemState(item, TVIS_OVERLAYMASK) & TVIS_OVERLAYMASK) >> 8; }

    testsupport::ScratchKey m_key{L"Tree"};
    std::unique_ptr<CTreeFrameTemplate> m_template;
    CLeftView* m_tree = nullptr;
    CWinApp* m_app = nullptr;
    CWnd* m_previousMainWnd = nullptr;
};

TEST_F(LeftViewTest, TopLevelHoldsTheFiveRootsInTableOrderWithButtons)
{
    ASSERT_NE(Open(), nullptr);
    std::vector<std::wstring> expected;
    for (int index = 0; index < ROOT_KEY_COUNT; ++index)
        expected.push_back(GetRootKeyName(index));
    EXPECT_EQ(ChildTexts(nullptr), expected);
    int index = 0;
    for (HTREEITEM root = m_tree->GetChild(nullptr); root != nullptr; root = m_tree->GetNextSibling(root), ++index) {
        TVITEMW tvi = {TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN, root};
        m_tree->SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
        EXPECT_EQ(tvi.iImage, index);
        EXPECT_EQ(tvi.iSelectedImage, index);
        EXPECT_EQ(tvi.cChildren, 1);
    }
    // The image list holds the eight key images and the three overlays.
    auto images = reinterpret_cast<HIMAGELIST>(m_tree->SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 11);
    // The start location reached the tree: the scratch key is selected.
    EXPECT_EQ(m_tree->GetSelectedItem(), ScratchItem());
    EXPECT_EQ(m_tree->GetItemPath(m_tree->GetSelectedItem()), m_key.Path());
}

TEST_F(LeftViewTest, ExpandingByTheButtonFillsSortedChildrenWithTheirButtons)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"gamma"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Alpha\\Inner"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Beta"));
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(ChildTexts(scratch).empty());  // nothing read before the expansion

    ASSERT_TRUE(ClickButton(scratch));
    EXPECT_EQ(ChildTexts(scratch), (std::vector<std::wstring>{L"Alpha", L"Beta", L"gamma"}));
    EXPECT_EQ(m_tree->GetChildrenFlag(m_tree->FindChild(L"Alpha", scratch)), 1);
    EXPECT_EQ(m_tree->GetChildrenFlag(m_tree->FindChild(L"Beta", scratch)), 0);
    EXPECT_EQ(m_tree->GetItemData(scratch), 0);
}

TEST_F(LeftViewTest, OnlyKeysOfMoreThanFiveHundredSubkeysLeaveTheirChildFlagsToAWorker)
{
    struct Case {
        int subKeys;
        bool flagsAtOnce;
    };
    for (const Case& c : {Case{500, true}, Case{501, false}}) {
        SCOPED_TRACE(c.subKeys);
        testsupport::ScratchKey big(L"Big" + std::to_wstring(c.subKeys));
        for (int i = 0; i < c.subKeys; ++i)
            ASSERT_TRUE(big.CreateSubKey(L"k" + std::to_wstring(1000 + i)));
        ASSERT_TRUE(big.CreateSubKey(L"k1000\\Inner"));
        ASSERT_NE(Open(), nullptr);
        Document()->NavigateTo(nullptr, big.Path().c_str(), FALSE);
        HTREEITEM parent = m_tree->FindItem(big.Path().c_str(), nullptr);
        ASSERT_NE(parent, nullptr);

        ASSERT_TRUE(ClickButton(parent));
        EXPECT_EQ(m_tree->CountChildren(parent), c.subKeys);
        HTREEITEM first = m_tree->GetChild(parent);
        EXPECT_EQ(m_tree->GetItemText(first), L"k1000");
        EXPECT_EQ(m_tree->GetChildrenFlag(first) == 1, c.flagsAtOnce);
        // The worker gives the flag within a moment.
        EXPECT_TRUE(PumpUntil([&] { return m_tree->GetChildrenFlag(first) == 1; }, 5000));
        EXPECT_EQ(m_tree->GetChildrenFlag(m_tree->GetNextSibling(first)), 0);
        Close();
    }
}

TEST_F(LeftViewTest, SelectingATypedPathInsertsItsKeysAndMarksPartialAncestors)
{
    for (const wchar_t* key : {L"A\\A1\\X", L"A\\A1\\Y", L"A\\A2", L"B"})
        ASSERT_TRUE(m_key.CreateSubKey(key));
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    // Typed with an abbreviated root and a doubled separator.
    const std::wstring typed = L"HKCU\\" + m_key.SubPath() + L"\\A\\\\A1\\X";
    Document()->NavigateTo(nullptr, typed.c_str(), TRUE);

    HTREEITEM a = m_tree->FindChild(L"A", scratch);
    HTREEITEM a1 = m_tree->FindChild(L"A1", a);
    HTREEITEM x = m_tree->FindChild(L"X", a1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(m_tree->GetSelectedItem(), x);
    EXPECT_EQ(ChildTexts(scratch), std::vector<std::wstring>{L"A"});
    EXPECT_EQ(ChildTexts(a), std::vector<std::wstring>{L"A1"});
    EXPECT_EQ(Overlay(scratch) & CLeftView::OVERLAY_PARTIAL, static_cast<UINT>(CLeftView::OVERLAY_PARTIAL));
    EXPECT_EQ(Overlay(a), 3u);
    EXPECT_EQ(Overlay(a1), 3u);
    EXPECT_EQ(Overlay(x), 2u);
    EXPECT_EQ(m_tree->GetItemData(a), 1);
    EXPECT_NE(m_tree->GetItemState(a, TVIS_EXPANDPARTIAL), 0u);
    EXPECT_EQ(m_tree->GetItemData(x), 0);
    EXPECT_EQ(InfoTip(x), L"X has more siblings");
    EXPECT_EQ(InfoTip(a1), L"A1 is partially expanded and it has more siblings");
    EXPECT_EQ(Document()->GetPath(), m_key.Path() + L"\\A\\A1\\X");

    // Collapsing takes the marks off but keeps the item data; expanding completes it.
    ASSERT_TRUE(ClickButton(a));
    EXPECT_EQ(Overlay(a) & CLeftView::OVERLAY_PARTIAL, 0u);
    EXPECT_EQ(Overlay(a1) & CLeftView::OVERLAY_MORE_SIBLINGS, 0u);
    EXPECT_EQ(m_tree->GetItemData(a), 1);
    ASSERT_TRUE(ClickButton(a));
    EXPECT_EQ(ChildTexts(a), (std::vector<std::wstring>{L"A1", L"A2"}));
    EXPECT_EQ(m_tree->GetItemData(a), 0);
    EXPECT_EQ(m_tree->GetItemState(a, TVIS_EXPANDPARTIAL), 0u);
    EXPECT_EQ(InfoTip(m_tree->FindChild(L"A2", a)), L"");
}

TEST_F(LeftViewTest, ABranchMatchesTheRegistryWithoutRegardToCase)
{
    for (const wchar_t* key : {L"Alpha", L"Beta", L"Zeta"})
        ASSERT_TRUE(m_key.CreateSubKey(key));
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    // Typed in lower case: the path walk inserts the name as typed.
    Document()->NavigateTo(nullptr, (m_key.Path() + L"\\zeta").c_str(), TRUE);
    HTREEITEM zeta = m_tree->GetSelectedItem();
    ASSERT_EQ(m_tree->GetItemText(zeta), L"zeta");

    ASSERT_TRUE(ClickButton(scratch));  // collapse
    ASSERT_TRUE(ClickButton(scratch));  // expand again: the branch is completed
    const std::vector<std::wstring> texts = ChildTexts(scratch);
    EXPECT_EQ(std::multiset<std::wstring>(texts.begin(), texts.end()),
              (std::multiset<std::wstring>{L"Alpha", L"Beta", L"Zeta"}));
    // The typed item is the same key: it keeps its place and takes the registry's spelling.
    EXPECT_EQ(m_tree->GetItemText(zeta), L"Zeta");
    // The collapse took the selection up to the branch's key, and the document with
    // it; the re-sync moved neither to another key.
    EXPECT_EQ(m_tree->GetSelectedItem(), scratch);
    EXPECT_EQ(std::wstring(Document()->GetPath()), m_key.Path());
}

TEST_F(LeftViewTest, SelectingAnItemGoesToItsOwnPathNeverToANameBelowTheCurrentKey)
{
    // Names that the current key's own subkeys or a loose reading of the path could capture.
    ASSERT_TRUE(m_key.CreateSubKey(L"USERS"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Side\\CURRENT_CONFIG"));
    ASSERT_NE(Open(), nullptr);
    struct Case {
        const wchar_t* current;  // below the scratch key
        const wchar_t* rootName;
    };
    for (const Case& c : {Case{L"", L"USERS"}, Case{L"\\Side", L"CURRENT_CONFIG"}}) {
        SCOPED_TRACE(c.rootName);
        Document()->NavigateTo(nullptr, (m_key.Path() + c.current).c_str(), TRUE);
        ASSERT_EQ(Document()->GetPath(), m_key.Path() + c.current);
        HTREEITEM root = m_tree->FindChild(c.rootName, nullptr);
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        EXPECT_EQ(std::wstring(Document()->GetPath()), c.rootName);
    }
}

TEST_F(LeftViewTest, NamesAtTheLimitsAreShownAndSelectedExactly)
{
    std::wstring printable;
    for (wchar_t c = L' '; c <= L'~'; ++c) {
        if (c != L'\\')
            printable += c;
    }
    const std::wstring names[] = {std::wstring(255, L'n'), printable, L"a/b", L"HKLM"};
    for (const std::wstring& name : names)
        ASSERT_TRUE(m_key.CreateSubKey(name)) << name.size();
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    ASSERT_TRUE(ClickButton(scratch));
    ASSERT_EQ(m_tree->CountChildren(scratch), 4);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name);
        HTREEITEM item = m_tree->FindChild(name.c_str(), scratch);
        ASSERT_NE(item, nullptr);
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(Document()->GetPath(), m_key.Path() + L"\\" + name);
        EXPECT_EQ(m_tree->GetSelectedItem(), item);
    }
}

TEST_F(LeftViewTest, AKeyThatCannotBeOpenedShowsWithoutChildren)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Open\\Inner"));
    CClosedKey closed(m_key, L"Closed");
    ASSERT_TRUE(closed.IsClosed());
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    ASSERT_TRUE(ClickButton(scratch));
    HTREEITEM item = m_tree->FindChild(L"Closed", scratch);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_tree->GetChildrenFlag(item), 0);
    // Selected by path it is still inserted and selected, with nothing below it.
    Document()->NavigateTo(nullptr, (m_key.Path() + L"\\Closed").c_str(), TRUE);
    EXPECT_EQ(m_tree->GetSelectedItem(), item);
    EXPECT_EQ(m_tree->CountChildren(item), 0);
}

// A key that exists is shown whether or not the user may open it, and a name that
// holds a null by its whole name: however the branch learns of the key, neither is
// taken for gone (only "not found" is), on Windows as a standard user's keys of
// another user or of the system would be.
TEST_F(LeftViewTest, KeysThatCannotBeOpenedOrHoldANullShowWhenTheyAppear)
{
    enum Route { kRefreshOfAFilledBranch, kExpansionOfAPartialOne };
    struct Case {
        const char* what;
        std::wstring name;  // as the registry holds it
        Route route;
    };
    const std::wstring nullName = testsupport::WithNull(L"n", L"m");
    const Case cases[] = {
        {"refused even to read its permissions, refresh", L"Refusing", kRefreshOfAFilledBranch},
        {"refused even to read its permissions, expansion", L"Refusing", kExpansionOfAPartialOne},
        {"a null in its name, refresh", nullName, kRefreshOfAFilledBranch},
        {"a null in its name, expansion", nullName, kExpansionOfAPartialOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_key.CreateSubKey(L"Keep"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Other"));
        ASSERT_NE(Open(), nullptr);
        HTREEITEM scratch = ScratchItem();
        if (c.route == kRefreshOfAFilledBranch)
            ASSERT_TRUE(ClickButton(scratch));
        else
            Document()->NavigateTo(nullptr, (m_key.Path() + L"\\Keep").c_str(), TRUE);
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));

        // Made from outside the tree, which hears of it only once the key is whole
        // (a closed key is made open first, and closed then).
        std::unique_ptr<CClosedKey> closed;
        {
            CFlagGuard notYet(m_tree->m_bRefreshOnChange, FALSE);
            if (HasNullInName(c.name)) {
                CRegKey made;
                BOOL created = FALSE;
                ASSERT_EQ(CreateKeyByCountedName(m_key.Key(), c.name, KEY_ALL_ACCESS, made, created), ERROR_SUCCESS);
            } else {
                closed = std::make_unique<CClosedKey>(m_key, c.name.c_str(), CClosedKey::kOpeningDenied);
                ASSERT_TRUE(closed->Refuses(READ_CONTROL));
            }
            ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));
        }
        ASSERT_TRUE(m_key.SetDword(L"", L"touched", 1));  // the change the tree hears of
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));
        if (c.route == kExpansionOfAPartialOne) {
            ASSERT_EQ(ChildTexts(scratch), std::vector<std::wstring>{L"Keep"});
            ASSERT_TRUE(ClickButton(scratch));  // folds the partial branch
            ASSERT_TRUE(ClickButton(scratch));  // and completes it
            ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));
            EXPECT_EQ(m_tree->GetItemData(scratch), 0) << "still marked partial";
        }
        std::vector<std::wstring> shown = ChildTexts(scratch);
        std::sort(shown.begin(), shown.end());
        std::vector<std::wstring> expected = {L"Keep", L"Other", ShownName(c.name)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);

        Close();
        closed.reset();
        RegDeleteTreeW(m_key.Key(), L"Keep");
        RegDeleteTreeW(m_key.Key(), L"Other");
        RegDeleteValueW(m_key.Key(), L"touched");
        if (!HasNullInName(c.name)) {
            RegDeleteTreeW(m_key.Key(), c.name.c_str());
        } else {
            CRegKey made;
            if (OpenKeyByCountedName(m_key.Key(), c.name, DELETE, made) == ERROR_SUCCESS)
                DeleteOpenKey(made.Get());
        }
    }
}

TEST_F(LeftViewTest, ChangesByAnotherProcessReachTheTreeKeepingSelectionAndScroll)
{
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(m_key.CreateSubKey(L"k" + std::to_wstring(100 + i)));
    ASSERT_TRUE(m_key.CreateSubKey(L"k100\\Inner"));
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    ASSERT_TRUE(ClickButton(scratch));
    HTREEITEM k100 = m_tree->FindChild(L"k100", scratch);
    ASSERT_TRUE(ClickButton(k100));
    HTREEITEM selected = m_tree->FindChild(L"k140", scratch);
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    m_tree->SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
    const LPARAM firstVisible = m_tree->SendMessage(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);

    const std::wstring regPath = L"HKCU\\" + m_key.SubPath();
    ASSERT_EQ(RunRegExe(L"add \"" + regPath + L"\\k100\\Added\" /f"), 0u);
    ASSERT_EQ(RunRegExe(L"delete \"" + regPath + L"\\k100\\Inner\" /f"), 0u);
    ASSERT_EQ(RunRegExe(L"add \"" + regPath + L"\\zNew\" /f"), 0u);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return m_tree->FindChild(L"zNew", scratch) != nullptr && m_tree->FindChild(L"Added", k100) != nullptr &&
                   m_tree->FindChild(L"Inner", k100) == nullptr;
        },
        10000));
    // A new key goes at the end, unsorted.
    EXPECT_EQ(ChildTexts(scratch).back(), L"zNew");
    EXPECT_EQ(m_tree->GetSelectedItem(), selected);
    EXPECT_EQ(m_tree->SendMessage(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), firstVisible);

    // The last subkey going takes the button with it.
    ASSERT_EQ(RunRegExe(L"delete \"" + regPath + L"\\k100\\Added\" /f"), 0u);
    EXPECT_TRUE(PumpUntil([&] { return m_tree->GetChildrenFlag(k100) == 0; }, 10000));
    EXPECT_EQ(m_tree->CountChildren(k100), 0);
}

// A key renamed outside keeps its item, its place and its expanded subtree; when the
// selected key is that key or lies below it, the document follows it to the new path.
TEST_F(LeftViewTest, AKeyRenamedOutsideKeepsItsItemAndTheDocumentFollows)
{
    for (const wchar_t* selectedBelow : {L"", L"\\Sub"}) {
        SCOPED_TRACE(selectedBelow);
        ASSERT_TRUE(m_key.CreateSubKey(L"Keep"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Old\\Sub\\Deep"));
        ASSERT_NE(Open(), nullptr);
        HTREEITEM scratch = ScratchItem();
        ASSERT_TRUE(ClickButton(scratch));
        HTREEITEM old = m_tree->FindChild(L"Old", scratch);
        ASSERT_TRUE(ClickButton(old));
        HTREEITEM sub = m_tree->FindChild(L"Sub", old);
        ASSERT_TRUE(ClickButton(sub));
        HTREEITEM selected = *selectedBelow != L'\0' ? sub : old;
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
        ASSERT_EQ(Document()->GetPath(), m_key.Path() + L"\\Old" + selectedBelow);
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));

        // A rename is a copy and a delete, as any program outside does it.
        HKEY target = nullptr;
        ASSERT_EQ(RegCreateKeyExW(m_key.Key(), L"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr), 0);
        ASSERT_EQ(RegCopyTreeW(m_key.Key(), L"Old", target), 0);
        RegCloseKey(target);
        ASSERT_EQ(RegDeleteTreeW(m_key.Key(), L"Old"), 0);  // the key and its subtree

        // Looked at once every reply of the workers is in: the branch below the
        // renamed key is read under its new name, never taken for empty under the old.
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));
        EXPECT_EQ(m_tree->GetItemText(old), L"New");
        EXPECT_EQ(ChildTexts(scratch), (std::vector<std::wstring>{L"Keep", L"New"}));
        EXPECT_EQ(ChildTexts(old), std::vector<std::wstring>{L"Sub"});
        EXPECT_EQ(m_tree->GetChildrenFlag(old), 1);
        EXPECT_EQ(m_tree->FindChild(L"Sub", old), sub);
        EXPECT_EQ(ChildTexts(sub), std::vector<std::wstring>{L"Deep"});
        EXPECT_EQ(m_tree->GetChildrenFlag(sub), 1);
        EXPECT_EQ(m_tree->GetSelectedItem(), selected);
        EXPECT_EQ(Document()->GetPath(), m_key.Path() + L"\\New" + selectedBelow);

        Close();
        RegDeleteTreeW(m_key.Key(), L"New");
    }
}

// Keys gone and keys come in one change, however the tree learns of it: the first
// missing item (in the tree's order) takes the first new name with its place and
// subtree, every other missing item goes, and the other new names come at the end.
TEST_F(LeftViewTest, KeysGoneAndComeOutsideFollowOneRule)
{
    struct Case {
        std::vector<std::wstring> added;
        std::vector<std::wstring> shown;
    };
    const Case cases[] = {
        {{L"X"}, {L"X", L"C"}},
        {{L"X", L"Y"}, {L"X", L"C", L"Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.size());
        ASSERT_TRUE(m_key.CreateSubKey(L"A\\Sub"));
        ASSERT_TRUE(m_key.CreateSubKey(L"B"));
        ASSERT_TRUE(m_key.CreateSubKey(L"C"));
        ASSERT_NE(Open(), nullptr);
        HTREEITEM scratch = ScratchItem();
        ASSERT_TRUE(ClickButton(scratch));
        HTREEITEM a = m_tree->FindChild(L"A", scratch);
        ASSERT_TRUE(ClickButton(a));
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));

        ASSERT_EQ(RegDeleteTreeW(m_key.Key(), L"A"), 0);
        ASSERT_EQ(RegDeleteTreeW(m_key.Key(), L"B"), 0);
        for (const std::wstring& name : c.added)
            ASSERT_TRUE(m_key.CreateSubKey(name));
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_template->Frame()));
        EXPECT_EQ(ChildTexts(scratch), c.shown);
        EXPECT_EQ(m_tree->FindChild(L"X", scratch), a);

        Close();
        for (const wchar_t* name : {L"C", L"X", L"Y"})
            RegDeleteTreeW(m_key.Key(), name);
    }
}

TEST_F(LeftViewTest, ChangesWhileARefreshRunsOrWaitsFoldIntoOneMorePass)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_tree->RunningWorkerCount() == 0; }, 10000));
    // A root nobody else writes to, so that only the changes told here count. The
    // first refresh cannot get past its first question to the window until this
    // thread serves it: every later change comes while it runs or waits.
    HTREEITEM root = m_tree->FindChild(L"CURRENT_CONFIG", nullptr);
    ASSERT_NE(root, nullptr);
    const int passesBefore = m_tree->RefreshPassCount(root);
    CChngMntr monitor(nullptr, L"CURRENT_CONFIG");
    for (int change : {1, 2, 3, 10}) {
        SCOPED_TRACE(change);
        const int before = m_tree->RefreshPassCount(root);
        for (int i = 0; i < change; ++i)
            m_tree->OnUpdate(nullptr, HINT_KEY_CHANGED, &monitor);
        ASSERT_TRUE(PumpUntil([&] { return m_tree->RunningWorkerCount() == 0; }, 10000));
        EXPECT_EQ(m_tree->RefreshPassCount(root) - before, std::min(change, 2));
    }
    EXPECT_EQ(m_tree->RefreshPassCount(root) - passesBefore, 1 + 2 + 2 + 2);
}

TEST_F(LeftViewTest, AChangeBesideAWideExpandedBranchCostsNoMessagePerChild)
{
    constexpr int kWide = 1500;
    testsupport::ScratchKey wide(L"Wide");
    for (int i = 0; i < kWide; ++i)
        ASSERT_TRUE(wide.CreateSubKey(L"k" + std::to_wstring(10000 + i)));
    ASSERT_TRUE(m_key.CreateSubKey(L"Other"));
    ASSERT_NE(Open(), nullptr);
    Document()->NavigateTo(nullptr, wide.Path().c_str(), FALSE);
    HTREEITEM wideItem = m_tree->FindItem(wide.Path().c_str(), nullptr);
    ASSERT_TRUE(ClickButton(wideItem));
    ASSERT_EQ(m_tree->CountChildren(wideItem), kWide);
    Document()->NavigateTo(nullptr, m_key.Path().c_str(), FALSE);
    HTREEITEM scratch = ScratchItem();
    ASSERT_TRUE(ClickButton(scratch));
    HTREEITEM other = m_tree->FindChild(L"Other", scratch);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(m_tree->GetChildrenFlag(other), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_tree->RunningWorkerCount() == 0; }, 20000));

    // Another program gives "Other" a subkey: its button shows, the wide branch is
    // compared with its last list in the worker and the window hears nothing of it.
    // Other test programs writing elsewhere under the root only add passes that
    // change nothing; none of them may cost a message per child either.
    const int messagesBefore = m_tree->WorkerMessageCount();
    ASSERT_EQ(RunRegExe(L"add \"HKCU\\" + m_key.SubPath() + L"\\Other\\Sub\" /f"), 0u);
    EXPECT_TRUE(PumpUntil(
        [&] { return m_tree->GetChildrenFlag(other) == 1 && m_tree->RunningWorkerCount() == 0; }, 20000));
    EXPECT_LT(m_tree->WorkerMessageCount() - messagesBefore, kWide / 10);
    EXPECT_EQ(m_tree->CountChildren(wideItem), kWide);
}

TEST_F(LeftViewTest, ClosingStopsAndJoinsARefreshInTheMiddleOfAWideBranch)
{
    constexpr int kWide = 3000;
    for (int i = 0; i < kWide; ++i)
        ASSERT_TRUE(m_key.CreateSubKey(L"k" + std::to_wstring(10000 + i)));
    ASSERT_NE(Open(), nullptr);
    HTREEITEM scratch = ScratchItem();
    ASSERT_TRUE(ClickButton(scratch));
    ASSERT_TRUE(PumpUntil([&] { return m_tree->RunningWorkerCount() == 0; }, 20000));
    // A change the refresh has to look for through the whole wide branch; the stop
    // comes while it is under way or waits for this thread's answer.
    ASSERT_EQ(RegDeleteTreeW(m_key.Key(), L"k10000"), ERROR_SUCCESS);
    CChngMntr monitor(nullptr, L"CURRENT_USER");
    m_tree->OnUpdate(nullptr, HINT_KEY_CHANGED, &monitor);
    ASSERT_GT(m_tree->RunningWorkerCount(), 0u);
    EXPECT_TRUE(m_tree->StopWorkers(CLeftView::kWorkerStopTimeout));
    EXPECT_EQ(m_tree->RunningWorkerCount(), 0u);
    // Nothing starts once stopped.
    m_tree->OnUpdate(nullptr, HINT_KEY_CHANGED, &monitor);
    EXPECT_EQ(m_tree->RunningWorkerCount(), 0u);
}

TEST_F(LeftViewTest, APartialParentWhoseOnlyShownChildGoesShowsItsOtherSubkeysAtTheNextExpansion)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Shown"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Other1"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Other2"));
    ASSERT_NE(Open(), nullptr);
    Document()->NavigateTo(nullptr, (m_key.Path() + L"\\Parent\\Shown").c_str(), FALSE);
    HTREEITEM parent = m_tree->FindItem((m_key.Path() + L"\\Parent").c_str(), nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(ChildTexts(parent), std::vector<std::wstring>{L"Shown"});
    ASSERT_EQ(m_tree->GetItemData(parent), 1);
    // Away from the key that goes, so that the document does not follow it.
    Document()->NavigateTo(nullptr, m_key.Path().c_str(), FALSE);

    ASSERT_EQ(RunRegExe(L"delete \"HKCU\\" + m_key.SubPath() + L"\\Parent\\Shown\" /f"), 0u);
    ASSERT_TRUE(PumpUntil([&] { return m_tree->GetChild(parent) == nullptr; }, 10000));
    EXPECT_FALSE(m_tree->IsExpanded(parent));
    EXPECT_EQ(m_tree->GetItemData(parent), 0);
    EXPECT_EQ(m_tree->GetChildrenFlag(parent), 1);

    // The user's click on its button shows what it holds.
    ASSERT_TRUE(ClickButton(parent));
    EXPECT_TRUE(m_tree->IsExpanded(parent));
    EXPECT_EQ(ChildTexts(parent), (std::vector<std::wstring>{L"Other1", L"Other2"}));
    // Collapsed and expanded again it shows them once.
    ASSERT_TRUE(ClickButton(parent));
    EXPECT_FALSE(m_tree->IsExpanded(parent));
    ASSERT_TRUE(ClickButton(parent));
    EXPECT_EQ(ChildTexts(parent), (std::vector<std::wstring>{L"Other1", L"Other2"}));
}

TEST_F(LeftViewTest, ClosingWhileMonitorsAndWorkersRunEndsThemAll)
{
    // A first frame starts whatever the system keeps for the rest of the process.
    ASSERT_NE(Open(), nullptr);
    Close();
    g_evAppExit.ResetEvent();
    const int threadsBefore = ThreadCountOfThisProcess();

    testsupport::ScratchKey big(L"Many");
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(big.CreateSubKey(L"k" + std::to_wstring(10000 + i)));
    ASSERT_NE(Open(), nullptr);
    Document()->NavigateTo(nullptr, big.Path().c_str(), FALSE);
    ASSERT_TRUE(ClickButton(m_tree->FindItem(big.Path().c_str(), nullptr)));
    ASSERT_GT(m_tree->RunningWorkerCount(), 0u);

    // Closing stops the monitors and the workers and waits for them; the bound only
    // tells a hang from a slow machine.
    const DWORD start = GetTickCount();
    Close();
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_TRUE(WaitForMonitorThreads(0));
    EXPECT_LE(ThreadCountOfThisProcess(), threadsBefore);
}

}  // namespace

using testsupport::LabelEditSpy;

// A click on the selected item, which the control takes as the start of a rename,
// opens the edit box on a key that may be renamed, and never on a root.
TEST_F(LeftViewTest, AClickOnTheSelectedKeyOpensItsEditBoxButNoEditBoxOpensOnARoot)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Child"));
    ASSERT_NE(Open(), nullptr);
    Document()->NavigateTo(nullptr, (m_key.Path() + L"\\Child").c_str(), TRUE);
    HTREEITEM child = m_tree->GetSelectedItem();
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(L"Child", m_tree->GetItemText(child));
    SetFocus(m_tree->m_hWnd);
    LabelEditSpy spy(m_tree->m_hWnd);

    RECT text = {};
    memcpy(&text, &child, sizeof(child));  // the rectangle carries the item in
    ASSERT_TRUE(m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
    const LPARAM at = MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    PostMessageW(m_tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(m_tree->m_hWnd, WM_LBUTTONUP, 0, at);
    // The control asks once its double-click time has passed without a second click.
    ASSERT_TRUE(testsupport::PumpUntil([&spy] { return spy.Asked() > 0; }, 10000));
    EXPECT_NE(nullptr, reinterpret_cast<HWND>(m_tree->SendMessage(TVM_GETEDITCONTROL)));
    m_tree->SendMessage(TVM_ENDEDITLABELNOW, TRUE);
    EXPECT_TRUE(m_key.HasSubKey(L"Child"));
    EXPECT_EQ(child, m_tree->GetSelectedItem());

    for (HTREEITEM item : {m_tree->FindChild(L"CURRENT_USER", nullptr)}) {
        SCOPED_TRACE(m_tree->GetItemText(item));
        EXPECT_EQ(nullptr, reinterpret_cast<HWND>(m_tree->SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))));
        EXPECT_EQ(nullptr, reinterpret_cast<HWND>(m_tree->SendMessage(TVM_GETEDITCONTROL)));
    }
}
