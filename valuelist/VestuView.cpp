#include "valuelist/VestuView.h"

#include <algorithm>

#include <commctrl.h>

#include <vector>

#include "core/AppExit.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tree/DragImage.h"
#include "valuelist/CellEdit.h"

namespace {

struct ColumnDef {
    UINT titleId;
    const wchar_t* englishTitle;  // used when the string table lacks the title
};

// Creation order; the Location column exists in the search pane only.
const ColumnDef kColumns[] = {
    {IDS_COLUMN_NAME, L"Name"},
    {IDS_COLUMN_LOCATION, L"Location"},
    {IDS_COLUMN_TYPE, L"Type"},
    {IDS_COLUMN_DATA, L"Data"},
    {IDS_COLUMN_INFO, L"Info"},
};
constexpr int kMaxColumns = sizeof(kColumns) / sizeof(kColumns[0]);
constexpr int kMinDefaultWidth = 20;
// A column narrower than this cannot be seen or grabbed, one wider than this cannot
// come from a user's drag: such a stored width gives way to the default, and a
// narrower column is saved at the minimum.
constexpr int kMinColumnWidth = 20;
constexpr int kMaxColumnWidth = 32767;
constexpr int kTitleCapacity = 160;

std::wstring ColumnTitle(const ColumnDef& column)
{
    std::wstring title = LoadStr(column.titleId);
    return title.empty() ? std::wstring(column.englishTitle) : title;
}

// TRUE when the first count entries name each column 0..count-1 exactly once.
BOOL IsColumnOrder(const int* order, int count)
{
    BOOL seen[kMaxColumns] = {};
    for (int i = 0; i < count; ++i) {
        if (order[i] < 0 || order[i] >= count || seen[order[i]])
            return FALSE;
        seen[order[i]] = TRUE;
    }
    return TRUE;
}

}  // namespace

CVestuView::CVestuView()
{
    // The list's own auto-scroll timing while something is dragged over it.
    m_dropTarget.m_nScrollDelay = 200;
    m_dropTarget.m_nScrollInterval = 300;
}

// The hand cursor is a shared resource cursor and the image list has its owner:
// nothing to release by hand.
CVestuView::~CVestuView() = default;

CVestuDoc* CVestuView::GetDocument() const
{
    return dynamic_cast<CVestuDoc*>(CView::GetDocument());
}

BOOL CVestuView::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CListView::PreCreateWindow(cs))
        return FALSE;
    // The view owns its image list (m_imageList): the control must not destroy it.
    cs.style |= LVS_REPORT | LVS_SHAREIMAGELISTS;
    return TRUE;
}

LRESULT CVestuView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        LRESULT result = CListView::WindowProc(message, wParam, lParam);
        return result == -1 ? -1 : OnCreate();
    }
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        // The rows drawn in one paint share one answer to whether a relative name can
        // resolve at this key; outside a paint each row asks the registry itself.
        const BOOL outerPaint = m_bPainting;
        if (!outerPaint)
            m_bRelativeLinksCached = FALSE;
        m_bPainting = TRUE;
        const LRESULT result = CListView::WindowProc(message, wParam, lParam);
        m_bPainting = outerPaint;
        return result;
    }
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_LBUTTONDOWN:
        // Before the control's own handling: it detects the drag, and so starts
        // the drag image, before it returns.
        CDragImage::SetHotSpot(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        break;
    case WM_MOUSEMOVE: {
        // The control's own handling first: the hand then stays over link icons.
        const LRESULT result = CListView::WindowProc(message, wParam, lParam);
        OnLinkMouseMove(lParam);
        return result;
    }
    default: {
        LRESULT result = 0;
        if (OnListMessage(message, wParam, lParam, result))
            return result;
        break;
    }
    }
    return CListView::WindowProc(message, wParam, lParam);
}

