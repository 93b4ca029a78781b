/*
 * Runs the find dialog. The constructor reads the recent texts, the recent locations and the six
 * search flags from the profile, and OnInitDialog fills the text box and the location box (an
 * extended combo box with the tree's root icons and completion) from those histories. On OK, data
 * exchange reads the check boxes and the typed location, which CheckLocation turns into a key
 * path, into the fallback root, or into a refusal that keeps the dialog open. A search that goes
 * ahead writes the flags and both histories back and leaves m_strLocation empty for "All registry
 * keys".
 */
#include "search/FindDlg.h"

#include <commctrl.h>

#include "core/Utility.h"
#include "document/RegistryACList.h"
#include "framework/App.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegPath.h"
#include "tree/OverlayImage.h"

namespace {

// The location box's fixed entries below "All registry keys", in the order that
// adding them to the history (each to the front) leaves them in.
const wchar_t* const kFixedLocationsAddOrder[] = {L"CURRENT_CONFIG", L"CLASSES_ROOT", L"LOCAL_MACHINE", L"USERS",
                                                  L"CURRENT_USER"};
// The icon of each of the six first entries of the location box, by position
// ("All registry keys", CURRENT_USER, USERS, LOCAL_MACHINE, CLASSES_ROOT,
// CURRENT_CONFIG), in the tree's image strip.
const int kFixedLocationImages[] = {7, 2, 4, 3, 0, 1};
constexpr int kImageWidth = 16;
constexpr int kImageGrow = 2;

// The root searched when a typed location names no key and the user agrees.
const wchar_t kFallbackRoot[] = L"CURRENT_USER";

// One row per check box: its profile entry, the dialog member it sets and the value used when the
// profile holds none. The pointer to member lets the constructor and WriteFlags share this one
// table.
struct FlagSetting {
    const wchar_t* name;
    BOOL CFindDlg::*member;
    int defaultValue;
};
// In the order they are written on OK.
const FlagSetting kFlagSettings[] = {
    {L"Key", &CFindDlg::m_bKeyNames, 1},
    {L"ValueName", &CFindDlg::m_bValueNames, 1},
    {L"String", &CFindDlg::m_bStrings, 1},
    {L"MultiString", &CFindDlg::m_bMultiStrings, 0},
    {L"Binary", &CFindDlg::m_bBinary, 0},
    {L"Case sensitive", &CFindDlg::m_bCaseSensitive, 0},
};

std::wstring WindowTextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // Room for the terminator. The cut to what GetWindowTextW copied means a text that shrank
    // meanwhile, or a failed read giving 0, leaves no trailing nulls.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

}  // namespace

CFindDlg::CFindDlg(CWnd* parent)
    : CDialog(IDD, parent), m_recentLocations(MRU_LOCATION), m_recentTexts(MRU_STRING, TRUE, FALSE),
      m_strClearListItem(kClearListItem), m_bKeyNames(TRUE), m_bValueNames(TRUE), m_bCaseSensitive(FALSE),
      m_bStrings(TRUE), m_bMultiStrings(FALSE), m_bBinary(FALSE)
{
    m_recentTexts.Load();
    m_recentLocations.Load();
    m_strAllKeys = LoadStr(IDS_ALL_REGISTRY_KEYS);
    // A missing string resource falls back to the English text. An empty entry would be skipped by
    // FillLocationBox and shift the icons onto the wrong rows.
    if (m_strAllKeys.empty())
        m_strAllKeys = L"All registry keys";
    CWinApp* app = AfxGetApp();
    for (const FlagSetting& flag : kFlagSettings)
        this->*flag.member = static_cast<BOOL>(app->GetProfileInt(kFlagsSection, flag.name, flag.defaultValue));
}

CFindDlg::~CFindDlg()
{
    ReleaseAutoComplete(&m_pAutoComplete);
}

HWND CFindDlg::LocationEdit() const
{
    return reinterpret_cast<HWND>(::SendMessageW(GetDlgItem(IDC_FIND_LOCATION), CBEM_GETEDITCONTROL, 0, 0));
}

BOOL CFindDlg::OnInitDialog()
{
    // The base call exchanges data while both boxes are still empty; they are filled only
    // afterwards.
    CDialog::OnInitDialog();
    FillLocationBox();
    FillTextBox();
    return TRUE;
}

void CFindDlg::FillLocationBox()
{
    // Each Add puts its text at the front. After these calls the list starts "All registry keys",
    // CURRENT_USER, USERS, LOCAL_MACHINE, CLASSES_ROOT, CURRENT_CONFIG, which is the order
    // kFixedLocationImages indexes.
    m_recentLocations.Add(m_strLocation);
    for (const wchar_t* root : kFixedLocationsAddOrder)
        m_recentLocations.Add(root);
    m_recentLocations.Add(m_strAllKeys);

    HWND box = GetDlgItem(IDC_FIND_LOCATION);
    m_imageList.Reset(LoadMaskedImageList(IDB_TREE_IMAGES, kImageWidth, kImageGrow));
    ::SendMessageW(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imageList.Get()));

    // Counts only rows actually inserted, so a skipped empty entry or a failed insert does not
    // move the six icons off their rows. Rows from the seventh on get no icon.
    int position = 0;
    for (const std::wstring& entry : m_recentLocations) {
        if (entry.empty())
            continue;
        COMBOBOXEXITEMW item = {};
        item.mask = CBEIF_TEXT;
        item.iItem = -1;
        item.pszText = const_cast<wchar_t*>(entry.c_str());
        if (position < static_cast<int>(std::size(kFixedLocationImages))) {
            item.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
            item.iImage = kFixedLocationImages[position];
            item.iSelectedImage = kFixedLocationImages[position];
        }
        if (::SendMessageW(box, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) >= 0)
            ++position;
    }
    ::SendMessageW(box, CB_SETCURSEL, 0, 0);
    SetupRegistryAutoComplete(&m_pAutoComplete, LocationEdit());
}

