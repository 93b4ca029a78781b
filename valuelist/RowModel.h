// CRowModel: the cells of the value rows that a list pane keeps itself.
//
// A value row is inserted with its texts left to the pane (LPSTR_TEXTCALLBACK): the
// control asks for a cell (LVN_GETDISPINFO) only when it paints it or hands it out.
// Listing a key then costs one message per value, and the cells worked out from the
// data (the link icon, the Info text of an indirect string) are worked out only for
// the rows that are ever shown or read.
//
// Rows are found by the serial in the upper half of their item data (ListRows.h), so
// a sort, which moves rows, never invalidates the model. Every model row has its row
// in the control: the pane erases an entry when the control deletes its row (rows
// inserted with their texts, as the search pane's, are not in the model). The cells
// of a model row are written only through the model. Window thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "valuelist/ListRows.h"

struct CModelRow {
    std::wstring strName;       // whole, with its length: it may hold a null character
    std::wstring strShownName;  // the Name cell of a name with a null (CountedNames.h); else empty
    std::wstring strData;  // the display text of the value's data
    DWORD dwType = REG_NONE;

    // The Data cell's link icon (-1 for none) and the Info text, each worked out once.
    bool bLinkKnown = false;
    int nLinkImage = -1;
    bool bInfoKnown = false;
    std::wstring strInfo;
};

class CRowModel {
public:
    // A new value row; the item data to insert its row with.
    LPARAM Add(std::wstring name, std::wstring data, DWORD type);
    // The row of an item data, null when it is not a model row.
    CModelRow* Find(LPARAM rowData);
    // Gives the row new texts (a value rewritten or renamed outside).
    static void Reset(CModelRow& row, std::wstring name, std::wstring data, DWORD type);
    // Gives the row another type; what depends on the type is worked out afresh.
    static void SetType(CModelRow& row, DWORD type);
    void Erase(LPARAM rowData) { m_rows.erase(RowDataSerial(rowData)); }
    void Clear() { m_rows.clear(); }
    size_t Size() const { return m_rows.size(); }

    // A cell's text by the pane's columns (column 0 the name); null for a column the
    // model does not fill (the search pane's Location). typeBuffer holds the text of
    // an unnamed type.
    static const wchar_t* CellText(CModelRow& row, const CRowColumns& columns, int column,
                                   wchar_t (&typeBuffer)[16]);
    // A cell's icon: the type icon for column 0, the link icon (or kNoCellImage) for
    // the Data cell, kNoCellImage elsewhere. The link icon of a string is worked out
    // once, by the pane's linkImage (its GetLinkImage), when the cell is first asked for.
    static int CellImage(CModelRow& row, const CRowColumns& columns, int column,
                         const std::function<int(const wchar_t*)>& linkImage);

private:
    static void WorkOutInfo(CModelRow& row);

    std::unordered_map<DWORD, CModelRow> m_rows;  // by serial
};

// Appends a model row to the list: one insertion with every text left to the pane.
// Returns its index, or -1 (the row then leaves the model again).
int InsertModelRow(HWND list, CRowModel& model, std::wstring name, std::wstring data, DWORD type);
