// The find dialog from the program's own resources, driven by messages: its
// captions, the location box's entries and icons, the text history with its clear
// item, the stored check boxes, and the check of a typed location.
#include "search/FindDlg.h"

#include "document/RecentStrings.h"
#include "document/RegistryACList.h"
#include "framework/App.h"
#include "tests/TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMissing = 12345;  // GetProfileInt's default: the value is not stored

// Profile entry names below "SearchFlags", one per check box. The tests index them in step with
// kFlagBoxes and with the six-element vectors of the store test, so reordering one list without
// the others pairs a name with the wrong box.
const wchar_t* const kFlagNames[] = {L"Key", L"ValueName", L"String", L"MultiString", L"Binary", L"Case sensitive"};
// The boxes of those settings, in the same order.
const int kFlagBoxes[] = {IDC_FIND_KEY_NAMES,  IDC_FIND_VALUE_NAMES, IDC_FIND_STRINGS,
                          IDC_FIND_MULTI_STRINGS, IDC_FIND_BINARY, IDC_FIND_CASE_SENSITIVE};

// One row of the location box as read back. Text and both image indexes are compared together, so
// a wrong icon fails a test as surely as a wrong text.
struct LocationEntry {
    std::wstring text;
    int image;
    int selectedImage;
    bool operator==(const LocationEntry& other) const
    {
        return text == other.text && image == other.image && selectedImage == other.selectedImage;
    }
};
// Lets gtest print an entry in failure messages. The stream is narrow, so characters above 127
// become '?', and an accented text shows only in part.
void PrintTo(const LocationEntry& entry, std::ostream* os)
{
    for (wchar_t c : entry.text)
        *os << static_cast<char>(c < 128 ? c : '?');
    *os << " (" << entry.image << ", " << entry.selectedImage << ")";
}

// Settings are wiped before and after each test, so no stored flag or history leaks from one test
// into the next. The scratch key below CURRENT_USER gives a real key path to pass as a location.
class FindDlgTest : public testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    // MFC's WriteProfileString with a null entry removes the whole section. All three of the
    // dialog's stored sections therefore start out absent.
    static void ClearSettings()
    {
        for (const wchar_t* section : {L"SearchFlags", L"RecentLocation", L"RecentString"})
            AfxGetApp()->WriteProfileString(section, nullptr, nullptr);
    }

    // kMissing is the default, so a result of 12345 means the dialog never wrote the entry, which
    // is distinct from a stored 0.
    static int Stored(const wchar_t* section, const wchar_t* entry)
    {
        return static_cast<int>(AfxGetApp()->GetProfileInt(section, entry, kMissing));
    }

    // Loads a fresh list from the stored settings. The result is what a later dialog would see,
    // not the open dialog's in-memory state.
    static std::vector<std::wstring> StoredList(const wchar_t* name, BOOL caseSensitive, BOOL trim)
    {
        CRecentStrings list(name, caseSensitive, trim);
        list.Load();
        return std::vector<std::wstring>(list.begin(), list.end());
    }

    // Adds the texts last to first, so the vector's first element is stored as newest. The
    // text-box test depends on this: history {b, A} must list b above A.
    static void StoreTexts(const std::vector<std::wstring>& texts)
    {
        CRecentStrings list(MRU_STRING, TRUE, FALSE);
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            list.Add(*it);
        list.Save();
    }

    // Reads each extended item with CBEM_GETITEMW into a 260-character buffer. A longer text would
    // come back cut to 259 characters.
    static std::vector<LocationEntry> LocationEntries(CDialog& dialog)
    {
        std::vector<LocationEntry> entries;
        const LRESULT count = SendToItem(dialog, IDC_FIND_LOCATION, CB_GETCOUNT);
        for (LRESULT index = 0; index < count; ++index) {
            wchar_t text[260] = L"";
            COMBOBOXEXITEMW item = {};
            item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
            item.iItem = index;
            item.pszText = text;
            item.cchTextMax = 260;
            SendToItem(dialog, IDC_FIND_LOCATION, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            entries.push_back({text, item.iImage, item.iSelectedImage});
        }
        return entries;
    }

    // Each string is sized by CB_GETLBTEXTLEN before it is read. std::wstring keeps room for the
    // terminator past its length, so the copied text and its null both fit.
    static std::vector<std::wstring> TextItems(CDialog& dialog)
    {
        std::vector<std::wstring> items;
        const LRESULT count = SendToItem(dialog, IDC_FIND_TEXT, CB_GETCOUNT);
        for (LRESULT index = 0; index < count; ++index) {
            std::wstring text(static_cast<size_t>(SendToItem(dialog, IDC_FIND_TEXT, CB_GETLBTEXTLEN, index)), L'\0');
            SendToItem(dialog, IDC_FIND_TEXT, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
            items.push_back(text);
        }
        return items;
    }

    // The ComboBoxEx owns a separate edit child; typed text lives there, not in the combo window.
    static HWND LocationEdit(CDialog& dialog)
    {
        return reinterpret_cast<HWND>(SendToItem(dialog, IDC_FIND_LOCATION, CBEM_GETEDITCONTROL));
    }

    // Setting the edit's text selects no list item. On OK the dialog must take the location from
    // the typed text alone.
    static void TypeLocation(CDialog& dialog, const std::wstring& text)
    {
        ::SetWindowTextW(LocationEdit(dialog), text.c_str());
    }

    ScratchKey m_key{L"FindDlg"};
};

}  // namespace

