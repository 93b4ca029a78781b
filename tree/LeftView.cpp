// The key tree's item model: queries, insertion, filling, re-syncing, selecting a
// path and the partial marks. Hints, notifications and the workers' messages are in
// LeftViewUpdate.cpp.
#include "tree/LeftView.h"

#include "core/AppExit.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/ChngMntr.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/SubKeyList.h"
#include "tree/TreeRedrawGuard.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Key names hold at most 255 characters; room for more costs nothing.
constexpr int kTextCapacity = 512;

// A re-sync checks that the keys of at most this many new names still exist (the
// list may be older than the window's own last change).
constexpr size_t kCheckedNewNames = 32;

// The key under which names that differ only in case meet.
std::wstring FoldCase(std::wstring text)
{
    MakeUpper(text);
    return text;
}

}  // namespace

CLeftView::CLeftView()
{
    // A drag resting at the top or bottom edge scrolls one line at a time.
    m_dropTarget.m_nScrollDelay = 200;
    m_dropTarget.m_nScrollInterval = 300;
}

CLeftView::~CLeftView() = default;

CVestuDoc* CLeftView::GetDocument() const
{
    return dynamic_cast<CVestuDoc*>(CView::GetDocument());
}

BOOL CLeftView::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CTreeView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_INFOTIP;
    return TRUE;
}

// ---- Queries ----------------------------------------------------------------------

HTREEITEM CLeftView::Navigate(HTREEITEM item, UINT code) const
{
    // The control names the top level's first item TVGN_ROOT, not the child of none.
    if (item == nullptr && code == TVGN_CHILD)
        code = TVGN_ROOT;
    else if (item == nullptr && code != TVGN_ROOT && code != TVGN_CARET)
        return nullptr;
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::wstring CLeftView::GetItemText(HTREEITEM item) const
{
    if (item == nullptr)
        return std::wstring();
    wchar_t buffer[kTextCapacity] = {};
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = buffer;
    tvi.cchTextMax = kTextCapacity;
    SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    return std::wstring(tvi.pszText != nullptr ? tvi.pszText : L"");
}

std::wstring CLeftView::GetItemName(HTREEITEM item) const
{
    auto info = m_liveItems.find(item);
    if (info != m_liveItems.end() && !info->second.strName.empty())
        return info->second.strName;
    return GetItemText(item);
}

std::wstring CLeftView::JoinItemNames(HTREEITEM item, BOOL counted) const
{
    std::vector<std::wstring> names;
    for (; item != nullptr; item = GetParentItem(item))
        names.push_back(counted ? GetItemName(item) : GetItemText(item));
    std::wstring path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty())
            path += L'\\';
        path += *name;
    }
    return path;
}

std::wstring CLeftView::GetItemPath(HTREEITEM item) const
{
    return JoinItemNames(item, FALSE);
}

std::wstring CLeftView::GetItemKeyPath(HTREEITEM item) const
{
    return JoinItemNames(item, TRUE);
}

HTREEITEM CLeftView::GetDocumentItemOf(HTREEITEM item) const
{
    // The highest item on the way whose name holds a null: the document stays above it.
    HTREEITEM reachable = item;
    for (HTREEITEM above = item; above != nullptr; above = GetParentItem(above)) {
        if (HasNullInName(GetItemName(above)))
            reachable = GetParentItem(above);
    }
    return reachable;
}

std::wstring CLeftView::GetDocumentPathOf(HTREEITEM item) const
{
    return GetItemPath(GetDocumentItemOf(item));
}

UINT CLeftView::GetItemState(HTREEITEM item, UINT mask) const
{
    if (item == nullptr)
        return 0;
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

int CLeftView::GetChildrenFlag(HTREEITEM item) const
{
    TVITEMW tvi = {};
    tvi.mask = TVIF_CHILDREN;
    tvi.hItem = item;
    if (item == nullptr || !SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)))
        return 0;
    return tvi.cChildren;
}

LPARAM CLeftView::GetItemData(HTREEITEM item) const
{
    TVITEMW tvi = {};
    tvi.mask = TVIF_PARAM;
    tvi.hItem = item;
    if (item == nullptr || !SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)))
        return 0;
    return tvi.lParam;
}

BOOL CLeftView::IsRootKey(HTREEITEM item) const
{
    return item != nullptr && GetParentItem(item) == nullptr;
}

