// The value list's in-place editing through the real main window: F2 and Shift+F2
// open the editor, Enter, Escape and focus loss end it, and the commit writes to
// the key and value the edit began on whatever moved meanwhile.
#include "tests/app/ValueListFixture.h"

#include <string>

#include "document/ValueDlg.h"
#include "framework/Dialog.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "res/listcmds.h"
#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"
#include "tests/app/StoredValue.h"
#include "valuelist/CellEdit.h"

using namespace valuelisttest;
using testsupport::Bytes;
using testsupport::CapturedBoxes;
using testsupport::kAlt;
using testsupport::kShift;
using testsupport::Le;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;
using testsupport::Sz;
using testsupport::TypeText;

using Stored = testsupport::StoredValue;

namespace valuelisttest {

// In-place editing through the real list.
class ListEditTest : public ValueListTest {
protected:
    // Selects the named row alone and opens the editor with the key (F2 or Shift+F2).
    CCellEdit* EditByKey(const std::wstring& name, unsigned modifiers)
    {
        // FindRow searches the name column from row 0 and gives -1 when no row matches. It uses
        // EXPECT rather than ASSERT because this helper returns a pointer. A missing row therefore
        // ends up as a null editor, which the caller's ASSERT_NE then stops on.
        const int row = FindRow(name);
        EXPECT_LE(0, row) << "no row " << testing::PrintToString(name);
        m_list->SelectItem(row);
        // The list takes the focus before the key press so that F2 reaches it. The tests show that
        // modifiers 0 open the name cell (sub-item 0) and kShift opens the data column's cell.
        SetFocus(List());
        PressKey(List(), VK_F2, modifiers);
        return m_list->GetCellEdit();
    }

    // Replaces the editor's text as the user types it (a long text is set at once).
    static void Type(CCellEdit* edit, const std::wstring& text)
    {
        // Above 300 characters the whole text is set in one call instead of key by key, which
        // keeps the 16,383-character names quick. Setting it this way replaces the old text, so no
        // selection step is needed.
        if (text.size() > 300) {
            SetWindowTextW(edit->m_hWnd, text.c_str());
            return;
        }
        // Selecting everything first makes the typed text replace the editor's initial text. An
        // empty text is produced by pressing Delete on that selection, because typing nothing
        // would leave the old text in place.
        SendMessageW(edit->m_hWnd, EM_SETSEL, 0, -1);
        if (text.empty())
            PressKey(edit->m_hWnd, VK_DELETE);
        else
            TypeText(edit->m_hWnd, text);
    }

