// The value list as a drop target: a key dragged from the tree with the real mouse
// and dropped on the list is pasted into the current key (copied with Ctrl, moved
// without); a list the pane must refuse (not an item list, malformed, or one the
// document's target check rejects) changes nothing.
#include "tests/app/DragFixture.h"

#include "document/DataOnDemand.h"
#include "document/RegItemList.h"
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "tests/app/ItemListBytes.h"
#include "tree/DragImage.h"

#include <cstring>

namespace treecommandstest {
namespace {

class ValueListDropTest : public DragTest {
protected:
    // A data object holding the list, as the drag of another pane offers it.
    static void Offer(COleDataObject& data, COleDataSource* source)
    {
        data.Attach(source);
        source->Release();
    }
};

TEST_F(ValueListDropTest, AKeyDraggedFromTheTreeOntoTheListIsPastedIntoTheCurrentKey)
{
    for (const CopyOrMove& c : kCopyOrMove) {
        SCOPED_TRACE(c.what);
        OpenWithSourceAndTarget(L"Dst");
        // An empty place of the list, clear of its scrolling borders.
        RECT client;
        GetClientRect(m_list->m_hWnd, &client);
        POINT to = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ASSERT_EQ(0xFFFF, m_list->m_dropTarget.GetScrollCode(to));
        ClientToScreen(m_list->m_hWnd, &to);

        testsupport::CapturedBoxes yes(IDYES);
        testsupport::MouseDragPlan plan;
        plan.from = ScreenPointOf(Item(L"Src"));
        plan.to = to;
        plan.modifier = c.modifier;
        // Released once the system's drag loop runs (the tree has made the drag's
        // image, just before it) with the cursor over the list: the loop hands the
        // release point to the list's drag-over before it drops. The pointer is set
        // once on the window's thread before the loop and read here only.
        const HWND listWnd = m_list->m_hWnd;
        plan.overTarget = [listWnd] {
            POINT cursor = {};
            GetCursorPos(&cursor);
            const HIMAGELIST image = *static_cast<HIMAGELIST volatile*>(&CDragImage::s_hImageList);
            return image != nullptr && WindowFromPoint(cursor) == listWnd;
        };
        ASSERT_TRUE(testsupport::RunMouseDrag(plan, 15000));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return KeyExists(PathOf(L"Dst\\Src\\Sub")); }, 10000))
            << yes.Requests().size() << " boxes";
        ASSERT_EQ(1u, yes.Requests().size());
        EXPECT_EQ(0u, yes.Texts()[0].find(c.move ? L"Move " : L"Copy ")) << yes.Texts()[0];
        CEzReg copied(PathOf(L"Dst\\Src"));
        EXPECT_TRUE(copied.QueryValue(L"V"));
        EXPECT_EQ(c.move, !KeyExists(PathOf(L"Src")));
        EXPECT_EQ(c.move, Item(L"Src") == nullptr) << "the moved key's item goes";
        // The current key is still the target, with its own value.
        EXPECT_EQ(PathOf(L"Dst"), std::wstring(Document()->GetPath()));
        EXPECT_EQ(0, m_list->FindItemByText(L"Own", 0));
        EXPECT_EQ(-1, m_list->GetDropHilightItem()) << "nothing is highlighted in the value list";
        EXPECT_EQ(nullptr, CDragImage::s_hImageList) << "the drag's image list is left behind";
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

TEST_F(ValueListDropTest, ARefusedOrHostileDropChangesNothing)
{
    OpenWithSourceAndTarget(L"Dst");
    RECT client;
    GetClientRect(m_list->m_hWnd, &client);
    const POINT middle = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};