BOOL CLeftView::HasSiblings(HTREEITEM item) const
{
    return item != nullptr && GetParentItem(item) != nullptr &&
           (Navigate(item, TVGN_PREVIOUS) != nullptr || GetNextSibling(item) != nullptr);
}

BOOL CLeftView::IsExpanded(HTREEITEM item) const
{
    return (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

BOOL CLeftView::HasSelection(HTREEITEM item) const
{
    return item != nullptr || GetSelectedItem() != nullptr;
}

int CLeftView::GetRootKeyIndex(const wchar_t* name)
{
    for (int index = 0; index < ROOT_KEY_COUNT; ++index) {
        if (name != nullptr && EqualsNoCase(name, GetRootKeyName(index)))
            return index;
    }
    return ROOT_NONE;
}

HTREEITEM CLeftView::FindChild(const wchar_t* name, HTREEITEM parent) const
{
    if (name == nullptr)
        return nullptr;
    // By the keys' names: a text never finds an item whose name holds a null, which
    // only looks like it.
    for (HTREEITEM child = GetChild(parent); child != nullptr; child = GetNextSibling(child)) {
        if (EqualsNoCase(GetItemName(child), name))
            return child;
    }
    return nullptr;
}

HTREEITEM CLeftView::FindItem(const wchar_t* path, HTREEITEM start) const
{
    if (path == nullptr || *path == L'\0')
        return nullptr;
    HTREEITEM current = start;
    const std::wstring text = path;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find(L'\\', from);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > from) {
            current = FindChild(text.substr(from, end - from).c_str(), current);
            if (current == nullptr)
                return nullptr;
        }
        from = end + 1;
    }
    return current;
}

int CLeftView::CountChildren(HTREEITEM item) const
{
    int count = 0;
    for (HTREEITEM child = GetChild(item); child != nullptr; child = GetNextSibling(child))
        ++count;
    return count;
}

// ---- Insertion and removal ---------------------------------------------------------

HTREEITEM CLeftView::InsertItem(TVINSERTSTRUCTW& insert)
{
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (item != nullptr) {
        HTREEITEM parent = insert.hParent == TVI_ROOT ? nullptr : insert.hParent;
        m_liveItems[item] = CItemInfo{m_nNextSerial++, parent, std::wstring(), std::wstring()};
        IndexItem(item, parent, insert.item.pszText != nullptr ? insert.item.pszText : L"");
    }
    return item;
}

HTREEITEM CLeftView::InsertItem(TVINSERTSTRUCTW& insert, const std::wstring& name)
{
    const std::wstring shown = ShownName(name);
    insert.item.pszText = const_cast<wchar_t*>(shown.c_str());
    HTREEITEM item = InsertItem(insert);
    if (item != nullptr && HasNullInName(name)) {
        m_liveItems[item].strName = name;
        IndexItem(item, insert.hParent == TVI_ROOT ? nullptr : insert.hParent, name);
    }
    return item;
}

void CLeftView::IndexItem(HTREEITEM item, HTREEITEM parent, const std::wstring& name)
{
    auto info = m_liveItems.find(item);
    if (info == m_liveItems.end())
        return;
    UnindexItem(item);
    info->second.hParent = parent;
    info->second.strFolded = FoldCase(name);
    // The first item of a name keeps its place in the index, as FindChild finds the first.
    m_childIndex[parent].emplace(info->second.strFolded, item);
}

void CLeftView::UnindexItem(HTREEITEM item)
{
    auto info = m_liveItems.find(item);
    if (info == m_liveItems.end())
        return;
    auto children = m_childIndex.find(info->second.hParent);
    if (children == m_childIndex.end())
        return;
    auto entry = children->second.find(info->second.strFolded);
    if (entry != children->second.end() && entry->second == item)
        children->second.erase(entry);
    if (children->second.empty())
        m_childIndex.erase(children);
}

HTREEITEM CLeftView::FindIndexedChild(HTREEITEM parent, const std::wstring& name) const
{
    auto children = m_childIndex.find(parent);
    if (children == m_childIndex.end())
        return nullptr;
    auto entry = children->second.find(FoldCase(name));
    return entry != children->second.end() ? entry->second : nullptr;
}

