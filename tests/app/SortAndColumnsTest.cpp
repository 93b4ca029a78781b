/*
 * Tests of the value list pane's header sorting and column layout, plus the search pane's layout,
 * all driven through the ValueListTest fixture's Open, Close, ClickHeader and cell readers.
 * Sorting is checked on a few mixed-type values and on 70000 inserted rows. Layout is checked by
 * changing widths and column order, closing the pane, reading the profile entries under
 * "RightPane" or "SearchPane", and reopening to see them applied. Stored widths and orders that
 * fail validation must fall back to the defaults.
 */
#include "tests/app/ValueListFixture.h"

#include "core/AppExit.h"

#include <algorithm>

#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "search/RegFindView.h"

using namespace valuelisttest;

namespace {

// Compares neighbours case-insensitively, so equal neighbours pass in either direction, and an
// empty or one-item list counts as ordered; for example "Alpha" before "beta" passes ascending
// because _wcsicmp gives a negative result.
bool IsOrdered(const std::vector<std::wstring>& texts, bool ascending)
{
    for (size_t i = 1; i < texts.size(); ++i) {
        const int order = _wcsicmp(texts[i - 1].c_str(), texts[i].c_str());
        if (ascending ? order > 0 : order < 0)
            return false;
    }
    return true;
}

// Gives the column index shown at each header position, left to right; unchanged columns give 0,
// 1, 2, ...
std::vector<int> HeaderOrder(HWND list)
{
    const int count = Header_GetItemCount(ListView_GetHeader(list));
    std::vector<int> order(static_cast<size_t>(count));
    ListView_GetColumnOrderArray(list, count, order.data());
    return order;
}

}  // namespace

TEST_F(ValueListTest, HeaderClicksSortEachColumnWithOneDirectionForAll)
{
    // Mixed names, cases and types, so each of the four columns sorts into a different row order.
    ASSERT_TRUE(m_key.SetString(L"", L"beta", L"Zulu"));
    ASSERT_TRUE(m_key.SetDword(L"", L"Alpha", 30));
    ASSERT_TRUE(m_key.SetString(L"", L"gamma", L"apple"));
    ASSERT_TRUE(m_key.SetDword(L"", L"Delta", 4));
    const BYTE bytes[] = {0xff};
    ASSERT_TRUE(m_key.SetValue(L"", L"epsilon", REG_BINARY, bytes, 1));
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(5, Count());
    // Every header within the pane's width, where a click reaches it.
    for (int column = 0; column < 4; ++column)
        ListView_SetColumnWidth(List(), column, 40);

    // Every click toggles the one direction: the first ascends.
    bool ascending = true;
    // Two passes over the four columns. The direction flips on every click, whichever column is
    // clicked: even clicks ascend, odd clicks descend.
    for (int click = 0; click < 8; ++click, ascending = !ascending) {
        const int column = click % 4;
        SCOPED_TRACE(Format(L"click %d on column %d", click, column).c_str());
        ClickHeader(column);
        EXPECT_EQ(ascending, m_list->IsSortAscending() != FALSE);
        EXPECT_TRUE(IsOrdered(Column(column), ascending));
        // Rows move whole: each name still has its own data.
        EXPECT_EQ(L"Zulu", Cell(FindRow(L"beta"), 2));
        // Checked through the name's row rather than a fixed index, since the row positions change
        // with every sort.
        EXPECT_EQ(L"apple", Cell(FindRow(L"gamma"), 2));
    }
    // The ninth click is even, so it ascends; "Alpha" comes before "beta" only because case is
    // ignored.
    ClickHeader(0);
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"beta", L"Delta", L"epsilon", L"gamma"}), Names());
    // Numbers compare as text too: descending, "4" comes before "30".
    ClickHeader(2);
    // The tenth click descends on the Data column. The binary byte shows as "ff", and "4" sorts
    // above "30" because '4' follows '3'.
    EXPECT_EQ((std::vector<std::wstring>{L"Zulu", L"ff", L"apple", L"4", L"30"}), Column(2));
}

TEST_F(ValueListTest, SortHandlesMoreRowsThanSixteenBitsCountAndKeepsTheKinds)
{
    ASSERT_NE(nullptr, Open());
    // The rows below are not in the registry: a change anywhere under CURRENT_USER
    // (another test program runs meanwhile) would reload the list from the key.
    // Panes act on no hint once the program is closing; the fixture resets it.
    g_evAppExit.SetEvent();
    // More rows than a 16-bit index can hold, so rows 65535 to 65537 sit across that limit.
    constexpr int kRows = 70000;
    {
        // Held only for the insert loop; the block closes before the header click.
        CListRedrawOff redrawOff(List());
        // Names are inserted in descending order and each row is appended at the end, so row 0
        // starts as "v69999".
        for (int i = kRows - 1; i >= 0; --i) {
            const std::wstring name = Format(L"v%05d", i);
            ASSERT_EQ(kRows - 1 - i, m_list->InsertRow(name.c_str(), L"", REG_SZ, ROW_VALUE));
        }
    }
    // An ascending sort must move "v00000" to row 0, so every checked row must hold the name with
    // its own number.
    ClickHeader(0);
    ASSERT_EQ(kRows, Count());
    for (int row : {0, 1, 65535, 65536, 65537, kRows - 1}) {
        SCOPED_TRACE(row);
        const std::wstring name = Format(L"v%05d", row);
        EXPECT_EQ(name, Cell(row, 0));
        EXPECT_EQ(ROW_VALUE, m_list->GetItemKind(row));
        // Both the kind and the command must travel with the row through the sort.
        EXPECT_EQ(ROW_VALUE, m_list->GetItemCommand(row));
    }
}

