#include "document/ValueDlg.h"

#include <commctrl.h>

#include <cwchar>
#include <memory>

#include "core/Options.h"
#include "document/Hints.h"
#include "framework/Document.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/ValueText.h"
#include "res/resource.h"

const DWORD g_editableTypes[7] = {REG_SZ,       REG_DWORD,     REG_QWORD, REG_BINARY,
                                  REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};
const int g_typeRadioIds[7] = {IDC_TYPE_SZ,       IDC_TYPE_DWORD,     IDC_TYPE_QWORD, IDC_TYPE_BINARY,
                               IDC_TYPE_MULTI_SZ, IDC_TYPE_EXPAND_SZ, IDC_TYPE_NONE};
const wchar_t* const g_spinFormats[2] = {L"%u", L"0x%08lx"};

void (*CValueDlg::s_pfnEnableValueDataAutoComplete)(HWND edit) = nullptr;

namespace {

// The conversion families of the type switch.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }
bool IsBytesType(DWORD type) { return type == REG_BINARY || type == REG_NONE; }

// Escaped UTF-16 text as hexadecimal byte text.
std::wstring EscapedTextToHexText(const std::wstring& text)
{
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes(EscapedTextToMultiSz(text, &size));
    std::wstring hex;
    BytesToHexText(hex, bytes.get(), bytes ? size : 0, L' ');
    return hex;
}

// Hexadecimal byte text as escaped UTF-16 text; FALSE when the text holds no byte.
BOOL HexTextToEscapedText(const std::wstring& hex, std::wstring& text)
{
    BYTE* raw = nullptr;
    DWORD count = 0;
    if (!HexTextToBytes(&raw, &count, hex))
        return FALSE;
    std::unique_ptr<BYTE[]> bytes(raw);
    MultiSzToEscapedText(text, bytes.get(), count);
    return TRUE;
}

}  // namespace

CValueDlg::CValueDlg(CWnd* parent)
    : CDialog(IDD, parent), m_nType(0), m_nFormat(g_nNumberFormat > 0 ? 1 : 0), m_bAlwaysUseFormat(FALSE)
{
}

CValueDlg::~CValueDlg() = default;

const CCommandMap& CValueDlg::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CDialog::GetCommandMap())
                                       .OnControl(IDC_TYPE_NONE, BN_CLICKED, &CValueDlg::OnTypeNone)
                                       .OnControl(IDC_TYPE_EXPAND_SZ, BN_CLICKED, &CValueDlg::OnTypeExpandString)
                                       .OnControl(IDC_VALUE_TEXT, EN_UPDATE, &CValueDlg::OnUpdateValue)
                                       .OnControl(IDC_TYPE_BINARY, BN_CLICKED, &CValueDlg::OnTypeBinary)
                                       .OnControl(IDC_TYPE_MULTI_SZ, BN_CLICKED, &CValueDlg::OnTypeMultiString)
                                       .OnControl(IDC_TYPE_DWORD, BN_CLICKED, &CValueDlg::OnTypeDword)
                                       .OnControl(IDC_TYPE_QWORD, BN_CLICKED, &CValueDlg::OnTypeQword)
                                       .OnControl(IDC_TYPE_SZ, BN_CLICKED, &CValueDlg::OnTypeString)
                                       .OnControl(IDC_FORMAT_HEX, BN_CLICKED, &CValueDlg::OnFormatHex)
                                       .OnControl(IDC_FORMAT_DECIMAL, BN_CLICKED, &CValueDlg::OnFormatDecimal);
    return map;
}

LRESULT CValueDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_VALUE_SPIN && header->code == UDN_DELTAPOS)
            return OnDeltaPosSpin(reinterpret_cast<const NMUPDOWN*>(lParam));
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CValueDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VALUE_SPIN, m_spin);
    DDX_Text(pDX, IDC_VALUE_TEXT, m_strValue);
    DDX_Text(pDX, IDC_VALUE_NAME, m_strName);
    DDX_Radio(pDX, IDC_TYPE_SZ, m_nType);
    DDX_Text(pDX, IDC_VALUE_PREVIEW, m_strPreview);
    DDX_Text(pDX, IDC_VALUE_MULTI_TEXT, m_strMultiText);
    DDX_Text(pDX, IDC_VALUE_KEY, m_strKey);
    DDX_Radio(pDX, IDC_FORMAT_DECIMAL, m_nFormat);
    DDX_Check(pDX, IDC_ALWAYS_USE_FORMAT, m_bAlwaysUseFormat);
    if (pDX->m_bSaveAndValidate && GetValueType() == REG_MULTI_SZ)
        m_strValue = m_strMultiText;
}