void CLeftView::InsertRootItems()
{
    if (m_bRootsInserted)
        return;
    m_bRootsInserted = TRUE;
    // The monitors tell the main window, which hands the change to every pane. One
    // thread watches all five roots.
    HWND notify = AfxGetMainWnd() != nullptr ? AfxGetMainWnd()->GetSafeHwnd() : nullptr;
    if (notify == nullptr && GetParentFrame() != nullptr)
        notify = GetParentFrame()->GetSafeHwnd();
    std::vector<CChngMntr*> monitors;
    for (int index = 0; index < ROOT_KEY_COUNT; ++index) {
        const wchar_t* name = GetRootKeyName(index);
        InsertRootItem(name);
        monitors.push_back(new CChngMntr(notify, name));
    }
    StartMonitorThreads(monitors);
}

HTREEITEM CLeftView::InsertRootItem(const wchar_t* name)
{
    const int image = GetRootKeyIndex(name);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(name);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    insert.item.cChildren = 1;  // every root has subkeys; no need to ask
    return InsertItem(insert);
}

HTREEITEM CLeftView::InsertKey(const wchar_t* name, HTREEITEM parent, HTREEITEM after)
{
    return InsertKeyItem(name != nullptr ? name : L"", parent, after, TRUE);
}

HTREEITEM CLeftView::InsertKeyItem(const std::wstring& name, HTREEITEM parent, HTREEITEM after, BOOL testSubKeys)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent != nullptr ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.iImage = IMAGE_KEY;
    insert.item.iSelectedImage = IMAGE_KEY_SELECTED;
    insert.item.lParam = 0;
    insert.item.cChildren = 0;
    HTREEITEM item = InsertItem(insert, name);
    if (item == nullptr)
        return nullptr;
    if (testSubKeys) {
        CEzReg key(GetItemKeyPath(item));
        if (key.HasSubKeys())
            SetChildren(item, 1);
    }
    return item;
}

void CLeftView::SetChildren(HTREEITEM item, int n)
{
    if (item == nullptr || (n == 0 && GetChildrenFlag(item) == 0))
        return;
    TVITEMW tvi = {};
    tvi.mask = TVIF_CHILDREN;
    tvi.hItem = item;
    tvi.cChildren = n;
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
}

void CLeftView::UpdateHasChildren(HTREEITEM item)
{
    if (item == nullptr)
        return;
    CEzReg key(GetItemKeyPath(item));
    if (!key.HasSubKeys()) {
        if (GetChildrenFlag(item) != 0)
            DeleteChildren(item);
        SetChildren(item, 0);
    } else if (GetChildrenFlag(item) == 0) {
        SetChildren(item, 1);
    }
}

void CLeftView::DeleteChildren(HTREEITEM item)
{
    HTREEITEM child = GetChild(item);
    while (child != nullptr) {
        HTREEITEM next = GetNextSibling(child);
        RemoveItem(child, FALSE);
        child = next;
    }
}

BOOL CLeftView::HoldsSelectionBelow(HTREEITEM item) const
{
    for (HTREEITEM above = GetParentItem(GetSelectedItem()); above != nullptr; above = GetParentItem(above)) {
        if (above == item)
            return TRUE;
    }
    return FALSE;
}

void CLeftView::SelectBeforeFolding(HTREEITEM item)
{
    if (item != nullptr && HoldsSelectionBelow(item))
        SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void CLeftView::RemoveItem(HTREEITEM item, BOOL bFixParent)
{
    if (item == nullptr)
        return;
    HTREEITEM parent = GetParentItem(item);
    if (bFixParent && parent != nullptr && (GetItemState(parent, TVIS_EXPANDPARTIAL) & TVIS_EXPANDPARTIAL) != 0 &&
        CountChildren(parent) == 1) {
        // The last shown child of a partial parent: nothing partial is left to show.
        // The parent goes back to never expanded (the reset removes the child), so
        // that its next expansion fills it with the subkeys it still has.
        SetPartial(parent, FALSE);
        SelectBeforeFolding(parent);
        SendMessage(TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(parent));
        if (GetChild(parent) != nullptr)
            SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
        m_expandedItems.erase(parent);
        m_workers.Shared().DropList(parent);
        UpdateHasChildren(parent);
        return;
    }
    SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    if (bFixParent && parent != nullptr)
        UpdateHasChildren(parent);
}

BOOL CLeftView::SetItemName(HTREEITEM item, const std::wstring& name)
{
    const std::wstring shown = ShownName(name);
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = const_cast<wchar_t*>(shown.c_str());
    if (SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)) == 0)
        return FALSE;
    auto info = m_liveItems.find(item);
    if (info != m_liveItems.end()) {
        info->second.strName = HasNullInName(name) ? name : std::wstring();
        IndexItem(item, info->second.hParent, name);
    }
    return TRUE;
}

