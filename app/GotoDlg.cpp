#include "app/GotoDlg.h"

#include "framework/Handles.h"
#include "framework/StrUtil.h"

#include <array>

namespace {

// The texts that start a registry path on the clipboard, upper-case. The search
// goes from the last to the first; one at the very start of the text wins at once.
constexpr std::array<std::wstring_view, 10> kPathMarkers = {
    L"HKEY_", L"HKLM", L"HKCR", L"HKCC", L"HKCU", L"HKU", L"LOCAL_MACHINE", L"CLASSES_ROOT", L"CURRENT_", L"USERS",
};

// Keeps the clipboard open for the guard's lifetime.
class CClipboardOpen {
public:
    CClipboardOpen() : m_bOpen(::OpenClipboard(nullptr)) {}
    ~CClipboardOpen()
    {
        if (m_bOpen)
            ::CloseClipboard();
    }
    CClipboardOpen(const CClipboardOpen&) = delete;
    CClipboardOpen& operator=(const CClipboardOpen&) = delete;
    BOOL IsOpen() const { return m_bOpen; }

private:
    BOOL m_bOpen;
};

}  // namespace

CGotoDlg::CGotoDlg(CWnd* parent) : CDialog(IDD, parent), m_recentGoTo(MRU_GOTO)
{
    m_strPath = PickPathFromText(ReadClipboardText());
    m_recentGoTo.Load();
    if (m_strPath.empty() && m_recentGoTo.GetSize() > 0)
        m_strPath = m_recentGoTo.GetAt(0);
}

CGotoDlg::~CGotoDlg() = default;

void CGotoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GOTO_PATH, m_combo);
    DDX_CBString(pDX, IDC_GOTO_PATH, m_strPath);
}

BOOL CGotoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const std::wstring& entry : m_recentGoTo) {
        if (!entry.empty())
            m_combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    return TRUE;
}

void CGotoDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!m_strPath.empty()) {
        m_recentGoTo.Add(m_strPath);
        m_recentGoTo.Save();
    }
    EndDialog(IDOK);
}

std::wstring CGotoDlg::PickPathFromText(std::wstring_view text)
{
    std::wstring upper(text);
    MakeUpper(upper);
    size_t start = std::wstring::npos;
    for (auto marker = kPathMarkers.rbegin(); marker != kPathMarkers.rend(); ++marker) {
        const size_t found = upper.find(*marker);
        if (found < start)
            start = found;
        if (start == 0)
            break;
    }
    std::wstring path;
    if (start == std::wstring::npos)
        return path;
    // Line breaks and tabs of a copied text vanish: a path split over lines is whole again.
    for (wchar_t c : text.substr(start)) {
        if (c >= 0x20 && c != 0x7F)
            path += c;
    }
    return path;
}

std::wstring CGotoDlg::ReadClipboardText()
{
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::wstring();
    CClipboardOpen clipboard;
    if (!clipboard.IsOpen())
        return std::wstring();
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr)
        return std::wstring();
    // Another program's block need not end in a NUL: never read past its end.
    CGlobalLock<const wchar_t> lock(data);
    if (lock.Get() == nullptr)
        return std::wstring();
    const size_t units = lock.Size() / sizeof(wchar_t);
    return std::wstring(lock.Get(), wcsnlen(lock.Get(), units));
}
