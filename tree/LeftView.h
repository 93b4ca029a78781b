// Layer tree/: the key tree pane. It uses document/ and below.
//
// CLeftView: the key tree pane, left in the upper row of the main window. One item
// per registry key below the five root keys, filled on demand: a key's subkeys are
// read when it is first expanded, and a path selected from elsewhere inserts only
// the keys on that path. An ancestor that so shows only some of its subkeys is
// "partial": it carries a mark and an overlay, and expanding it again completes it.
//
// Item data of an item is its partial flag (0 or 1). The overlay index has two bits:
// OVERLAY_PARTIAL (the item shows only some subkeys) and OVERLAY_MORE_SIBLINGS (its
// parent does). Change notifications and re-syncs run in tree workers
// (tree/TreeWorker.h), which reach the control only through the view's window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/CommandKeyPane.h"
#include "framework/CtrlView.h"
#include "framework/Handles.h"
#include "framework/OleDropTarget.h"
#include "tree/TreeWorker.h"

class CChngMntr;
class CCmdUI;
class CVestuDoc;

// The unload-hive item's text as the main menu holds it (a template whose %s takes
// the hive's path), read from the menu the first time its state is updated.
extern std::wstring g_strUnloadHiveMenuText;

class CLeftView : public CTreeView, public CDropTargetClient, public ICommandKeyPane {
public:
    // Root images 0 to 4 in root-table order, then the key images.
    enum { IMAGE_KEY = 5, IMAGE_KEY_SELECTED = 6 };
    enum { OVERLAY_PARTIAL = 1, OVERLAY_MORE_SIBLINGS = 2 };
    // GetRootKeyIndex of a name that is no root.
    enum { ROOT_NONE = 5 };
    // Above this many subkeys a first expansion inserts them without testing each for
    // subkeys of its own and leaves that to a worker.
    static constexpr DWORD CHILD_CHECK_LIMIT = 500;
    // How long closing waits for the workers: they stop at their next check, which
    // comes after at most one registry call or one message.
    static constexpr DWORD kWorkerStopTimeout = 1500;

    CLeftView();
    ~CLeftView() override;

    CVestuDoc* GetDocument() const;