BOOL CValueDlg::OnInitDialog()
{
    m_strMultiText = m_strValue;
    CDialog::OnInitDialog();
    m_spin.SendMessage(UDM_SETRANGE32, 0, 1);
    m_spin.SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(IDC_VALUE_TEXT)), 0);
    ChangeType(GetValueType());
    if (m_dwLongDataSize != 0) {
        ShowLongDataInPart();
    } else {
        if (!m_strDataNote.empty())
            ShowDataNote(m_strDataNote);
        if (s_pfnEnableValueDataAutoComplete != nullptr)
            s_pfnEnableValueDataAutoComplete(GetDlgItem(IDC_VALUE_TEXT));
    }
    return TRUE;
}

void CValueDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (IsNumberType(GetValueType()) && m_nFormat == 1)
        m_strValue = NumberTextInBase(m_strValue);
    // A text the type would read only in part would store something else than was
    // typed: the dialog stays open with the entries as they are. Data shown in part
    // cannot have been changed and is never written from its text.
    if (m_dwLongDataSize == 0 && !IsValueTextConvertible(m_strValue, GetValueType())) {
        const UINT problem = IsNumberType(GetValueType()) ? IDS_NOT_A_NUMBER : IDS_NOT_HEX_BYTES;
        AfxMessageBox(LoadStr(problem) + m_strValue, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(GetDlgItem(IDC_VALUE_TEXT));
        return;
    }
    if (m_bAlwaysUseFormat) {
        COptions::SetNumberFormat(static_cast<short>(m_nFormat));
        if (CDocument* document = AfxGetActiveDocument())
            document->UpdateAllViews(nullptr, HINT_OPTIONS_CHANGED, nullptr);
    }
    EndDialog(IDOK);
}

void CValueDlg::ShowLongDataInPart()
{
    ::SendMessageW(GetDlgItem(IDC_VALUE_TEXT), EM_SETREADONLY, TRUE, 0);
    ::SendMessageW(GetDlgItem(IDC_VALUE_MULTI_TEXT), EM_SETREADONLY, TRUE, 0);
    for (int id : g_typeRadioIds)
        ::EnableWindow(GetDlgItem(id), FALSE);
    for (int id : {IDC_FORMAT_DECIMAL, IDC_FORMAT_HEX, IDC_VALUE_SPIN})
        ::EnableWindow(GetDlgItem(id), FALSE);
    ShowDataNote(Format(LoadStr(IDS_LONG_DATA_SHOWN_IN_PART).c_str(), m_dwLongDataSize));
}

void CValueDlg::ShowDataNote(const std::wstring& note)
{
    if (GetDlgItem(IDC_VALUE_NOTE) != nullptr)
        return;
    // In dialog units, as the template: three lines of text between the value
    // controls (which end at 184) and the buttons, which move down by the band.
    RECT place = {7, 189, 7 + 361, 189 + 24};
    ::MapDialogRect(m_hWnd, &place);
    RECT band = {0, 0, 0, 27};
    ::MapDialogRect(m_hWnd, &band);
    const int grow = band.bottom;
    HWND noteWnd = ::CreateWindowExW(0, L"STATIC", note.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                     place.left, place.top, place.right - place.left, place.bottom - place.top,
                                     m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_VALUE_NOTE)),
                                     ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(noteWnd, WM_SETFONT, ::SendMessageW(m_hWnd, WM_GETFONT, 0, 0), FALSE);
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(id);
        RECT rect = {};
        ::GetWindowRect(button, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        ::SetWindowPos(button, nullptr, rect.left, rect.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER);
}

void CValueDlg::SetType(DWORD type)
{
    m_nType = TypeToIndex(type);
    if (type == REG_EXPAND_SZ)
        UpdateExpandPreview();
}

DWORD CValueDlg::GetValueType() const
{
    return m_nType >= 0 && m_nType < static_cast<int>(std::size(g_editableTypes)) ? g_editableTypes[m_nType]
                                                                                 : REG_SZ;
}

int CValueDlg::TypeToIndex(DWORD type)
{
    for (int i = 0; i < static_cast<int>(std::size(g_editableTypes)); ++i) {
        if (g_editableTypes[i] == type)
            return i;
    }
    return -1;
}

BOOL CValueDlg::IsNumberType(DWORD type)
{
    return type == REG_DWORD || type == REG_QWORD;
}

std::wstring CValueDlg::GetItemText(int id) const
{
    HWND item = GetDlgItem(id);
    const int length = ::GetWindowTextLengthW(item);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(item, text.data(), length + 1)));
    return text;
}

void CValueDlg::SetItemText(int id, const std::wstring& text)
{
    ::SetWindowTextW(GetDlgItem(id), text.c_str());
}

void CValueDlg::ShowItem(int id, BOOL show)
{
    ::ShowWindow(GetDlgItem(id), show ? SW_SHOW : SW_HIDE);
}

