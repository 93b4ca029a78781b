#include "document/NameDlg.h"

#include "document/BookmarkKeys.h"
#include "framework/MsgBox.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/VisitedKeys.h"

namespace {

// The base name of a new folder; the registry layer adds " 01" to " 99" when taken.
const wchar_t kNewFolderName[] = L"More Bookmarks";
const wchar_t kRootItemText[] = L"Bookmarks";

}  // namespace

CNameDlg::CNameDlg(CWnd* parent) : CDialog(IDD, parent) {}

CNameDlg::~CNameDlg() = default;

const CCommandMap& CNameDlg::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CDialog::GetCommandMap())
                                       .OnControl(IDC_NEW_FOLDER, BN_CLICKED, &CNameDlg::OnNewFolder)
                                       .OnNotify(IDC_BOOKMARK_FOLDERS, TVN_BEGINLABELEDITW, &CNameDlg::OnBeginLabelEdit)
                                       .OnNotify(IDC_BOOKMARK_FOLDERS, TVN_ENDLABELEDITW, &CNameDlg::OnEndLabelEdit);
    return map;
}

LRESULT CNameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tree's answer to the end of a label edit is this procedure's result.
    if (message == WM_NOTIFY && lParam != 0) {
        LRESULT result = 0;
        if (OnNotifyMsg(reinterpret_cast<NMHDR*>(lParam), FALSE, &result))
            return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BOOKMARK_FOLDERS, m_tree);
    DDX_Text(pDX, IDC_BOOKMARK_NAME, m_strName);
    DDX_Text(pDX, IDC_BOOKMARK_TARGET, m_strKey);
}

BOOL CNameDlg::OnInitDialog()
{
    if (m_strName.empty()) {
        // A value's name, else the key's own name.
        const size_t tab = m_strKey.find(L'\t');
        if (tab != std::wstring::npos)
            m_strName = m_strKey.substr(tab + 1);
        if (m_strName.empty()) {
            const CEzReg key(m_strKey.substr(0, tab));
            m_strName = key.GetKeyName();
        }
    }
    CDialog::OnInitDialog();
    m_hRoot = InsertFolderItem(TVI_ROOT, kRootItemText);
    FillFolderTree(m_hRoot, g_pszBookmarksKey);
    m_tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_hRoot));
    m_tree.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_hRoot));
    return TRUE;
}

void CNameDlg::FillFolderTree(HTREEITEM parent, const std::wstring& path)
{
    CVisitedKeys visited;
    FillFolderLevel(parent, path, visited, 0);
}

void CNameDlg::FillFolderLevel(HTREEITEM parent, const std::wstring& path, CVisitedKeys& visited, size_t depth)
{
    if (depth >= MAX_KEY_DEPTH)
        return;
    CEzReg key(path);
    BOOL more = key.FirstSubKey();
    if (more && !visited.Enter(key.m_hKey))
        return;  // a folder reached again through a link: shown, without its subfolders again
    for (; more; more = key.NextSubKey()) {
        const std::wstring name = key.m_szSubKeyName;
        FillFolderLevel(InsertFolderItem(parent, name), path + L'\\' + name, visited, depth + 1);
    }
}

void CNameDlg::OnNewFolder()
{
    CEzReg key(g_pszBookmarksKey);
    std::wstring created;
    if (!key.Create() || !key.CreateUniqueSubKey(kNewFolderName, created)) {
        AfxMessageBox(IDS_BOOKMARK_FAILED, MB_OK);
        return;
    }
    // New folders always go to the top level, whatever is selected.
    HTREEITEM item = InsertFolderItem(m_hRoot, created);
    m_tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    ::SetFocus(m_tree);
    m_tree.SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
}

void CNameDlg::OnBeginLabelEdit(NMHDR*, LRESULT* result)
{
    *result = FALSE;  // every label may be edited; the end decides
    m_bEditingLabel = TRUE;
}

void CNameDlg::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = FALSE;
    // One answer per edit: the tree may report the end again while its edit box goes
    // away (Wine does, even after a cancel, with the typed text).
    if (!m_bEditingLabel)
        return;
    m_bEditingLabel = FALSE;
    const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(header);
    HTREEITEM item = info->item.hItem;
    // Cancelled, emptied or unchanged labels, and the root's, stay as they were.
    if (info->item.pszText == nullptr || item == nullptr || item == m_hRoot)
        return;
    const std::wstring newName = info->item.pszText;
    const std::wstring oldName = GetItemText(item);
    if (newName.empty() || newName == oldName)
        return;
    // A backslash would name a key further down, never this folder.
    const std::wstring problem = CEzReg::CheckKeyName(newName.c_str());
    if (!problem.empty()) {
        AfxMessageBox(problem, MB_OK | MB_ICONERROR);
        return;
    }
    CEzReg parent(GetFolderPath(GetParentItem(item)));
    *result = parent.RenameSubKey(oldName.c_str(), newName.c_str()) ? TRUE : FALSE;
    if (*result == FALSE && !parent.m_strFailure.empty())
        AfxMessageBox(parent.m_strFailure, MB_OK | MB_ICONEXCLAMATION);
}

void CNameDlg::OnOK()
{
    // Enter while a folder's label is being edited names the folder; it does not
    // file the bookmark yet.
    if (m_tree.SendMessage(TVM_GETEDITCONTROL) != 0) {
        m_tree.SendMessage(TVM_ENDEDITLABELNOW, FALSE);
        return;
    }
    if (!UpdateData(TRUE))
        return;
    const HTREEITEM selected = reinterpret_cast<HTREEITEM>(m_tree.SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0));
    CEzReg folder(GetFolderPath(selected));
    // One handle for the name tests and the write.
    if (!folder.Create() || !folder.EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE)) {
        AfxMessageBox(IDS_BOOKMARK_FAILED, MB_OK);
        return;
    }
    // A name taken by another target gets "_" until it is free or holds this target.
    while (folder.QueryValue(m_strName.c_str()) && _wcsicmp(folder.GetValueText().c_str(), m_strKey.c_str()) != 0)
        m_strName += L'_';
    // A bookmark that was not stored must not look filed: the user may try again.
    if (!folder.SetValueFromText(m_strName.c_str(), m_strKey, REG_SZ)) {
        AfxMessageBox(IDS_BOOKMARK_FAILED, MB_OK);
        return;
    }
    EndDialog(IDOK);
}

std::wstring CNameDlg::GetFolderPath(HTREEITEM item) const
{
    std::wstring path;
    for (; item != nullptr && item != m_hRoot; item = GetParentItem(item))
        path.insert(0, L"\\" + GetItemText(item));
    return g_pszBookmarksKey + path;
}

HTREEITEM CNameDlg::InsertFolderItem(HTREEITEM parent, const std::wstring& text)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    return reinterpret_cast<HTREEITEM>(m_tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

std::wstring CNameDlg::GetItemText(HTREEITEM item) const
{
    // Folder names are key names: at most 255 characters.
    wchar_t text[512] = L"";
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = text;
    tvi.cchTextMax = static_cast<int>(std::size(text));
    if (!m_tree.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)))
        return std::wstring();
    return text;
}

HTREEITEM CNameDlg::GetParentItem(HTREEITEM item) const
{
    return reinterpret_cast<HTREEITEM>(m_tree.SendMessage(TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}
