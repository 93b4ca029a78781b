/*
 * Keeps each value row's name, data and type in a map keyed by the row's serial, so the list
 * stores only item data and asks for its texts and icons by callback. InsertModelRow adds the row
 * to the model first, then inserts a callback row carrying the returned item data. CellText and
 * CellImage answer those requests and work out the Info text and link icon only when first asked,
 * caching them in the row. Reset and SetType clear these caches.
 */
#include "valuelist/RowModel.h"

#include "registry/CountedNames.h"

#include <commctrl.h>

#include <climits>

namespace {

// Indirect strings resolve into a buffer of this size.
constexpr UINT kInfoCapacity = 260;

}  // namespace

// Returns the item data to store as the row's lParam; Find later locates the row by its serial.
LPARAM CRowModel::Add(std::wstring name, std::wstring data, DWORD type)
{
    // Serials are unique among the rows of a list (ListRows.h); one met again after
    // four billion rows takes the next.
    for (;;) {
        const LPARAM rowData = MakeRowData(ROW_VALUE);
        auto [it, added] = m_rows.try_emplace(RowDataSerial(rowData));
        // The serial is already taken, which happens only after the counter wraps, so another is
        // drawn.
        if (!added)
            continue;
        Reset(it->second, std::move(name), std::move(data), type);
        return rowData;
    }
}

CModelRow* CRowModel::Find(LPARAM rowData)
{
    if (m_rows.empty())
        return nullptr;
    auto found = m_rows.find(RowDataSerial(rowData));
    return found != m_rows.end() ? &found->second : nullptr;
}

void CRowModel::Reset(CModelRow& row, std::wstring name, std::wstring data, DWORD type)
{
    row.strName = std::move(name);
    // The shown name is kept only when the name holds a null character; empty means CellText shows
    // strName.
    row.strShownName = HasNullInName(row.strName) ? ShownName(row.strName) : std::wstring();
    row.strData = std::move(data);
    row.dwType = type;
    // The cached link icon and Info text belong to the old data and type, so both are marked
    // unknown.
    row.bLinkKnown = false;
    row.nLinkImage = -1;
    row.bInfoKnown = false;
    row.strInfo.clear();
}

void CRowModel::SetType(CModelRow& row, DWORD type)
{
    row.dwType = type;
    row.bLinkKnown = false;
    row.nLinkImage = -1;
    row.bInfoKnown = false;
    row.strInfo.clear();
}

void CRowModel::WorkOutInfo(CModelRow& row)
{
    if (row.bInfoKnown)
        return;
    // Marked known before resolving, so a non-string, empty or unresolvable value is not tried
    // again.
    row.bInfoKnown = true;
    // Values of other types get no Info text.
    if (!IsStringType(row.dwType) || row.strData.empty())
        return;
    wchar_t info[kInfoCapacity];
    if (LoadIndirectString(row.strData.c_str(), info, kInfoCapacity))
        row.strInfo = info;
}

const wchar_t* CRowModel::CellText(CModelRow& row, const CRowColumns& columns, int column,
                                   wchar_t (&typeBuffer)[16])
{
    if (column == 0)
        return row.strShownName.empty() ? row.strName.c_str() : row.strShownName.c_str();
    if (column == columns.nType)
        return GetTypeText(row.dwType, typeBuffer);
    if (column == columns.nData)
        return row.strData.c_str();
    if (column == columns.nInfo) {
        WorkOutInfo(row);
        return row.strInfo.c_str();
    }
    return nullptr;
}

int CRowModel::CellImage(CModelRow& row, const CRowColumns& columns, int column,
                         const std::function<int(const wchar_t*)>& linkImage)
{
    if (column == 0)
        return GetTypeImage(row.dwType);
    if (column == columns.nData) {
        // A linkImage result of -1 is cached as no icon and yields kNoCellImage.
        if (!row.bLinkKnown) {
            row.bLinkKnown = true;
            // Values of other types get no link icon.
            if (IsStringType(row.dwType) && !row.strData.empty() && linkImage)
                row.nLinkImage = linkImage(row.strData.c_str());
        }
        if (row.nLinkImage >= 0)
            return row.nLinkImage;
    }
    return kNoCellImage;
}

int InsertModelRow(HWND list, CRowModel& model, std::wstring name, std::wstring data, DWORD type)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = INT_MAX;  // past the end: appends without asking for the count
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = GetTypeImage(type);
    item.lParam = model.Add(std::move(name), std::move(data), type);
    const int row = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A refused insert drops the model's entry, so the model holds no row that the list lacks.
    if (row < 0)
        model.Erase(item.lParam);
    return row;
}
