// CNameDlg: the modal new-bookmark dialog. It shows the target (an item path), asks
// for the menu name and the folder to file the bookmark into (a tree of the
// bookmarks key's subkeys, whose labels rename the folders), makes new top-level
// folders, and on OK writes the bookmark as a string value of the chosen folder.
// One object serves a whole run of bookmarks: the name accepted for one item is
// proposed for the next.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/Dialog.h"
#include "res/resource.h"

class CVisitedKeys;

class CNameDlg : public CDialog {
public:
    enum { IDD = IDD_NEW_BOOKMARK };

    explicit CNameDlg(CWnd* parent = nullptr);
    ~CNameDlg() override;

    CWnd m_tree;              // the folder tree (control 1044)
    std::wstring m_strName;   // the menu name; after OK the name the bookmark got
    std::wstring m_strKey;    // the target, set by the caller
    HTREEITEM m_hRoot = nullptr;  // the tree's "Bookmarks" item: the bookmarks key itself

    // Proposes a name when none is set yet, then shows the folders with the root selected.
    BOOL OnInitDialog() override;

    // The key a tree item stands for: the bookmarks key followed by the texts of the
    // items from the top level down to item; the root item or none is the bookmarks key.
    std::wstring GetFolderPath(HTREEITEM item) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Files the bookmark; a folder or a value that cannot be written is reported and
    // the dialog stays open.
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CCommandMap& GetCommandMap() const override;

private:
    // Appends an item per subkey of the key at path below parent, the whole hierarchy.
    void FillFolderTree(HTREEITEM parent, const std::wstring& path);
    // A level of that walk: depth is the folder's below the bookmarks key. The walk
    // goes no deeper than keys nest, and lists the subfolders of each folder once,
    // whatever registry links lead to it again.
    void FillFolderLevel(HTREEITEM parent, const std::wstring& path, CVisitedKeys& visited, size_t depth);
    // Creates a new top-level folder and starts the edit of its label.
    void OnNewFolder();
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    // A folder's label was edited: the folder's key is renamed, and the label kept
    // exactly when that worked.
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);

    HTREEITEM InsertFolderItem(HTREEITEM parent, const std::wstring& text);
    std::wstring GetItemText(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;

    BOOL m_bEditingLabel = FALSE;  // a label edit began and has not been answered yet
};