    // ---- Queries (window thread) ----
    // The item's texts from its root down, joined by "\"; no item: "" (the computer level).
    // A name that holds a null shows there with the mark of CountedNames.h.
    std::wstring GetItemPath(HTREEITEM item) const;
    std::wstring GetItemText(HTREEITEM item) const;
    // The key's own name, which may hold a null character (then the text only shows it).
    std::wstring GetItemName(HTREEITEM item) const;
    // The item's key names joined like GetItemPath: the path by which the tree reads
    // the key (CEzReg opens the counted names in it).
    std::wstring GetItemKeyPath(HTREEITEM item) const;
    // The key the document goes to for the item: its own path, or, when a name on the
    // way holds a null (no pane can be led to such a key by a path), the path of the
    // key just above the highest such name.
    std::wstring GetDocumentPathOf(HTREEITEM item) const;
    // The item of that key (null: the computer level).
    HTREEITEM GetDocumentItemOf(HTREEITEM item) const;
    BOOL IsRootKey(HTREEITEM item) const;
    BOOL HasSiblings(HTREEITEM item) const;
    BOOL IsExpanded(HTREEITEM item) const;
    BOOL HasSelection(HTREEITEM item) const;
    static int GetRootKeyIndex(const wchar_t* name);
    // The first child of parent (null: the top level) whose key is named name, case ignored.
    HTREEITEM FindChild(const wchar_t* name, HTREEITEM parent) const;
    // The item reached from start (null: the top level) along the path's components
    // among the items that exist; null for an empty path or a missing component.
    HTREEITEM FindItem(const wchar_t* path, HTREEITEM start) const;
    int CountChildren(HTREEITEM item) const;
    HTREEITEM GetChild(HTREEITEM item) const { return Navigate(item, TVGN_CHILD); }
    HTREEITEM GetNextSibling(HTREEITEM item) const { return Navigate(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return Navigate(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return Navigate(nullptr, TVGN_CARET); }
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    int GetChildrenFlag(HTREEITEM item) const;
    LPARAM GetItemData(HTREEITEM item) const;

    // ---- Changes (window thread) ----
    // The five root items, once, with the change monitors that watch them.
    void InsertRootItems();
    HTREEITEM InsertRootItem(const wchar_t* name);
    // A key item under parent at after (TVI_LAST, TVI_SORT...); its children flag is
    // tested at once.
    HTREEITEM InsertKey(const wchar_t* name, HTREEITEM parent, HTREEITEM after);
    void SetChildren(HTREEITEM item, int n);
    void UpdateHasChildren(HTREEITEM item);
    void DeleteChildren(HTREEITEM item);
    void RemoveItem(HTREEITEM item, BOOL bFixParent);
    // Selects the item when the selection lies inside its branch, before the branch
    // folds: the control moves the selection up when it folds a branch, but not every
    // control tells of that move (Wine's does not), and the usual notice of a
    // selection takes the document along.
    void SelectBeforeFolding(HTREEITEM item);
    // The selected item lies in the item's branch, below the item itself.
    BOOL HoldsSelectionBelow(HTREEITEM item) const;
    void FillChildren(HTREEITEM item);
    // Brings the item's children in line with the registry (path null: the item path),
    // then refreshes every child in a worker.
    void SyncChildren(HTREEITEM item, const wchar_t* path);
    // Shows and selects the key at path, relative to start (null: the top level).
    void SelectPath(const wchar_t* path, HTREEITEM start);
    void SetPartial(HTREEITEM item, BOOL bPartial);
    void HideSiblings(HTREEITEM item);
    BOOL EndLabelEditNow();

    // ---- Commands (LeftViewCommands.cpp) ----
    // A selected item that is no root, whose key may be deleted or renamed
    // (CEzReg::CanModifyKeyPath: no protected key, no loaded hive's root).
    BOOL CanModifySelection();
    // TRUE, after a box saying so, when the item's key name (or an ancestor's)
    // holds a null character, or the mark that shows one: its path would reach
    // another key, or could be taken for such a path in another pane.
    BOOL RefuseUnaddressableItem(HTREEITEM item) const;
    // The same test without the box.
    BOOL IsUnaddressableItem(HTREEITEM item) const;
    // A selected item where the document is that a copy takes: no root and no
    // loaded hive's root (a protected key may be copied).
    BOOL CanCopySelection();
    // The key the commands act on: the selected item's path when it names the
    // document's current key (case ignored); else "" and no item, and the commands
    // do nothing, since what is selected is not where the document is.
    HTREEITEM GetCommandItem(std::wstring& path) const;
    // The key the commands on the current key (the document's, the main window's
    // and the tree's own that act on the document's key) act on while the tree is
    // the active pane: the document's key, or the selected key where the document
    // could not stand at it (GetItemOffDocument). When that key's path holds a null
    // or the mark that shows one, they are refused, as the tree's other commands
    // refuse it.
    BOOL GetCommandKey(std::wstring& path, BOOL refuse) override;
    // The selected item when the document stands above it because it cannot stand
    // at its key (a name holding a null; a key that cannot be opened), else null.
    HTREEITEM GetItemOffDocument() const;
    // With bNotify the other panes first get HINT_CLEAR_CUT. TRUE when an item lost
    // its cut mark.
    BOOL ClearCutMark(BOOL bNotify);
    // Removes the cut item when its key no longer exists.
    void RemoveCutItemIfGone();
    HTREEITEM GetCutItem() const { return m_hCutItem; }
    BOOL ConfirmDelete(const wchar_t* path);
    // Fills the popup (the context menu's first submenu) with the items added at run
    // time for the selected item; the context menu handler shows it afterwards.
    void AddRunTimeItems(HMENU popup, HTREEITEM item);
    // The item's name begins with a braced GUID whose definition key (CLSID,
    // Interface, TypeLib, AppID, Component Categories under CLASSES_ROOT) exists
    // and is not the item's own key.
    BOOL HasDefinitionElsewhere(HTREEITEM item) const;
    // The context menu at a point in screen coordinates; (-1, -1) places it at the
    // selected item.
    void OnContextMenu(POINT at);
    BOOL IsEditingLabel() const;

    // Stops the tree workers and waits for them (serving their messages). TRUE when
    // none is left.
    BOOL StopWorkers(DWORD timeout);
    size_t RunningWorkerCount() { return m_workers.RunningCount(); }
    // Passes of the change refreshes of a root item run so far (changes that came
    // while one ran or waited folded into it).
    int RefreshPassCount(HTREEITEM root) { return m_workers.Shared().PassCount(root); }
    // Messages from workers handled so far.
    int WorkerMessageCount() const { return m_nWorkerMessages; }

    // ---- The framework's view ----
    // Inserts the root items once, then asks the document to go to its start location:
    // the only way the first location reaches the panes.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;

    BOOL m_bRefreshOnChange = TRUE;  // FALSE while a rename in place runs
    BOOL m_bFillOnExpand = TRUE;     // FALSE while the view itself selects or shows an item
    BOOL m_bRootsInserted = FALSE;
    CImageListHandle m_imageList;

    // ---- Drag and drop (LeftViewDrag.cpp) ----
    // The drag of the notification's item as a one-key item list.
    void BeginDragItem(NMTREEVIEWW* info);
    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
    // Item lists only: a copy with Ctrl held, else a move.
    DWORD OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DWORD dropEffect, POINT point) override;
    BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll) override;
    // Highlights the item under the point and toggles its expansion when the cursor
    // has rested on its button for m_dwExpandDelay, except that a branch holding the
    // selected key stays open; TRUE when an item is there.
    BOOL HighlightDropTarget(POINT point);
    HTREEITEM GetDropHilightItem() const;
    HTREEITEM GetFirstVisibleItem() const;

