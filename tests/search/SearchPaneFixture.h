// A search results pane in a window of its own that stands in for the main window:
// it keeps every status text that reaches it, in order, and hands the list's
// notifications back to the pane, so that the background search runs as in the
// program without the rest of the main window.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Wnd.h"
#include "search/RegFindView.h"

namespace testsupport {

// The stand-in main window: the status texts it was sent (a string id's text loaded).
class CStatusRecorder : public CWnd {
public:
    BOOL Create();
    std::vector<std::wstring> m_texts;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One row of the pane as the tests compare it: Name, Location, Type, Data.
struct SearchRow {
    std::wstring name;
    std::wstring location;
    std::wstring type;
    std::wstring data;
    bool operator==(const SearchRow& other) const
    {
        return name == other.name && location == other.location && type == other.type && data == other.data;
    }
};
void PrintTo(const SearchRow& row, std::ostream* os);

// Which tests a search makes.
struct SearchFlags {
    BOOL keyNames = TRUE;
    BOOL valueNames = TRUE;
    BOOL strings = TRUE;
    BOOL multiStrings = TRUE;
    BOOL binary = TRUE;
};

class SearchPaneTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the pane's settings as a confirmed find dialog would and starts a search.
    void Start(const std::wstring& text, const std::wstring& location, BOOL caseSensitive = FALSE,
               SearchFlags flags = {});
    // Waits until the worker is idle (at most the time given).
    bool WaitIdle(DWORD timeout = 60000);
    // Start, then WaitIdle; fails the test when the search does not end.
    void Search(const std::wstring& text, const std::wstring& location, BOOL caseSensitive = FALSE,
                SearchFlags flags = {});
    std::vector<SearchRow> Rows() const;
    int RowCount() const;
    // The last status text, "" when none.
    std::wstring LastText() const;
    // Destroys the pane's window (the pane deletes itself with it).
    void DestroyPane();

    CStatusRecorder m_main;
    CRegFindView* m_pane = nullptr;
    CWnd* m_previousMainWnd = nullptr;
};

}  // namespace testsupport
