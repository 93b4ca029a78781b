#include "tests/app/ValueListFixture.h"

#include <algorithm>
#include <map>

#include "core/Options.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "search/RegFindView.h"

using namespace valuelisttest;
using testsupport::Bytes;

namespace {

// A value of every kind the pane shows differently, with what its row shows in each
// number format (decimal, lower-case hex, upper-case hex).
struct ValueCase {
    const wchar_t* name;
    DWORD type;
    Bytes data;
    const wchar_t* typeText;
    const wchar_t* text[3];
    int nameImage;
    int dataImage;
};

std::wstring ModuleReference(UINT id)
{
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return Format(L"@%s,-%u", module, id);
}

std::vector<ValueCase> EveryType()
{
    using testsupport::Le;
    using testsupport::Sz;
    using testsupport::Utf16;
    const wchar_t* guid = L"{12345678-1234-1234-1234-123456789ABC}";
    return {
        {L"", REG_SZ, Sz(L"default"), L"REG_SZ", {L"default", L"default", L"default"}, IMAGE_SZ, I_IMAGENONE},
        {L"Path", REG_EXPAND_SZ, Sz(L"%TEMP%\\x"), L"REG_EXPAND_SZ", {L"%TEMP%\\x", L"%TEMP%\\x", L"%TEMP%\\x"},
         IMAGE_EXPAND_SZ, I_IMAGENONE},
        {L"Bytes", REG_BINARY, Bytes{0x01, 0xab, 0xff}, L"REG_BINARY", {L"01 ab ff", L"01 ab ff", L"01 ab ff"},
         IMAGE_BINARY, I_IMAGENONE},
        {L"Number", REG_DWORD, Le(0xABCDEF12, 4), L"REG_DWORD", {L"2882400018", L"0xabcdef12", L"0xABCDEF12"},
         IMAGE_DWORD, I_IMAGENONE},
        {L"Big", REG_QWORD, Le(0x1234567890ABCDEFull, 8), L"REG_QWORD",
         {L"1311768467294899695", L"0x1234567890abcdef", L"0x1234567890ABCDEF"}, IMAGE_QWORD, I_IMAGENONE},
        {L"Lines", REG_MULTI_SZ, Utf16(std::wstring(L"one\0two\0\0", 9)), L"REG_MULTI_SZ",
         {L"one\r\ntwo", L"one\r\ntwo", L"one\r\ntwo"}, IMAGE_MULTI_SZ, I_IMAGENONE},
        {L"Nothing", REG_NONE, Bytes{0x05}, L"REG_NONE", {L"05", L"05", L"05"}, IMAGE_NONE_TYPE, I_IMAGENONE},
        {L"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes{0x12, 0x34, 0x56, 0x78}, L"REG_DWORD_BIG_ENDIAN",
         {L"12 34 56 78", L"12 34 56 78", L"12 34 56 78"}, IMAGE_OTHER_TYPE, I_IMAGENONE},
        {L"Twelve", 12, Bytes{0x0c}, L"0xc", {L"0c", L"0c", L"0c"}, IMAGE_OTHER_TYPE, I_IMAGENONE},
        {L"KeyLink", REG_SZ, Sz(L"HKLM\\Software"), L"REG_SZ", {L"HKLM\\Software", L"HKLM\\Software", L"HKLM\\Software"},
         IMAGE_SZ, IMAGE_KEY},
        {L"Class", REG_SZ, Sz(guid), L"REG_SZ", {guid, guid, guid}, IMAGE_SZ, IMAGE_GUID_LINK},
    };
}

class ValueRowsTest : public ValueListTest {
protected:
    void SetUp() override
    {
        ValueListTest::SetUp();
        m_previousFormat = g_nNumberFormat.load();
    }
    void TearDown() override
    {
        COptions::SetNumberFormat(static_cast<short>(m_previousFormat));
        ValueListTest::TearDown();
    }
    int m_previousFormat = 0;
};

}  // namespace