    COleDropTarget m_dropTarget;
    HTREEITEM m_hHoverItem = nullptr;
    DWORD m_dwHoverTick = 0;
    DWORD m_dwExpandDelay = 5000;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CCommandMap& GetCommandMap() const override;

private:
    int OnCreate(CREATESTRUCTW* cs);
    void OnItemExpanding(NMHDR* header, LRESULT* result);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnGetInfoTip(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    // The key properties sheet of the document's current key (LeftViewProperties.cpp).
    void OnProperties();
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    void OnRClick(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    // The Delete key; FALSE leaves the key to the control.
    BOOL OnDeleteKey(WPARAM key, LPARAM flags);
    // The item whose row holds the point (client coordinates), with the hit test's flags.
    HTREEITEM HitTestDropItem(POINT point, UINT* flags) const;
    // The item a drag over the tree is over now (null: none), marked or not: a
    // control may not mark its selected item as the drop target.
    HTREEITEM GetDropTargetItem() const;
    // Removes the drop mark and forgets the item the drag was over.
    void ClearDropTarget();

    // ---- Command handlers (LeftViewCommands.cpp) ----
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnEditCut();
    void OnUpdateEditCut(CCmdUI* cmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    void OnNewKey();
    void OnUpdateNewKey(CCmdUI* cmdUI);
    void OnNewValue();
    void OnUpdateNewValue(CCmdUI* cmdUI);
    void OnDelete();
    void OnUpdateDelete(CCmdUI* cmdUI);
    void OnRename();
    void OnUpdateRename(CCmdUI* cmdUI);
    void OnEndEdit();
    // Ends a label edit in progress (committing what was typed) and refuses the
    // control's own delayed edit of an earlier click from here on.
    void EndPendingLabelEdit();
    // The program's own label edit of the item, which no edit in progress or pending
    // from a click may take over.
    void BeginOwnLabelEdit(HTREEITEM item);
    void OnCopyValues();
    void OnExport();
    void OnCollapse();
    void OnExpand();
    void OnHideSiblings();
    // The document goes to the definition of the GUID the selected key is named with.
    void OnGoToDefinition();
    void OnUpdateGoToDefinition(CCmdUI* cmdUI);
    void OnUnloadHive();
    void OnUpdateUnloadHive(CCmdUI* cmdUI);
    // After the key at path (or one above the document's key) was removed: the
    // document goes to the item now selected, or to the key's parent.
    void LeaveRemovedKey(const std::wstring& path);
    // Brings a branch in line with the registry at once, after a paste into it.
    void RefreshItemNow(HTREEITEM item, const std::wstring& path);
    // Keeps the cut mark in line with the clipboard's list (the paste update).
    // isKey: the list's first item is a key (else a value, which never marks an item).
    void FollowClipboardCut(BOOL isList, BOOL isMove, BOOL isKey, const std::wstring& firstPath);
    // The current key through the new-bookmark dialog (LeftViewBookmarks.cpp).
    void OnNewBookmark();

    // Go to parent from the tree: the selected key's parent item, which for a key
    // the document cannot stand at is not the document's parent.
    void OnGoToParent();
    void OnUpdateGoToParent(CCmdUI* cmdUI);

    // Hint 2: select the document's path, walking from the selection when it lies below.
    void OnPathChanged();
    void OnKeysChanged(const CChngMntr* monitor);
    void OnRefresh();
    // Navigates to an item's path as it stands, never as a name relative to the current key.
    void NavigateToItemPath(const std::wstring& path);

    HTREEITEM Navigate(HTREEITEM item, UINT code) const;
    // Every insertion goes through here, so that each item gets its serial number.
    HTREEITEM InsertItem(TVINSERTSTRUCTW& insert);
    // The same for a key's name, shown as its text and kept when it holds a null.
    HTREEITEM InsertItem(TVINSERTSTRUCTW& insert, const std::wstring& name);
    BOOL SetItemName(HTREEITEM item, const std::wstring& name);
    HTREEITEM InsertKeyItem(const std::wstring& name, HTREEITEM parent, HTREEITEM after, BOOL testSubKeys);
    // GetItemPath (texts) or GetItemKeyPath (counted names).
    std::wstring JoinItemNames(HTREEITEM item, BOOL counted) const;
    void SetOverlay(HTREEITEM item, UINT overlay);
    UINT GetOverlay(HTREEITEM item) const;
    // Inserts the names after the last child: tested for subkeys when there are at most
    // CHILD_CHECK_LIMIT of them (count), else plainly with children flag 0, and then
    // listed in untested (when given) for a worker to test.
    void InsertNames(HTREEITEM item, const std::vector<std::wstring>& names, size_t count,
                     std::vector<CTreeChildInfo>* untested = nullptr);
    // Compares the children with the names (case ignored) and applies the difference.
    void ApplySync(HTREEITEM item, std::vector<std::wstring> names);
    // After a key renamed outside, with the selection in its subtree and the document
    // at the key it stood at for the selection (documentBefore): a rename of the
    // document's key is passed on as one; a new or lost null on the way moves the
    // document to the key it stands at now (documentAfter).
    void FollowRenamedSelection(HTREEITEM renamed, HTREEITEM documentBefore, HTREEITEM documentAfter);

    // ---- Worker messages ----
    CTreeItemRef MakeRef(HTREEITEM item) const;
    // The handle when the item still exists (the null handle is the top level).
    BOOL Resolve(const CTreeItemRef& ref, HTREEITEM& item) const;
    LRESULT OnWorkerMessage(UINT message, LPARAM lParam);
    BOOL OnQueryItem(CTreeItemQuery& query);
    BOOL OnSetChildFlags(CTreeChildFlags& flags);
    BOOL OnApplyPartial(CTreePartialCheck& check);
    BOOL OnSyncChildren(CTreeSyncRequest& request);
    BOOL OnApplyBranch(CTreeBranchChange& change);
    // The child of parent named name (case ignored), through the index: a wide
    // branch is never walked for it.
    HTREEITEM FindIndexedChild(HTREEITEM parent, const std::wstring& name) const;
    void IndexItem(HTREEITEM item, HTREEITEM parent, const std::wstring& name);
    void UnindexItem(HTREEITEM item);
    // Reads the item's subkey list with last-write times and keeps it as the list
    // the branch is in line with.
    std::vector<std::wstring> ReadBranchNames(HTREEITEM item, const std::wstring& path);

    struct CItemInfo {
        UINT nSerial = 0;
        HTREEITEM hParent = nullptr;  // null: the top level
        std::wstring strFolded;       // the key's name, upper-case
        std::wstring strName;         // the key's name when it holds a null; else empty
    };
    CTreeWorkers m_workers;
    std::unordered_map<HTREEITEM, CItemInfo> m_liveItems;
    // parent -> its children by upper-case name
    std::unordered_map<HTREEITEM, std::unordered_map<std::wstring, HTREEITEM>> m_childIndex;
    // Items expanded at least once (the branches a refresh walks).
    std::unordered_set<HTREEITEM> m_expandedItems;
    int m_nWorkerMessages = 0;
    // The item shown with TVIS_CUT, or null; cleared when the item is deleted.
    HTREEITEM m_hCutItem = nullptr;
    // What the paste update last read of the clipboard's item list, and the
    // clipboard's sequence number then: the list is read again only once the
    // clipboard changed, however large it is.
    struct CClipboardState {
        DWORD dwSequence = 0;
        BOOL bRead = FALSE;
        BOOL bIsList = FALSE;
        BOOL bIsMove = FALSE;
        BOOL bIsKey = FALSE;  // the list's first item is a key (a list of values marks no key)
        std::wstring strFirstPath;
    };
    CClipboardState m_clipboard;
    // What a label edit renames, taken when it starts: the item (with its serial
    // number), its parent's path and its name then.
    struct CLabelEdit {
        CTreeItemRef item;
        std::wstring strParentPath;
        std::wstring strOldName;
    };
    CLabelEdit m_labelEdit;
    // The item a drag over the tree is over (HighlightDropTarget).
    CTreeItemRef m_dropItem;
    // TRUE while the program itself asks the control for a label edit.
    BOOL m_bOwnLabelEdit = FALSE;
    // TRUE once the program started a label edit after the last press on the label of
    // the selected item: the control's delayed edit of that press is then refused.
    BOOL m_bOwnEditSinceClick = FALSE;
    UINT m_nNextSerial = 1;
    int m_nRedrawDepth = 0;
};