// ---- Filling and re-syncing ---------------------------------------------------------

void CLeftView::InsertNames(HTREEITEM item, const std::vector<std::wstring>& names, size_t count,
                            std::vector<CTreeChildInfo>* untested)
{
    CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
    // Too many to test each for subkeys now: their flags stay 0 until a worker sets them.
    const BOOL testSubKeys = count <= CHILD_CHECK_LIMIT;
    if (untested != nullptr && !testSubKeys)
        untested->reserve(untested->size() + names.size());
    for (const std::wstring& name : names) {
        HTREEITEM child = InsertKeyItem(name, item, TVI_LAST, testSubKeys);
        if (child != nullptr && untested != nullptr && !testSubKeys)
            untested->push_back(CTreeChildInfo{MakeRef(child), name});
    }
}

std::vector<std::wstring> CLeftView::ReadBranchNames(HTREEITEM item, const std::wstring& path)
{
    std::vector<std::wstring> names;
    if (item == nullptr) {
        // The top level: the root names the registry object lists for the computer.
        CEzReg computer(path);
        for (BOOL more = computer.FirstSubKey(); more; more = computer.NextSubKey())
            names.emplace_back(computer.m_szSubKeyName);
        return names;
    }
    auto list = std::make_shared<std::vector<CSubKeyEntry>>();
    ReadSubKeyList(path, *list);
    names.reserve(list->size());
    for (const CSubKeyEntry& entry : *list)
        names.push_back(entry.strName);
    m_workers.Shared().SetList(MakeRef(item), std::move(list));
    return names;
}

void CLeftView::FillChildren(HTREEITEM item)
{
    const std::wstring path = GetItemKeyPath(item);
    std::vector<std::wstring> names = ReadBranchNames(item, path);
    const size_t count = names.size();

    CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
    std::vector<CTreeChildInfo> untested;
    if (count > CHILD_CHECK_LIMIT) {
        CWaitCursor wait;
        InsertNames(item, names, count, &untested);
    } else {
        InsertNames(item, names, count);
    }
    SendMessage(TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(item));
    // The children's own subkeys are tested in the background, in the order the
    // registry gave them (its own sorted order, so the top of the branch comes first).
    if (!untested.empty())
        m_workers.StartChildFlags(m_hWnd, MakeRef(item), path, std::move(untested));
}

void CLeftView::SyncChildren(HTREEITEM item, const wchar_t* path)
{
    const std::wstring keyPath = path != nullptr ? std::wstring(path) : GetItemKeyPath(item);
    ApplySync(item, ReadBranchNames(item, keyPath));
    // The branches below are refreshed in the background against the list just read.
    if (!IsAppExiting() && item != nullptr)
        m_workers.RequestRefresh(m_hWnd, MakeRef(item), keyPath);
}