TEST_F(ValueListTest, ColumnWidthsAndOrderAreKeptAcrossARecreation)
{
    ASSERT_NE(nullptr, Open());
    HWND header = ListView_GetHeader(List());
    ASSERT_EQ(4, Header_GetItemCount(header));
    const wchar_t* const titles[] = {L"Name", L"Type", L"Data", L"Info"};
    for (int column = 0; column < 4; ++column) {
        wchar_t title[64] = {};
        LVCOLUMNW lvc = {};
        lvc.mask = LVCF_TEXT;
        lvc.pszText = title;
        lvc.cchTextMax = 64;
        ASSERT_TRUE(ListView_GetColumn(List(), column, &lvc));
        EXPECT_STREQ(titles[column], title);
    }
    EXPECT_EQ(1, m_list->GetTypeColumn());
    EXPECT_EQ(2, m_list->GetDataColumn());
    EXPECT_EQ(3, m_list->GetInfoColumn());

    // Widths that differ from each other and from the defaults, so each column can only have been
    // restored from its own saved entry.
    const int widths[] = {111, 72, 233, 54};
    for (int column = 0; column < 4; ++column)
        ListView_SetColumnWidth(List(), column, widths[column]);
    // Shows Data, Name, Info, then Type.
    int order[] = {2, 0, 3, 1};
    ASSERT_TRUE(ListView_SetColumnOrderArray(List(), 4, order));
    Close();

    // A width is saved under the column's title, and order position "0" holds the column shown
    // first (2, Data). The defaults of 0 and 9 make a missing entry fail.
    EXPECT_EQ(233u, m_app->GetProfileInt(L"RightPane", L"Data", 0));
    EXPECT_EQ(2u, m_app->GetProfileInt(L"RightPane", L"0", 9));
    ASSERT_NE(nullptr, Open());
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(widths[column], ListView_GetColumnWidth(List(), column));
    EXPECT_EQ((std::vector<int>{2, 0, 3, 1}), HeaderOrder(List()));
}

TEST_F(ValueListTest, AColumnTooNarrowOrTooWideIsNeitherShownNorSaved)
{
    // Stored widths no drag could have made show at the default width; a column the
    // user made narrower than can be grabbed is saved at the smallest usable width.
    ASSERT_NE(nullptr, Open());
    const int defaultWidth = ListView_GetColumnWidth(List(), 0);
    Close();
    // Zero, negative, below the smallest usable width, and the largest int: none of these is
    // applied.
    for (int stored : {0, -1, -100000, 3, 0x7FFFFFFF}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(m_app->WriteProfileInt(L"RightPane", L"Name", stored));
        ASSERT_NE(nullptr, Open());
        EXPECT_EQ(defaultWidth, ListView_GetColumnWidth(List(), 0));
        // Widths 0 and 5 are both below 20, so each is saved as 20 and shown at 20 after
        // reopening.
        for (int shown : {0, 5}) {
            ListView_SetColumnWidth(List(), 0, shown);
            Close();
            EXPECT_EQ(20u, m_app->GetProfileInt(L"RightPane", L"Name", 0));
            ASSERT_NE(nullptr, Open());
            EXPECT_EQ(20, ListView_GetColumnWidth(List(), 0));
        }
        Close();
    }
}

TEST_F(ValueListTest, StoredOrderIsUsedOnlyWhenItNamesEveryColumnOnce)
{
    struct Case {
        const char* what;
        // Position n of the vector is written as entry "n".
        std::vector<int> stored;  // entries "0", "1", ...
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"valid", {3, 2, 1, 0}, {3, 2, 1, 0}},
        // The fifth entry belongs to the search pane's layout; the list uses four.
        {"fifth entry ignored", {1, 0, 3, 2, 4}, {1, 0, 3, 2}},
        {"repeated column", {0, 0, 1, 2}, {0, 1, 2, 3}},
        {"column beyond the list", {0, 1, 2, 4}, {0, 1, 2, 3}},
        {"negative", {-1, 0, 1, 2}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the whole section first, so no entry from an earlier case (such as its fifth) is
        // left behind.
        m_app->WriteProfileString(L"RightPane", nullptr, nullptr);
        for (size_t position = 0; position < c.stored.size(); ++position)
            m_app->WriteProfileInt(L"RightPane", std::to_wstring(position).c_str(), c.stored[position]);
        ASSERT_NE(nullptr, Open());
        EXPECT_EQ(c.shown, HeaderOrder(List()));
        Close();
    }
}

TEST_F(ValueListTest, SearchPaneHasALocationColumnAndItsOwnLayout)
{
    ASSERT_NE(nullptr, Open());
    CRegFindView* search = m_frame->GetSearchView();
    ASSERT_NE(nullptr, search);
    HWND list = search->GetListCtrl();
    // One column more than the value list: Location is inserted at index 1, which moves Type, Data
    // and Info one place right.
    ASSERT_EQ(5, Header_GetItemCount(ListView_GetHeader(list)));
    wchar_t title[64] = {};
    LVCOLUMNW lvc = {};
    lvc.mask = LVCF_TEXT;
    lvc.pszText = title;
    lvc.cchTextMax = 64;
    ListView_GetColumn(list, 1, &lvc);
    EXPECT_STREQ(L"Location", title);
    EXPECT_EQ(2, search->GetTypeColumn());
    EXPECT_EQ(3, search->GetDataColumn());
    EXPECT_EQ(4, search->GetInfoColumn());
    ListView_SetColumnWidth(list, 1, 77);
    Close();
    EXPECT_EQ(77u, m_app->GetProfileInt(L"SearchPane", L"Location", 0));
    // With the order left unchanged, the fifth position "4" holds column 4. The default of 9 makes
    // a missing entry fail.
    EXPECT_EQ(4u, m_app->GetProfileInt(L"SearchPane", L"4", 9));
}
