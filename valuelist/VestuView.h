// Layer valuelist/: the value list pane. It uses tree/ and below.
//
// CVestuView: the value list pane, right in the upper row of the main window: a
// report-style list of the current key's values (Name, Type, Data, Info), one row
// per value. The search results pane derives from it and adds a Location column;
// the columns, the row model (valuelist/ListRows.h), the icons, the saved column
// layout, sorting and selection are shared.
#pragma once

#include "res/resource.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/CtrlView.h"
#include "framework/Handles.h"
#include "framework/OleDropTarget.h"
#include "valuelist/ListRows.h"
#include "valuelist/RowModel.h"

class CCellEdit;
class CCmdUI;
class CEzReg;
class CRegItemList;
class CVestuDoc;

// What an in-place edit changes, captured when it begins: the row's key, its name
// and kind, and the edited column. The commit acts on these, never on a row
// index, which a sort, a refresh or a reload may have given to another row.
struct CCellEditTarget {
    std::wstring strKeyPath;
    std::wstring strName;
    int nKind = ROW_NONE;
    BOOL bDataColumn = FALSE;
    // The editor holds only the start of data too long to edit (read-only, as in
    // the value editor): nothing is ever written from it.
    BOOL bShownInPart = FALSE;
};

class CVestuView : public CListView, public CDropTargetClient {
public:
    CVestuView();
    ~CVestuView() override;

    CVestuDoc* GetDocument() const;

    // Extended styles and the columns with their saved widths and order, once. A list
    // shown with no rows works out its layout off the screen here; settleLayout FALSE
    // is for a caller that has switched the redrawing off and settles the layout of
    // the rows it puts in itself.
    void InitColumns(BOOL settleLayout = TRUE);
    // The key a row belongs to: here always the document's current key.
    virtual void GetItemKeyPath(int row, std::wstring& path);
    // GetItemKeyPath, plus a backslash and the row's name for a key row.
    virtual void GetItemPath(int row, std::wstring& path);
    // TRUE unless the row is a command row (so also for an index outside the list).
    virtual BOOL CanDropOnItem(int row);

    // Appends a row (ListRows.h, InsertListRow); its index, or -1. Any thread.
    int InsertRow(const wchar_t* name, const wchar_t* data, DWORD type, int kind);
    // Lists the current key's values afresh. Its rows are model rows (RowModel.h):
    // their cells are kept by the pane, and are changed through UpdateRow and
    // SetTypeText only.
    void Reload();
    // Brings the rows up to date with the registry, in place when there are few.
    void Refresh();
    // Queries the row's value in reg; when it exists, UpdateRow and TRUE.
    BOOL RefreshRow(int row, CEzReg& reg);
    // Rewrites a row from the value reg stands on (after a query).
    void UpdateRow(int row, CEzReg& reg);

    void SetTypeText(int row, DWORD type);
    DWORD GetItemType(int row) const;
    // ROW_KEY, ROW_VALUE, ROW_COMMAND for any command row, ROW_NONE outside the list.
    int GetItemKind(int row) const;
    // Bits 16 to 31 of the item data (a command row's command), 0 outside the list.
    int GetItemCommand(int row) const;
    BOOL IsKeyItem(int row) const { return GetItemKind(row) == ROW_KEY; }

    // The first row whose cell in the column equals text (case ignored), -1 if none.
    int FindItemByText(const wchar_t* text, int column) const;
    // Deselects all, then selects, focuses and shows the row; FALSE for -1.
    BOOL SelectItem(int row);
    int GetFocusedItem() const;
    // Column 0 of the focused row; TRUE when it is not empty.
    BOOL GetFocusedName(std::wstring& name) const;
    // The trimmed Data text of a focused string row; "" otherwise.
    void GetFocusedStringData(std::wstring& data) const;
    BOOL HasFocusedStringData() const;
    // The list has at least one row (the pane is then a place the focus may go).
    BOOL HasItems() const;
    // Takes the cut state off every row; with notify the other panes clear theirs.
    void ClearCutMarks(BOOL notify);
    // Writes the column widths (per title) and the column order to the settings.
    void SaveColumns();

    int GetTypeColumn() const { return m_nTypeColumn; }
    int GetDataColumn() const { return m_nDataColumn; }
    int GetInfoColumn() const { return m_nInfoColumn; }
    BOOL IsSortAscending() const { return m_bSortAscending; }