const CCommandMap& CVestuView::GetCommandMap() const
{
    static const CCommandMap map = WithListCommands(
        CCommandMap(&CListView::GetCommandMap())
            .OnNotifyReflect(LVN_COLUMNCLICK, &CVestuView::OnColumnClick)
            .OnNotifyReflect(LVN_GETDISPINFOW, &CVestuView::OnGetDispInfo)
            .OnNotifyReflect(LVN_DELETEITEM, &CVestuView::OnDeleteItem)
            .OnNotifyReflect(LVN_DELETEALLITEMS, &CVestuView::OnDeleteAllItems)
            .On(ID_NEW_BOOKMARK, &CVestuView::OnNewBookmark)
            .OnNotifyReflect(NM_CLICK, &CVestuView::OnClick)
            .OnNotifyReflect(LVN_BEGINDRAG, &CVestuView::OnBeginDrag)
            .On(ID_EXPLORE, &CVestuView::OnExplore)
            .On(ID_GOTO_DEFINITION, &CVestuView::OnGoToDefinition)
            .On(ID_GOTO_DATA_DEFINITION, &CVestuView::OnGoToDataDefinition));
    return map;
}

int CVestuView::OnCreate()
{
    m_hListWnd = m_hWnd;
    m_imageList.Reset(ImageList_LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_VALUE_IMAGES),
                                           VALUE_IMAGE_WIDTH, 2, RGB(255, 0, 255), IMAGE_BITMAP,
                                           LR_CREATEDIBSECTION));
    if (m_imageList)
        ListView_SetImageList(m_hWnd, m_imageList.Get(), LVSIL_SMALL);
    // Without OLE (a test of the control alone) the list simply takes no drops.
    m_dropTarget.RegisterSoon(m_hWnd, this);
    return 0;
}

void CVestuView::OnDestroy()
{
    m_dropTarget.Revoke();
    // An edit in progress is committed while its list is still whole.
    EndCellEdit();
    if (m_bColumnsInitialized)
        SaveColumns();
}

void CVestuView::OnInitialUpdate()
{
    // Only the columns: the first rows come with the first location (hint 2).
    InitColumns();
}

