// The address bar in the real main window, driven with the keys and clicks a user
// gives it: typed paths and Enter or the Go button, the autocomplete's suggestions,
// the drop-down list of earlier texts, and whatever else may land in the field.
#include "app/AddressBar.h"
#include "app/MainFrame.h"
#include "document/RegistryACList.h"
#include "document/RecentStrings.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/app/RealInput.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::PressKey;
using testsupport::PumpLikeLoop;
using testsupport::TypeText;
using Texts = std::vector<std::wstring>;

// The texts for a failure message, long ones cut short with their length.
std::string Abbreviated(const Texts& texts)
{
    std::string out;
    for (const std::wstring& text : texts) {
        std::string shown;
        for (wchar_t c : text.substr(0, 60))
            shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        if (text.size() > 60)
            shown += "... (" + std::to_string(text.size()) + " characters)";
        out += "[" + shown + "] ";
    }
    return out;
}

const wchar_t kGoToSection[] = L"RecentGoTo";

// Keys below the scratch key: Alpha\Beta (two values, no subkeys), Alpha\Bravo.
class AddressBarTest : public testsupport::CMainWindowTest {
protected:
    AddressBarTest() : CMainWindowTest({kGoToSection, L"RecentPath"}) {}

    void SetUp() override
    {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(m_key.SetString(L"Alpha\\Beta", L"First", L"one"));
        ASSERT_TRUE(m_key.SetDword(L"Alpha\\Beta", L"Second", 2));
        ASSERT_TRUE(m_key.CreateSubKey(L"Alpha\\Bravo"));
    }

    // The main window at the scratch key, shown, with the keys in the address field.
    CMainFrame* Open()
    {
        CMainFrame* frame = OpenWindow(m_key.Path());
        if (frame == nullptr || frame->GetAddressBar() == nullptr)
            return nullptr;
        ShowWindow(*frame, SW_SHOW);
        SetForegroundWindow(*frame);
        SetFocus(Edit());
        PumpLikeLoop();
        return frame;
    }

    CMainFrame* Frame() const { return m_template->Frame(); }
    CVestuDoc* Document() const { return m_template->Document(); }
    CAddressContainer* Bar() const { return Frame()->GetAddressBar(); }
    CComboBoxHA* Combo() const { return Bar()->GetCombo(); }
    HWND Edit() const { return Combo()->GetEditCtrl(); }
    std::wstring Path() const { return Document()->GetPath(); }
    BOOL SuggestionsShown() const { return IsAutoCompleteDropDownVisible(&Bar()->m_pAutoComplete); }

    // The scratch key's path as a user types it, with the abbreviated root.
    std::wstring Typed(const std::wstring& relative) const { return L"HKCU\\" + m_key.SubPath() + relative; }
    std::wstring Internal(const std::wstring& relative) const { return m_key.Path() + relative; }

    // Empties the field and types the text key by key.
    void Type(const std::wstring& text)
    {
        SetWindowTextW(Edit(), L"");
        TypeText(Edit(), text);
    }

    Texts StoredGoTo() const
    {
        Texts texts;
        for (int n = 0; n < CRecentStrings::MAX_ENTRIES; ++n) {
            std::wstring text = m_app->GetProfileString(kGoToSection, Format(L"%d", n).c_str(), L"");
            if (!text.empty())
                texts.push_back(std::move(text));
        }
        return texts;
    }
    void StoreGoTo(const Texts& texts)
    {
        for (size_t n = 0; n < texts.size(); ++n)
            m_app->WriteProfileString(kGoToSection, Format(L"%d", static_cast<int>(n)).c_str(), texts[n].c_str());
    }

    Texts ListItems() const
    {
        Texts items;
        for (int i = 0; i < Combo()->GetCount(); ++i)
            items.push_back(Combo()->GetItemText(i));
        return items;
    }
    void DropDown(BOOL show)
    {
        Combo()->SendMessage(CB_SHOWDROPDOWN, show);
        PumpLikeLoop();
    }
    // The open drop-down list's own window, in which the mouse picks an entry.
    HWND DroppedList() const
    {
        COMBOBOXINFO info = {sizeof(info)};
        return GetComboBoxInfo(Combo()->GetComboBoxCtrl(), &info) ? info.hwndList : nullptr;
    }
    static LPARAM ItemCentre(HWND list, int index)
    {
        RECT rect = {};
        SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    static void Click(HWND hwnd, LPARAM at)
    {
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
        PumpLikeLoop();
    }

    // The document is at path and every part of the window shows it.
    void ExpectShownAt(const std::wstring& path) const
    {
        EXPECT_EQ(path, Path());
        CLeftView* tree = Frame()->GetLeftView();
        EXPECT_EQ(path, tree->GetItemPath(tree->GetSelectedItem()));
        EXPECT_EQ(Format(L"%s %s %s ", m_app->m_strAppName.c_str(), Document()->GetTitleSuffix().c_str(), path.c_str()),
                  Frame()->GetWindowText());
        EXPECT_EQ(path, Combo()->GetText());
    }

    testsupport::ScratchKey m_key{L"AddressBar"};
};

}  // namespace

