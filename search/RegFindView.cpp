#include "search/RegFindView.h"

#include "core/AppExit.h"

CRegFindView::CRegFindView()
{
    m_bLocationColumn = TRUE;
    m_pszSection = L"SearchPane";
}

CRegFindView::~CRegFindView() = default;

void CRegFindView::OnUpdate(CView*, LPARAM, void*)
{
    if (IsAppExiting())
        return;
    // The pane holds no results yet: no hint has anything to change in it.
}
