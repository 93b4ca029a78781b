// The main window's own commands: pane focus, history, refresh, options, the
// address bar's visibility, the system registry editor, the maker's pages, the
// bookmark items and the search commands.
#include "app/MainFrame.h"

#include "app/OptionsDlg.h"
#include "core/Utility.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/CmdUI.h"
#include "framework/FileDialog.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/SystemPaths.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

namespace {

// The system registry editor opens at the key its "LastKey" names.
const wchar_t kRegeditSettingsSubKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
const wchar_t kRegeditLastKey[] = L"LastKey";
const wchar_t kRegeditFileName[] = L"regedit.exe";

// The system registry editor's full path, "" when the Windows folder is unknown.
// Never the bare file name: the search for it would begin in this program's own
// folder, where any file of that name would be started instead.
std::wstring RegeditPath()
{
    return WindowsFolderFile(kRegeditFileName);
}

}  // namespace

// ---- Pane focus -------------------------------------------------------------------

BOOL CMainFrame::IsCurrentPlace(Place place) const
{
    if (place == Place::Address)
        return IsAddressBarFocused();
    if (IsAddressBarFocused())
        return FALSE;
    const CView* active = GetActiveView();
    switch (place) {
    case Place::Tree:
        return active != nullptr && active == GetLeftView();
    case Place::List:
        return active != nullptr && active == GetListView();
    case Place::Search:
        return active != nullptr && active == GetSearchView();
    case Place::Address:
        break;
    }
    return FALSE;
}

// The place the focus is in carries the round mark and cannot be chosen again; any
// other is offered while it can take the focus.
void CMainFrame::UpdateFocusCommand(CCmdUI* cmdUI, Place place, BOOL usable) const
{
    const BOOL current = IsCurrentPlace(place);
    cmdUI->SetRadio(current);
    cmdUI->Enable(!current && usable);
}

void CMainFrame::OnFocusLeftPane()
{
    FocusPlace(Place::Tree);
}

void CMainFrame::OnUpdateFocusLeftPane(CCmdUI* cmdUI)
{
    UpdateFocusCommand(cmdUI, Place::Tree, TRUE);
}

void CMainFrame::OnFocusRightPane()
{
    FocusPlace(Place::List);
}

void CMainFrame::OnUpdateFocusRightPane(CCmdUI* cmdUI)
{
    UpdateFocusCommand(cmdUI, Place::List, IsUsable(Place::List));
}

void CMainFrame::OnFocusSearchPane()
{
    if (!IsSearchPaneShown())
        ToggleSearchPane();
    FocusPlace(Place::Search);
}

void CMainFrame::OnUpdateFocusSearchPane(CCmdUI* cmdUI)
{
    UpdateFocusCommand(cmdUI, Place::Search, IsUsable(Place::Search));
}

void CMainFrame::OnFocusAddressBar()
{
    // A hidden address bar would take the keys out of sight: the tree keeps them.
    FocusPlace(IsUsable(Place::Address) ? Place::Address : Place::Tree);
}

void CMainFrame::OnUpdateFocusAddressBar(CCmdUI* cmdUI)
{
    UpdateFocusCommand(cmdUI, Place::Address, TRUE);
}

// ---- History and refresh --------------------------------------------------------------

void CMainFrame::OnGoBack()
{
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->GoBack();
}

void CMainFrame::OnUpdateGoBack(CCmdUI* cmdUI)
{
    const CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument());
    cmdUI->Enable(document != nullptr && document->CanNavigateHistory(TRUE));
}

void CMainFrame::OnGoForward()
{
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->GoForward();
}

void CMainFrame::OnUpdateGoForward(CCmdUI* cmdUI)
{
    const CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument());
    cmdUI->Enable(document != nullptr && document->CanNavigateHistory(FALSE));
}

void CMainFrame::OnRefresh()
{
    if (CDocument* document = GetActiveDocument())
        document->UpdateAllViews(nullptr, HINT_REFRESH, nullptr);
}

// ---- Options and bars ---------------------------------------------------------------

void CMainFrame::OnOptions()
{
    // The layout flag is the frame's; the dialog stores its other options itself.
    COptionsDlg dialog(this);
    dialog.m_bSaveLayout = m_bSaveLayout == 1;
    if (dialog.DoModal() == IDOK)
        m_bSaveLayout = dialog.m_bSaveLayout != 0 ? 1 : 0;
}

void CMainFrame::OnViewAddressBar()
{
    const BOOL show = !IsAddressBarVisible();
    // The keys must not stay in a field that goes out of sight.
    if (!show && IsAddressBarFocused())
        FocusPlace(Place::Tree);
    ShowAddressBar(show);
    RecalcLayout();
}

void CMainFrame::OnUpdateViewAddressBar(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(IsAddressBarVisible() ? 1 : 0);
}

// ---- Hive files ------------------------------------------------------------------------

void CMainFrame::OnLoadHive()
{
    CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument());
    if (document == nullptr)
        return;
    CFileDialog dialog(TRUE, nullptr, L"", OFN_HIDEREADONLY, L"All Files (*.*)|*.*|DAT Files (*.dat)|*.dat||", this);
    if (dialog.DoModal() != IDOK)
        return;
    // In: the current key, which chooses the root; out: the loaded hive's key.
    std::wstring keyPath = document->GetPath();
    if (CEzReg::LoadHive(dialog.GetPathName().c_str(), keyPath))
        document->NavigateToKeyPath(nullptr, keyPath.c_str(), TRUE);
}