    // Not an item list: no effect over the list and no drop.
    {
        auto* source = new COleDataSource;
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
        memset(GlobalLock(text), 0, 4);
        GlobalUnlock(text);
        source->CacheGlobalData(CF_UNICODETEXT, text);
        COleDataObject data;
        Offer(data, source);
        testsupport::CapturedBoxes boxes(IDYES);
        EXPECT_EQ(DROPEFFECT_NONE, m_list->OnDragEnter(&data, MK_CONTROL, middle));
        EXPECT_EQ(DROPEFFECT_NONE, m_list->OnDragOver(&data, 0, middle));
        m_list->OnDragLeave();
        EXPECT_FALSE(m_list->OnDrop(&data, DROPEFFECT_COPY, middle));
        EXPECT_TRUE(boxes.Requests().empty());
    }
    // A proper list: the effect follows Ctrl (the refusals below are the document's
    // and the reader's, not the drag-over's).
    {
        CRegItemList list;
        list.AddKey(PathOf(L"Src").c_str());
        COleDataObject data;
        Offer(data, list.CreateDragSource());
        EXPECT_EQ(DROPEFFECT_COPY, m_list->OnDragOver(&data, MK_CONTROL, middle));
        EXPECT_EQ(DROPEFFECT_MOVE, m_list->OnDragOver(&data, MK_SHIFT, middle));
        m_list->OnDragLeave();
    }
    // The current key dropped into itself: the document's target check refuses it
    // before anything is copied.
    const struct {
        DWORD effect;
        const wchar_t* refusal;
    } selfDrops[] = {
        {DROPEFFECT_COPY, L"The destination key is a child of the source key"},
        {DROPEFFECT_MOVE, L"The source and destination keys are the same."},
    };
    for (const auto& drop : selfDrops) {
        SCOPED_TRACE(drop.refusal);
        CRegItemList list;
        list.AddKey(PathOf(L"Dst").c_str());
        COleDataObject data;
        Offer(data, list.CreateDragSource());
        testsupport::CapturedBoxes boxes(IDYES);
        EXPECT_FALSE(m_list->OnDrop(&data, drop.effect, middle));
        ASSERT_EQ(1u, boxes.Requests().size());
        EXPECT_EQ(drop.refusal, boxes.Texts()[0]);
        EXPECT_FALSE(KeyExists(PathOf(L"Dst\\Dst")));
        EXPECT_TRUE(KeyExists(PathOf(L"Dst")));
        EXPECT_EQ(0, m_list->FindItemByText(L"Own", 0));
    }
    // Malformed lists from another program: one well-formed key item first, so that
    // a reader that trusted the block would paste it.
    auto item = [](const std::wstring& keyPath, const std::wstring& name) {
        testsupport::Bytes bytes = testsupport::Le(0, 4);
        for (const std::wstring* text : {&keyPath, &name}) {
            const testsupport::Bytes sz = testsupport::Sz(*text);
            const testsupport::Bytes size = testsupport::Le(sz.size(), 4);
            bytes.insert(bytes.end(), size.begin(), size.end());
            bytes.insert(bytes.end(), sz.begin(), sz.end());
        }
        return bytes;
    };
    auto listOf = [](DWORD count, const std::vector<testsupport::Bytes>& items) {
        testsupport::Bytes bytes = testsupport::Le(count, 4);
        bytes.push_back(0);  // copy
        for (const testsupport::Bytes& one : items)
            bytes.insert(bytes.end(), one.begin(), one.end());
        return bytes;
    };
    const testsupport::Bytes good = item(m_key.Path(), L"Src");
    testsupport::Bytes truncated = listOf(2, {good, item(m_key.Path(), L"Dst")});
    truncated.resize(truncated.size() - 3);
    struct Case {
        const wchar_t* what;
        testsupport::Bytes bytes;
    };
    const Case cases[] = {
        {L"more items announced than given", listOf(2, {good})},
        {L"the last item cut short", truncated},
        {L"a key path that names no root", listOf(2, {good, item(L"NOWHERE\\X", L"Y")})},
        {L"no items", listOf(0, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COleDataObject data;
        Offer(data, testsupport::ListBytesSource(c.bytes));
        testsupport::CapturedBoxes boxes(IDYES);
        EXPECT_FALSE(m_list->OnDrop(&data, DROPEFFECT_COPY, middle));
        EXPECT_TRUE(boxes.Requests().empty()) << "nothing to ask about";
        EXPECT_FALSE(KeyExists(PathOf(L"Dst\\Src")));
        EXPECT_TRUE(KeyExists(PathOf(L"Src\\Sub")));
    }
    EXPECT_EQ(-1, m_list->GetDropHilightItem());
}

}  // namespace
}  // namespace treecommandstest
