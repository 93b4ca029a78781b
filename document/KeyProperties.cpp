#include "document/KeyProperties.h"

#include "core/Messages.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/SubKeyCount.h"
#include "res/resource.h"


namespace {

constexpr wchar_t kInvalidTime[] = L"Invalid DateTime";
constexpr wchar_t kEmptyClass[] = L"empty";
constexpr wchar_t kSheetCaption[] = L"Key Properties";

}  // namespace

CKeyProperties::CKeyProperties() : CPropertyPage(IDD_KEY_PROPERTIES) {}

CKeyProperties::~CKeyProperties()
{
    // The window is gone by now in every normal course; a worker still running here
    // would report to nothing, so it is ended first all the same.
    StopCount();
}

void CKeyProperties::DoDataExchange(CDataExchange*)
{
    // Nothing to exchange: the page only shows.
}

std::wstring CKeyProperties::FormatLastWriteTime(const FILETIME* utc)
{
    FILETIME local = {};
    SYSTEMTIME time = {};
    if (utc == nullptr || !::FileTimeToLocalFileTime(utc, &local) || !::FileTimeToSystemTime(&local, &time))
        return kInvalidTime;
    // The span of dates the date and time form is defined for.
    if (time.wYear < 100 || time.wYear > 9999)
        return kInvalidTime;
    const std::wstring text = FormatSystemTime(time, L"%c");
    return text.empty() ? kInvalidTime : text;
}

BOOL CKeyProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_strCountFmt = LoadStr(IDS_SUBKEY_COUNT);
    m_counter = CEzReg::StartSubKeyCount(m_hWnd, WM_SUBKEY_COUNT, m_strPath.c_str());

    CEzReg key(m_strPath);
    std::wstring keyClass = key.GetKeyClass();
    if (keyClass.empty())
        keyClass = kEmptyClass;
    ::SetDlgItemTextW(m_hWnd, IDC_KEY_CLASS, Format(LoadStr(IDS_KEY_CLASS).c_str(), keyClass.c_str()).c_str());

    // A time that cannot be read shows the invalid-time text, never an unset time.
    FILETIME written = {};
    const BOOL haveTime = key.ReadLastWriteTime(written);
    const std::wstring timeText = FormatLastWriteTime(haveTime ? &written : nullptr);
    ::SetDlgItemTextW(m_hWnd, IDC_LAST_WRITE_TIME,
                      Format(LoadStr(IDS_LAST_WRITE_TIME).c_str(), timeText.c_str()).c_str());
    return TRUE;
}

LRESULT CKeyProperties::OnSubKeyCount(WPARAM count, LPARAM)
{
    ::SetDlgItemTextW(m_hWnd, IDC_SUBKEY_COUNT, Format(m_strCountFmt.c_str(), static_cast<int>(count)).c_str());
    return 0;
}

void CKeyProperties::StopCount()
{
    m_counter.reset();  // asks the walk to end and waits for the thread
}

LRESULT CKeyProperties::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SUBKEY_COUNT:
        return OnSubKeyCount(wParam, lParam);
    case WM_DESTROY:
        // The worker ends while the window still exists: what it sends until then
        // is handled here, and nothing is sent after the window has gone.
        StopCount();
        break;
    default:
        break;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

INT_PTR ShowKeyProperties(CWnd* parent, const std::wstring& path)
{
    CPropertySheet sheet(kSheetCaption, parent);
    CKeyProperties page;
    page.m_strPath = path;
    sheet.AddPage(&page);
    return sheet.DoModal();
}
