/*
 * Tests the value pane, the list of one registry key's values: the rows it shows for each value
 * type and number format, which row it selects after reloads, hints and activation, what string
 * data it gives for the focused row, and how cells with and without a link icon paint. Each test
 * writes values under the fixture's key m_key and opens the list with Open(). It then changes the
 * document with Navigate, Hint or Reload and reads the rows back through Count, Cell, RowAt and
 * FindRow. ValueRowsTest also puts back the global number format after each test, because its test
 * switches it.
 */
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
    // An empty name stands for the key's default value.
    const wchar_t* name;
    DWORD type;
    Bytes data;
    const wchar_t* typeText;
    // Indexed directly by the number format the test sets, so the entries must stay in the order
    // of formats 0, 1 and 2.
    const wchar_t* text[3];
    // nameImage is the icon of the name cell; dataImage is the data cell's link icon, or
    // kNoCellImage when the cell has none.
    int nameImage;
    int dataImage;
};

// Builds an indirect string reference of the form "@<path of the running executable>,-<id>". The
// test expects the row to show the reference itself as data and the resolved text in the info
// column.
std::wstring ModuleReference(UINT id)
{
    wchar_t module[MAX_PATH] = {};
    // A null module handle gives the executable's own path; the buffer starts zeroed, so a failed
    // call leaves an empty path.
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return Format(L"@%s,-%u", module, id);
}

// The order of the cases doesn't matter, because the test finds rows by name. Types with no text
// form of their own (REG_NONE, REG_DWORD_BIG_ENDIAN, type 12) show their bytes in hex. An unknown
// type's type text is its number in hex, so 12 shows as 0xc.
std::vector<ValueCase> EveryType()
{
    using testsupport::Le;
    using testsupport::Sz;
    using testsupport::Utf16;
    // A braced GUID as string data gets the GUID link icon in the data cell.
    const wchar_t* guid = L"{12345678-1234-1234-1234-123456789ABC}";
    return {
        {L"", REG_SZ, Sz(L"default"), L"REG_SZ", {L"default", L"default", L"default"}, IMAGE_SZ, kNoCellImage},
        // Expanded, the data is a full path: a link to a file or folder.
        {L"Path", REG_EXPAND_SZ, Sz(L"%TEMP%\\x"), L"REG_EXPAND_SZ", {L"%TEMP%\\x", L"%TEMP%\\x", L"%TEMP%\\x"},
         IMAGE_EXPAND_SZ, IMAGE_FILE_LINK},
        {L"Bytes", REG_BINARY, Bytes{0x01, 0xab, 0xff}, L"REG_BINARY", {L"01 ab ff", L"01 ab ff", L"01 ab ff"},
         IMAGE_BINARY, kNoCellImage},
        {L"Number", REG_DWORD, Le(0xABCDEF12, 4), L"REG_DWORD", {L"2882400018", L"0xabcdef12", L"0xABCDEF12"},
         IMAGE_DWORD, kNoCellImage},
        {L"Big", REG_QWORD, Le(0x1234567890ABCDEFull, 8), L"REG_QWORD",
         {L"1311768467294899695", L"0x1234567890abcdef", L"0x1234567890ABCDEF"}, IMAGE_QWORD, kNoCellImage},
        // A cell has one line: each line break shows as one blank.
        {L"Lines", REG_MULTI_SZ, Utf16(std::wstring(L"one\0two\0\0", 9)), L"REG_MULTI_SZ",
         {L"one two", L"one two", L"one two"}, IMAGE_MULTI_SZ, kNoCellImage},
        {L"Nothing", REG_NONE, Bytes{0x05}, L"REG_NONE", {L"05", L"05", L"05"}, IMAGE_NONE_TYPE, kNoCellImage},
        {L"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes{0x12, 0x34, 0x56, 0x78}, L"REG_DWORD_BIG_ENDIAN",
         {L"12 34 56 78", L"12 34 56 78", L"12 34 56 78"}, IMAGE_OTHER_TYPE, kNoCellImage},
        {L"Twelve", 12, Bytes{0x0c}, L"0xc", {L"0c", L"0c", L"0c"}, IMAGE_OTHER_TYPE, kNoCellImage},
        {L"KeyLink", REG_SZ, Sz(L"HKLM\\Software"), L"REG_SZ", {L"HKLM\\Software", L"HKLM\\Software", L"HKLM\\Software"},
         IMAGE_SZ, IMAGE_KEY},
        {L"Class", REG_SZ, Sz(guid), L"REG_SZ", {guid, guid, guid}, IMAGE_SZ, IMAGE_GUID_LINK},
    };
}