// RunScripted hands the lambda the live dialog. Every capture is made inside it, because the
// windows are gone once the Cancel click ends the dialog.
TEST_F(FindDlgTest, ShowsItsFrenchCaptions)
{
    CFindDlg dlg;
    std::wstring caption;
    std::vector<std::wstring> labels;
    std::vector<std::wstring> captions;
    std::wstring locationClass;

    INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        caption = WindowText(d.m_hWnd);
        // Walks the direct children in z-order, so the IDC_STATIC labels come out in the order the
        // resource lays them out.
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::GetDlgCtrlID(child) == IDC_STATIC)
                labels.push_back(WindowText(child));
        }
        for (int id : {IDC_FIND_CASE_SENSITIVE, IDC_FIND_KEY_NAMES, IDC_FIND_VALUE_NAMES, IDC_FIND_STRINGS,
                       IDC_FIND_BINARY, IDOK, IDCANCEL, IDC_FIND_MULTI_STRINGS})
            captions.push_back(WindowText(d.GetDlgItem(id)));
        wchar_t className[64] = L"";
        ::GetClassNameW(d.GetDlgItem(IDC_FIND_LOCATION), className, 64);
        locationClass = className;
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"Chercher dans la base de registre", caption);
    EXPECT_EQ((std::vector<std::wstring>{L"&Chercher le texte:", L"Chercher à partir des clés:", L"&Sélection rapide",
                                         L"Chercher dans:"}),
              labels);
    EXPECT_EQ((std::vector<std::wstring>{L"&Respecter la casse", L"les &noms de clé", L"les noms de &valeur",
                                         L"les valeurs &chaines", L"REG_BINARY (hexadecimal search)", L"OK",
                                         L"Annuler", L"les au&tres valeurs"}),
              captions);
    // The other location tests rely on CBEM_ messages and item images, which only the extended
    // combo class answers.
    EXPECT_EQ(L"ComboBoxEx32", locationClass);
}

