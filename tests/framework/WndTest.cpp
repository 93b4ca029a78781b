#include "framework/Wnd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

const UINT WM_THROW = WM_APP + 1;

// A window whose handler of WM_THROW fails, and whose WM_SETTEXT first sends
// itself WM_THROW and then asks for the default handling of the text.
class CFailingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_THROW)
            throw std::runtime_error("handler failed");
        if (message == WM_SETTEXT) {
            SendMessage(WM_THROW);
            return Default();
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct Reported {
    UINT message;
    std::wstring what;
};

class WndExceptionTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetWindowExceptionHandler(
            [this](UINT message, const std::wstring& what) { m_reported.push_back({message, what}); });
        ASSERT_TRUE(m_wnd.CreateEx(0, CWnd::RegisterWndClass(0), L"start", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr));
    }
    void TearDown() override
    {
        m_wnd.DestroyWindow();
        SetWindowExceptionHandler(std::move(m_previous));
    }

    CFailingWnd m_wnd;
    std::vector<Reported> m_reported;
    WindowExceptionHandler m_previous;
};

TEST_F(WndExceptionTest, AFailingHandlerIsReportedAndTheMessageGetsItsDefault)
{
    // WM_APP messages have no meaning for the system: the default answer is 0.
    EXPECT_EQ(0, m_wnd.SendMessage(WM_THROW, 5, 6));
    ASSERT_EQ(1u, m_reported.size());
    EXPECT_EQ(WM_THROW, m_reported[0].message);
    EXPECT_EQ(L"handler failed", m_reported[0].what);
    EXPECT_TRUE(m_wnd.IsWindow());
}

TEST_F(WndExceptionTest, AFailureInsideAnotherMessageLeavesThatMessageItsOwnDefault)
{
    // The inner failure must not leave its message on the dispatch list: the outer
    // handler's Default() sets the text only if it still finds WM_SETTEXT there.
    m_wnd.SetWindowText(L"changed");
    EXPECT_EQ(L"changed", m_wnd.GetWindowText());
    EXPECT_EQ(1u, m_reported.size());
}

// A window that answers WM_APP with its wParam doubled, and counts what it got.
class CAnsweringWnd : public CWnd {
public:
    int m_received = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) {
            ++m_received;
            return static_cast<LRESULT>(wParam * 2);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

WNDPROC g_framework = nullptr;
int g_replacedCalls = 0;
LRESULT CALLBACK ReplacingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ++g_replacedCalls;
    return CallWindowProcW(g_framework, hwnd, message, wParam, lParam);
}

// A window of the framework gets the message and its answer goes back; a window whose
// procedure someone else replaced gets it through that procedure (so through the
// system), and a failing handler is still caught.
TEST_F(WndExceptionTest, SendToWindowReachesTheWindowsOwnProcedure)
{
    CAnsweringWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, CWnd::RegisterWndClass(0), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(42, CWnd::SendToWindow(wnd.m_hWnd, WM_APP, 21, 0));
    EXPECT_EQ(1, wnd.m_received);

    g_framework = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(wnd.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacingProc)));
    EXPECT_EQ(8, CWnd::SendToWindow(wnd.m_hWnd, WM_APP, 4, 0));
    EXPECT_EQ(1, g_replacedCalls);
    EXPECT_EQ(2, wnd.m_received);
    SetWindowLongPtrW(wnd.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_framework));

    EXPECT_EQ(0, CWnd::SendToWindow(m_wnd.m_hWnd, WM_THROW, 0, 0));
    EXPECT_EQ(1u, m_reported.size());
    wnd.DestroyWindow();
}

}  // namespace