void CVestuView::InitColumns(BOOL settleLayout)
{
    if (m_bColumnsInitialized)
        return;
    // Ten settings entries of one section: read with the section kept open.
    CProfileReadBatch settings;
    // Each column inserted while the list redraws moves its header several times.
    const bool redrawing = settleLayout && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (redrawing)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    ListView_SetExtendedListViewStyleEx(m_hWnd, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES,
                                        LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    int defaultWidth = client.right / (m_bLocationColumn ? 4 : 3);
    if (defaultWidth < kMinDefaultWidth)
        defaultWidth = kMinDefaultWidth;

    CWinApp* app = AfxGetApp();
    int index = 0;
    for (const ColumnDef& column : kColumns) {
        if (column.titleId == IDS_COLUMN_LOCATION && !m_bLocationColumn)
            continue;
        if (column.titleId == IDS_COLUMN_TYPE)
            m_nTypeColumn = index;
        else if (column.titleId == IDS_COLUMN_DATA)
            m_nDataColumn = index;
        else if (column.titleId == IDS_COLUMN_INFO)
            m_nInfoColumn = index;
        std::wstring title = ColumnTitle(column);
        LVCOLUMNW lvc = {};
        lvc.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        lvc.fmt = LVCFMT_LEFT;
        lvc.pszText = title.data();
        lvc.cx = static_cast<int>(app->GetProfileInt(m_pszSection, title.c_str(), defaultWidth));
        if (lvc.cx < kMinColumnWidth || lvc.cx > kMaxColumnWidth)
            lvc.cx = defaultWidth;
        lvc.iSubItem = index;
        ListView_InsertColumn(m_hWnd, index, &lvc);
        ++index;
    }
    m_bColumnsInitialized = TRUE;

    // A stored order is used only when it names every column exactly once: any other
    // array (a value list reading the search pane's five entries, edited settings)
    // would leave the header without some of its columns.
    int order[kMaxColumns];
    for (int position = 0; position < kMaxColumns; ++position)
        order[position] = static_cast<int>(app->GetProfileInt(m_pszSection, std::to_wstring(position).c_str(), position));
    if (IsColumnOrder(order, index))
        ListView_SetColumnOrderArray(m_hWnd, index, order);
    if (redrawing) {
        // The search pane shows its columns with no rows below them at first: its
        // layout is worked out here, off the screen, as a reload does for the rows.
        SettleLayout(m_hWnd);
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CVestuView::SaveColumns()
{
    HWND header = ListView_GetHeader(m_hWnd);
    const int count = header != nullptr ? Header_GetItemCount(header) : 0;
    if (count <= 0)
        return;
    CWinApp* app = AfxGetApp();
    for (int column = count - 1; column >= 0; --column) {
        wchar_t title[kTitleCapacity] = {};
        LVCOLUMNW lvc = {};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.pszText = title;
        lvc.cchTextMax = kTitleCapacity;
        if (ListView_GetColumn(m_hWnd, column, &lvc))
            app->WriteProfileInt(m_pszSection, title, std::clamp(lvc.cx, kMinColumnWidth, kMaxColumnWidth));
    }
    std::vector<int> order(static_cast<size_t>(count));
    if (ListView_GetColumnOrderArray(m_hWnd, count, order.data())) {
        for (int position = 0; position < count; ++position)
            app->WriteProfileInt(m_pszSection, std::to_wstring(position).c_str(), order[static_cast<size_t>(position)]);
    }
}

void CVestuView::GetItemKeyPath(int, std::wstring& path)
{
    CVestuDoc* document = GetDocument();
    path = document != nullptr ? document->GetPath() : L"";
}

void CVestuView::GetItemPath(int row, std::wstring& path)
{
    GetItemKeyPath(row, path);
    if (IsKeyItem(row)) {
        path += L'\\';
        path += GetCellText(m_hWnd, row, 0);
    }
}

BOOL CVestuView::CanDropOnItem(int row)
{
    return GetItemKind(row) != ROW_COMMAND;
}

int CVestuView::InsertRow(const wchar_t* name, const wchar_t* data, DWORD type, int kind)
{
    return InsertListRow(m_hListWnd, Columns(), name, data, type, kind);
}

void CVestuView::SetTypeText(int row, DWORD type)
{
    if (CModelRow* model = ModelRowAt(row)) {
        CRowModel::SetType(*model, type);
        ListView_RedrawItems(m_hWnd, row, row);
        return;
    }
    SetCell(m_hListWnd, row, m_nTypeColumn, GetTypeText(type).c_str(), kNoCellImage);
}

DWORD CVestuView::GetItemType(int row) const
{
    std::wstring text = GetCellText(m_hWnd, row, m_nTypeColumn);
    return ParseTypeText(text);
}

int CVestuView::GetItemKind(int row) const
{
    if (row < 0 || row >= ListView_GetItemCount(m_hWnd))
        return ROW_NONE;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(m_hWnd, &item);
    const int kind = RowDataKind(item.lParam);
    return kind >= ROW_COMMAND ? ROW_COMMAND : kind;
}

int CVestuView::GetItemCommand(int row) const
{
    if (row < 0 || row >= ListView_GetItemCount(m_hWnd))
        return 0;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(m_hWnd, &item);
    return RowDataKind(item.lParam);
}

int CVestuView::FindItemByText(const wchar_t* text, int column) const
{
    const int count = ListView_GetItemCount(m_hWnd);
    for (int row = 0; row < count; ++row) {
        if (EqualsNoCase(GetCellText(m_hWnd, row, column), text != nullptr ? text : L""))
            return row;
    }
    return -1;
}

BOOL CVestuView::SelectItem(int row)
{
    ListView_SetItemState(m_hWnd, -1, 0, LVIS_SELECTED);
    if (row < 0)
        return FALSE;
    ListView_SetItemState(m_hWnd, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(m_hWnd, row, TRUE);
    return TRUE;
}

int CVestuView::GetFocusedItem() const
{
    return ListView_GetNextItem(m_hWnd, -1, LVNI_FOCUSED);
}

BOOL CVestuView::GetFocusedName(std::wstring& name) const
{
    const int row = GetFocusedItem();
    name = row >= 0 ? GetCellText(m_hWnd, row, 0) : std::wstring();
    return !name.empty();
}

void CVestuView::GetFocusedStringData(std::wstring& data) const
{
    data.clear();
    const int row = GetFocusedItem();
    if (row < 0 || !IsStringType(GetItemType(row)))
        return;
    // The value's own text: a multi-string's cell shows its lines joined by blanks.
    if (const CModelRow* model = const_cast<CVestuView*>(this)->ModelRowAt(row))
        data = model->strData;
    else
        data = GetCellText(m_hWnd, row, m_nDataColumn);
    Trim(data);
}

BOOL CVestuView::HasFocusedStringData() const
{
    std::wstring data;
    GetFocusedStringData(data);
    return !data.empty();
}

BOOL CVestuView::HasItems() const
{
    return m_hWnd != nullptr && ListView_GetItemCount(m_hWnd) > 0;
}

void CVestuView::ClearCutMarks(BOOL notify)
{
    if (m_bCutMarksShown) {
        // No one follows the marks' changes: the list's report of each row goes unheard.
        CItemChangeMute mute(m_hWnd);
        ListView_SetItemState(m_hWnd, -1, 0, LVIS_CUT);
        m_bCutMarksShown = FALSE;
    }
    if (notify && GetDocument() != nullptr)
        GetDocument()->UpdateAllViews(this, HINT_CLEAR_CUT, nullptr);
}

void CVestuView::OnUpdate(CView*, LPARAM hint, void* argument)
{
    if (IsAppExiting() || m_hWnd == nullptr)
        return;
    switch (hint) {
    case HINT_KEY_CHANGED: {
        const CChngMntr* monitor = HintArgument<HINT_KEY_CHANGED>(argument);
        CVestuDoc* document = GetDocument();
        if (monitor != nullptr && document != nullptr &&
            IsSameOrSubPath(document->GetPath(), monitor->m_strRoot.c_str()))
            Refresh();
        break;
    }
    case HINT_PATH_CHANGED:
        Reload();
        break;
    case HINT_OPTIONS_CHANGED:
    case HINT_VALUE_ADDED:
        Refresh();
        break;
    case HINT_SELECT_VALUE: {
        const wchar_t* name = HintArgument<HINT_SELECT_VALUE>(argument);
        if (name != nullptr && SelectItem(FindItemByText(name, 0))) {
            if (HWND mainWnd = AfxGetMainHwnd())
                ::PostMessageW(mainWnd, WM_COMMAND, ID_FOCUS_RIGHT_PANE, 0);
        }
        break;
    }
    case HINT_CLEAR_CUT:
        ClearCutMarks(FALSE);
        break;
    default:
        // HINT_REFRESH reaches this pane as the tree's new navigation (hint 2).
        break;
    }
}

void CVestuView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (activate && activated == this && GetFocusedItem() < 0 && HasItems()) {
        const int top = ListView_GetTopIndex(m_hWnd);
        ListView_SetItemState(m_hWnd, top, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    CListView::OnActivateView(activate, activated, deactivated);
}

void CVestuView::OnGetDispInfo(NMHDR* header, LRESULT*)
{
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    CModelRow* row = m_rows.Find(item.lParam);
    if (row == nullptr) {
        // A cell written with its text and without an icon asks for its image.
        if ((item.mask & LVIF_IMAGE) != 0)
            item.iImage = kNoCellImage;
        return;
    }
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
        if (item.iSubItem == m_nDataColumn && row->dwType == REG_MULTI_SZ) {
            lstrcpynW(item.pszText, GetDataCellText(row->strData, row->dwType).c_str(), item.cchTextMax);
        } else {
            wchar_t typeBuffer[16];
            const wchar_t* text = CRowModel::CellText(*row, Columns(), item.iSubItem, typeBuffer);
            lstrcpynW(item.pszText, text != nullptr ? text : L"", item.cchTextMax);
        }
    }
    if ((item.mask & LVIF_IMAGE) != 0)
        item.iImage = CRowModel::CellImage(*row, Columns(), item.iSubItem,
                                           [this](const wchar_t* text) { return GetLinkImage(text); });
}

void CVestuView::OnDeleteItem(NMHDR* header, LRESULT*)
{
    m_rows.Erase(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
}

void CVestuView::OnDeleteAllItems(NMHDR*, LRESULT* result)
{
    m_rows.Clear();
    // No notification per row: the model is empty already.
    *result = TRUE;
}
