#include "search/RegFindView.h"

#include <commctrl.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/AppExit.h"
#include "core/Messages.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/SubKeyList.h"
#include "res/resource.h"
#include "search/FindDlg.h"

namespace {

// The command rows of a fresh pane, inserted in this order each at the top, so
// that they stand in the reverse order: feedback, scan, find.
struct CommandRow {
    UINT command;
    UINT textId;
    bool lastLineOnly;  // the prompt's tooltip part (after its last line break)
    int image;
};
const CommandRow kCommandRows[] = {
    {ID_FIND, IDS_FIND_COMMAND_ROW, false, IMAGE_FIND_COMMAND},
    {ID_LIST_INVALID_CLSIDS, ID_LIST_INVALID_CLSIDS, true, IMAGE_SCAN_COMMAND},
    {ID_FEEDBACK, ID_FEEDBACK, true, IMAGE_CONTACT_COMMAND},
};

// The subkey names of a key as the registry spells them, found without regard to
// case; read once per key however many rows lie in it.
class CSubKeySpellings {
public:
    // The registry's spelling of the subkey of the key path, null when it has none
    // (or the key cannot be listed).
    const std::wstring* Find(const std::wstring& keyPath, const std::wstring& name)
    {
        auto [entry, added] = m_keys.try_emplace(Upper(keyPath));
        if (added) {
            std::vector<CSubKeyEntry> subKeys;
            ReadSubKeyList(keyPath, subKeys);
            for (CSubKeyEntry& subKey : subKeys)
                entry->second.try_emplace(Upper(subKey.strName), std::move(subKey.strName));
        }
        auto found = entry->second.find(Upper(name));
        return found != entry->second.end() ? &found->second : nullptr;
    }

private:
    static std::wstring Upper(std::wstring text)
    {
        if (!text.empty())
            ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
        return text;
    }
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>> m_keys;
};

}  // namespace

CRegFindView::CRegFindView()
{
    m_hSearchEvents[0] = g_evAppExit.Get();
    m_hSearchEvents[1] = m_evIdle.Get();
    m_bLocationColumn = TRUE;
    m_pszSection = L"SearchPane";
}

CRegFindView::~CRegFindView()
{
    // Normally the window's destruction has waited already; a pane whose window
    // never existed may still have to.
    StopAndWaitForWorker();
}

void CRegFindView::OnUpdate(CView*, LPARAM hint, void* argument)
{
    // The pane does not follow the document: navigation, refresh, option changes
    // and value selection leave the results as they are.
    if (IsAppExiting() || m_hWnd == nullptr || hint != HINT_KEY_CHANGED)
        return;
    if (const CChngMntr* monitor = HintArgument<HINT_KEY_CHANGED>(argument))
        RefreshMatches(monitor->m_strRoot.c_str());
}

int CRegFindView::OnCreatePane()
{
    for (const CommandRow& command : kCommandRows) {
        std::wstring text = LoadStr(command.textId);
        if (command.lastLineOnly) {
            const size_t lineBreak = text.rfind(L'\n');
            if (lineBreak != std::wstring::npos)
                text.erase(0, lineBreak + 1);
        }
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = 0;
        item.pszText = text.data();
        item.iImage = command.image;
        item.lParam = MakeRowData(static_cast<int>(command.command));
        ListView_InsertItem(m_hWnd, &item);
    }
    return 0;
}

int CRegFindView::OpenFocusedItem()
{
    const int row = GetFocusedItem();
    if (row < 0)
        return -1;
    const int kind = GetItemKind(row);
    HWND mainWnd = AfxGetMainHwnd();
    if (kind == ROW_COMMAND) {
        if (mainWnd != nullptr)
            ::PostMessageW(mainWnd, WM_COMMAND, static_cast<WPARAM>(GetItemCommand(row)), 0);
        return 0;
    }
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return -1;
    std::wstring path;
    GetItemPath(row, path);
    const std::wstring name = GetCellText(m_hWnd, row, 0);
    // The row's path is an exact internal key path: taken as typed text, a key named
    // like a root below the current key could capture it, and a TAB in a key name
    // would cut it short.
    document->NavigateToKeyPath(this, path.c_str(), TRUE);
    if (kind == ROW_KEY) {
        if (mainWnd != nullptr)
            ::PostMessageW(mainWnd, WM_COMMAND, ID_FOCUS_LEFT_PANE, 0);
    } else if (kind == ROW_VALUE) {
        document->UpdateAllViews(this, HINT_SELECT_VALUE, MakeHintArgument<HINT_SELECT_VALUE>(name.c_str()));
    }
    return 0;
}

