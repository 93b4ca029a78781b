/*
 * Tests the helpers in core/Utility. MakeFileName turns any text into a usable file name. AskYesNo
 * and OfferContactAuthor raise message boxes, which testsupport::CapturedBoxes records and answers
 * with a chosen button, while CapturedLaunches records shell launches instead of running them.
 * GetStatusBar looks among the children of the application's main window, which MainWindowOverride
 * swaps for the length of a scope.
 */
#include "core/Utility.h"

#include "framework/App.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a window the application's main window for the test's duration.
class MainWindowOverride {
public:
    // The previous main window is kept and put back by the destructor; copying is deleted so that
    // the restore happens exactly once.
    explicit MainWindowOverride(CWnd* wnd) : m_previous(AfxGetApp()->m_pMainWnd) { AfxGetApp()->m_pMainWnd = wnd; }
    ~MainWindowOverride() { AfxGetApp()->m_pMainWnd = m_previous; }
    MainWindowOverride(const MainWindowOverride&) = delete;
    MainWindowOverride& operator=(const MainWindowOverride&) = delete;

private:
    CWnd* m_previous;
};

TEST(MakeFileName, DropsControlCharactersAndReplacesReservedOnes)
{
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"a\t<b>:c", L"a[b];c"},
        {L"a/b:c", L"a#b;c"},
        {L"<>/?:*|\"\\", L"[]#$;+!'-"},
        {L"\t\r\n\x01\x7F", L""},
        {L" CURRENT_USER\\Software. ", L" CURRENT_USER-Software. "},
        {L"Caf\u00E9 \xD83D\xDE00 e\u0301", L"Caf\u00E9 \xD83D\xDE00 e\u0301"},
        {L"", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        // Pre-filled so the checks prove that the result replaces the old content rather than
        // adding to it.
        std::wstring fileName = L"old";
        MakeFileName(c.text, fileName);
        EXPECT_EQ(c.expected, fileName);
    }
}

TEST(AskYesNo, AsksAQuestionWithYesAndNo)
{
    const struct {
        int answer;
        BOOL expected;
    } cases[] = {{IDYES, TRUE}, {IDNO, FALSE}};
    for (const auto& c : cases) {
        testsupport::CapturedBoxes boxes(c.answer);
        EXPECT_EQ(c.expected, AskYesNo(L"Delete the key?"));
        // Both overloads, C string and std::wstring, are checked, hence two recorded requests per
        // case.
        EXPECT_EQ(c.expected, AskYesNo(std::wstring(L"Delete the key?")));
        ASSERT_EQ(2u, boxes.Requests().size());
        for (const MessageBoxRequest& request : boxes.Requests()) {
            EXPECT_EQ(L"Delete the key?", request.text);
            // The button and icon parts of the box type are masked separately, so other flags do
            // not matter.
            EXPECT_EQ(static_cast<UINT>(MB_YESNO), request.type & MB_TYPEMASK);
            EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION), request.type & MB_ICONMASK);
        }
    }
}

TEST(OfferContactAuthor, OpensTheContactPageOnOkOnly)
{
    const struct {
        int answer;
        bool opens;
    } cases[] = {{IDOK, true}, {IDCANCEL, false}};
    for (const auto& c : cases) {
        testsupport::CapturedLaunches launches;
        testsupport::CapturedBoxes boxes(c.answer);
        OfferContactAuthor();
        ASSERT_EQ(1u, boxes.Requests().size());
        EXPECT_EQ(LoadStr(IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE), boxes.Requests()[0].text);
        // Guards against a missing string resource, where both sides of the previous check would
        // be empty and still equal.
        EXPECT_FALSE(boxes.Requests()[0].text.empty());
        EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), boxes.Requests()[0].type & MB_TYPEMASK);
        // With Cancel no launch may be recorded; only OK opens the page.
        if (!c.opens) {
            EXPECT_TRUE(launches.Requests().empty());
            continue;
        }
        ASSERT_EQ(1u, launches.Requests().size());
        const ShellExecuteRequest& launch = launches.Requests()[0];
        EXPECT_EQ(L"open", launch.verb);
        EXPECT_EQ(L"https://tolvaren.karsel.example/contact", launch.file);
        EXPECT_EQ(L"", launch.parameters);
        EXPECT_EQ(SW_SHOWNORMAL, launch.show);
    }
}

TEST(GetStatusBar, FindsTheMainWindowsStatusBarChild)
{
    {
        // With no main window the result is null rather than a failure.
        MainWindowOverride noMainWindow(nullptr);
        EXPECT_EQ(nullptr, GetStatusBar());
    }
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, CWnd::RegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr));
    MainWindowOverride mainWindow(&frame);
    // A child carrying the toolbar id is not returned, so GetStatusBar does not just take any
    // child.
    HWND toolbar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, frame.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_TOOLBAR)), nullptr, nullptr);
    ASSERT_NE(nullptr, toolbar);
    EXPECT_EQ(nullptr, GetStatusBar());

    // Once a status bar class child with this id exists, it is the one found.
    HWND statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD, 0, 0, 0, 0, frame.m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xE801)), nullptr, nullptr);
    ASSERT_NE(nullptr, statusBar);
    EXPECT_EQ(statusBar, GetStatusBar());
}

}  // namespace