TEST_F(ValueRowsTest, RowsShowEveryTypeAndOptionsChangeReshowsNumbers)
{
    const std::vector<ValueCase> cases = EveryType();
    for (const ValueCase& c : cases)
        ASSERT_TRUE(m_key.SetValue(L"", c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    const std::wstring indirect = ModuleReference(57344);
    ASSERT_TRUE(m_key.SetString(L"", L"Indirect", indirect));

    COptions::SetNumberFormat(0);
    ASSERT_NE(nullptr, Open());
    for (short format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        if (format > 0) {
            COptions::SetNumberFormat(format);
            Hint(HINT_OPTIONS_CHANGED);
        }
        ASSERT_EQ(static_cast<int>(cases.size()) + 1, Count());
        std::map<std::wstring, Row> rows;
        for (int row = 0; row < Count(); ++row)
            rows[Cell(row, 0)] = RowAt(row);
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(1u, rows.count(c.name));
            const Row& row = rows[c.name];
            EXPECT_EQ(c.typeText, row.type);
            EXPECT_EQ(c.text[format], row.data);
            EXPECT_EQ(L"", row.info);
            EXPECT_EQ(c.nameImage, row.nameImage);
            EXPECT_EQ(c.dataImage, row.dataImage);
            EXPECT_EQ(c.type, m_list->GetItemType(FindRow(c.name)));
        }
        EXPECT_EQ(L"Tolvaren", rows[L"Indirect"].info);
        EXPECT_EQ(indirect, rows[L"Indirect"].data);
    }
}

TEST_F(ValueRowsTest, EveryRowIsAValueRowAndOutsideTheListThereIsNoRow)
{
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 1));
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(1, Count());
    EXPECT_EQ(ROW_VALUE, m_list->GetItemKind(0));
    EXPECT_EQ(ROW_VALUE, m_list->GetItemCommand(0));
    EXPECT_FALSE(m_list->IsKeyItem(0));
    EXPECT_EQ(ROW_NONE, m_list->GetItemKind(-1));
    EXPECT_EQ(ROW_NONE, m_list->GetItemKind(1));
    EXPECT_EQ(0, m_list->GetItemCommand(-1));
    EXPECT_TRUE(m_list->CanDropOnItem(-1));
    std::wstring path;
    m_list->GetItemPath(0, path);
    EXPECT_EQ(m_key.Path(), path);
}

TEST_F(ValueListTest, ComputerLevelAndKeysThatCannotBeOpenedShowNoRows)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Gone"));
    ASSERT_TRUE(m_key.SetDword(L"Gone", L"a", 1));
    ASSERT_NE(nullptr, Open(m_key.Path() + L"\\Gone"));
    ASSERT_EQ(1, Count());
    // The key goes while the document still stands on it.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key.Key(), L"Gone"));
    m_list->Reload();
    EXPECT_EQ(0, Count());

    ASSERT_TRUE(m_key.SetDword(L"", L"b", 1));
    Navigate(m_key.Path());
    ASSERT_EQ(1, Count());
    // The document at the computer level (where the tree's top item takes it).
    m_doc->OnKeyRenamed(nullptr, L"");
    Hint(HINT_PATH_CHANGED);
    EXPECT_EQ(0, Count());
}

