// The invalid-CLSID scan started from the main window: the command shows a hidden
// search pane, starts the scan over the system's class keys, and the search commands
// follow whether it runs.
#include "app/MainFrame.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "valuelist/ListRows.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

class ClsidScanCommandTest : public CMainWindowTest {
protected:
    ClsidScanCommandTest() : CMainWindowTest(Sections()) {}

    static std::vector<const wchar_t*> Sections()
    {
        std::vector<const wchar_t*> sections = kFrameSections;
        sections.push_back(L"SearchPane");
        return sections;
    }

    static BOOL Enabled(CMainFrame* frame, UINT id)
    {
        CCmdUIState state;
        state.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
        return state.m_bEnabled;
    }

    ScratchKey m_key{L"ClsidScanCommand"};
};

TEST_F(ClsidScanCommandTest, TheCommandShowsAHiddenPaneAndListsABrokenClassOfTheCurrentUser)
{
    // A class of this run's own below the current user's classes, removed again.
    const std::wstring clsid = Format(L"{%08lX-5CA2-4E1B-8D0C-746F6C766172}", ::GetCurrentProcessId());
    const std::wstring serverKey = L"Software\\Classes\\CLSID\\" + clsid + L"\\InprocServer32";
    EnsuredKey ensured(HKEY_CURRENT_USER, serverKey);
    const std::wstring server = L"%SystemRoot%\\tolvaren-missing-" + clsid + L".dll";
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, serverKey.c_str(), nullptr, REG_EXPAND_SZ,
                                               server.c_str(),
                                               static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t))));

    CMainFrame* frame = OpenWindow(m_key.Path());
    ASSERT_NE(nullptr, frame);
    if (frame->IsSearchPaneShown())
        frame->ToggleSearchPane();
    ASSERT_EQ(nullptr, frame->GetSearchView());
    EXPECT_TRUE(Enabled(frame, ID_LIST_INVALID_CLSIDS));

    frame->SendMessage(WM_COMMAND, ID_LIST_INVALID_CLSIDS);
    CRegFindView* pane = frame->GetSearchView();
    ASSERT_NE(nullptr, pane);
    // The worker waits for this thread to take its first text, so it still runs here.
    ASSERT_TRUE(pane->IsSearchRunning());
    EXPECT_FALSE(Enabled(frame, ID_LIST_INVALID_CLSIDS));
    EXPECT_FALSE(Enabled(frame, ID_FIND));
    EXPECT_TRUE(Enabled(frame, ID_CANCEL_SEARCH));

    ASSERT_TRUE(PumpUntil([&] { return !pane->IsSearchRunning(); }, 120000));
    ASSERT_TRUE(pane->StopAndWaitForWorker(60000));
    EXPECT_TRUE(Enabled(frame, ID_LIST_INVALID_CLSIDS));
    EXPECT_FALSE(Enabled(frame, ID_CANCEL_SEARCH));

    // The current user's classes come first: the class is the first row, with the
    // server text as stored; no command row is left.
    const HWND list = pane->m_hWnd;
    ASSERT_GT(ListView_GetItemCount(list), 0);
    EXPECT_EQ(clsid, GetCellText(list, 0, 0));
    EXPECT_EQ(L"CURRENT_USER\\Software\\Classes\\CLSID", GetCellText(list, 0, 1));
    EXPECT_EQ(server, GetCellText(list, 0, 3));
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
        EXPECT_FALSE(GetCellText(list, row, 1).empty()) << row;
}

}  // namespace