void CLeftView::ApplySync(HTREEITEM item, std::vector<std::wstring> names)
{
    CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
    // Registry names ignore case: a child that differs only in case is the same key,
    // and takes the registry's spelling. The index keeps large branches linear.
    std::unordered_multimap<std::wstring, size_t> index;
    index.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        index.emplace(FoldCase(names[i]), i);
    std::vector<bool> used(names.size(), false);
    // The name's entry: not listed (nullptr, listed FALSE), or listed and taken by an
    // earlier child (nullptr, listed TRUE: this child is its twin).
    auto take = [&](const std::wstring& text, BOOL& listed) -> const std::wstring* {
        auto [first, last] = index.equal_range(FoldCase(text));
        listed = FALSE;
        for (auto it = first; it != last; ++it) {
            if (!EqualsNoCase(names[it->second], text))
                continue;
            listed = TRUE;
            if (!used[it->second]) {
                used[it->second] = true;
                return &names[it->second];
            }
        }
        return nullptr;
    };
    // The list may have been read before the window's own last change to the branch
    // (a worker's list): a key it misses that exists now stays, and a name it holds
    // whose key is gone now is not shown again. Only "not found" means gone: a key
    // that refuses to be opened is there all the same. The path is read only when needed.
    std::wstring prefix;
    auto isGone = [&](const std::wstring& name) {
        if (prefix.empty() && item != nullptr)
            prefix = GetItemKeyPath(item) + L"\\";
        return CEzReg::KeyIsGone(prefix + name);
    };

    HTREEITEM unmatched = nullptr;
    for (HTREEITEM child = GetChild(item), next = nullptr; child != nullptr; child = next) {
        next = GetNextSibling(child);
        if (IsAppExiting())
            return;
        const std::wstring childName = GetItemName(child);
        BOOL listed = FALSE;
        if (const std::wstring* name = take(childName, listed)) {
            if (*name != childName)
                SetItemName(child, *name);
        } else if (!listed && item != nullptr && !isGone(childName)) {
            continue;  // made after the list was read
        } else if (unmatched == nullptr && !listed) {
            unmatched = child;
        } else {
            RemoveItem(child, TRUE);  // gone, or a second item of one key
        }
    }
    std::vector<std::wstring> remaining;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!used[i])
            remaining.push_back(std::move(names[i]));
    }
    // A few new names are each checked; a branch filled afresh (many) is taken as read.
    if (item != nullptr && remaining.size() <= kCheckedNewNames) {
        std::erase_if(remaining, isGone);
    }
    const size_t count = remaining.size();
    // The key the document stands at for a selection in the renamed subtree, before
    // and after the rename; the document is told once the branch is whole again.
    HTREEITEM documentBefore = nullptr;
    HTREEITEM documentAfter = nullptr;
    BOOL selectionRenamed = FALSE;
    if (unmatched != nullptr) {
        if (remaining.empty()) {
            RemoveItem(unmatched, TRUE);
        } else {
            // The selection inside the renamed subtree (the item itself or below it).
            HTREEITEM selected = GetSelectedItem();
            HTREEITEM up = selected;
            while (up != nullptr && up != unmatched)
                up = GetParentItem(up);
            CVestuDoc* document = GetDocument();
            if (up != nullptr && document != nullptr) {
                documentBefore = GetDocumentItemOf(selected);
                selectionRenamed = EqualsNoCase(document->GetPath(), GetItemPath(documentBefore));
            }
            if (SetItemName(unmatched, remaining.front())) {
                // A key renamed outside keeps its item, its place and its subtree.
                remaining.erase(remaining.begin());
                if (selectionRenamed)
                    documentAfter = GetDocumentItemOf(selected);
            } else {
                selectionRenamed = FALSE;
            }
        }
    }
    std::vector<CTreeChildInfo> untested;
    InsertNames(item, remaining, count, &untested);
    if (!untested.empty() && item != nullptr)
        m_workers.StartChildFlags(m_hWnd, MakeRef(item), GetItemKeyPath(item), std::move(untested));
    if (selectionRenamed)
        FollowRenamedSelection(unmatched, documentBefore, documentAfter);
}

void CLeftView::FollowRenamedSelection(HTREEITEM renamed, HTREEITEM documentBefore, HTREEITEM documentAfter)
{
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return;
    if (documentAfter == documentBefore) {
        // The document's key itself took the new name (it is the renamed key or lies
        // below it): the document and its history follow the rename. A key above the
        // renamed one (whose name holds a null) is not touched by it.
        HTREEITEM up = documentAfter;
        while (up != nullptr && up != renamed)
            up = GetParentItem(up);
        if (up != nullptr)
            document->OnKeyRenamed(this, GetItemPath(documentAfter).c_str());
        return;
    }
    // A null came into a name on the way or left it: no path leads from the old key
    // to the new one, so the history stays as it was, and the document moves to where
    // it now stands for the selection, with the title, the value list and the
    // history following as for any move.
    NavigateToItemPath(GetItemPath(documentAfter));
}

// ---- Selecting a path and the partial marks -----------------------------------------