// The caller's location is added below the fixed entries, yet index 0 stays selected. The older
// history entry follows the caller's location.
TEST_F(FindDlgTest, TheLocationBoxStartsWithTheRootsAndAllKeysSelectedWhateverTheCallerGave)
{
    // An older history entry stays below the fixed ones, after the caller's location.
    CRecentLocations older(MRU_LOCATION);
    older.Add(L"USERS\\.DEFAULT");
    older.Save();
    CFindDlg dlg;
    dlg.m_strLocation = m_key.Path();
    std::vector<LocationEntry> entries;
    LRESULT selected = -2;
    std::wstring editText;
    bool completion = false;

    RunScripted(dlg, [&](CDialog& d) {
        entries = LocationEntries(d);
        selected = SendToItem(d, IDC_FIND_LOCATION, CB_GETCURSEL);
        editText = WindowText(LocationEdit(d));
        completion = dlg.m_pAutoComplete != nullptr && GetAutoCompleteLists(dlg.m_pAutoComplete).size() == 2;
        for (IEnumString* list : GetAutoCompleteLists(dlg.m_pAutoComplete))
            list->Release();
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    // Six fixed entries, plus the caller's location, plus one older history entry, make 8. Each
    // root has its own image index, and "All registry keys" uses 7.
    ASSERT_EQ(8u, entries.size());
    const std::vector<LocationEntry> fixed = {{L"All registry keys", 7, 7}, {L"CURRENT_USER", 2, 2},
                                              {L"USERS", 4, 4},             {L"LOCAL_MACHINE", 3, 3},
                                              {L"CLASSES_ROOT", 0, 0},      {L"CURRENT_CONFIG", 1, 1}};
    EXPECT_EQ(fixed, std::vector<LocationEntry>(entries.begin(), entries.begin() + 6));
    EXPECT_EQ(m_key.Path(), entries[6].text);
    EXPECT_EQ(L"USERS\\.DEFAULT", entries[7].text);
    EXPECT_EQ(0, selected);
    EXPECT_EQ(L"All registry keys", editText);
    EXPECT_TRUE(completion);
    EXPECT_EQ(nullptr, dlg.m_pAutoComplete);  // released when the dialog closed
    // Cancel writes no history.
    EXPECT_EQ(std::vector<std::wstring>{L"USERS\\.DEFAULT"}, StoredList(MRU_LOCATION, FALSE, TRUE));
}

TEST_F(FindDlgTest, TheTextBoxListsTheHistoryWithTheClearItemBelowIt)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> history;
        std::vector<std::wstring> items;
    };
    // With no history the clear item is absent as well; otherwise it always comes last.
    const Case cases[] = {
        {"no history", {}, {}},
        {"one entry", {L"Run"}, {L"Run", CFindDlg::kClearListItem}},
        {"two entries, newest first", {L"b", L"A"}, {L"b", L"A", CFindDlg::kClearListItem}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        StoreTexts(c.history);
        CFindDlg dlg;
        dlg.m_strText = L"typed";
        std::vector<std::wstring> items;
        std::wstring shown;
        RunScripted(dlg, [&](CDialog& d) {
            items = TextItems(d);
            shown = WindowText(d.GetDlgItem(IDC_FIND_TEXT));
            SendToItem(d, IDCANCEL, BM_CLICK);
        });
        EXPECT_EQ(c.items, items);
        // The caller's text shows in the edit whatever the history holds.
        EXPECT_EQ(L"typed", shown);
    }
}

TEST_F(FindDlgTest, OkStoresTheBoxesAndBothHistoriesCancelStoresNothing)
{
    struct Case {
        const char* name;
        std::vector<int> stored;   // the six settings before (kMissing: not stored)
        std::vector<int> clicked;  // boxes clicked
        bool ok;
        std::vector<int> shown;    // the boxes' checks when the dialog opened
        std::vector<int> expected; // the six settings after
    };
    // All six settings absent. For this case the dialog's defaults are checked for key names,
    // value names and strings, and unchecked for the other three.
    const std::vector<int> none(6, kMissing);
    const Case cases[] = {
        {"first start, defaults kept", none, {}, true, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        {"every box turned over", none, {IDC_FIND_KEY_NAMES, IDC_FIND_VALUE_NAMES, IDC_FIND_STRINGS,
                                         IDC_FIND_MULTI_STRINGS, IDC_FIND_BINARY, IDC_FIND_CASE_SENSITIVE},
         true, {1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
        {"stored values shown", {0, 1, 0, 1, 0, 1}, {}, true, {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}},
        {"cancel after changes", {0, 1, 0, 1, 0, 1}, {IDC_FIND_KEY_NAMES, IDC_FIND_BINARY}, false,
         {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        // Only entries other than kMissing are written, so the first two cases start with
        // "SearchFlags" absent.
        for (size_t i = 0; i < 6; ++i) {
            if (c.stored[i] != kMissing)
                AfxGetApp()->WriteProfileInt(L"SearchFlags", kFlagNames[i], c.stored[i]);
        }
        CFindDlg dlg;
        dlg.m_strText = L"needle";
        dlg.m_strLocation = m_key.Path();
        std::vector<int> shown;
        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            for (int box : kFlagBoxes)
                shown.push_back(static_cast<int>(SendToItem(d, box, BM_GETCHECK)));
            for (int box : c.clicked)
                SendToItem(d, box, BM_CLICK);
            // The caller's location is further down the list: chosen from there.
            const LRESULT index = SendToItem(d, IDC_FIND_LOCATION, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(m_key.Path().c_str()));
            SendToItem(d, IDC_FIND_LOCATION, CB_SETCURSEL, static_cast<WPARAM>(index));
            SendToItem(d, c.ok ? IDOK : IDCANCEL, BM_CLICK);
        });
        EXPECT_EQ(c.ok ? IDOK : IDCANCEL, result);
        EXPECT_EQ(c.shown, shown);
        std::vector<int> stored;
        for (const wchar_t* name : kFlagNames)
            stored.push_back(Stored(L"SearchFlags", name));
        EXPECT_EQ(c.expected, stored);
        if (c.ok) {
            EXPECT_EQ(std::vector<std::wstring>{L"needle"}, StoredList(MRU_STRING, TRUE, FALSE));
            // The chosen location first, then the fixed entries as the box showed them.
            EXPECT_EQ((std::vector<std::wstring>{m_key.Path(), L"All registry keys", L"CURRENT_USER", L"USERS",
                                                 L"LOCAL_MACHINE", L"CLASSES_ROOT", L"CURRENT_CONFIG"}),
                      StoredList(MRU_LOCATION, FALSE, TRUE));
            EXPECT_EQ(m_key.Path(), dlg.m_strLocation);
            EXPECT_EQ(L"needle", dlg.m_strText);
        } else {
            EXPECT_TRUE(StoredList(MRU_STRING, TRUE, FALSE).empty());
            EXPECT_TRUE(StoredList(MRU_LOCATION, FALSE, TRUE).empty());
        }
    }
}

TEST_F(FindDlgTest, ATypedLocationBecomesTheKeyPathItNamesOrAsks)
{
    ASSERT_TRUE(m_key.SetString(L"Sub", L"Value", L"data"));
    const std::wstring question = L"\ndoes not represent a valid Registry Key. Would you like to search under "
                                  L"CURRENT_USER?";
    struct Case {
        const char* name;
        std::wstring typed;   // "" keeps "All registry keys" selected
        int answer;           // to the question, if one comes
        bool asked;
        INT_PTR result;
        std::wstring location;  // after OK
    };
    const std::wstring sub = m_key.Path() + L"\\Sub";
    // "a value path" separates key and value with a tab. "a value named as a key" names a value
    // that exists but is no subkey, so it is still asked about; Yes falls back to CURRENT_USER.
    const Case cases[] = {
        {"all keys as selected", L"", IDYES, false, IDOK, L""},
        {"all keys typed in lower case", L"all registry keys", IDYES, false, IDOK, L""},
        {"abbreviated root", L"HKCU\\" + m_key.SubPath() + L"\\Sub", IDYES, false, IDOK, sub},
        {"trailing backslash", sub + L"\\", IDYES, false, IDOK, sub},
        {"no such key, yes", m_key.Path() + L"\\NoSuchKey", IDYES, true, IDOK, L"CURRENT_USER"},
        {"no such key, no", m_key.Path() + L"\\NoSuchKey", IDNO, true, kDialogLeftOpen, L""},
        {"not a path at all", L"not a registry path", IDNO, true, kDialogLeftOpen, L""},
        {"a value path", sub + L"\tValue", IDNO, true, kDialogLeftOpen, L""},
        {"a value named as a key", sub + L"\\Value", IDYES, true, IDOK, L"CURRENT_USER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        // Answers each message box with c.answer and records its text and style. An answer of No
        // leaves the dialog open, so the script returns and the result is kDialogLeftOpen.
        CapturedBoxes boxes(c.answer);
        CFindDlg dlg;
        bool focusOnLocation = false;
        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            if (!c.typed.empty())
                TypeLocation(d, c.typed);
            SendToItem(d, IDOK, BM_CLICK);
            // Focus is read inside the script while the dialog still exists. It may sit on the
            // combo or on its edit child, so both count.
            HWND focus = ::GetFocus();
            focusOnLocation = focus != nullptr && (focus == d.GetDlgItem(IDC_FIND_LOCATION) ||
                                                   ::IsChild(d.GetDlgItem(IDC_FIND_LOCATION), focus));
        });
        EXPECT_EQ(c.result, result);
        ASSERT_EQ(c.asked ? 1u : 0u, boxes.Requests().size());
        if (c.asked) {
            EXPECT_EQ(c.typed + question, boxes.Texts()[0]);
            // The 0xFF mask keeps only the button and icon bits (MB_YESNO is 0x4, MB_ICONQUESTION
            // is 0x20). Default-button and modality flags therefore do not affect the check.
            EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Requests()[0].type & 0xFF);
        }
        if (c.result == IDOK) {
            EXPECT_EQ(c.location, dlg.m_strLocation);
            // The history keeps the location as it was taken: "All registry keys" by
            // its name, in the spelling chosen.
            const std::wstring allKeys = c.typed.empty() ? L"All registry keys" : c.typed;
            // For example, typing "all registry keys" leaves m_strLocation empty, while the
            // history's first entry keeps that lower-case spelling.
            EXPECT_EQ(c.location.empty() ? allKeys : c.location, StoredList(MRU_LOCATION, FALSE, TRUE)[0]);
        } else {
            EXPECT_TRUE(focusOnLocation);
            // A dialog left open has saved no check boxes, so "Key" is still unstored.
            EXPECT_EQ(kMissing, Stored(L"SearchFlags", L"Key"));
        }
    }
}

TEST_F(FindDlgTest, TheClearItemEmptiesTheTextHistoryAndKeepsTheDialogOpen)
{
    StoreTexts({L"first", L"second"});
    AfxGetApp()->WriteProfileInt(L"SearchFlags", L"Binary", 0);
    CFindDlg dlg;
    std::vector<std::wstring> itemsAfter;
    std::wstring textAfter;
    bool stillOpen = false;
    INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        SendToItem(d, IDC_FIND_BINARY, BM_CLICK);
        // With two history entries, index 2 is the clear item, because it follows them.
        SendToItem(d, IDC_FIND_TEXT, CB_SETCURSEL, 2);  // the clear item
        SendToItem(d, IDOK, BM_CLICK);
        stillOpen = ::IsWindow(d.m_hWnd) && ::IsWindowVisible(d.m_hWnd);
        itemsAfter = TextItems(d);
        textAfter = WindowText(d.GetDlgItem(IDC_FIND_TEXT));
    });
    EXPECT_EQ(kDialogLeftOpen, result);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(itemsAfter.empty());
    EXPECT_EQ(L"", textAfter);
    EXPECT_TRUE(StoredList(MRU_STRING, TRUE, FALSE).empty());
    EXPECT_EQ(kMissing, Stored(L"RecentString", L"0"));
    // The boxes are not saved by it.
    EXPECT_EQ(0, Stored(L"SearchFlags", L"Binary"));
}
