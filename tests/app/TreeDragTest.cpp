// The key tree's drag and drop with the real mouse (a key dragged onto another key,
// copied with Ctrl and moved without it or with Shift; a value dragged from the
// value list onto a key), and drops of lists made by
// the test: the refusal of a target inside the dragged key and hostile lists from
// another program, which change nothing.
#include "tests/app/DragFixture.h"

#include "document/DataOnDemand.h"
#include "document/RegItemList.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "framework/StrUtil.h"
#include "tests/app/ItemListBytes.h"
#include "tree/DragImage.h"

#include <cstring>
#include <vector>

namespace treecommandstest {
namespace {

using testsupport::ListBytesSource;

// TRUE when the screen shows the drag image where the cursor is: the picture at the
// drag position, less the hot spot, holds the image's own pixels.
bool ScreenShowsDragImage()
{
    POINT at = {}, hotSpot = {};
    HIMAGELIST image = ImageList_GetDragImage(&at, &hotSpot);
    int cx = 0, cy = 0;
    if (image == nullptr || ImageList_GetImageCount(image) < 1 || !ImageList_GetIconSize(image, &cx, &cy))
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = -cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    CMemoryDC memory(CreateCompatibleDC(screen));
    std::vector<DWORD> shown(static_cast<size_t>(cx) * cy), own(shown.size());
    for (std::vector<DWORD>* pixels : {&shown, &own}) {
        void* bits = nullptr;
        CGdiBitmap bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
        if (pixels == &shown)
            BitBlt(memory.Get(), 0, 0, cx, cy, screen, at.x - hotSpot.x, at.y - hotSpot.y, SRCCOPY);
        else
            ImageList_Draw(image, 0, memory.Get(), 0, 0, ILD_NORMAL);
        GdiFlush();
        memcpy(pixels->data(), bits, pixels->size() * sizeof(DWORD));
        SelectObject(memory.Get(), old);
    }
    ReleaseDC(nullptr, screen);
    // The image is drawn a quarter transparent: each channel of its own pixels is
    // shown within a quarter of the range. Only the picture's drawn pixels (the icon
    // and the label, not its plain ground) tell it from what lies below.
    const COLORREF ground = GetSysColor(COLOR_WINDOW);
    const DWORD groundPixel = (GetRValue(ground) << 16) | (GetGValue(ground) << 8) | GetBValue(ground);
    size_t drawn = 0, seen = 0;
    for (size_t i = 0; i < own.size(); ++i) {
        if ((own[i] & 0xFFFFFF) == groundPixel)
            continue;
        ++drawn;
        bool close = true;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((shown[i] >> shift) & 0xFF), b = static_cast<int>((own[i] >> shift) & 0xFF);
            close = close && (a > b ? a - b : b - a) <= 72;
        }
        seen += close;
    }
    return drawn >= 20 && seen * 10 >= drawn * 9;
}

class TreeDragTest : public DragTest {
protected:
    // The middle of the key's item in the tree's client coordinates, where a drop
    // lands on it, once the item is shown; (-1, -1) when it never is.
    POINT DropPointOf(const std::wstring& relative)
    {
        POINT at = {-1, -1};
        testsupport::PumpUntil(
            [&] {
                HTREEITEM item = Item(relative);
                RECT rect = {};
                memcpy(&rect, &item, sizeof(item));
                if (item == nullptr || !m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)))
                    return false;
                at = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
                return true;
            },
            5000);
        return at;
    }
    // Drags from the screen point onto Dst's item with the mouse, the key held; TRUE
    // when Dst was highlighted.
    bool DragOntoTarget(POINT from, UINT modifier)
    {
        HTREEITEM target = Item(L"Dst");
        const HWND tree = m_tree->m_hWnd;
        testsupport::MouseDragPlan plan;
        plan.from = from;
        plan.to = ScreenPointOf(target);
        plan.modifier = modifier;
        plan.overTarget = [tree, target] {
            DWORD_PTR highlighted = 0;
            return SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0, SMTO_BLOCK, 1000, &highlighted) &&
                   reinterpret_cast<HTREEITEM>(highlighted) == target;
        };
        return testsupport::RunMouseDrag(plan, 15000);
    }
    bool DragSourceOntoTarget(UINT modifier) { return DragOntoTarget(ScreenPointOf(Item(L"Src")), modifier); }
    // The item's expand button in the tree's client coordinates: the first point left
    // of its text that the control's hit test calls the button; x is -1 without one.
    POINT ButtonPointOf(HTREEITEM item) const
    {
        RECT text = {};
        memcpy(&text, &item, sizeof(item));
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
        POINT button = {-1, (text.top + text.bottom) / 2};
        for (int x = 0; x < text.left && button.x < 0; ++x) {
            TVHITTESTINFO hit = {};
            hit.pt = POINT{x, button.y};
            if (m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) != 0 &&
                (hit.flags & TVHT_ONITEMBUTTON) != 0 && hit.hItem == item)
                button.x = x;
        }
        return button;
    }
};