TEST_F(AddressBarTest, EnterOrGoMovesEveryPaneToTheTypedPathAndPutsTheTextFirst)
{
    enum class How { Enter, GoButton };
    for (How how : {How::Enter, How::GoButton}) {
        SCOPED_TRACE(how == How::Enter ? "Enter" : "Go button");
        StoreGoTo({L"Older"});
        ASSERT_NE(nullptr, Open());
        Type(Typed(L"\\Alpha\\Beta\\"));
        ASSERT_EQ(Typed(L"\\Alpha\\Beta\\"), Combo()->GetText());
        if (how == How::Enter) {
            PressKey(Edit(), VK_RETURN);
        } else {
            const int go = static_cast<int>(Bar()->SendMessage(TB_COMMANDTOINDEX, ID_ADDRESS_GO));
            RECT button = {};
            ASSERT_TRUE(Bar()->GetItemRect(go, &button));
            Click(*Bar(), MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2));
        }

        ExpectShownAt(Internal(L"\\Alpha\\Beta"));
        CVestuView* list = Frame()->GetListView();
        EXPECT_GE(list->FindItemByText(L"First", 0), 0);
        EXPECT_GE(list->FindItemByText(L"Second", 0), 0);
        // The text as typed, without its trailing backslash, in front of the older one.
        EXPECT_EQ(Texts({Typed(L"\\Alpha\\Beta"), L"Older"}), StoredGoTo());
        EXPECT_EQ(Internal(L"\\Alpha\\Beta"), Document()->GetHistory().GetAt(0));
        ClearSettings();
    }
}

TEST_F(AddressBarTest, EnterWhileSuggestionsShowClosesThemAndGoesToTheFieldsText)
{
    const struct {
        const wchar_t* name;
        std::wstring typed;
        UINT key;  // pressed once the suggestions show, before Enter
        int presses;
        std::wstring field;  // the text Enter goes to
        std::wstring path;   // where the document ends; "" for where it was
    } cases[] = {
        // The second suggestion, chosen with the arrow keys.
        {L"chosen suggestion", Typed(L"\\Alpha\\B"), VK_DOWN, 2, Typed(L"\\Alpha\\Bravo"), Internal(L"\\Alpha\\Bravo")},
        // What the autocomplete appended taken back: a text that names no key.
        {L"unresolved text", L"HKEY_C", VK_BACK, 1, L"HKEY_C", L""},
    };
    ASSERT_NE(nullptr, Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.typed);
        for (int i = 0; i < c.presses; ++i)
            PressKey(Edit(), c.key);
        ASSERT_TRUE(SuggestionsShown());
        ASSERT_EQ(c.field, Combo()->GetText());

        const std::wstring before = Path();
        PressKey(Edit(), VK_RETURN);
        EXPECT_FALSE(SuggestionsShown());
        EXPECT_EQ(c.field, StoredGoTo().at(0));
        if (c.path.empty()) {
            EXPECT_EQ(before, Path());
            EXPECT_EQ(c.field, Combo()->GetText());  // kept for the user to correct
        } else {
            ExpectShownAt(c.path);
        }
    }
}

TEST_F(AddressBarTest, ATextAlreadyListedInOtherCaseMovesToTheFrontInTheNewSpelling)
{
    std::wstring lower = Typed(L"\\Alpha");
    CharLowerW(lower.data());
    StoreGoTo({L"One", lower, L"Two"});
    ASSERT_NE(nullptr, Open());
    Type(Typed(L"\\Alpha"));
    PressKey(Edit(), VK_RETURN);
    EXPECT_EQ(Internal(L"\\Alpha"), Path());
    EXPECT_EQ(Texts({Typed(L"\\Alpha"), L"One", L"Two"}), StoredGoTo());
}