void CRegFindView::GetItemKeyPath(int row, std::wstring& path)
{
    path = GetItemKind(row) == ROW_COMMAND ? std::wstring() : GetCellText(m_hWnd, row, 1);
}

BOOL CRegFindView::CanDropOnItem(int row)
{
    return GetItemKind(row) == ROW_KEY;
}

BOOL CRegFindView::DropItemList(CRegItemList&, BOOL)
{
    return FALSE;
}

void CRegFindView::RefreshMatches(const wchar_t* root)
{
    if (m_hWnd == nullptr || root == nullptr)
        return;
    const int last = std::min(ListView_GetItemCount(m_hWnd), kRefreshedRows) - 1;
    CSubKeySpellings spellings;
    // Bottom up: a deleted row never moves a row that is still to be visited.
    for (int row = last; row >= 0; --row) {
        const int kind = GetItemKind(row);
        if (kind != ROW_KEY && kind != ROW_VALUE)
            continue;
        std::wstring keyPath;
        GetItemKeyPath(row, keyPath);
        if (keyPath.empty() || !IsSameOrSubPath(keyPath.c_str(), root))
            continue;
        const std::wstring name = GetCellText(m_hWnd, row, 0);
        // A row that shows the mark for a null holds only that shown text, which may
        // be the real name of another key or value: it stays as the search found it,
        // neither read by that text nor removed for it.
        if (IsUnaddressableName(keyPath) || IsUnaddressableName(name))
            continue;
        if (kind == ROW_KEY) {
            const std::wstring* spelling = spellings.Find(keyPath, name);
            if (spelling == nullptr)
                ListView_DeleteItem(m_hWnd, row);
            else if (*spelling != name)
                SetCellText(m_hWnd, row, 0, spelling->c_str());
            continue;
        }
        CEzReg key(keyPath);
        if (!key.QueryValue(name.c_str())) {
            ListView_DeleteItem(m_hWnd, row);
            continue;
        }
        const DWORD type = key.m_dwType;
        const std::wstring shown = GetDataCellText(key.GetValueText(), type);
        if (GetCellText(m_hWnd, row, m_nDataColumn) != shown)
            SetCellText(m_hWnd, row, m_nDataColumn, shown.c_str());
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = GetTypeImage(type);
        ListView_SetItem(m_hWnd, &item);
    }
}

void CRegFindView::DoFind(const wchar_t* text, const wchar_t* location)
{
    CFindDlg dialog(this);
    CVestuDoc* document = GetDocument();
    if (location != nullptr)
        dialog.m_strLocation = location;
    else if (document != nullptr)
        dialog.m_strLocation = document->GetPath();
    if (document != nullptr)
        dialog.m_strText = document->m_strSearchText;
    if (text != nullptr)
        dialog.m_strText = text;
    if (dialog.DoModal() != IDOK)
        return;
    SetSearchSettings(dialog.m_strText, dialog.m_strLocation, dialog.m_bCaseSensitive, dialog.m_bKeyNames,
                      dialog.m_bValueNames, dialog.m_bStrings, dialog.m_bMultiStrings, dialog.m_bBinary);
    StartSearchIfIdle();
}

LRESULT CRegFindView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CVestuView::WindowProc(message, wParam, lParam);
        return result == -1 ? -1 : OnCreatePane();
    }
    case SWM_HAND_OVER:
        ApplyHandOvers();
        return 0;
    case WM_DESTROY:
        OnDestroySearch();
        break;
    default:
        break;
    }
    return CVestuView::WindowProc(message, wParam, lParam);
}