std::wstring CValueDlg::NumberTextInBase(const std::wstring& text) const
{
    if (m_nFormat != 1)
        return text;
    const size_t start = text.find_first_not_of(L" \t");
    if (start != std::wstring::npos && text.size() > start + 1 && text[start] == L'0' &&
        (text[start + 1] == L'x' || text[start + 1] == L'X'))
        return text;
    return L"0x" + text.substr(start == std::wstring::npos ? text.size() : start);
}

void CValueDlg::ChangeType(DWORD newType)
{
    // Data shown only by its start keeps its type: its radios are disabled, but a
    // program can still click one (BM_CLICK reaches a disabled button).
    if (m_dwLongDataSize != 0 && newType != GetValueType()) {
        ::CheckRadioButton(m_hWnd, IDC_TYPE_SZ, IDC_TYPE_NONE, g_typeRadioIds[TypeToIndex(GetValueType())]);
        return;
    }
    m_strValue = GetItemText(IDC_VALUE_TEXT);
    const DWORD oldType = GetValueType();
    SetType(newType);

    std::wstring text;
    if ((IsStringType(oldType) || IsNumberType(oldType)) && newType == REG_MULTI_SZ) {
        SetItemText(IDC_VALUE_MULTI_TEXT, m_strValue);
    } else if (oldType == REG_MULTI_SZ && (IsStringType(newType) || IsNumberType(newType))) {
        SetItemText(IDC_VALUE_TEXT, GetItemText(IDC_VALUE_MULTI_TEXT));
    } else if (IsStringType(oldType) && IsBytesType(newType)) {
        SetItemText(IDC_VALUE_TEXT, EscapedTextToHexText(m_strValue));
    } else if (oldType == REG_MULTI_SZ && IsBytesType(newType)) {
        SetItemText(IDC_VALUE_TEXT, EscapedTextToHexText(GetItemText(IDC_VALUE_MULTI_TEXT)));
    } else if (oldType == REG_DWORD && IsBytesType(newType)) {
        text = NumberTextInBase(m_strValue);
        DwordTextToHexBytes(text, L' ');
        SetItemText(IDC_VALUE_TEXT, text);
    } else if (oldType == REG_QWORD && IsBytesType(newType)) {
        text = NumberTextInBase(m_strValue);
        QwordTextToHexBytes(text, L' ');
        SetItemText(IDC_VALUE_TEXT, text);
    } else if (IsBytesType(oldType) && newType == REG_DWORD) {
        // In the dialog's own base: OK reads a hexadecimal-mode text as hexadecimal,
        // whatever the program's display format is.
        text = m_strValue;
        const DWORD value = HexBytesTextToDword(text);
        SetItemText(IDC_VALUE_TEXT, text.empty() ? text : NumberText(value, REG_DWORD));
    } else if (IsBytesType(oldType) && newType == REG_QWORD) {
        text = m_strValue;
        const ULONGLONG value = HexBytesTextToQword(text);
        SetItemText(IDC_VALUE_TEXT, text.empty() ? text : NumberText(value, REG_QWORD));
    } else if (IsBytesType(oldType) && IsStringType(newType)) {
        if (HexTextToEscapedText(m_strValue, text))
            SetItemText(IDC_VALUE_TEXT, text);
    } else if (IsBytesType(oldType) && newType == REG_MULTI_SZ) {
        if (HexTextToEscapedText(m_strValue, text))
            SetItemText(IDC_VALUE_MULTI_TEXT, text);
    }
    m_strValue = GetItemText(IDC_VALUE_TEXT);

    BOOL showPreview = FALSE;
    if (newType == REG_EXPAND_SZ) {
        UpdateExpandPreview();
        showPreview = TRUE;
    } else if (IsBytesType(newType)) {
        showPreview = FormatFileTimeText(m_strPreview, m_strValue);
    }
    SetItemText(IDC_VALUE_PREVIEW, showPreview ? m_strPreview : std::wstring());
    ShowItem(IDC_VALUE_PREVIEW, showPreview);
    ShowItem(IDC_VALUE_MULTI_TEXT, newType == REG_MULTI_SZ);
    ShowItem(IDC_VALUE_TEXT, newType != REG_MULTI_SZ);
    // What is hidden is disabled too, so that no program takes it for a control to
    // use; a click that reaches it all the same (BM_CLICK) changes nothing that the
    // value's type does not have.
    const BOOL dword = newType == REG_DWORD;
    for (int id : {IDC_FORMAT_DECIMAL, IDC_FORMAT_HEX, IDC_ALWAYS_USE_FORMAT, IDC_VALUE_SPIN}) {
        ShowItem(id, dword);
        ::EnableWindow(GetDlgItem(id), dword);
    }
    const int radio = g_typeRadioIds[TypeToIndex(newType)];
    ::CheckRadioButton(m_hWnd, IDC_TYPE_SZ, IDC_TYPE_NONE, radio);
    ::SetFocus(GetDlgItem(radio));
}