// Saves g_nNumberFormat before each test and restores it through COptions::SetNumberFormat
// afterwards, so a format switched inside a test can't leak into later tests.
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

// Checks every case in all three formats, plus one indirect value; 0xABCDEF12 must show as
// 2882400018 in decimal and 0x1234567890ABCDEF as 1311768467294899695.
TEST_F(ValueRowsTest, RowsShowEveryTypeAndOptionsChangeReshowsNumbers)
{
    const std::vector<ValueCase> cases = EveryType();
    for (const ValueCase& c : cases)
        ASSERT_TRUE(m_key.SetValue(L"", c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    // This extra value is why the row count below is cases.size() + 1.
    const std::wstring indirect = ModuleReference(57344);
    ASSERT_TRUE(m_key.SetString(L"", L"Indirect", indirect));

    // Decimal is set before opening, so the first pass (format 0) checks rows built without any
    // hint.
    COptions::SetNumberFormat(0);
    ASSERT_NE(nullptr, Open());
    for (short format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        if (format > 0) {
            COptions::SetNumberFormat(format);
            // Later formats reach the open list only through this hint, and the rows must show the
            // new format after it.
            Hint(HINT_OPTIONS_CHANGED);
        }
        ASSERT_EQ(static_cast<int>(cases.size()) + 1, Count());
        std::map<std::wstring, Row> rows;
        // Rows are keyed by the name cell, so each case is found by name whatever the list's
        // order.
        for (int row = 0; row < Count(); ++row)
            rows[Cell(row, 0)] = RowAt(row);
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(1u, rows.count(c.name));
            const Row& row = rows[c.name];
            EXPECT_EQ(c.typeText, row.type);
            EXPECT_EQ(c.text[format], row.data);
            // Only the indirect value has info text.
            EXPECT_EQ(L"", row.info);
            EXPECT_EQ(c.nameImage, row.nameImage);
            EXPECT_EQ(c.dataImage, row.dataImage);
            // GetItemType reports the raw registry type, which is 12 for the unknown one.
            EXPECT_EQ(c.type, m_list->GetItemType(FindRow(c.name)));
        }
        // In every format the indirect value shows the resolved text as info and its unchanged
        // reference as data.
        EXPECT_EQ(L"Tolvaren", rows[L"Indirect"].info);
        EXPECT_EQ(indirect, rows[L"Indirect"].data);
    }
}

// A value row reports ROW_VALUE as both kind and command. Indices outside the rows (-1 and
// Count()) report ROW_NONE and command 0, and a value row's item path is its key's path.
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
    // -1 is the space with no row, where a drop is accepted.
    EXPECT_TRUE(m_list->CanDropOnItem(-1));
    std::wstring path;
    m_list->GetItemPath(0, path);
    EXPECT_EQ(m_key.Path(), path);
}

// A key deleted while it is shown, and the computer level, both leave the list empty.
TEST_F(ValueListTest, ComputerLevelAndKeysThatCannotBeOpenedShowNoRows)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Gone"));
    ASSERT_TRUE(m_key.SetDword(L"Gone", L"a", 1));
    ASSERT_NE(nullptr, Open(m_key.Path() + L"\\Gone"));
    ASSERT_EQ(1, Count());
    // The key goes while the document still stands on it.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key.Key(), L"Gone"));
    // Reload reads the key again; it no longer opens, so the old rows must go rather than stay.
    m_list->Reload();
    EXPECT_EQ(0, Count());

    ASSERT_TRUE(m_key.SetDword(L"", L"b", 1));
    Navigate(m_key.Path());
    ASSERT_EQ(1, Count());
    // The document at the computer level (where the tree's top item takes it).
    m_doc->OnKeyRenamed(nullptr, L"");
    // The path-changed hint makes the list rebuild for the now empty path.
    Hint(HINT_PATH_CHANGED);
    EXPECT_EQ(0, Count());
}

// After a navigation the list focuses the previously focused name, compared without regard to
// case. Failing that, it focuses the same index clamped to the last row, and with nothing focused
// it focuses row 0.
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
    // Other has two rows, so a larger index is clamped to 1; for example, Gamma at index 2 leads
    // to focus on row 1.
    EXPECT_EQ(std::min(gamma, 1), m_list->GetFocusedItem());
}

