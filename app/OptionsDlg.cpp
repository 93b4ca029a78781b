#include "app/OptionsDlg.h"

#include "core/Options.h"
#include "document/Hints.h"
#include "framework/Document.h"

COptionsDlg::COptionsDlg(CWnd* parent)
    : CDialog(IDD, parent), m_nNumberFormat(-1), m_bSaveLayout(FALSE),
      m_bRestoreLastKey(COptions::GetRestoreLastKey())
{
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_NUMBER_FORMAT, m_nNumberFormat);
    DDX_Check(pDX, IDC_SAVE_LAYOUT, m_bSaveLayout);
    DDX_Check(pDX, IDC_RESTORE_LAST_KEY, m_bRestoreLastKey);
}

BOOL COptionsDlg::OnInitDialog()
{
    // The combo items are in the order of the format values, so the format is
    // the index; a stored value outside them shows no selection.
    m_nNumberFormat = g_nNumberFormat;
    CDialog::OnInitDialog();
    return TRUE;
}

void COptionsDlg::OnOK()
{
    CDialog::OnOK();
    COptions::SetNumberFormat(static_cast<short>(m_nNumberFormat));
    COptions::SetRestoreLastKey(m_bRestoreLastKey);
    if (CDocument* document = AfxGetActiveDocument())
        document->UpdateAllViews(nullptr, HINT_OPTIONS_CHANGED, nullptr);
}