    // Reads the stored type and bytes, or that the value is absent, straight from the scratch key
    // rather than from the list.
    Stored ReadValue(const std::wstring& name) const { return testsupport::ReadStoredValue(m_key.Key(), name); }
    void ClearValues()
    {
        // Each pass enumerates index 0 and deletes that value, so the remaining values shift down
        // into it. The loop ends when enumeration fails, as it does once the key has no values.
        // Length is reset each pass because RegEnumValueW overwrites it; 16384 holds a
        // 16,383-character name plus its terminator.
        while (true) {
            wchar_t name[16384];
            DWORD length = 16384;
            if (RegEnumValueW(m_key.Key(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            RegDeleteValueW(m_key.Key(), name);
        }
    }
};

}  // namespace valuelisttest

TEST_F(ListEditTest, F2RenamesTheSelectedValueInPlace)
{
    // A second value is present so the test can check that the rename leaves it untouched.
    ASSERT_TRUE(m_key.SetString(L"", L"alpha", L"one"));
    ASSERT_TRUE(m_key.SetString(L"", L"beta", L"two"));
    OpenShown();
    CapturedBoxes boxes;
    CCellEdit* edit = EditByKey(L"alpha", 0);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(0, edit->GetSubItem());
    EXPECT_EQ(L"alpha", edit->GetInitText());
    // The row is taken before the commit so that Cell(row, 0) checks that the same row now shows
    // the new name.
    const int row = FindRow(L"alpha");
    Type(edit, L"omega");
    PressKey(edit->m_hWnd, VK_RETURN);

    // Enter both writes and closes the editor, so the list has no live editor afterwards.
    EXPECT_EQ(nullptr, m_list->GetCellEdit());
    EXPECT_EQ((Stored{true, REG_SZ, Sz(L"one")}), ReadValue(L"omega"));
    EXPECT_FALSE(ReadValue(L"alpha").exists);
    EXPECT_EQ(L"omega", Cell(row, 0));
    EXPECT_EQ((Stored{true, REG_SZ, Sz(L"two")}), ReadValue(L"beta"));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ListEditTest, DataEditedInPlaceKeepsTheValuesTypeAndRefusesTextThatDoesNotConvert)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes before;
        const wchar_t* typed;
        // An empty after means the value must keep its before bytes and the commit must show
        // exactly one message.
        Bytes after;  // empty: unchanged, with a message
        UINT message;
    };
    // 4294967295 is the largest DWORD, and 4294967296 overflows it by one and is refused. REG_NONE
    // data is edited as hex bytes, the same way REG_BINARY is.
    const Case cases[] = {
        {"number in hex", REG_DWORD, Le(5, 4), L"0x10", Le(16, 4), 0},
        {"number in decimal", REG_DWORD, Le(5, 4), L"4294967295", Le(0xFFFFFFFF, 4), 0},
        {"big number", REG_QWORD, Le(1, 8), L"12345678901", Le(12345678901ull, 8), 0},
        {"string", REG_SZ, Sz(L"x"), L"new text", Sz(L"new text"), 0},
        {"expandable string", REG_EXPAND_SZ, Sz(L"%A%"), L"%B%\\c", Sz(L"%B%\\c"), 0},
        {"bytes", REG_BINARY, Bytes{0x01}, L"0a ff 10", Bytes{0x0a, 0xff, 0x10}, 0},
        {"letters for a number", REG_DWORD, Le(5, 4), L"abc", {}, IDS_NOT_A_NUMBER},
        {"a number too big", REG_DWORD, Le(5, 4), L"4294967296", {}, IDS_NOT_A_NUMBER},
        {"a number then letters", REG_QWORD, Le(7, 8), L"12ab", {}, IDS_NOT_A_NUMBER},
        {"letters for bytes", REG_BINARY, Bytes{0x01}, L"zz top", {}, IDS_NOT_HEX_BYTES},
        {"letters for no type", REG_NONE, Bytes{0x02}, L"hello", {}, IDS_NOT_HEX_BYTES},
    };
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a key holding only v. Navigate makes the list reread the key, so
        // its row matches the fresh type.
        ClearValues();
        ASSERT_TRUE(m_key.SetValue(L"", L"v", c.type, c.before.data(), static_cast<DWORD>(c.before.size())));
        Navigate(m_key.Path());
        CapturedBoxes boxes;
        CCellEdit* edit = EditByKey(L"v", kShift);
        ASSERT_NE(nullptr, edit);
        // Shift+F2 opens the data column, whose index the list itself reports.
        EXPECT_EQ(m_list->GetDataColumn(), edit->GetSubItem());
        Type(edit, c.typed);
        PressKey(edit->m_hWnd, VK_RETURN);
        if (c.message == 0) {
            EXPECT_EQ((Stored{true, c.type, c.after}), ReadValue(L"v"));
            EXPECT_TRUE(boxes.Texts().empty());
        } else {
            EXPECT_EQ((Stored{true, c.type, c.before}), ReadValue(L"v"));
            // The expected message is the resource string followed directly by the typed text, for
            // example IDS_NOT_A_NUMBER's text and then "abc".
            EXPECT_EQ(std::vector<std::wstring>{LoadStr(c.message) + c.typed}, boxes.Texts());
        }
    }
}

