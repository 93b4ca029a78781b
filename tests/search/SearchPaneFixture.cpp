/*
 * Builds the harness the search tests run in. A recorder window stands in for the application's
 * main window, and the results pane is its child. Helpers set the search, start it, pump messages
 * until it ends, and read rows and status texts back. SetUp must run first: it makes the recorder
 * the main window so status texts reach it. TearDown destroys the pane and then the window, and
 * restores the previous main window.
 */
#include "tests/search/SearchPaneFixture.h"

#include <commctrl.h>

#include "framework/App.h"
#include "framework/Document.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"
#include "tests/TestSupport.h"
#include "valuelist/ListRows.h"

#include <ostream>

namespace testsupport {

BOOL CStatusRecorder::Create()
{
    // The window is created hidden at 900x600, large enough for the 880x560 pane. SetUp shows it
    // without activating it.
    return CreateEx(0, RegisterWndClass(0), L"search test", WS_OVERLAPPEDWINDOW, 0, 0, 900, 600, nullptr,
                    nullptr);
}

LRESULT CStatusRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETMESSAGESTRING:
        // A nonzero wParam is a string resource id, whose text is loaded. Otherwise lParam points
        // at the text itself.
        m_texts.push_back(wParam != 0 ? LoadStr(static_cast<UINT>(wParam))
                                      : std::wstring(reinterpret_cast<const wchar_t*>(lParam)));
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        // The list's notifications are reflected back to the pane. Unhandled ones fall through to
        // default processing.
        if (AfxReflectNotify(message, wParam, lParam, &result))
            return result;
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void PrintTo(const SearchRow& row, std::ostream* os)
{
    // gtest output: at most 200 units, with non-ASCII replaced by '?'.
    auto narrow = [](const std::wstring& s) {
        std::string out;
        for (wchar_t c : s.substr(0, 200))
            out += c < 128 ? static_cast<char>(c) : '?';
        return out;
    };
    *os << "{" << narrow(row.name) << " | " << narrow(row.location) << " | " << narrow(row.type) << " | "
        << narrow(row.data) << "}";
}

void SearchPaneTest::SetUp()
{
    ASSERT_TRUE(m_main.Create());
    m_previousMainWnd = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = &m_main;
    m_pane = new CRegFindView;
    RECT rect = {0, 0, 880, 560};
    ASSERT_TRUE(m_pane->Create(WS_CHILD | WS_VISIBLE, rect, m_main.m_hWnd, 1, nullptr));
    // Called directly because no document or frame calls it here.
    m_pane->OnInitialUpdate();
    ::ShowWindow(m_main.m_hWnd, SW_SHOWNOACTIVATE);
}

void SearchPaneTest::TearDown()
{
    // The pane goes first, while its parent still exists.
    DestroyPane();
    m_main.DestroyWindow();
    AfxGetApp()->m_pMainWnd = m_previousMainWnd;
}

void SearchPaneTest::DestroyPane()
{
    if (m_pane != nullptr) {
        ::DestroyWindow(m_pane->m_hWnd);
        // Clearing the pointer makes a second DestroyPane, for example from TearDown, do nothing.
        m_pane = nullptr;
    }
}

void SearchPaneTest::Start(const std::wstring& text, const std::wstring& location, BOOL caseSensitive,
                           SearchFlags flags)
{
    // Cleared first, so m_texts and LastText hold only this search's texts.
    m_main.m_texts.clear();
    m_pane->SetSearchSettings(text, location, caseSensitive, flags.keyNames, flags.valueNames, flags.strings,
                              flags.multiStrings, flags.binary);
    ASSERT_TRUE(m_pane->StartSearchIfIdle());
}

bool SearchPaneTest::WaitIdle(DWORD timeout)
{
    // Messages are pumped while waiting so the worker's rows and texts land. The result is false
    // on timeout.
    return PumpUntil([&] { return !m_pane->IsSearchRunning(); }, timeout);
}

void SearchPaneTest::Search(const std::wstring& text, const std::wstring& location, BOOL caseSensitive,
                            SearchFlags flags)
{
    Start(text, location, caseSensitive, flags);
    ASSERT_TRUE(WaitIdle());
}

int SearchPaneTest::RowCount() const
{
    return static_cast<int>(::SendMessageW(m_pane->m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<SearchRow> SearchPaneTest::Rows() const
{
    std::vector<SearchRow> rows;
    const HWND list = m_pane->m_hWnd;
    // Each row reads columns 0 to 3: Name, Location, Type, Data.
    for (int i = 0; i < RowCount(); ++i)
        rows.push_back({GetCellText(list, i, 0), GetCellText(list, i, 1), GetCellText(list, i, 2),
                        GetCellText(list, i, 3)});
    return rows;
}

std::wstring SearchPaneTest::LastText() const
{
    return m_main.m_texts.empty() ? std::wstring() : m_main.m_texts.back();
}

}  // namespace testsupport