TEST_F(ValueListTest, SelectValueHintSelectsTheNamedRowOnly)
{
    for (const wchar_t* name : {L"One", L"Two"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_NE(nullptr, Open());
    // Clears queued messages so the PeekMessage below sees only what the hint posts.
    DrainMessages();

    Hint(HINT_SELECT_VALUE, const_cast<wchar_t*>(L"two"));
    EXPECT_EQ(1, SelectedCount());
    EXPECT_EQ(L"Two", Cell(Selected(), 0));
    MSG msg;
    // A match also posts ID_FOCUS_RIGHT_PANE to the frame as a WM_COMMAND.
    ASSERT_TRUE(PeekMessageW(&msg, *m_frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(ID_FOCUS_RIGHT_PANE), msg.wParam);

    Hint(HINT_SELECT_VALUE, const_cast<wchar_t*>(L"Three"));
    // A name with no row clears the old selection and posts no command.
    EXPECT_EQ(0, SelectedCount());
    EXPECT_FALSE(PeekMessageW(&msg, *m_frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

TEST_F(ValueListTest, ActivationSelectsTheTopRowWhenNoneIsFocused)
{
    for (const wchar_t* name : {L"One", L"Two"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_NE(nullptr, Open());
    m_list->SelectItem(-1);
    // Index -1 applies the state change to every item, so no row keeps the focus.
    ListView_SetItemState(List(), -1, 0, LVIS_FOCUSED);
    ASSERT_EQ(-1, m_list->GetFocusedItem());
    // Activating the list with nothing focused must focus and select the top visible row.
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
    // Leading and trailing spaces and the tab are trimmed.
    EXPECT_EQ(L"padded", data);
    EXPECT_TRUE(m_list->HasFocusedStringData());
    m_list->SelectItem(m_list->FindItemByText(L"Number", 0));
    m_list->GetFocusedStringData(data);
    // A DWORD row gives empty string data, and HasFocusedStringData reports false for it.
    EXPECT_EQ(L"", data);
    EXPECT_FALSE(m_list->HasFocusedStringData());
}

// For each long-name length and place, the test writes the names into a subkey of their own and
// navigates there. The list must show exactly those names, and no message box may appear during
// the whole run.
TEST_F(ValueListTest, LongValueNamesAreListedWhereverTheyStand)
{
    // Captures boxes for the whole test; they are checked at the end.
    testsupport::CapturedBoxes boxes;
    ASSERT_NE(nullptr, Open());
    for (const size_t length : testsupport::kLongValueNameLengths) {
        for (const testsupport::NamePlace place : testsupport::kNamePlaces) {
            SCOPED_TRACE(testing::Message() << length << " characters in place " << static_cast<int>(place));
            // One subkey per pair, so cases never mix; a length of 300 in place 1 would give
            // "L300_1".
            const std::wstring relative = Format(L"L%u_%d", static_cast<unsigned>(length), static_cast<int>(place));
            const std::vector<std::wstring> names = testsupport::NamesWithLongOne(length, place);
            for (const std::wstring& name : names)
                ASSERT_TRUE(m_key.SetDword(relative, name.c_str(), 1));
            Navigate(m_key.Path() + L"\\" + relative);
            // Confirms the navigation reached the key before the names are compared.
            ASSERT_EQ(m_key.Path() + L"\\" + relative, m_doc->GetPath());
            EXPECT_EQ(names, Names());
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ValueListTest, MultiStringCellsShowOneLineWhileTheValueKeepsItsLineBreaks)
{
    using testsupport::Utf16;
    const struct {
        const wchar_t* name;
        std::wstring lines;  // the registry data: strings ended by a terminator each
        const wchar_t* cell;
        const wchar_t* value;
    } cases[] = {
        {L"Two", std::wstring(L"premier\0deuxi\u00E8me\0\0", 18), L"premier deuxi\u00E8me",
         L"premier\r\ndeuxi\u00E8me"},
        {L"Three", std::wstring(L"a\0b\0c\0\0", 7), L"a b c", L"a\r\nb\r\nc"},
        {L"One", std::wstring(L"seul\0\0", 6), L"seul", L"seul"},
    };
    // The size is the character count times sizeof(wchar_t), both terminators included;
    // "a\0b\0c\0\0" is 7 characters, so 14 bytes.
    for (const auto& c : cases)
        ASSERT_TRUE(m_key.SetValue(L"", c.name, REG_MULTI_SZ, Utf16(c.lines).data(),
                                   static_cast<DWORD>(c.lines.size() * sizeof(wchar_t))));
    ASSERT_NE(nullptr, Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = FindRow(c.name);
        ASSERT_LE(0, row);
        // Column 2 is the data cell, where the lines are joined by single blanks.
        EXPECT_EQ(c.cell, Cell(row, 2));
        // What the value is taken as elsewhere keeps its line breaks.
        std::wstring data;
        m_list->SelectItem(row);
        // Here the lines come back joined by CR LF, with no break after the last line.
        m_list->GetFocusedStringData(data);
        EXPECT_EQ(c.value, data);
    }
}

namespace {

// The list's client area as it paints itself.
class PaintedList {
public:
    // Renders the list's client area into an off-screen bitmap with WM_PRINTCLIENT, so its pixels
    // can be read whatever is covering the window on screen.
    explicit PaintedList(HWND list)
    {
        RECT client = {};
        GetClientRect(list, &client);
        HDC screen = GetDC(list);
        m_dc = CreateCompatibleDC(screen);
        // The bitmap is made compatible with the window's DC, because a new memory DC holds a
        // one-pixel monochrome bitmap and would give a monochrome copy.
        m_bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(list, screen);
        // The DC's original bitmap is kept so the destructor can select it back before deleting
        // ours.
        m_old = SelectObject(m_dc, m_bitmap);
        // PRF_ERASEBKGND paints the background too, so every pixel of the bitmap is set.
        SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT | PRF_ERASEBKGND);
    }
    ~PaintedList()
    {
        // The bitmap is deselected first, because a bitmap still selected into a DC can't be
        // deleted.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // Copying would release the DC and the bitmap twice.
    PaintedList(const PaintedList&) = delete;
    PaintedList& operator=(const PaintedList&) = delete;

    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

}  // namespace

// Cells without a link icon draw like plain cells: no room is kept for an icon, so
// the text starts where the header's does and a selected row is filled throughout.
TEST_F(ValueListTest, OnlyCellsWithAnIconKeepRoomForIt)
{
    ASSERT_TRUE(m_key.SetString(L"", L"Plain", L"text"));
    ASSERT_TRUE(m_key.SetString(L"", L"KeyLink", L"HKLM\\Software"));
    ASSERT_TRUE(m_key.SetDword(L"", L"Number", 7));
    ASSERT_NE(nullptr, Open());
    // The frame is shown so the list lays out and paints its rows.
    ShowWindow(*m_frame, SW_SHOW);
    // Rows that a pane writes with their texts (the search pane's) draw the same way.
    ASSERT_LE(0, m_list->InsertRow(L"Written", L"HKLM\\Software", REG_SZ, ROW_VALUE));
    ASSERT_LE(0, m_list->InsertRow(L"WrittenPlain", L"text", REG_SZ, ROW_VALUE));
    int iconWidth = 0;
    int iconHeight = 0;
    // The small icon width is the yardstick: a cell's first drawn pixel must lie less than half an
    // icon in from its left edge.
    ASSERT_TRUE(ImageList_GetIconSize(ListView_GetImageList(List(), LVSIL_SMALL), &iconWidth, &iconHeight));

    const struct {
        const wchar_t* name;
        bool dataIcon;
    } cases[] = {{L"Plain", false}, {L"KeyLink", true}, {L"Number", false}, {L"Written", true},
                 {L"WrittenPlain", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = FindRow(c.name);
        ASSERT_LE(0, row);
        m_list->SelectItem(row);
        const PaintedList painted(List());
        // The Type and Data cells of the selected row: filled with the selection's
        // colour from their left edge; the first thing drawn in the cell (text or
        // icon) starts within a few pixels of the edge, never an icon's width in.
        for (int column : {1, 2}) {
            SCOPED_TRACE(column);
            RECT cell = {};
            ASSERT_TRUE(ListView_GetSubItemRect(List(), row, column, LVIR_BOUNDS, &cell));
            const int middle = (cell.top + cell.bottom) / 2;
            // The selection fill is sampled just inside the cell's top-left corner.
            const COLORREF fill = painted.At(cell.left + 1, cell.top + 1);
            EXPECT_EQ(fill, painted.At(cell.right - 2, cell.top + 1));  // one fill across the cell
            int firstDrawn = -1;
            // Scans columns left to right, each column top to bottom, skipping the edge pixel at
            // the top and bottom. firstDrawn becomes the offset of the first pixel that differs
            // from the fill.
            for (int x = cell.left + 1; x < cell.right && firstDrawn < 0; ++x) {
                for (int y = cell.top + 1; y < cell.bottom - 1; ++y) {
                    if (painted.At(x, y) != fill) {
                        firstDrawn = x - cell.left;
                        break;
                    }
                }
            }
            // -1 would mean nothing was drawn in the cell at all.
            ASSERT_LE(0, firstDrawn);
            EXPECT_LT(firstDrawn, iconWidth / 2);
            // A data cell with no icon must be filled along its middle from the left edge up to
            // its text.
            if (column == 2 && !c.dataIcon) {
                // No unfilled gap where an icon would stand.
                for (int x = cell.left + 1; x < cell.left + firstDrawn; ++x)
                    EXPECT_EQ(fill, painted.At(x, middle)) << x;
            }
        }
    }
}