TEST_F(ListEditTest, EscapeAndAnUnchangedTextWriteNothingAndAVanishedValueIsWrittenAsAString)
{
    ASSERT_TRUE(m_key.SetDword(L"", L"n", 5));
    OpenShown();
    // Escape after typing.
    CCellEdit* edit = EditByKey(L"n", kShift);
    ASSERT_NE(nullptr, edit);
    Type(edit, L"99");
    // Escape discards the typed 99, so the DWORD 5 stays as it was.
    PressKey(edit->m_hWnd, VK_ESCAPE);
    EXPECT_EQ((Stored{true, REG_DWORD, Le(5, 4)}), ReadValue(L"n"));

    // Enter on the text as it began: the value deleted meanwhile stays deleted.
    edit = EditByKey(L"n", kShift);
    ASSERT_NE(nullptr, edit);
    // The value is deleted while the editor is open. Because the text is unchanged, Enter writes
    // nothing and does not recreate the value.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key.Key(), L"n"));
    PressKey(edit->m_hWnd, VK_RETURN);
    EXPECT_FALSE(ReadValue(L"n").exists);

    // A changed text for a value that vanished meanwhile: the registry has no type
    // for it any more, so it becomes a string.
    ASSERT_TRUE(m_key.SetDword(L"", L"n", 5));
    Navigate(m_key.Path());
    edit = EditByKey(L"n", kShift);
    ASSERT_NE(nullptr, edit);
    // With the value gone, the typed 7 has no type to convert to, so it is stored as the REG_SZ
    // "7".
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key.Key(), L"n"));
    Type(edit, L"7");
    PressKey(edit->m_hWnd, VK_RETURN);
    EXPECT_EQ((Stored{true, REG_SZ, Sz(L"7")}), ReadValue(L"n"));
}

TEST_F(ListEditTest, AnEditCommitsToTheKeyItBeganOnWhenTheDocumentMovesAway)
{
    // Other has its own v, so a write that wrongly followed the document to the new key would show
    // up there.
    ASSERT_TRUE(m_key.CreateSubKey(L"Other"));
    const std::wstring other = m_key.Path() + L"\\Other";
    for (BOOL dataColumn : {FALSE, TRUE}) {
        SCOPED_TRACE(dataColumn ? "data" : "name");
        ClearValues();
        ASSERT_TRUE(m_key.SetString(L"", L"v", L"here"));
        ASSERT_TRUE(m_key.SetString(L"Other", L"v", L"there"));
        OpenShown();
        // The cast gives both branches of the conditional the same type: 0 opens the name cell,
        // kShift the data cell.
        CCellEdit* edit = EditByKey(L"v", dataColumn ? static_cast<unsigned>(kShift) : 0u);
        ASSERT_NE(nullptr, edit);
        Type(edit, L"changed");
        // A move that takes no focus (Back, a bookmark): the editor is still open.
        ASSERT_TRUE(m_list->IsCellEditOpen());
        // Navigating ends the edit. Right afterwards the write is expected on the first key, not
        // on Other, where the document now is.
        Navigate(other);
        ASSERT_EQ(other, std::wstring(m_doc->GetPath()));

        CEzReg otherKey(other);
        EXPECT_TRUE(otherKey.QueryValue(L"v"));
        EXPECT_EQ(L"there", otherKey.GetValueText());
        // In the name case, Other must gain no value called changed.
        EXPECT_FALSE(otherKey.QueryValue(L"changed"));
        if (dataColumn)
            EXPECT_EQ((Stored{true, REG_SZ, Sz(L"changed")}), ReadValue(L"v"));
        else
            EXPECT_EQ((Stored{true, REG_SZ, Sz(L"here")}), ReadValue(L"changed"));
        Close();
    }
}