void CFindDlg::FillTextBox()
{
    HWND box = GetDlgItem(IDC_FIND_TEXT);
    for (const std::wstring& entry : m_recentTexts) {
        if (!entry.empty())
            ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    // The clear-list row goes last, and only under an existing history. Choosing it empties the
    // history in OnOK instead of searching.
    if (::SendMessageW(box, CB_GETCOUNT, 0, 0) > 0)
        ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_strClearListItem.c_str()));
}

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FIND_TEXT, m_cbText);
    DDX_Control(pDX, IDC_FIND_LOCATION, m_cbLocation);
    DDX_Check(pDX, IDC_FIND_BINARY, m_bBinary);
    DDX_Check(pDX, IDC_FIND_KEY_NAMES, m_bKeyNames);
    DDX_Check(pDX, IDC_FIND_VALUE_NAMES, m_bValueNames);
    DDX_Check(pDX, IDC_FIND_CASE_SENSITIVE, m_bCaseSensitive);
    DDX_CBString(pDX, IDC_FIND_TEXT, m_strText);
    DDX_Check(pDX, IDC_FIND_STRINGS, m_bStrings);
    DDX_Check(pDX, IDC_FIND_MULTI_STRINGS, m_bMultiStrings);
    ExchangeLocationText(pDX);
    // Only when reading from the dialog; it may rewrite m_strLocation or fail the whole exchange.
    if (pDX->m_bSaveAndValidate)
        CheckLocation(pDX);
}

// The extended combo box keeps its text in an edit field of its own: that field is
// read and written directly, as the box's own window text is not the typed text.
void CFindDlg::ExchangeLocationText(CDataExchange* pDX)
{
    HWND box = pDX->PrepareCtrl(IDC_FIND_LOCATION);
    HWND edit = LocationEdit();
    if (pDX->m_bSaveAndValidate) {
        m_strLocation = edit != nullptr ? WindowTextOf(edit) : std::wstring();
        return;
    }
    // When writing to the dialog, a location already listed is selected as that row, with its
    // icon; any other text goes into the edit field alone.
    const LRESULT index = ::SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(m_strLocation.c_str()));
    if (index != CB_ERR)
        ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    else if (edit != nullptr)
        ::SetWindowTextW(edit, m_strLocation.c_str());
}

void CFindDlg::CheckLocation(CDataExchange* pDX)
{
    // Empty text or "All registry keys" in any case passes unchanged; OnOK turns the latter into
    // an empty location.
    if (m_strLocation.empty() || EqualsNoCase(m_strLocation, m_strAllKeys))
        return;
    std::wstring path;
    // A text that parses and opens is replaced by the parsed path, so the search and the history
    // both receive that form.
    if (ParseRegistryPath(path, m_strLocation.c_str())) {
        CEzReg key(path.c_str());
        if (key.IsAccessible()) {
            m_strLocation = path;
            return;
        }
    }
    const std::wstring question = m_strLocation +
                                  L"\ndoes not represent a valid Registry Key. Would you like to search under " +
                                  kFallbackRoot + L"?";
    // Fail throws out of the exchange, so on No the dialog stays open with the typed text; only
    // Yes reaches the fallback root.
    if (!AskYesNo(question))
        pDX->Fail();
    m_strLocation = kFallbackRoot;
}

void CFindDlg::OnOK()
{
    // Enter in the open completion list only takes the proposal.
    if (IsAutoCompleteDropDownVisible(&m_pAutoComplete)) {
        ::SetFocus(GetDlgItem(IDC_FIND_LOCATION));
        return;
    }
    if (!UpdateData(TRUE))
        return;
    // The clear-list row starts no search: it empties and saves the text history, empties the box
    // and leaves the dialog open.
    if (m_strText == m_strClearListItem) {
        m_recentTexts.RemoveAll();
        m_recentTexts.Save();
        ::SendMessageW(GetDlgItem(IDC_FIND_TEXT), CB_RESETCONTENT, 0, 0);
        return;
    }
    // Flags and histories are saved only for a search that goes ahead, with the location as
    // CheckLocation left it.
    WriteFlags();
    m_recentTexts.Add(m_strText);
    m_recentLocations.Add(m_strLocation);
    m_recentTexts.Save();
    m_recentLocations.Save();
    // The caller gets an empty location for the whole registry; the history keeps the visible
    // entry.
    if (EqualsNoCase(m_strLocation, m_strAllKeys))
        m_strLocation.clear();
    ReleaseAutoComplete(&m_pAutoComplete);
    EndDialog(IDOK);
}

void CFindDlg::WriteFlags() const
{
    CWinApp* app = AfxGetApp();
    for (const FlagSetting& flag : kFlagSettings)
        app->WriteProfileInt(kFlagsSection, flag.name, this->*flag.member);
}

LRESULT CFindDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The completion holds the edit field: it goes with the dialog, however it closes.
    if (message == WM_DESTROY)
        ReleaseAutoComplete(&m_pAutoComplete);
    return CDialog::WindowProc(message, wParam, lParam);
}