void CValueDlg::OnUpdateValue()
{
    m_strValue = GetItemText(IDC_VALUE_TEXT);
    const DWORD type = GetValueType();
    if (type == REG_EXPAND_SZ) {
        UpdateExpandPreview();
        SetItemText(IDC_VALUE_PREVIEW, m_strPreview);
        ShowItem(IDC_VALUE_PREVIEW, TRUE);
    } else if (type == REG_BINARY && FormatFileTimeText(m_strPreview, m_strValue)) {
        SetItemText(IDC_VALUE_PREVIEW, m_strPreview);
        ShowItem(IDC_VALUE_PREVIEW, TRUE);
    } else {
        ShowItem(IDC_VALUE_PREVIEW, FALSE);
    }
}

void CValueDlg::UpdateExpandPreview()
{
    // The expansion may be longer than any first guess: the call then gives the
    // size it needs, and is asked again with that.
    std::wstring expanded(512, L'\0');
    DWORD needed = ::ExpandEnvironmentStringsW(m_strValue.c_str(), expanded.data(), 512);
    if (needed > 512) {
        expanded.assign(needed, L'\0');
        needed = ::ExpandEnvironmentStringsW(m_strValue.c_str(), expanded.data(), needed);
    }
    if (needed == 0 || needed > expanded.size())
        expanded = m_strValue;
    else
        expanded.resize(needed - 1);
    m_strPreview = Format(LoadStr(IDS_EXPANDS_TO).c_str(), expanded.c_str());
}

BOOL CValueDlg::FormatFileTimeText(std::wstring& out, const std::wstring& text)
{
    if ((text.size() + 1) / 3 != 8)
        return FALSE;
    BYTE bytes[8] = {};
    BYTE* buffer = bytes;
    DWORD count = sizeof(bytes);
    HexTextToBytes(&buffer, &count, text);
    ULARGE_INTEGER ticks = {};
    for (int i = 7; i >= 0; --i)
        ticks.QuadPart = (ticks.QuadPart << 8) | bytes[i];
    FILETIME utc = {ticks.LowPart, ticks.HighPart};
    // One conversion from UTC to local time; the FILETIME is UTC by definition.
    SYSTEMTIME utcTime = {};
    SYSTEMTIME local = {};
    if (!::FileTimeToSystemTime(&utc, &utcTime) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
        return FALSE;
    if (local.wYear < 1970 || local.wYear > 3000)
        return FALSE;
    out = FormatSystemTime(local, L"%#c");
    return TRUE;
}

LRESULT CValueDlg::OnDeltaPosSpin(const NMUPDOWN* change)
{
    const std::wstring text = GetItemText(IDC_VALUE_TEXT);
    const DWORD value = static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, m_nFormat == 1 ? 16 : 10));
    DWORD next = value;
    if (change->iDelta > 0)
        next = value == 0xFFFFFFFF ? 0 : value + 1;
    else if (change->iDelta < 0)
        next = value == 0 ? 0xFFFFFFFF : value - 1;
    SetNumberText(next, REG_DWORD);
    // Non-zero refuses the control's own change, which would write its position
    // (0 or 1) over the text just set.
    return 1;
}

void CValueDlg::SetNumberText(ULONGLONG value, DWORD type)
{
    m_strValue = NumberText(value, type);
    SetItemText(IDC_VALUE_TEXT, m_strValue);
}

std::wstring CValueDlg::NumberText(ULONGLONG value, DWORD type) const
{
    if (type == REG_QWORD)
        return Format(m_nFormat == 1 ? L"0x%016I64x" : L"%I64u", value);
    return Format(g_spinFormats[m_nFormat == 1], static_cast<DWORD>(value));
}

void CValueDlg::SwitchNumberBase(int format)
{
    // The buttons always show the base the text is in, whatever reached them (a
    // program's click on a disabled button sends its notification without checking
    // it), since OK reads the base back from them.
    const DWORD type = GetValueType();
    if (format != m_nFormat && IsNumberType(type)) {
        // The number OK would store from the text, in the value's own width, written
        // again in the other base: the same number, so the same value.
        const std::wstring text = NumberTextInBase(GetItemText(IDC_VALUE_TEXT));
        const ULONGLONG value = type == REG_QWORD ? TextToQword(text.c_str()) : TextToDword(text.c_str());
        m_nFormat = format;
        SetNumberText(value, type);
    }
    // Only a number has a base: for another type (whose buttons are hidden and
    // disabled) a click changes nothing.
    ::CheckRadioButton(m_hWnd, IDC_FORMAT_DECIMAL, IDC_FORMAT_HEX,
                       m_nFormat == 1 ? IDC_FORMAT_HEX : IDC_FORMAT_DECIMAL);
}