void CMainFrame::OnSaveAsHive()
{
    CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument());
    std::wstring path;
    if (document == nullptr || !document->GetCommandKey(path, TRUE))
        return;
    CEzReg key(path);
    std::wstring fileName;
    MakeFileName(key.GetKeyName().c_str(), fileName);
    CFileDialog dialog(FALSE, nullptr, fileName.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK)
        key.SaveHive(dialog.GetPathName().c_str());
}

// ---- Other programs ---------------------------------------------------------------------

void CMainFrame::OnOpenInRegedit()
{
    CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument());
    std::wstring path;
    if (document != nullptr && !document->GetCommandKey(path, TRUE))
        return;
    const std::wstring lastKey = L"HKEY_" + path;
    // An editor that never ran has no settings key yet: it is made, or the editor
    // would not open at the key. A failed write is not reported; the editor then
    // simply opens where it likes.
    HKEY created = nullptr;
    if (CreateRegKey(HKEY_CURRENT_USER, kRegeditSettingsSubKey, TRUE, &created, KEY_SET_VALUE)) {
        CEzReg settings(created, L"");
        settings.SetValueFromText(kRegeditLastKey, lastKey, REG_SZ);
        ::RegCloseKey(created);
    }
    const std::wstring editor = RegeditPath();
    if (!editor.empty())
        AfxShellExecute(m_hWnd, nullptr, editor.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CMainFrame::OpenMakersPage(const wchar_t* address)
{
    // Without a browser the system starts nothing and says so only in its result:
    // the user is told, with the address to open by other means.
    const HINSTANCE result = AfxShellExecute(m_hWnd, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        AfxMessageBox(Format(LoadStr(IDS_LAUNCH_FAILED).c_str(), address), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnVisitWebSite()
{
    OpenMakersPage(g_pszHomePage);
}

void CMainFrame::OnFeedback()
{
    OpenMakersPage(g_pszContactPage);
}

// ---- Hives ---------------------------------------------------------------------------

// While another pane is active the item names no hive and stays disabled (the tree
// decides it while the tree is active); its template, shared with the tree
// (g_strUnloadHiveMenuText), is filled all the same, so that no raw %s shows.
void CMainFrame::OnUpdateUnloadHive(CCmdUI* cmdUI)
{
    if (cmdUI->m_hMenu != nullptr && g_strUnloadHiveMenuText.empty()) {
        wchar_t text[128] = L"";
        if (::GetMenuStringW(cmdUI->m_hMenu, cmdUI->m_nIndex, text, 128, MF_BYPOSITION) > 0)
            g_strUnloadHiveMenuText = text;
    }
    if (!g_strUnloadHiveMenuText.empty()) {
        std::wstring text = g_strUnloadHiveMenuText;
        ReplaceAll(text, L"%s", L"");
        cmdUI->SetText(text.c_str());
    }
    cmdUI->Enable(FALSE);
}

// ---- Bookmarks ---------------------------------------------------------------------

void CMainFrame::OnBookmark(UINT id)
{
    // The menu gives ids only to the targets it recorded; any other id does nothing.
    if (id < ID_BOOKMARK_FIRST)
        return;
    const size_t index = id - ID_BOOKMARK_FIRST;
    if (index >= m_bookmarkPaths.size() || m_bookmarkPaths[index].empty())
        return;
    const std::wstring target = m_bookmarkPaths[index];
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->NavigateTo(nullptr, target.c_str(), TRUE);
}

// ---- Search ---------------------------------------------------------------------------

// The pane keeps its worker while hidden: running is asked of it, shown or not.
BOOL CMainFrame::IsSearchRunning() const
{
    const auto* search = dynamic_cast<const CRegFindView*>(m_wndOuterSplitter.GetPane(1, 0));
    return search != nullptr && search->IsSearchRunning();
}

void CMainFrame::OnFind()
{
    if (!IsSearchPaneShown())
        ToggleSearchPane();
    if (CRegFindView* search = GetSearchView())
        search->DoFind();
}

void CMainFrame::StartRegistrySearch(const wchar_t* text, const wchar_t* location)
{
    if (!IsSearchPaneShown())
        ToggleSearchPane();
    if (CRegFindView* search = GetSearchView())
        search->DoFind(text, location);
}

void CMainFrame::OnListInvalidClsids()
{
    if (!IsSearchPaneShown())
        ToggleSearchPane();
    if (CRegFindView* search = GetSearchView())
        search->StartInvalidClsidScan();
}

void CMainFrame::OnCancelSearch()
{
    // A hidden pane is not shown for this: its worker, if any, goes on.
    if (CRegFindView* search = GetSearchView())
        search->StopSearch();
}

void CMainFrame::OnUpdateSearchIdle(CCmdUI* cmdUI)
{
    cmdUI->Enable(!IsSearchRunning());
}

void CMainFrame::OnUpdateCancelSearch(CCmdUI* cmdUI)
{
    cmdUI->Enable(IsSearchRunning());
}