TEST_F(TreeDragTest, DraggingAKeyOntoAnotherCopiesWithCtrlAndMovesOtherwise)
{
    const CopyOrMove cases[] = {
        {L"Ctrl: copy", VK_CONTROL, false},
        {L"Shift: move", VK_SHIFT, true},
        {L"no key: move", 0, true},
    };
    for (const CopyOrMove& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWithSourceAndTarget(L"Src");
        testsupport::CapturedBoxes yes(IDYES);
        ASSERT_TRUE(DragSourceOntoTarget(c.modifier));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return KeyExists(PathOf(L"Dst\\Src\\Sub")); }, 10000))
            << yes.Requests().size() << " boxes";
        ASSERT_EQ(1u, yes.Requests().size());
        EXPECT_EQ(0u, yes.Texts()[0].find(c.move ? L"Move " : L"Copy ")) << yes.Texts()[0];
        CEzReg copied(PathOf(L"Dst\\Src"));
        ASSERT_TRUE(copied.QueryValue(L"V"));
        EXPECT_EQ(c.move, !KeyExists(PathOf(L"Src")));
        // The moved key's item goes with it; the target shows that it has a subkey now.
        EXPECT_EQ(c.move, Item(L"Src") == nullptr);
        EXPECT_NE(0, m_tree->GetChildrenFlag(Item(L"Dst")));
        EXPECT_EQ(nullptr, m_tree->GetDropHilightItem());
        EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

// The key selected in the tree takes a drop like any other key and is asked about the
// same way, although a control may never mark its selected item as the drop target
// (Wine's does not).
TEST_F(TreeDragTest, AKeyDraggedOntoTheSelectedKeyIsAskedAboutAndGoesIntoIt)
{
    for (const CopyOrMove& c : kCopyOrMove) {
        SCOPED_TRACE(c.what);
        OpenWithSourceAndTarget(L"Dst");
        const HTREEITEM target = Item(L"Dst");
        ASSERT_EQ(target, m_tree->GetSelectedItem());
        const HWND tree = m_tree->m_hWnd;
        testsupport::MouseDragPlan plan;
        plan.from = ScreenPointOf(Item(L"Src"));
        plan.to = ScreenPointOf(target);
        plan.modifier = c.modifier;
        // Released once the cursor rests on the selected key's row.
        plan.overTarget = [tree, target] {
            TVHITTESTINFO hit = {};
            GetCursorPos(&hit.pt);
            if (WindowFromPoint(hit.pt) != tree)
                return false;
            ScreenToClient(tree, &hit.pt);
            return TreeView_HitTest(tree, &hit) == target;
        };
        testsupport::CapturedBoxes yes(IDYES);
        ASSERT_TRUE(testsupport::RunMouseDrag(plan, 15000)) << "the cursor never rested on the selected key";
        ASSERT_TRUE(testsupport::PumpUntil([&] { return KeyExists(PathOf(L"Dst\\Src\\Sub")); }, 10000))
            << yes.Requests().size() << " boxes";
        ASSERT_EQ(1u, yes.Requests().size());
        EXPECT_EQ(0u, yes.Texts()[0].find(c.move ? L"Move " : L"Copy ")) << yes.Texts()[0];
        EXPECT_EQ(c.move, !KeyExists(PathOf(L"Src")));
        EXPECT_EQ(c.move, Item(L"Src") == nullptr);
        // The selection and the document stay at the target, which shows its new subkey.
        EXPECT_EQ(target, m_tree->GetSelectedItem());
        EXPECT_EQ(PathOf(L"Dst"), Document()->GetPath());
        EXPECT_NE(0, m_tree->GetChildrenFlag(target));
        EXPECT_EQ(nullptr, m_tree->GetDropHilightItem());
        EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

TEST_F(TreeDragTest, AKeyDraggedShowsItsImageAtTheCursor)
{
    OpenWithSourceAndTarget(L"Src");
    HTREEITEM target = Item(L"Dst");
    const HWND tree = m_tree->m_hWnd;
    testsupport::MouseDragPlan plan;
    plan.from = ScreenPointOf(Item(L"Src"));
    plan.to = ScreenPointOf(target);
    bool imageSeen = false;
    // Released once the key's picture is on the screen over the target.
    plan.overTarget = [&] {
        imageSeen = TreeView_GetDropHilight(tree) == target && ScreenShowsDragImage();
        return imageSeen;
    };
    testsupport::CapturedBoxes no(IDNO);
    EXPECT_TRUE(testsupport::RunMouseDrag(plan, 15000)) << "the drag image was never seen at the cursor";
    EXPECT_TRUE(imageSeen);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return no.Requests().size() == 1; }, 10000));
    EXPECT_TRUE(KeyExists(PathOf(L"Src\\Sub")));
    EXPECT_FALSE(KeyExists(PathOf(L"Dst\\Src")));
    EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
}