void CLeftView::SelectPath(const wchar_t* path, HTREEITEM start)
{
    if (path == nullptr || *path == L'\0')
        return;
    const std::wstring text = path;
    HTREEITEM current = start;
    // The subkey counts of the items inserted on the way: read once for the children
    // flag, they serve the partial marks below as well.
    std::vector<std::pair<HTREEITEM, DWORD>> insertedCounts;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find(L'\\', from);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > from) {  // a doubled separator is harmless
            const std::wstring name = text.substr(from, end - from);
            HTREEITEM child = FindChild(name.c_str(), current);
            if (child == nullptr) {
                child = InsertKeyItem(name, current, TVI_SORT, FALSE);
                if (child != nullptr) {
                    CEzReg key(GetItemKeyPath(child));
                    const DWORD subKeys = key.GetSubKeyCount();
                    if (subKeys > 0)
                        SetChildren(child, 1);
                    insertedCounts.emplace_back(child, subKeys);
                }
            }
            if (child == nullptr)
                return;
            current = child;
        }
        from = end + 1;
    }
    if (current == nullptr || current == start)
        return;
    {
        // Showing the item expands its ancestors: that must not fill them.
        CFlagGuard noFill(m_bFillOnExpand, FALSE);
        SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(current));
        SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(current));
    }
    for (HTREEITEM ancestor = GetParentItem(current); ancestor != nullptr; ancestor = GetParentItem(ancestor)) {
        const auto known = std::find_if(insertedCounts.begin(), insertedCounts.end(),
                                        [ancestor](const auto& entry) { return entry.first == ancestor; });
        DWORD subKeys = 0;
        if (known != insertedCounts.end()) {
            subKeys = known->second;
        } else {
            CEzReg key(GetItemKeyPath(ancestor));
            subKeys = key.GetSubKeyCount();
        }
        SetPartial(ancestor, static_cast<DWORD>(CountChildren(ancestor)) < subKeys);
    }
}

UINT CLeftView::GetOverlay(HTREEITEM item) const
{
    return (GetItemState(item, TVIS_OVERLAYMASK) & TVIS_OVERLAYMASK) >> 8;
}

void CLeftView::SetOverlay(HTREEITEM item, UINT overlay)
{
    TVITEMW tvi = {};
    tvi.mask = TVIF_STATE;
    tvi.hItem = item;
    tvi.stateMask = TVIS_OVERLAYMASK;
    tvi.state = INDEXTOOVERLAYMASK(overlay);
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
}

void CLeftView::SetPartial(HTREEITEM item, BOOL bPartial)
{
    if (item == nullptr)
        return;
    const UINT previous = GetOverlay(item);
    const UINT overlay = (previous & OVERLAY_MORE_SIBLINGS) | (bPartial ? OVERLAY_PARTIAL : 0);
    TVITEMW tvi = {};
    tvi.mask = TVIF_PARAM | TVIF_STATE;
    tvi.hItem = item;
    tvi.lParam = bPartial ? 1 : 0;
    tvi.stateMask = TVIS_EXPANDPARTIAL | TVIS_OVERLAYMASK;
    tvi.state = (bPartial ? TVIS_EXPANDPARTIAL : 0) | INDEXTOOVERLAYMASK(overlay);
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));

    // The children's marks follow their parent's partial mark and their own: when the
    // parent neither was nor becomes partial they are right already. That spares a
    // freshly filled branch a round of messages per child.
    if ((!bPartial && (previous & OVERLAY_PARTIAL) == 0) || GetChildrenFlag(item) == 0)
        return;
    for (HTREEITEM child = GetChild(item); child != nullptr; child = GetNextSibling(child)) {
        const BOOL childPartial = GetItemData(child) == 1 && IsExpanded(child);
        SetOverlay(child, (bPartial ? OVERLAY_MORE_SIBLINGS : 0) | (childPartial ? OVERLAY_PARTIAL : 0));
    }
}

void CLeftView::HideSiblings(HTREEITEM item)
{
    if (item == nullptr || IsRootKey(item))
        return;
    HTREEITEM parent = GetParentItem(item);
    BOOL deleted = FALSE;
    {
        CWaitCursor wait;
        CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
        for (HTREEITEM sibling = GetNextSibling(item); sibling != nullptr; sibling = GetNextSibling(item)) {
            SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(sibling));
            deleted = TRUE;
        }
        for (HTREEITEM sibling = GetChild(parent); sibling != nullptr && sibling != item; sibling = GetChild(parent)) {
            SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(sibling));
            deleted = TRUE;
        }
    }
    SetPartial(parent, deleted);
    SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
}

BOOL CLeftView::EndLabelEditNow()
{
    HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL));
    if (edit == nullptr)
        return FALSE;
    ::DestroyWindow(edit);
    return TRUE;
}