TEST_F(AddressBarTest, TheDropDownListsTheStoredTextsNewestFirstAndAPickMovesWithoutReordering)
{
    const Texts stored = {Internal(L"\\Alpha\\Beta"), L"Somewhere", Internal(L"\\Alpha")};
    StoreGoTo(stored);
    ASSERT_NE(nullptr, Open());
    DropDown(TRUE);
    EXPECT_EQ(stored, ListItems());
    DropDown(FALSE);

    // Added behind the frame's back, as the go-to dialog does: shown at the next opening.
    CRecentLocations other(MRU_GOTO);
    other.Load();
    other.Add(Typed(L"\\Alpha\\Bravo\\"));
    other.Save();
    Texts expected = stored;
    expected.insert(expected.begin(), Typed(L"\\Alpha\\Bravo"));
    DropDown(TRUE);
    EXPECT_EQ(expected, ListItems());
    DropDown(FALSE);

    // The mouse clicks an entry, or the entry is highlighted (as the list's keys do) and Enter pressed.
    enum class Pick { Click, HighlightAndEnter };
    const struct {
        Pick pick;
        int index;
        std::wstring path;
    } cases[] = {
        {Pick::Click, 3, Internal(L"\\Alpha")},
        {Pick::HighlightAndEnter, 0, Internal(L"\\Alpha\\Bravo")},
        {Pick::Click, 1, Internal(L"\\Alpha\\Beta")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        DropDown(TRUE);
        HWND list = DroppedList();
        ASSERT_TRUE(list != nullptr && IsWindowVisible(list));
        if (c.pick == Pick::Click) {
            Click(list, ItemCentre(list, c.index));
        } else {
            Combo()->SendMessage(CB_SETCURSEL, c.index);
            PressKey(Edit(), VK_RETURN);
        }
        EXPECT_FALSE(IsWindowVisible(list));
        ExpectShownAt(c.path);
        EXPECT_EQ(expected, StoredGoTo());
    }
}

TEST_F(AddressBarTest, EnterInAnEmptyFieldDoesNothing)
{
    ASSERT_NE(nullptr, Open());
    const Texts history(Document()->GetHistory().begin(), Document()->GetHistory().end());
    SetWindowTextW(Edit(), L"");
    PressKey(Edit(), VK_RETURN);
    EXPECT_EQ(Internal(L""), Path());
    EXPECT_EQ(L"", Combo()->GetText());
    EXPECT_EQ(history, Texts(Document()->GetHistory().begin(), Document()->GetHistory().end()));
    EXPECT_TRUE(StoredGoTo().empty());
}

TEST_F(AddressBarTest, AnyTextOrPasteGoesToTheClosestKeyOrChangesNothing)
{
    const std::wstring longName(100000, L'x');
    const std::wstring longPaste(100000, L'y');
    // Thousands of levels below an existing key, a slash in every fourth name.
    std::wstring missingLevels = Typed(L"\\Alpha");
    for (int level = 0; missingLevels.size() < 100000; ++level)
        missingLevels += Format(level % 4 == 3 ? L"\\Mime%05d/type" : L"\\Missing%05d", level);
    missingLevels.resize(100000);
    // Longer than any key's path can be: it names no key.
    std::wstring tooLong = Typed(L"\\Alpha");
    while (tooLong.size() <= MAX_KEY_PATH_TEXT_LENGTH)
        tooLong += L"\\Alpha";
    enum class Into { SetText, Paste };
    const struct {
        const wchar_t* name;
        Into into;
        std::wstring text;
        std::wstring path;  // "" for the location as it was
        bool listed;        // the text is put in front of the list
    } cases[] = {
        {L"names no key", Into::SetText, L"NoSuchRoot\\Whatever", L"", true},
        {L"100,000 characters", Into::SetText, longName, L"", true},
        {L"100,000 characters pasted", Into::Paste, longPaste, L"", true},
        {L"a key, then a name of 100,000 characters", Into::SetText, Typed(L"\\Alpha\\") + longName,
         Internal(L"\\Alpha"), true},
        {L"a key, then 100,000 characters of missing levels", Into::SetText, missingLevels, Internal(L"\\Alpha"),
         true},
        {L"longer than any key path", Into::SetText, tooLong, L"", true},
        {L"control characters inside names", Into::SetText, Typed(L"\\Al\x01pha\x7F\\Be\x1Bta"),
         Internal(L"\\Alpha\\Beta"), true},
        {L"a value name after a tab", Into::SetText, Typed(L"\\Alpha\\Beta\tFirst"), Internal(L"\\Alpha\\Beta"),
         true},
        {L"control characters only", Into::SetText, L"\x01\x02\x1B", L"", true},
        {L"blanks only", Into::SetText, L"   ", L"", false},
    };
    ASSERT_NE(nullptr, Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document()->NavigateTo(nullptr, Internal(L"").c_str(), TRUE);
        const Texts before = StoredGoTo();
        if (c.into == Into::SetText) {
            SetWindowTextW(Edit(), c.text.c_str());
        } else {
            SetWindowTextW(Edit(), L"");
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (c.text.size() + 1) * sizeof(wchar_t));
            ASSERT_NE(nullptr, memory);
            std::copy(c.text.c_str(), c.text.c_str() + c.text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
            GlobalUnlock(memory);
            ASSERT_TRUE(OpenClipboard(*Frame()));
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, memory);
            CloseClipboard();
            SendMessageW(Edit(), WM_PASTE, 0, 0);
            PumpLikeLoop();
        }
        // The field takes the whole text, and that goes to the document and the list.
        const std::wstring field = Combo()->GetText();
        ASSERT_TRUE(field == c.text) << Abbreviated({field});

        PressKey(Edit(), VK_RETURN);
        EXPECT_EQ(c.path.empty() ? Internal(L"") : c.path, Path());
        if (c.path.empty())
            EXPECT_TRUE(field == Combo()->GetText()) << Abbreviated({Combo()->GetText()});
        else
            ExpectShownAt(c.path);
        Texts expected = before;
        if (c.listed)
            expected.insert(expected.begin(), field);
        const Texts stored = StoredGoTo();
        EXPECT_TRUE(expected == stored) << Abbreviated(expected) << "\nstored: " << Abbreviated(stored);
    }
}