TEST_F(TreeDragTest, AValueDraggedFromTheListOntoAKeyGoesIntoThatKey)
{
    for (const CopyOrMove& c : kCopyOrMove) {
        SCOPED_TRACE(c.what);
        OpenWithSourceAndTarget(L"Src");
        testsupport::CapturedBoxes yes(IDYES);
        ASSERT_TRUE(DragOntoTarget(ScreenPointOfRow(m_list, m_list->FindItemByText(L"V", 0)), c.modifier))
            << "Dst was never highlighted";
        ASSERT_TRUE(testsupport::PumpUntil([&] { return ValueCount(L"Dst") == 2; }, 10000))
            << yes.Requests().size() << " boxes";
        ASSERT_EQ(1u, yes.Requests().size());
        EXPECT_EQ(0u, yes.Texts()[0].find(c.move ? L"Move " : L"Copy ")) << yes.Texts()[0];
        CEzReg dst(PathOf(L"Dst"));
        ASSERT_TRUE(dst.QueryValue(L"V"));
        EXPECT_EQ(L"data", dst.GetValueText());
        ASSERT_TRUE(dst.QueryValue(L"Own"));
        EXPECT_EQ(L"kept", dst.GetValueText());
        CEzReg src(PathOf(L"Src"));
        EXPECT_EQ(c.move, !src.QueryValue(L"V"));
        EXPECT_TRUE(KeyExists(PathOf(L"Src\\Sub")));
        // A moved value's row leaves the list it was dragged from at once.
        EXPECT_EQ(c.move ? -1 : 0, m_list->FindItemByText(L"V", 0));
        EXPECT_EQ(nullptr, m_tree->GetDropHilightItem());
        EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

TEST_F(TreeDragTest, AKeyDroppedIntoItsOwnSubtreeIsRefusedBeforeAnythingIsCopied)
{
    OpenWithSourceAndTarget(L"Src");
    ASSERT_NE(nullptr, Select(L"Src\\Sub"));
    // Wine's control does not drop-highlight the selected item.
    ASSERT_NE(nullptr, Select(L"Dst"));
    for (const bool move : {false, true}) {
        // A list of two keys whose second holds the target: nothing of the first is
        // copied either.
        CRegItemList list;
        list.AddKey(PathOf(L"Dst").c_str());
        list.AddKey(PathOf(L"Src").c_str());
        COleDataSource* source = list.CreateDragSource();
        COleDataObject data;
        data.Attach(source);
        source->Release();
        testsupport::CapturedBoxes boxes(IDYES);
        const POINT at = DropPointOf(L"Src\\Sub");
        ASSERT_GE(at.x, 0);
        EXPECT_FALSE(m_tree->OnDrop(&data, move ? DROPEFFECT_MOVE : DROPEFFECT_COPY, at));
        ASSERT_EQ(1u, boxes.Requests().size());
        EXPECT_EQ(L"The destination key is a child of the source key", boxes.Texts()[0]);
        EXPECT_FALSE(KeyExists(PathOf(L"Src\\Sub\\Dst")));
        EXPECT_TRUE(KeyExists(PathOf(L"Src\\Sub")));
        EXPECT_TRUE(KeyExists(PathOf(L"Dst")));
    }
}

TEST_F(TreeDragTest, AHostileListFromAnotherProgramIsRefusedWithoutAnyChange)
{
    OpenWithSourceAndTarget(L"Src");
    const std::wstring src = PathOf(L"Src");
    // One well-formed key item (the part before the fault), so that a reader that
    // trusted the block would copy or move it.
    auto item = [](DWORD kind, const std::wstring& keyPath, const std::wstring& name) {
        testsupport::Bytes bytes = testsupport::Le(kind, 4);
        for (const std::wstring* text : {&keyPath, &name}) {
            const testsupport::Bytes sz = testsupport::Sz(*text);
            const testsupport::Bytes size = testsupport::Le(sz.size(), 4);
            bytes.insert(bytes.end(), size.begin(), size.end());
            bytes.insert(bytes.end(), sz.begin(), sz.end());
        }
        return bytes;
    };
    const std::wstring parent = m_key.Path();
    auto list = [&](DWORD count, const std::vector<testsupport::Bytes>& items) {
        testsupport::Bytes bytes = testsupport::Le(count, 4);
        bytes.push_back(1);  // move
        for (const testsupport::Bytes& one : items)
            bytes.insert(bytes.end(), one.begin(), one.end());
        return bytes;
    };
    const testsupport::Bytes good = item(0, parent, L"Src");
    struct Case {
        const wchar_t* what;
        testsupport::Bytes bytes;
    };
    testsupport::Bytes truncated = list(2, {good, item(0, parent, L"Dst")});
    truncated.resize(truncated.size() - 3);
    const Case cases[] = {
        {L"more items announced than given", list(2, {good})},
        {L"the last item cut short", truncated},
        {L"a key name with a backslash", list(2, {good, item(0, parent, L"Src\\Sub")})},
        {L"a key path that names no root", list(2, {good, item(0, L"NOWHERE\\X", L"Y")})},
        {L"a key path with an empty component", list(2, {good, item(0, parent + L"\\\\X", L"Y")})},
        {L"a string length past the block", [&] {
             testsupport::Bytes bytes = list(1, {good});
             bytes[5 + 4] = 0xFF;  // the first string's byte length
             bytes[5 + 7] = 0x7F;
             return bytes;
         }()},
        {L"no items", list(0, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COleDataSource* source = ListBytesSource(c.bytes);
        COleDataObject data;
        data.Attach(source);
        source->Release();
        testsupport::CapturedBoxes boxes(IDYES);
        const POINT at = DropPointOf(L"Dst");
        ASSERT_GE(at.x, 0);
        EXPECT_FALSE(m_tree->OnDrop(&data, DROPEFFECT_MOVE, at));
        EXPECT_TRUE(boxes.Requests().empty()) << "nothing to ask about";
        EXPECT_TRUE(KeyExists(src + L"\\Sub"));
        EXPECT_FALSE(KeyExists(PathOf(L"Dst\\Src")));
    }
}

TEST_F(TreeDragTest, RestingOnAKeysButtonTogglesItAfterFiveSecondsEachTime)
{
    CEzReg(PathOf(L"Hover\\Child")).Create();
    ASSERT_NE(nullptr, Open());
    ShowWindow(*m_frame, SW_SHOW);
    ASSERT_NE(nullptr, Select(L"Hover"));
    ASSERT_NE(nullptr, Select(L""));
    HTREEITEM hover = Item(L"Hover");
    ASSERT_NE(nullptr, hover);
    ASSERT_FALSE(m_tree->IsExpanded(hover));
    const POINT button = ButtonPointOf(hover);
    ASSERT_GE(button.x, 0);

    const DWORD start = GetTickCount();
    EXPECT_TRUE(m_tree->HighlightDropTarget(button));
    EXPECT_EQ(hover, m_tree->GetDropHilightItem());
    for (const bool expanded : {true, false}) {
        const DWORD since = GetTickCount();
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] {
                m_tree->HighlightDropTarget(button);
                return (m_tree->IsExpanded(hover) != FALSE) == expanded;
            },
            8000));
        EXPECT_GE(GetTickCount() - since, 4900u) << "toggled too early";
        // The first expansion fills the branch as the user's would.
        if (expanded) {
            EXPECT_EQ(std::vector<std::wstring>{L"Child"}, ChildTexts(hover));
        }
    }
    EXPECT_GE(GetTickCount() - start, 10000u);
    m_tree->OnDragLeave();
    EXPECT_EQ(nullptr, m_tree->GetDropHilightItem());
}

TEST_F(TreeDragTest, RestingOnTheButtonOfTheSelectedKeysBranchKeepsItOpenAndTheDocumentWithTheSelection)
{
    CEzReg(PathOf(L"Fold\\Inner")).Create();
    OpenWithSourceAndTarget(L"Src");
    const HTREEITEM inner = Select(L"Fold\\Inner");
    ASSERT_NE(nullptr, inner);
    const HTREEITEM fold = Item(L"Fold");
    ASSERT_TRUE(m_tree->IsExpanded(fold));
    POINT button = ButtonPointOf(fold);
    ASSERT_GE(button.x, 0);
    ClientToScreen(m_tree->m_hWnd, &button);
    // Released over the empty part of the tree below its items, where a drop does nothing.
    RECT last = {};
    const auto lastItem = reinterpret_cast<HTREEITEM>(m_tree->SendMessage(TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0));
    memcpy(&last, &lastItem, sizeof(lastItem));
    m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&last));
    POINT empty = {last.left, last.bottom + 60};
    ASSERT_EQ(0xFFFF, m_tree->m_dropTarget.GetScrollCode(empty)) << "in a scrolling border";
    ClientToScreen(m_tree->m_hWnd, &empty);

    // The cursor rests on Fold's button until the tree has made its decision there,
    // which it takes once the hover time is up (and then starts counting anew).
    DWORD restSince = 0;
    bool resting = false;
    testsupport::MouseDragPlan plan;
    plan.from = ScreenPointOf(Item(L"Dst"));
    plan.via = button;
    plan.overVia = [&] {
        if (m_tree->m_hHoverItem != fold)
            return false;
        if (!resting) {
            resting = true;
            restSince = m_tree->m_dwHoverTick;
        }
        return m_tree->m_dwHoverTick != restSince;
    };
    plan.to = empty;
    plan.overTarget = [&] { return m_tree->GetDropHilightItem() == nullptr; };
    testsupport::CapturedBoxes boxes(IDNO);
    ASSERT_TRUE(testsupport::RunMouseDrag(plan, 20000));
    ASSERT_TRUE(resting) << "the cursor never rested on the button";
    EXPECT_TRUE(boxes.Requests().empty());

    EXPECT_TRUE(m_tree->IsExpanded(fold));
    EXPECT_EQ(inner, m_tree->GetSelectedItem());
    EXPECT_TRUE(EqualsNoCase(m_tree->GetItemPath(m_tree->GetSelectedItem()), Document()->GetPath()))
        << m_tree->GetItemPath(m_tree->GetSelectedItem()) << L" / " << Document()->GetPath();
    EXPECT_TRUE(KeyExists(PathOf(L"Dst")));
    EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
}