TEST_F(ListEditTest, ClickingAColumnHeaderWhileEditingCommitsToTheEditedValue)
{
    for (BOOL dataColumn : {FALSE, TRUE}) {
        SCOPED_TRACE(dataColumn ? "data" : "name");
        ClearValues();
        // Listed b, a, c: a sort on the name moves a to another row.
        ASSERT_TRUE(m_key.SetString(L"", L"b", L"B"));
        ASSERT_TRUE(m_key.SetString(L"", L"a", L"A"));
        ASSERT_TRUE(m_key.SetString(L"", L"c", L"C"));
        // Each pass opens a fresh window, and Close at the end of the pass tears it down again.
        OpenShown();
        CCellEdit* edit = EditByKey(L"a", dataColumn ? static_cast<unsigned>(kShift) : 0u);
        ASSERT_NE(nullptr, edit);
        Type(edit, L"z");
        ASSERT_TRUE(m_list->IsCellEditOpen());
        // Clicking header 0 sorts by name, which moves a from the second row to the first. The
        // commit has to follow the edited value, not the row it was on.
        ClickHeader(0);

        EXPECT_EQ(nullptr, m_list->GetCellEdit());
        if (dataColumn) {
            EXPECT_EQ((Stored{true, REG_SZ, Sz(L"z")}), ReadValue(L"a"));
        } else {
            EXPECT_EQ((Stored{true, REG_SZ, Sz(L"A")}), ReadValue(L"z"));
            EXPECT_FALSE(ReadValue(L"a").exists);
        }
        EXPECT_EQ((Stored{true, REG_SZ, Sz(L"B")}), ReadValue(L"b"));
        EXPECT_EQ((Stored{true, REG_SZ, Sz(L"C")}), ReadValue(L"c"));
        // Exactly three values must remain, so the rename neither duplicated nor dropped one.
        EXPECT_EQ(3u, Names().size());
        Close();
    }
}

TEST_F(ListEditTest, RenamesToBadNamesShowAMessageAndLoseNothing)
{
    // 16,383 characters is the longest value name accepted here. One character more is refused
    // with CheckValueName's message.
    const std::wstring longest(16383, L'n');
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring message;  // "" when the rename goes through without one
        std::wstring stored;   // the name the value has afterwards
    };
    // TAKEN clashes with taken because names compare without regard to letter case. ORIG, by
    // contrast, is a rename of the value itself and goes through with no message.
    const std::vector<Case> cases = {
        {"empty", L"", LoadStr(IDS_EMPTY_NAME), L"orig"},
        {"16,384 characters", std::wstring(16384, L'x'), CEzReg::CheckValueName(std::wstring(16384, L'x').c_str()),
         L"orig"},
        {"taken in other letter case", L"TAKEN", LoadStr(IDS_VALUE_EXISTS) + L"TAKEN", L"orig"},
        {"the same name", L"orig", L"", L"orig"},
        {"other letter case", L"ORIG", L"", L"ORIG"},
        {"255 characters", std::wstring(255, L'a'), L"", std::wstring(255, L'a')},
        {"256 characters", std::wstring(256, L'b'), L"", std::wstring(256, L'b')},
        {"16,383 characters", longest, L"", longest},
    };
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearValues();
        ASSERT_TRUE(m_key.SetString(L"", L"orig", L"data"));
        ASSERT_TRUE(m_key.SetString(L"", L"taken", L"keep"));
        Navigate(m_key.Path());
        CapturedBoxes boxes;
        CCellEdit* edit = EditByKey(L"orig", 0);
        ASSERT_NE(nullptr, edit);
        Type(edit, c.typed);
        PressKey(edit->m_hWnd, VK_RETURN);

        EXPECT_EQ(c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message},
                  boxes.Texts());
        // The data has to be found under the name the case expects, whether that is the old name
        // or the new one.
        EXPECT_EQ((Stored{true, REG_SZ, Sz(L"data")}), ReadValue(c.stored));
        EXPECT_EQ((Stored{true, REG_SZ, Sz(L"keep")}), ReadValue(L"taken"));
        CEzReg reg(m_key.Path());
        std::vector<std::wstring> names;
        for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
            names.emplace_back(reg.m_szValueName);
        // Exactly two values must exist. Since std::find compares case-sensitively, the stored
        // name must also keep the spelling typed, such as ORIG.
        EXPECT_EQ(2u, names.size());
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), c.stored));  // spelled as typed
    }
}