TEST_F(ValueListTest, ReloadSelectsThePreviousNameElseItsPlaceElseTheFirstRow)
{
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_TRUE(m_key.CreateSubKey(L"Other"));
    for (const wchar_t* name : {L"x", L"BETA"})
        ASSERT_TRUE(m_key.SetDword(L"Other", name, 1));
    ASSERT_NE(nullptr, Open());

    // Nothing focused before: the first row.
    EXPECT_EQ(0, m_list->GetFocusedItem());
    EXPECT_EQ(1, SelectedCount());

    // The name again, without regard to case.
    ASSERT_TRUE(m_list->SelectItem(m_list->FindItemByText(L"beta", 0)));
    Navigate(m_key.Path() + L"\\Other");
    ASSERT_EQ(2, Count());
    EXPECT_EQ(L"BETA", Cell(m_list->GetFocusedItem(), 0));
    EXPECT_EQ(1, SelectedCount());

    // A name the key lacks: the same place, limited to the last row.
    Navigate(m_key.Path());
    ASSERT_TRUE(m_list->SelectItem(m_list->FindItemByText(L"Gamma", 0)));
    const int gamma = m_list->GetFocusedItem();
    Navigate(m_key.Path() + L"\\Other");
    EXPECT_EQ(std::min(gamma, 1), m_list->GetFocusedItem());
}

TEST_F(ValueListTest, SelectValueHintSelectsTheNamedRowOnly)
{
    for (const wchar_t* name : {L"One", L"Two"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_NE(nullptr, Open());
    DrainMessages();

    Hint(HINT_SELECT_VALUE, const_cast<wchar_t*>(L"two"));
    EXPECT_EQ(1, SelectedCount());
    EXPECT_EQ(L"Two", Cell(Selected(), 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, *m_frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(ID_FOCUS_RIGHT_PANE), msg.wParam);

    Hint(HINT_SELECT_VALUE, const_cast<wchar_t*>(L"Three"));
    EXPECT_EQ(0, SelectedCount());
    EXPECT_FALSE(PeekMessageW(&msg, *m_frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

TEST_F(ValueListTest, ActivationSelectsTheTopRowWhenNoneIsFocused)
{
    for (const wchar_t* name : {L"One", L"Two"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_NE(nullptr, Open());
    m_list->SelectItem(-1);
    ListView_SetItemState(List(), -1, 0, LVIS_FOCUSED);
    ASSERT_EQ(-1, m_list->GetFocusedItem());
    m_frame->SetActiveView(m_list);
    EXPECT_EQ(ListView_GetTopIndex(List()), m_list->GetFocusedItem());
    EXPECT_EQ(1, SelectedCount());
}

TEST_F(ValueListTest, FocusedStringDataIsTrimmedAndOnlyForStringTypes)
{
    ASSERT_TRUE(m_key.SetString(L"", L"Text", L"  padded \t"));
    ASSERT_TRUE(m_key.SetDword(L"", L"Number", 7));
    ASSERT_NE(nullptr, Open());
    std::wstring data;
    m_list->SelectItem(m_list->FindItemByText(L"Text", 0));
    m_list->GetFocusedStringData(data);
    EXPECT_EQ(L"padded", data);
    EXPECT_TRUE(m_list->HasFocusedStringData());
    m_list->SelectItem(m_list->FindItemByText(L"Number", 0));
    m_list->GetFocusedStringData(data);
    EXPECT_EQ(L"", data);
    EXPECT_FALSE(m_list->HasFocusedStringData());
}

TEST_F(ValueListTest, LongValueNamesAreListedWhereverTheyStand)
{
    testsupport::CapturedBoxes boxes;
    ASSERT_NE(nullptr, Open());
    for (const size_t length : testsupport::kLongValueNameLengths) {
        for (const testsupport::NamePlace place : testsupport::kNamePlaces) {
            SCOPED_TRACE(testing::Message() << length << " characters in place " << static_cast<int>(place));
            const std::wstring relative = Format(L"L%u_%d", static_cast<unsigned>(length), static_cast<int>(place));
            const std::vector<std::wstring> names = testsupport::NamesWithLongOne(length, place);
            for (const std::wstring& name : names)
                ASSERT_TRUE(m_key.SetDword(relative, name.c_str(), 1));
            Navigate(m_key.Path() + L"\\" + relative);
            ASSERT_EQ(m_key.Path() + L"\\" + relative, m_doc->GetPath());
            EXPECT_EQ(names, Names());
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}