TEST_F(TreeDragTest, TheBordersScrollOneLineVerticallyAndNothingElse)
{
    for (int i = 0; i < 80; ++i)
        CEzReg(PathOf(Format(L"K%02d", i))).Create();
    ASSERT_NE(nullptr, Open());
    ShowWindow(*m_frame, SW_SHOW);
    HTREEITEM scratch = Select(L"");
    ASSERT_NE(nullptr, scratch);
    Key(VK_RIGHT);  // the user's expansion fills the branch
    ASSERT_EQ(80, m_tree->CountChildren(scratch));
    m_tree->SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(m_tree->GetChild(scratch)));
    DrainMessages();
    auto firstVisible = [&] { return m_tree->GetFirstVisibleItem(); };
    auto nextVisible = [&](HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(
            m_tree->SendMessage(TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
    };
    const HTREEITEM first = firstVisible();
    EXPECT_TRUE(m_tree->OnScroll(0x01FF, 0, FALSE));
    EXPECT_EQ(first, firstVisible()) << "asked only whether it can";
    EXPECT_TRUE(m_tree->OnScroll(0x01FF, 0, TRUE));
    EXPECT_EQ(nextVisible(first), firstVisible());
    EXPECT_TRUE(m_tree->OnScroll(0x00FF, 0, TRUE));
    EXPECT_EQ(first, firstVisible());
    for (const UINT code : {0xFF00u, 0xFF01u, 0x0000u, 0x0101u})
        EXPECT_FALSE(m_tree->OnScroll(code, 0, TRUE)) << code;
    EXPECT_EQ(first, firstVisible());
    // At the very top there is no line above.
    m_tree->SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(m_tree->GetChild(nullptr)));
    EXPECT_FALSE(m_tree->OnScroll(0x00FF, 0, TRUE));
}

}  // namespace
}  // namespace treecommandstest
