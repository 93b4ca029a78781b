// CVestuView: loading, refreshing and sorting the rows.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <list>
#include <unordered_map>
#include <vector>

#include "document/VestuDoc.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "valuelist/CellEdit.h"
#include "valuelist/ValuePrefetch.h"
#include "valuelist/ValueReader.h"

namespace {

// Every value name of the key, in the registry's order; empty when the key cannot
// be opened. FALSE when the enumeration failed before the end of the list.
BOOL ListValueNames(const wchar_t* path, std::list<std::wstring>& names)
{
    CEzReg reg(path);
    for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
        names.emplace_back(reg.ValueName());
    return reg.m_hKey == nullptr || reg.m_lError == ERROR_SUCCESS;
}

// Value names are unique without regard to case, so at most one entry matches.
std::list<std::wstring>::iterator FindName(std::list<std::wstring>& names, const std::wstring& name)
{
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (EqualsNoCase(*it, name))
            return it;
    }
    return names.end();
}

// What the sort's comparison works on: the clicked column's texts as they were
// before the sort began. A model row's text comes from the model, which the sort
// does not change; any other row's was read from the control beforehand and is
// found by the row's serial.
struct SortContext {
    CRowModel* model = nullptr;
    CRowColumns columns;
    int column = 0;
    std::unordered_map<DWORD, std::wstring> texts;
    BOOL ascending = TRUE;

    const wchar_t* Text(LPARAM rowData, wchar_t (&typeBuffer)[16]) const
    {
        if (CModelRow* row = model->Find(rowData)) {
            const wchar_t* text = CRowModel::CellText(*row, columns, column, typeBuffer);
            return text != nullptr ? text : L"";
        }
        auto found = texts.find(RowDataSerial(rowData));
        return found != texts.end() ? found->second.c_str() : L"";
    }
};

int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM context)
{
    const SortContext& sort = *reinterpret_cast<const SortContext*>(context);
    wchar_t firstBuffer[16];
    wchar_t secondBuffer[16];
    const int result = _wcsicmp(sort.Text(first, firstBuffer), sort.Text(second, secondBuffer));
    return sort.ascending ? result : -result;
}

}  // namespace

void CVestuView::Reload()
{
    CWaitCursor wait;
    const int focused = GetFocusedItem();
    // A modified edit is committed before its rows go (it writes to the key and name
    // it began on in any case).
    EndCellEdit();
    const CModelRow* focusedModel = ModelRowAt(focused);
    const std::wstring focusedName = focusedModel != nullptr ? focusedModel->strName
                                     : focused >= 0        ? GetCellText(m_hWnd, focused, 0)
                                                           : std::wstring();

    CVestuDoc* document = GetDocument();
    const std::wstring path = document != nullptr ? document->GetPath() : L"";
    if (path.empty()) {
        InitColumns();
        ListView_DeleteAllItems(m_hWnd);
        return;
    }

    LONG readError = ERROR_SUCCESS;
    {
        CListRedrawOff redrawOff(m_hWnd);
        // The columns of a first listing go in with the rows, while the list does not
        // redraw; the rows settle the layout below.
        InitColumns(FALSE);
        ListView_DeleteAllItems(m_hWnd);
        // A key that cannot be opened lists nothing; an enumeration that stops on a
        // value it cannot read lists the values before it and says so below.
        // The row of the focused name is noted as the rows go in: looking it up in the
        // filled list afterwards would read every row's name back from the control.
        int namedRow = -1;
        const auto insert = [&](CValueRecord& value) {
            const bool named = namedRow < 0 && focused >= 0 && EqualsNoCase(value.strName, focusedName);
            const int row =
                InsertModelRow(m_hWnd, m_rows, std::move(value.strName), std::move(value.strText), value.dwType);
            if (named && row >= 0)
                namedRow = row;
        };
        // The start key's values may have been read while the windows were built.
        std::vector<CValueRecord> prefetched;
        if (CValuePrefetch::ForStart().Take(path, prefetched, readError)) {
            for (CValueRecord& value : prefetched)
                insert(value);
        } else {
            CValueReader values(path);
            CValueRecord value;
            while (values.Next(value))
                insert(value);
            readError = values.Error();
        }

        const int count = ListView_GetItemCount(m_hWnd);
        if (focused < 0) {
            SelectItem(count > 0 ? 0 : -1);
        } else if (count > 0) {
            if (namedRow < 0)
                namedRow = focused < count ? focused : count - 1;
            SelectItem(namedRow);
        }
        SettleLayout(m_hWnd);
    }
    // Told once the rows that could be read are in view: never a silent end.
    if (readError != ERROR_SUCCESS)
        ShowRegError(readError, path.c_str(), TRUE);
}

