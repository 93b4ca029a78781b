// The main window's side of the address bar: the drop-down list of typed texts,
// picking from it, and going to the typed address.
#include "app/MainFrame.h"

void CMainFrame::OnAddressDropDown() {}
void CMainFrame::OnAddressSelEndOk() {}
void CMainFrame::OnAddressKillFocus() {}
void CMainFrame::OnAddressGo() {}
