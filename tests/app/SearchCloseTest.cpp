// Closing the main window while the background search walks the whole registry:
// the pane stops the worker and waits for it while serving the rows and texts it
// hands over, so the window goes within about two seconds.
#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SearchCloseTest : public CMainWindowTest {
protected:
    SearchCloseTest() : CMainWindowTest({L"SearchPane", L"RightPane", L"MainWindow", L"RecentPath"}) {}
    void TearDown() override
    {
        CMainWindowTest::TearDown();
        g_evAppExit.ResetEvent();
    }
};

TEST_F(SearchCloseTest, ClosingDuringAWholeRegistrySearchEndsSoon)
{
    for (int walkers : {1, 4}) {
        CMainFrame* frame = OpenWindow(L"CURRENT_USER");
        ASSERT_NE(frame, nullptr);
        ::ShowWindow(*frame, SW_SHOW);
        CRegFindView* pane = frame->GetSearchView();
        ASSERT_NE(pane, nullptr);
        // Every key name matches: rows keep coming while the window closes.
        pane->m_nSearchWalkers = walkers;
        pane->SetSearchSettings(L"", L"", FALSE, TRUE, TRUE, TRUE, TRUE, TRUE);
        ASSERT_TRUE(pane->StartSearchIfIdle());
        const HWND list = pane->m_hWnd;
        ASSERT_TRUE(PumpUntil([&] { return ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 60000));
        const DWORD start = ::GetTickCount();
        frame->SendMessage(WM_CLOSE);
        EXPECT_LT(::GetTickCount() - start, 2000u) << walkers << " walkers";
        EXPECT_FALSE(::IsWindow(list));
        DrainMessages();
        m_template.reset();
        g_evAppExit.ResetEvent();
    }
}

}  // namespace