void CVestuView::Refresh()
{
    if (ListView_GetItemCount(m_hWnd) > kRefreshInPlaceLimit) {
        // The reload commits an open edit; the user goes on editing the same column
        // of the focused row.
        const int editColumn = IsCellEditOpen() ? m_pCellEdit->GetSubItem() : -1;
        Reload();
        if (editColumn >= 0 && GetFocusedItem() >= 0)
            BeginCellEdit(GetFocusedItem(), editColumn);
        return;
    }
    CVestuDoc* document = GetDocument();
    const std::wstring path = document != nullptr ? document->GetPath() : L"";
    std::list<std::wstring> names;
    if (!ListValueNames(path.c_str(), names)) {
        // A list cut short would drop the rows after it: read it afresh and say so.
        Reload();
        return;
    }
    // A name holding a null cannot be read by name (the call would read the value
    // named by the part before the null): such a key is read afresh, by enumeration.
    if (std::any_of(names.begin(), names.end(), [](const std::wstring& name) { return HasNullInName(name); })) {
        Reload();
        return;
    }

    CListRedrawOff redrawOff(m_hWnd);
    CEzReg reg(path);
    int vanished = -1;
    for (int row = ListView_GetItemCount(m_hWnd) - 1; row >= 0; --row) {
        // The registry's own spelling: a value renamed outside in case only keeps
        // its row and shows its new name instead of coming back as a second row.
        const std::wstring rowName = GetCellText(m_hWnd, row, 0);
        auto listed = FindName(names, rowName);
        const std::wstring& name = listed != names.end() ? *listed : rowName;
        if (reg.QueryValue(name.c_str())) {
            UpdateRow(row, reg);
            if (listed != names.end())
                names.erase(listed);
            continue;
        }
        // Only the lowest vanished row is kept, for a value renamed outside.
        if (vanished >= 0)
            ListView_DeleteItem(m_hWnd, vanished);
        vanished = row;
    }
    if (vanished >= 0) {
        if (names.empty()) {
            ListView_DeleteItem(m_hWnd, vanished);
        } else {
            const std::wstring name = names.front();
            names.pop_front();
            if (reg.QueryValue(name.c_str()))
                UpdateRow(vanished, reg);
        }
    }
    // New values come at the end, whatever the order the rows were sorted in.
    for (const std::wstring& name : names) {
        if (reg.QueryValue(name.c_str()))
            InsertModelRow(m_hWnd, m_rows, name, reg.GetValueText(), reg.m_dwType);
    }
    ClearCutMarks(TRUE);
}

BOOL CVestuView::RefreshRow(int row, CEzReg& reg)
{
    const CModelRow* model = ModelRowAt(row);
    const std::wstring name = model != nullptr ? model->strName : GetCellText(m_hWnd, row, 0);
    if (IsUnaddressableName(name) || !reg.QueryValue(name.c_str()))
        return FALSE;
    UpdateRow(row, reg);
    return TRUE;
}

CModelRow* CVestuView::ModelRowAt(int row)
{
    if (m_rows.Size() == 0 || row < 0)
        return nullptr;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(m_hWnd, &item))
        return nullptr;
    return m_rows.Find(item.lParam);
}

void CVestuView::UpdateRow(int row, CEzReg& reg)
{
    // The same cells as a newly inserted row: a row rewritten for another value
    // (a rename, a new type) keeps nothing of the old one, its Info text included.
    if (CModelRow* model = ModelRowAt(row)) {
        CRowModel::Reset(*model, reg.ValueName(), reg.GetValueText(), reg.m_dwType);
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = GetTypeImage(reg.m_dwType);
        ListView_SetItem(m_hWnd, &item);
        ListView_RedrawItems(m_hWnd, row, row);
        return;
    }
    const std::wstring& text = reg.GetValueText();
    const BOOL stringData = IsStringType(reg.m_dwType);
    SetCell(m_hWnd, row, m_nDataColumn, GetDataCellText(text, reg.m_dwType).c_str(),
            stringData ? CVestuView::GetLinkImage(text.c_str()) : kNoCellImage);
    wchar_t info[260];
    if (!stringData || !LoadIndirectString(text.c_str(), info, 260))
        info[0] = L'\0';
    SetCell(m_hWnd, row, m_nInfoColumn, info, kNoCellImage);
    SetCell(m_hWnd, row, 0, ShownName(reg.ValueName()).c_str(), GetTypeImage(reg.m_dwType));
    SetTypeText(row, reg.m_dwType);
}

void CVestuView::OnColumnClick(NMHDR* header, LRESULT* result)
{
    // The sort moves rows under an open editor: the edit is committed first.
    EndCellEdit();
    m_bSortAscending = !m_bSortAscending;
    SortOnColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

void CVestuView::SortOnColumn(int column)
{
    CListRedrawOff redrawOff(m_hWnd);
    const int count = ListView_GetItemCount(m_hWnd);
    SortContext context;
    context.model = &m_rows;
    context.columns = Columns();
    context.column = column;
    context.ascending = m_bSortAscending;
    // Rows of the model need no reading: its texts stay as they are during the sort.
    // Any other row's text is read once, before the sort moves any row.
    if (m_rows.Size() != static_cast<size_t>(count)) {
        for (int row = 0; row < count; ++row) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            ListView_GetItem(m_hWnd, &item);
            if (m_rows.Find(item.lParam) != nullptr)
                continue;
            std::wstring text = GetCellText(m_hWnd, row, column);
            while (!context.texts.try_emplace(RowDataSerial(item.lParam), text).second) {
                item.lParam = MakeRowData(RowDataKind(item.lParam));
                ListView_SetItem(m_hWnd, &item);
            }
        }
    }
    ListView_SortItems(m_hWnd, CompareRows, reinterpret_cast<LPARAM>(&context));
}