TEST_F(AddressBarTest, TheAutocompleteClosesItsKeyWhenTheFieldLosesTheFocusAndAfterAMove)
{
    ASSERT_NE(nullptr, Open());
    std::vector<IEnumString*> lists = GetAutoCompleteLists(Bar()->m_pAutoComplete);
    ASSERT_EQ(2u, lists.size());
    auto* names = static_cast<CRegistryACList*>(lists[0]);
    enum class Event { FocusLoss, Move };
    for (Event event : {Event::FocusLoss, Event::Move}) {
        SCOPED_TRACE(event == Event::FocusLoss ? "focus loss" : "move");
        SetFocus(Edit());
        PumpLikeLoop();
        if (event == Event::Move) {
            // Away from the field first, so that only the move can close the key.
            SetFocus(*Frame()->GetLeftView());
            PumpLikeLoop();
        }
        // Half read, as a shell that fetches proposals as it needs them leaves it.
        names->Expand(Typed(L"\\Alpha\\").c_str());
        LPOLESTR proposal = nullptr;
        ULONG fetched = 0;
        ASSERT_EQ(S_OK, names->Next(1, &proposal, &fetched));
        CoTaskMemFree(proposal);
        ASSERT_NE(nullptr, names->m_pEnum);
        const HKEY held = names->m_pEnum->m_hKey;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(held, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr));

        if (event == Event::FocusLoss)
            SetFocus(*Frame()->GetLeftView());
        else
            Document()->NavigateTo(nullptr, Internal(L"\\Alpha").c_str(), TRUE);
        PumpLikeLoop();
        EXPECT_EQ(nullptr, names->m_pEnum);
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryInfoKeyW(held, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    for (IEnumString* list : lists)
        list->Release();
}

TEST_F(AddressBarTest, TheAutocompleteIsAttachedWhenTheFieldFirstGetsTheFocus)
{
    // A window whose field never had the focus has spent nothing on suggestions.
    CMainFrame* frame = OpenWindow(m_key.Path());
    ASSERT_NE(nullptr, frame);
    ShowWindow(*frame, SW_SHOW);
    SetForegroundWindow(*frame);
    SetFocus(*frame->GetLeftView());
    PumpLikeLoop();
    ASSERT_NE(nullptr, Bar());
    EXPECT_EQ(nullptr, Bar()->m_pAutoComplete);

    // The first focus attaches it in time for the first key typed.
    SetFocus(Edit());
    PumpLikeLoop();
    IAutoComplete* attached = Bar()->m_pAutoComplete;
    ASSERT_NE(nullptr, attached);
    Type(Typed(L"\\Alpha\\B"));
    EXPECT_TRUE(SuggestionsShown());

    // Later focus changes keep the same one.
    SetFocus(*frame->GetLeftView());
    PumpLikeLoop();
    SetFocus(Edit());
    PumpLikeLoop();
    EXPECT_EQ(attached, Bar()->m_pAutoComplete);
}

TEST_F(AddressBarTest, AWiderWindowWidensOnlyTheComboBox)
{
    ASSERT_NE(nullptr, Open());
    CAddressContainer* bar = Bar();
    const auto widths = [bar] {
        std::vector<LONG> result;
        for (int index = 0; index < bar->GetCount(); ++index) {
            RECT item = {};
            bar->GetItemRect(index, &item);
            result.push_back(item.right - item.left);
        }
        RECT combo = {};
        GetWindowRect(*bar->GetCombo(), &combo);
        result.push_back(combo.right - combo.left);
        return result;
    };
    SetWindowPos(*Frame(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpLikeLoop();
    const std::vector<LONG> narrow = widths();
    SetWindowPos(*Frame(), nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpLikeLoop();
    const std::vector<LONG> wide = widths();
    ASSERT_EQ(4u, wide.size());
    EXPECT_EQ(narrow[0], wide[0]);  // Up
    EXPECT_EQ(narrow[2], wide[2]);  // Go
    EXPECT_EQ(200, wide[1] - narrow[1]);  // the placeholder takes all the new room
    EXPECT_EQ(200, wide[3] - narrow[3]);  // and so does the combo box
}

TEST_F(AddressBarTest, CtrlASelectsTheFieldAndCtrlBackspaceDeletesTheWordBeforeTheCaret)
{
    ASSERT_NE(nullptr, Open());
    const struct {
        const wchar_t* name;
        std::wstring text;
        DWORD start;  // the selection before the key (start == end: the caret)
        DWORD end;
        UINT key;
        std::wstring after;
        DWORD afterStart;
        DWORD afterEnd;
    } cases[] = {
        {L"Ctrl+A", L"CURRENT_USER\\Software", 21, 21, 'A', L"CURRENT_USER\\Software", 0, 21},
        {L"Ctrl+A over a part", L"CURRENT_USER\\Software", 2, 5, 'A', L"CURRENT_USER\\Software", 0, 21},
        {L"last part", L"CURRENT_USER\\Software\\Wine", 26, 26, VK_BACK, L"CURRENT_USER\\Software\\", 22, 22},
        {L"part and its backslash", L"CURRENT_USER\\Software\\", 22, 22, VK_BACK, L"CURRENT_USER\\", 13, 13},
        {L"word after a blank", L"CURRENT_USER\\My Key", 19, 19, VK_BACK, L"CURRENT_USER\\My ", 16, 16},
        {L"caret inside", L"CURRENT_USER\\Software\\Wine", 21, 21, VK_BACK, L"CURRENT_USER\\\\Wine", 13, 13},
        {L"single word", L"HKCU", 4, 4, VK_BACK, L"", 0, 0},
        {L"at the start", L"HKCU", 0, 0, VK_BACK, L"HKCU", 0, 0},
        {L"selection", L"CURRENT_USER\\Software", 13, 21, VK_BACK, L"CURRENT_USER\\", 13, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(Edit(), c.text.c_str());
        SendMessageW(Edit(), EM_SETSEL, c.start, c.end);
        PressKey(Edit(), c.key, testsupport::kCtrl);
        EXPECT_EQ(c.after, Combo()->GetText());
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(c.afterStart, start);
        EXPECT_EQ(c.afterEnd, end);
    }

    // What is typed after Ctrl+A replaces the whole text, and only that goes to the list.
    SetWindowTextW(Edit(), L"CURRENT_USER\\Software");
    PressKey(Edit(), 'A', testsupport::kCtrl);
    TypeText(Edit(), Typed(L"\\Alpha"));
    EXPECT_EQ(Typed(L"\\Alpha"), Combo()->GetText());
    PressKey(Edit(), VK_ESCAPE);  // the suggestions close
    PressKey(Edit(), VK_RETURN);
    ExpectShownAt(Internal(L"\\Alpha"));
    EXPECT_EQ(Texts({Typed(L"\\Alpha")}), StoredGoTo());
}

TEST_F(AddressBarTest, EscapePutsBackTheCurrentLocationWhereverTheMoveCameFrom)
{
    ASSERT_NE(nullptr, Open());
    // To a key through the bar, then to its parent by a click in the tree.
    Type(Typed(L"\\Alpha\\Beta"));
    PressKey(Edit(), VK_ESCAPE);  // closes the suggestions only
    EXPECT_EQ(Typed(L"\\Alpha\\Beta"), Combo()->GetText());
    PressKey(Edit(), VK_RETURN);
    ExpectShownAt(Internal(L"\\Alpha\\Beta"));
    CLeftView* tree = Frame()->GetLeftView();
    HTREEITEM parent = tree->GetParentItem(tree->GetSelectedItem());
    RECT label = {};
    memcpy(&label, &parent, sizeof(parent));  // the rectangle carries the item in
    ASSERT_TRUE(tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    Click(tree->m_hWnd, MAKELPARAM((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    ExpectShownAt(Internal(L"\\Alpha"));

    SetFocus(Edit());
    SendMessageW(Edit(), EM_SETSEL, 0, -1);
    TypeText(Edit(), L"x");
    ASSERT_EQ(L"x", Combo()->GetText());
    PressKey(Edit(), VK_ESCAPE);
    ExpectShownAt(Internal(L"\\Alpha"));
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(Internal(L"\\Alpha").size(), end);
}

// The bar's tooltip is made when the pointer first comes over the bar: a user who
// points at the field with the mouse, with no tooltip made before, gets the "Address"
// tip and prompt all the same.
TEST_F(AddressBarTest, PointingAtTheFieldWithTheMouseShowsTheAddressTip)
{
    ASSERT_NE(nullptr, Open());
    const auto visibleTip = [] {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                wchar_t name[64] = L"";
                GetClassNameW(window, name, 64);
                if (_wcsicmp(name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window))
                    return TRUE;
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    RECT field = {};
    ASSERT_TRUE(GetClientRect(Edit(), &field));
    RECT list = {};
    ASSERT_TRUE(GetClientRect(Frame()->GetListView()->m_hWnd, &list));
    testsupport::RealInput input;
    input.MoveTo(testsupport::ScreenPoint(Frame()->GetListView()->m_hWnd, {list.right / 2, list.bottom / 2}))
        .Pause(100)
        .MoveTo(testsupport::ScreenPoint(Edit(), {field.right / 2, field.bottom / 2}))
        .Pause(50)
        .MoveTo(testsupport::ScreenPoint(Edit(), {field.right / 2 + 3, field.bottom / 2}))
        .WaitFor([&] { return visibleTip() != nullptr; }, L"the tooltip over the field");
    ASSERT_TRUE(input.Play()) << std::string(input.Failure().begin(), input.Failure().end());
    EXPECT_EQ(L"Address", Frame()->GetStatusBar().GetPaneText(0));
}

// The pointer over the combo box is over its windows, not over the bar: each of them
// is a tool of the bar's tooltip, which shows "Address", and while the tip shows the
// status bar shows the same prompt.
TEST_F(AddressBarTest, TheComboBoxAndTheWindowsInsideItShowTheAddressTipAndPrompt)
{
    ASSERT_NE(nullptr, Open());
    HWND tip = reinterpret_cast<HWND>(Bar()->SendMessage(TB_GETTOOLTIPS));
    ASSERT_NE(nullptr, tip);
    const struct {
        const wchar_t* name;
        HWND window;
    } cases[] = {
        {L"field", Edit()},
        {L"list button", Combo()->GetComboBoxCtrl()},
        {L"combo box", Combo()->m_hWnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.window);
        // The tool under a point of the window, as the tooltip finds it.
        RECT client = {};
        GetClientRect(c.window, &client);
        TTHITTESTINFOW hit = {};
        hit.hwnd = c.window;
        hit.pt = {client.right / 2, client.bottom / 2};
        hit.ti.cbSize = sizeof(hit.ti);
        ASSERT_TRUE(SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
        wchar_t text[80] = L"";
        hit.ti.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&hit.ti));
        EXPECT_STREQ(L"Address", text);

        NMHDR header = {tip, hit.ti.uId, TTN_SHOW};
        Bar()->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(L"Address", Frame()->GetStatusBar().GetPaneText(0));
        header.code = TTN_POP;
        Bar()->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(LoadStr(IDS_IDLE_TEXT), Frame()->GetStatusBar().GetPaneText(0));
    }
}