    // ---- Commands, in-place editing and deletion (VestuViewCommands.cpp,
    // VestuViewEdit.cpp) ----
    // Opens an editor over the cell (column 0 the name, or the Data column); a
    // command row runs its command instead. The editor, or null.
    CCellEdit* BeginCellEdit(int row, int column);
    // Closes a live editor, committing a modified text; TRUE when one was open.
    BOOL EndCellEdit();
    // An editor window is alive: not merely an object left from a finished edit.
    BOOL IsCellEditOpen() const;
    // The live editor, or null.
    CCellEdit* GetCellEdit() const;
    const CCellEditTarget& GetCellEditTarget() const { return m_cellTarget; }
    // Opens the focused row in the value editor; -1 without a focused row.
    virtual int OpenFocusedItem();
    int OnProperties();
    // Deletes the selected rows' values and keys after the question.
    virtual void DeleteSelectedItems();
    // The selected rows (command rows left out) as items; with cut the rows get the
    // cut state. TRUE when the list holds an item.
    BOOL GetSelectedItems(CRegItemList& list, BOOL cut);
    // TRUE, after a box saying so, when the row's name holds a null character (or
    // is the shown form of one): the registry calls would act on another item.
    BOOL RefuseUnaddressableRow(int row);
    // The same for a row whose kind and name the caller has read.
    BOOL RefuseUnaddressableName(int row, int kind, const std::wstring& name);

    // ---- Clipboard (VestuViewClipboard.cpp) ----
    // Puts the selected rows on the clipboard as an item list; with cut the rows
    // taken are shown cut and the list is marked as a move. Nothing selected leaves
    // the clipboard as it is.
    void CopySelection(BOOL cut);
    // Pastes the list into the document's current key (asking Move or Copy); TRUE
    // when the items were pasted.
    virtual BOOL DropItemList(CRegItemList& list, BOOL move);
    void SelectAllRows();
    void InvertSelection();

    // ---- Links in value data (VestuViewLinks.cpp) ----
    // The text names a registry key: a full registry path, or (in the value list
    // only, not in the search pane) a key relative to the current one.
    BOOL IsRegistryPathText(const wchar_t* text);
    // The Data cell's link icon of a text (ListRows.h), -1 for none.
    int GetLinkImage(const wchar_t* text);
    // FindGuid on a cell of the row; FALSE for a row outside the list.
    BOOL GetItemGuid(int row, int column, std::wstring* guid);
    // FindFilePath (resolution) on the row's data; FALSE for a row outside the list.
    BOOL GetItemFilePath(int row, std::wstring* path);
    // Goes to the definition of the GUID in that column of the focused row.
    void GoToItemDefinition(int column);
    // Puts the focused row's link items at the top of a context menu's popup: from
    // the top, "Go to definition" with the Data cell's GUID (unless the name holds
    // the same one), "Go to definition" with the name's GUID, then "Explore" with
    // the data and a separator when the data is a registry or file-system path.
    // Each text is the command's text, a blank and the argument, shortened for the
    // menu only. Nothing without a focused row.
    void InsertLinkMenuItems(HMENU popup);
    // The row and cell under a client point; onIcon tells whether the point is on
    // the cell's icon. FALSE when no row is there.
    BOOL SubItemHitTest(LVHITTESTINFO& info, POINT point, BOOL& onIcon);
    // The cell shows an icon.
    BOOL HasSubItemImage(int row, int column);
    void OnExplore();

