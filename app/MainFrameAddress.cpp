// The main window's side of the address bar: the drop-down list of typed texts,
// picking from it, and going to the typed address.
#include "app/MainFrame.h"

#include <commctrl.h>

#include "app/AddressBar.h"
#include "document/RegistryACList.h"
#include "document/VestuDoc.h"

void CMainFrame::OnAddressDropDown()
{
    CComboBoxHA* combo = m_pAddressBar != nullptr ? m_pAddressBar->GetCombo() : nullptr;
    if (combo == nullptr || combo->m_hWnd == nullptr)
        return;
    // Rebuilt from the settings each time: the go-to dialog adds to the same list.
    combo->ResetContent();
    m_recentGoTo.Load();
    for (const std::wstring& entry : m_recentGoTo) {
        if (!entry.empty())
            combo->AddString(entry.c_str());
    }
}

void CMainFrame::OnAddressSelEndOk()
{
    CComboBoxHA* combo = m_pAddressBar != nullptr ? m_pAddressBar->GetCombo() : nullptr;
    if (combo == nullptr || combo->m_hWnd == nullptr)
        return;
    // The edit field does not show the chosen entry yet: the list item is read.
    const std::wstring text = combo->GetItemText(combo->GetCurSel());
    if (text.empty())
        return;
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->NavigateTo(nullptr, text.c_str(), TRUE);
}

void CMainFrame::OnAddressKillFocus()
{
    // No key stays open behind a field the user has left.
    if (m_pAddressBar != nullptr)
        ReleaseAutoCompleteHandles(m_pAddressBar->m_pAutoComplete);
}

void CMainFrame::OnAddressGo()
{
    CComboBoxHA* combo = m_pAddressBar != nullptr ? m_pAddressBar->GetCombo() : nullptr;
    if (combo == nullptr || combo->m_hWnd == nullptr)
        return;
    const std::wstring text = combo->GetText();
    if (text.empty())
        return;
    // A text that leads nowhere is kept too: the user may want to correct it later.
    m_recentGoTo.Load();
    m_recentGoTo.Add(text);
    m_recentGoTo.Save();
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->NavigateTo(nullptr, text.c_str(), TRUE);
}