TEST_F(ListEditTest, KeyRowsAreRenamedUnderTheKeyNameRules)
{
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring message;
        std::wstring stored;  // the subkey's name afterwards
    };
    const std::vector<Case> cases = {
        {"empty", L"", CEzReg::CheckKeyName(L""), L"sub"},
        {"a backslash", L"x\\y", CEzReg::CheckKeyName(L"x\\y"), L"sub"},
        {"256 characters", std::wstring(256, L'k'), CEzReg::CheckKeyName(std::wstring(256, L'k').c_str()), L"sub"},
        {"taken in other letter case", L"OTHER", LoadStr(IDS_KEY_EXISTS) + L"OTHER", L"sub"},
        {"255 characters", std::wstring(255, L'k'), L"", std::wstring(255, L'k')},
        {"a free name", L"renamed", L"", L"renamed"},
    };
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes sub and any key already carrying this case's expected name. That way each case
        // starts with a fresh sub and a free target; the results are ignored when nothing is
        // there.
        RegDeleteTreeW(m_key.Key(), c.stored.c_str());
        RegDeleteTreeW(m_key.Key(), L"sub");
        ASSERT_TRUE(m_key.SetString(L"sub", L"inside", L"kept"));
        ASSERT_TRUE(m_key.CreateSubKey(L"other"));
        Navigate(m_key.Path());
        // A key row as the search results show one: the subkey of the current key.
        ASSERT_LE(0, m_list->InsertRow(L"sub", L"", REG_NONE, ROW_KEY));
        CapturedBoxes boxes;
        CCellEdit* edit = EditByKey(L"sub", 0);
        ASSERT_NE(nullptr, edit);
        Type(edit, c.typed);
        PressKey(edit->m_hWnd, VK_RETURN);

        EXPECT_EQ(c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message},
                  boxes.Texts());
        CEzReg moved(m_key.Path() + L"\\" + c.stored);
        EXPECT_TRUE(moved.QueryValue(L"inside"));
        // sub still exists only when the rename was refused and the stored name is still sub.
        EXPECT_EQ(c.stored == L"sub", m_key.HasSubKey(L"sub"));
        EXPECT_TRUE(m_key.HasSubKey(L"other"));
    }
}

TEST_F(ListEditTest, AFinishedEditorIsNoLongerOpenAndEndEditThenOpensTheValue)
{
    ASSERT_TRUE(m_key.SetString(L"", L"v", L"text"));
    OpenShown();
    CCellEdit* edit = EditByKey(L"v", 0);
    ASSERT_NE(nullptr, edit);
    EXPECT_TRUE(m_list->IsCellEditOpen());
    PressKey(edit->m_hWnd, VK_ESCAPE);
    EXPECT_FALSE(m_list->IsCellEditOpen());
    EXPECT_EQ(nullptr, m_list->GetCellEdit());

    // With no live editor, the command that ends an edit opens the value instead.
    int shown = 0;
    // The handler counts each dialog shown and cancels it at once. The previous handler is
    // restored afterwards.
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& dialog) {
        ++shown;
        dialog.EndDialog(IDCANCEL);
    });
    // SendMessage runs the command before it returns. With no editor open, the value dialog is
    // expected to appear exactly once.
    m_frame->SendMessage(WM_COMMAND, ID_END_EDIT);
    SetDialogShownHandler(std::move(previous));
    EXPECT_EQ(1, shown);
}