    // ---- Drop target (VestuViewDrop.cpp) ----
    // Item lists only, where CanDropOnItem allows the place: a copy with Ctrl held,
    // else a move.
    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
    DWORD OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    // Pastes into the highlighted key row, else through DropItemList; TRUE when
    // the items were pasted.
    BOOL OnDrop(COleDataObject* data, DWORD dropEffect, POINT point) override;
    BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll) override;
    // Whether a drop is allowed at the client point; the drop highlight moves to
    // the key row there when it is (only key rows are ever highlighted).
    BOOL UpdateDropHighlight(POINT point);
    // The drop-highlighted row, -1 when none.
    int GetDropHilightItem() const;

    COleDropTarget m_dropTarget;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

    // The refresh of a key with more rows than this reloads the list instead.
    static constexpr int kRefreshInPlaceLimit = 100;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CCommandMap& GetCommandMap() const override;

    int OnCreate();
    void OnDestroy();
    // LVN_COLUMNCLICK: sorts on the clicked column, the direction toggled each time.
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void SortOnColumn(int column);
    // The cells of the model rows, asked for by the control.
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    void OnDeleteAllItems(NMHDR* header, LRESULT* result);
    // The selected rows (else the current key) through the new-bookmark dialog
    // (VestuViewBookmarks.cpp).
    void OnNewBookmark();
    CRowColumns Columns() const { return {m_nTypeColumn, m_nDataColumn, m_nInfoColumn}; }
    // The model row shown in a row of the list, null for any other row.
    CModelRow* ModelRowAt(int row);

    // Links (VestuViewLinks.cpp): the hand over link icons, a click on one, the
    // menu's go-to-definition commands.
    void OnLinkMouseMove(LPARAM point);
    void OnClick(NMHDR* header, LRESULT* result);
    // Drags the selected rows out as an item list (VestuViewClipboard.cpp).
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    // The control's drag image of a row, and where its top-left corner lies.
    CImageListHandle MakeRowDragImage(int row, POINT& origin);
    // The image of a single line with the description (several rows dragged), made
    // unseen; its origin lies up and left of the cursor.
    CImageListHandle MakeItemsDragImage(const std::wstring& description, POINT& origin);
    void SetDropHilight(int row, BOOL on);
    void OnGoToDefinition();
    void OnGoToDataDefinition();
    // The row's data as the value holds it (a multi-string's cell joins its lines).
    std::wstring GetItemDataText(int row);
    // Follows the data: a registry key, else a file or folder, else says not found.
    void ExploreData(const std::wstring& data);
    // What a click on a link icon follows, taken from the clicked row at the click
    // and used by the command it posted: the first of the two commands may move the
    // list to another key before the second runs.
    std::optional<std::wstring> m_clickedExploreData;
    std::optional<std::wstring> m_clickedGuid;

    // The message map entries of the commands (VestuViewCommands.cpp).
    static CCommandMap WithListCommands(CCommandMap map);
    // The messages of the commands, editing and the menu: TRUE when handled.
    BOOL OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnKeyDown(UINT key, LPARAM flags);
    void OnContextMenu(LPARAM point);
    void CommitCellEdit();
    BOOL ConfirmDelete(const std::wstring& text);
    // A failed deletion: TRUE when the user chose Cancel.
    BOOL ReportDeleteFailure(const wchar_t* what, const std::wstring& item, BOOL more);
    void GetCellEditRect(int row, int column, RECT& rect);
    // The row that shows the target now (same kind, key and name), -1 when none does.
    int FindTargetRow(const CCellEditTarget& target);

    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    void OnUpdateHasItems(CCmdUI* cmdUI);
    void OnUpdateDisabled(CCmdUI* cmdUI);
    void OnNewValue();
    void OnUpdateDelete(CCmdUI* cmdUI);
    void OnRename();
    void OnUpdateRename(CCmdUI* cmdUI);
    void OnEditData();
    void OnUpdateValueRow(CCmdUI* cmdUI);
    void OnPropertiesCommand();
    void OnEndEdit();
    void OnNothing();
    // The searches and the ownership of the focused row.
    void OnWebSearchRow();
    void OnWebSearchData();
    void OnSearchForName();
    void OnSearchForData();
    void OnUpdateFocusedName(CCmdUI* cmdUI);
    void OnUpdateFocusedStringData(CCmdUI* cmdUI);
    void OnTakeOwnership();
    void OnUpdateFocusedRow(CCmdUI* cmdUI);

    HWND m_hListWnd = nullptr;
    int m_nDataColumn = 2;
    int m_nInfoColumn = 3;
    int m_nTypeColumn = 1;
    BYTE m_bLocationColumn = FALSE;
    const wchar_t* m_pszSection = L"RightPane";
    BYTE m_bColumnsInitialized = FALSE;
    HCURSOR m_hLinkCursor = nullptr;
    BYTE m_bSortAscending = FALSE;
    CImageListHandle m_imageList;
    CRowModel m_rows;  // the value rows whose cells the pane keeps (RowModel.h)
    std::unique_ptr<CCellEdit> m_pCellEdit;  // the in-place editor, live or finished; null when none
    CCellEditTarget m_cellTarget;            // what the editor's commit changes
    BOOL m_bCommittingCellEdit = FALSE;      // the commit runs: the editor must not go now
    // A row may show the cut state: clearing it visits every row, so it is done only
    // then (the tree asks for it on every idle pass while the clipboard holds no list).
    BOOL m_bCutMarksShown = FALSE;
    // While the list paints: whether a relative name can resolve at the current key at
    // all, once asked during this paint (m_bRelativeLinksCached).
    BOOL m_bPainting = FALSE;
    BOOL m_bRelativeLinksCached = FALSE;
    BOOL m_bRelativeLinks = FALSE;
};