TEST_F(ListEditTest, ScrollingCommitsAndCloses)
{
    // Sixty values, v00 to v59, give the list more rows than one page so that SB_PAGEDOWN really
    // scrolls.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(m_key.SetString(L"", Format(L"v%02d", i).c_str(), L"x"));
    OpenShown();
    CCellEdit* edit = EditByKey(L"v00", kShift);
    ASSERT_NE(nullptr, edit);
    Type(edit, L"scrolled");
    // Scrolling while the editor is open commits the typed text and closes the editor.
    SendMessageW(List(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_FALSE(m_list->IsCellEditOpen());
    EXPECT_EQ((Stored{true, REG_SZ, Sz(L"scrolled")}), ReadValue(L"v00"));
}

TEST_F(ListEditTest, AMultiStringOpenedInPlaceAndLeftUnchangedKeepsItsLines)
{
    // The explicit length of 9 keeps the embedded nulls. Enter on the unchanged text must leave
    // the multi-string's bytes exactly as they were.
    const Bytes lines = testsupport::Utf16(std::wstring(L"one\0two\0\0", 9));
    ASSERT_TRUE(m_key.SetValue(L"", L"lines", REG_MULTI_SZ, lines.data(), static_cast<DWORD>(lines.size())));
    OpenShown();
    CapturedBoxes boxes;
    CCellEdit* edit = EditByKey(L"lines", kShift);
    ASSERT_NE(nullptr, edit);
    PressKey(edit->m_hWnd, VK_RETURN);
    EXPECT_EQ((Stored{true, REG_MULTI_SZ, lines}), ReadValue(L"lines"));
    EXPECT_TRUE(boxes.Texts().empty());
}

// Shift+F2 on data too long to edit, with the real keyboard: the cell's editor holds
// only the start of the data, read-only, as the value editor shows it; keys typed
// into it and Enter write nothing.
TEST_F(ListEditTest, ShiftF2OnDataTooLongToEditShowsItsStartReadOnlyAndWritesNothing)
{
    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
        std::wstring start;  // the editor's text begins with it
    };
    // The fill byte is i*7 + i/256. For i = 0 to 3 this gives 0, 7, 14 and 21, which is the
    // expected start "00 07 0e 15".
    Bytes binary(1024 * 1024);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<BYTE>(i * 7 + i / 256);
    const Case cases[] = {
        {L"binary", REG_BINARY, binary, L"00 07 0e 15"},
        {L"string", REG_SZ, Sz(std::wstring(100000, L'q')), L"qqqq"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(m_key.SetValue(L"", c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const int row = FindRow(c.name);
        ASSERT_LE(0, row);
        m_list->SelectItem(row);
        // RealInput sends real keyboard input, which goes to the foreground window. That is why
        // the frame is brought forward before the list takes the focus.
        SetForegroundWindow(*m_frame);
        SetFocus(List());
        CapturedBoxes boxes;

        testsupport::RealInput open;
        // Play sends Shift+F2 and then waits until the list reports a cell editor, or fails with
        // the given label.
        open.Key(VK_F2, kShift).WaitFor([&] { return m_list->GetCellEdit() != nullptr; }, L"the cell's editor");
        ASSERT_TRUE(open.Play()) << open.Failure();
        CCellEdit* edit = m_list->GetCellEdit();
        ASSERT_NE(nullptr, edit);
        const std::wstring shown = testsupport::WindowText(edit->m_hWnd);
        // Only the start of the data is shown, never more than kShownStartChars characters, and
        // the edit control is read-only.
        EXPECT_LE(shown.size(), CValueDlg::kShownStartChars);
        EXPECT_EQ(c.start, shown.substr(0, c.start.size()));
        EXPECT_NE(0, GetWindowLongW(edit->m_hWnd, GWL_STYLE) & ES_READONLY);

        testsupport::RealInput typing;
        typing.Type(L"ab").Key(VK_RETURN).WaitFor([&] { return !m_list->IsCellEditOpen(); }, L"the editor closed");
        ASSERT_TRUE(typing.Play()) << typing.Failure();
        // After the typed keys and Enter, the value keeps its original type and bytes and no
        // message is shown.
        EXPECT_EQ((Stored{true, c.type, c.data}), ReadValue(c.name));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}
