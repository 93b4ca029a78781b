// The help, driven through real keys, clicks and commands on the main window: F1
// opens the page of the part of the window the user is in, Shift+F1 and a click the
// page of the part clicked, the help commands the general page, and a missing help
// file is reported. HTML Help itself is replaced by a recorder of the file and page
// asked for (under Wine its pages stay blank); tests/help/CheckHelpFile.sh checks
// that the compiled file holds every page named here.
#include "app/AboutDlg.h"
#include "app/AddressBar.h"
#include "app/HelpTopics.h"
#include "app/MainFrame.h"
#include "framework/Dialog.h"
#include "framework/Ids.h"
#include "framework/PropertySheet.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/app/RealInput.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using testsupport::CapturedHelp;
using testsupport::kNoModifier;
using testsupport::kShift;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;
using testsupport::RealInput;

enum class Part { Tree, List, ListHeader, Search, AddressField, Toolbar, StatusBar };

const char* NameOf(Part part)
{
    switch (part) {
    case Part::Tree: return "tree";
    case Part::List: return "value list";
    case Part::ListHeader: return "value list header";
    case Part::Search: return "search pane";
    case Part::AddressField: return "address field";
    case Part::Toolbar: return "toolbar";
    case Part::StatusBar: return "status bar";
    }
    return "?";
}

// For a hardware F1 the system posts WM_KEYF1 as it takes the key from the queue; its
// default handling sends WM_HELP up from the focus window. A posted key message gets
// none, so the tests press the key and then post what the system would.
constexpr UINT kKeyF1Message = 0x004D;  // WM_KEYF1

void PressF1(HWND window)
{
    PressKey(window, VK_F1);
    PostMessageW(window, kKeyF1Message, 0, 0);
    PumpLikeLoop();
}

std::wstring ThisProgram()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// What the context help mode gets while it waits: a message posted from a thread
// timer once the frame has taken the mouse, so that it arrives inside the mode.
struct PendingInput {
    HWND frame = nullptr;
    HWND target = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool posted = false;
};
PendingInput g_pending;

void CALLBACK PostPendingInput(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pending.posted || GetCapture() != g_pending.frame)
        return;
    PostMessageW(g_pending.target, g_pending.message, g_pending.wParam, g_pending.lParam);
    g_pending.posted = true;
}

class HelpTest : public testsupport::CMainWindowTest {
protected:
    HelpTest() : CMainWindowTest(testsupport::kFrameSections) {}

    void SetUp() override
    {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(m_key.SetString(L"", L"Alpha", L"one"));
        m_savedHelpPath = m_app->m_strHelpFilePath;
        // Any existing file will do: the recorder does not read it.
        m_app->m_strHelpFilePath = ThisProgram();
    }

    void TearDown() override
    {
        m_app->m_strHelpFilePath = m_savedHelpPath;
        CMainWindowTest::TearDown();
    }

    // The window at the scratch key, shown and in front, so that focus and clicks are real.
    CMainFrame* Open()
    {
        CMainFrame* frame = OpenWindow(m_key.Path());
        if (frame == nullptr)
            return nullptr;
        ShowWindow(*frame, SW_SHOW);
        SetForegroundWindow(*frame);
        PumpLikeLoop();
        return frame;
    }

    static HWND WindowOf(CMainFrame* frame, Part part)
    {
        switch (part) {
        case Part::Tree: return frame->GetLeftView()->m_hWnd;
        case Part::List: return frame->GetListView()->m_hWnd;
        case Part::ListHeader: return ListView_GetHeader(frame->GetListView()->m_hWnd);
        case Part::Search: return frame->GetSearchView()->m_hWnd;
        case Part::AddressField: return frame->GetAddressBar()->GetCombo()->GetEditCtrl();
        case Part::Toolbar: return frame->GetToolBar()->m_hWnd;
        case Part::StatusBar: return frame->GetStatusBar().m_hWnd;
        }
        return nullptr;
    }

    // Enters the context help mode with Shift+F1 and lets it receive one message.
    static void ShiftF1Then(CMainFrame* frame, HWND target, UINT message, WPARAM wParam, LPARAM lParam)
    {
        g_pending = {frame->m_hWnd, target, message, wParam, lParam, false};
        const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, PostPendingInput);
        PressKey(WindowOf(frame, Part::Tree), VK_F1, kShift);
        KillTimer(nullptr, timer);
    }

    testsupport::ScratchKey m_key{L"Help"};
    std::wstring m_savedHelpPath;
};

TEST_F(HelpTest, F1OpensThePageOfThePartThatHasTheFocus)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    struct Case {
        Part part;
        const wchar_t* topic;
    };
    const Case cases[] = {
        {Part::Tree, helptopic::kTree},
        {Part::List, helptopic::kValueList},
        {Part::Search, helptopic::kSearchPane},
        {Part::AddressField, helptopic::kAddressBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.part));
        const HWND window = WindowOf(frame, c.part);
        SetFocus(window);
        ASSERT_EQ(window, GetFocus());
        CapturedHelp help;
        PressF1(window);
        ASSERT_EQ(1u, help.Requests().size());
        EXPECT_EQ(m_app->m_strHelpFilePath, help.Requests()[0].file);
        EXPECT_EQ(c.topic, help.Requests()[0].topic);
        EXPECT_EQ(frame->m_hWnd, help.Requests()[0].owner);
    }
}

TEST_F(HelpTest, HelpCommandsOpenTheGeneralPageOrThePageOfTheFocusedPane)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    SetFocus(WindowOf(frame, Part::List));
    struct Case {
        UINT id;
        const wchar_t* topic;
    };
    const Case cases[] = {
        {ID_HELP_FINDER, helptopic::kContents},
        {ID_DEFAULT_HELP, helptopic::kContents},
        {ID_HELP, helptopic::kValueList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CapturedHelp help;
        frame->SendMessage(WM_COMMAND, c.id);
        ASSERT_EQ(1u, help.Requests().size());
        EXPECT_EQ(m_app->m_strHelpFilePath, help.Requests()[0].file);
        EXPECT_EQ(c.topic, help.Requests()[0].topic);
    }
}

TEST_F(HelpTest, ShiftF1ThenAClickOpensThePageOfThePartClicked)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    struct Case {
        Part part;
        const wchar_t* topic;
    };
    const Case cases[] = {
        {Part::Tree, helptopic::kTree},
        {Part::List, helptopic::kValueList},
        {Part::ListHeader, helptopic::kValueList},
        {Part::Search, helptopic::kSearchPane},
        {Part::AddressField, helptopic::kAddressBar},
        {Part::Toolbar, helptopic::kWindow},
        {Part::StatusBar, helptopic::kWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.part));
        const HWND window = WindowOf(frame, c.part);
        RECT client = {};
        GetClientRect(window, &client);
        const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
        CapturedHelp help;
        ShiftF1Then(frame, window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        EXPECT_TRUE(g_pending.posted);
        ASSERT_EQ(1u, help.Requests().size());
        EXPECT_EQ(c.topic, help.Requests()[0].topic);
        EXPECT_EQ(m_app->m_strHelpFilePath, help.Requests()[0].file);
        EXPECT_NE(frame->m_hWnd, GetCapture());
    }
}

TEST_F(HelpTest, EscapeOrAnotherButtonLeavesTheContextHelpModeWithoutHelp)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    const HWND tree = WindowOf(frame, Part::Tree);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"Escape", WM_KEYDOWN, VK_ESCAPE},
        {"right button", WM_RBUTTONDOWN, MK_RBUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedHelp help;
        ShiftF1Then(frame, tree, c.message, c.wParam, MAKELPARAM(5, 5));
        EXPECT_TRUE(g_pending.posted);
        EXPECT_TRUE(help.Requests().empty());
        EXPECT_NE(frame->m_hWnd, GetCapture());
    }
    // The mode is over: a click now is an ordinary click, and F1 works again.
    CapturedHelp help;
    SetFocus(tree);
    PressF1(tree);
    ASSERT_EQ(1u, help.Requests().size());
    EXPECT_EQ(helptopic::kTree, help.Requests()[0].topic);
}

// Shift+F1 on the keyboard, pressed and let go at a user's pace in the tree or in
// the value list: the pointer waits for the click (the request for help that the
// system makes of the F1 key as it takes it from the queue opens nothing), the
// click opens the page of the part clicked, and Escape ends the mode without help.
// F1 held until the keyboard repeats it keeps the mode too.
TEST_F(HelpTest, ShiftF1OnTheKeyboardWaitsForTheClick)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    constexpr DWORD kUserPace = 150;
    struct Case {
        const char* what;
        Part pressedIn;
        bool heldUntilRepeated;
        Part clicked;
        const wchar_t* topic;  // null: Escape in place of the click
    };
    const Case cases[] = {
        {"pressed in the tree, the value list clicked", Part::Tree, false, Part::List, helptopic::kValueList},
        {"pressed in the value list, the tree clicked", Part::List, false, Part::Tree, helptopic::kTree},
        {"pressed in the value list, it clicked", Part::List, false, Part::List, helptopic::kValueList},
        {"F1 held until repeated, the search pane clicked", Part::Tree, true, Part::Search, helptopic::kSearchPane},
        {"pressed in the tree, then Escape", Part::Tree, false, Part::Tree, nullptr},
        {"pressed in the value list, then Escape", Part::List, false, Part::List, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND pressedIn = WindowOf(frame, c.pressedIn);
        SetFocus(pressedIn);
        ASSERT_EQ(pressedIn, GetFocus());
        CapturedHelp help;
        std::optional<size_t> askedInTheMode;
        RealInput input(kUserPace);
        input.KeyDown(VK_SHIFT).KeyDown(VK_F1);
        if (c.heldUntilRepeated)
            input.KeyDown(VK_F1).KeyDown(VK_F1);  // as the keyboard repeats a held key
        input.KeyUp(VK_F1).KeyUp(VK_SHIFT);
        input.WaitFor([&] { return GetCapture() == frame->m_hWnd; }, L"the help pointer");
        input.WaitFor(
            [&] {
                askedInTheMode = help.Requests().size();
                return true;
            },
            L"a look at the help asked so far");
        const HWND clicked = WindowOf(frame, c.clicked);
        RECT client = {};
        GetClientRect(clicked, &client);
        if (c.topic != nullptr)
            input.Click(testsupport::ScreenPoint(clicked, {client.right / 2, client.bottom / 2}));
        else
            input.Key(VK_ESCAPE);
        ASSERT_TRUE(input.Play()) << testing::PrintToString(input.Failure());
        PumpLikeLoop();

        ASSERT_TRUE(askedInTheMode.has_value());
        EXPECT_EQ(0u, *askedInTheMode);
        if (c.topic != nullptr) {
            EXPECT_EQ(1u, help.Requests().size());
            if (!help.Requests().empty())
                EXPECT_EQ(c.topic, help.Requests().back().topic);
        } else {
            EXPECT_TRUE(help.Requests().empty());
        }
        EXPECT_NE(frame->m_hWnd, GetCapture());
    }
}

// Each of the program's dialogs, opened through its command as the user opens it:
// F1 on one of its controls opens the dialog's page, also from a property sheet's
// own buttons, which lie outside its page.
TEST_F(HelpTest, F1InEachDialogOpensTheDialogsPage)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    // The about command belongs to the program's application object, which this
    // test program does not have: the box is shown as that command shows it.
    enum class From { Frame, Tree, AboutCommand };
    struct Case {
        const char* name;
        UINT command;
        From from;
        int control;    // the control that has the focus when F1 is pressed
        bool onSheet;   // the control is the property sheet's own, not its page's
        const wchar_t* topic;
    };
    const Case cases[] = {
        {"options", ID_OPTIONS, From::Frame, IDC_NUMBER_FORMAT, false, helptopic::kOptions},
        {"find", ID_FIND, From::Frame, IDC_FIND_TEXT, false, helptopic::kFind},
        {"find, start key", ID_FIND, From::Frame, IDC_FIND_LOCATION, false, helptopic::kFind},
        {"go to", ID_GOTO_KEY, From::Frame, IDC_GOTO_PATH, false, helptopic::kGoTo},
        {"new bookmark", ID_NEW_BOOKMARK, From::Tree, IDC_BOOKMARK_NAME, false, helptopic::kBookmarks},
        {"value editor", ID_NEW_VALUE, From::Tree, IDC_VALUE_NAME, false, helptopic::kValueEditor},
        {"key properties", ID_PROPERTIES, From::Tree, IDC_KEY_CLASS, false, helptopic::kKeyProperties},
        {"key properties, sheet button", ID_PROPERTIES, From::Tree, IDCANCEL, true, helptopic::kKeyProperties},
        {"about", ID_APP_ABOUT, From::AboutCommand, IDOK, false, helptopic::kAbout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(WindowOf(frame, Part::Tree));
        CapturedHelp help;
        testsupport::CapturedBoxes boxes;
        bool focused = false;
        testsupport::DialogScript script([&](CDialog& dialog) {
            const bool isPage = dynamic_cast<CPropertyPage*>(&dialog) != nullptr;
            const HWND sheet = isPage ? ::GetParent(dialog.m_hWnd) : nullptr;
            const HWND control = ::GetDlgItem(c.onSheet ? sheet : dialog.m_hWnd, c.control);
            ::SetFocus(control);
            // A combo box hands the focus to its edit field: F1 comes from there.
            const HWND focus = ::GetFocus();
            focused = focus != nullptr && (focus == control || ::IsChild(control, focus));
            PressF1(focus != nullptr ? focus : control);
            if (isPage)
                ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            else
                dialog.EndDialog(IDCANCEL);
        });
        if (c.from == From::AboutCommand) {
            CAboutDlg about;
            about.DoModal();
        } else {
            const HWND target = c.from == From::Tree ? WindowOf(frame, Part::Tree) : frame->m_hWnd;
            ::SendMessageW(target, WM_COMMAND, c.command, 0);
        }
        ASSERT_EQ(1, script.Shown());
        EXPECT_TRUE(focused);
        ASSERT_EQ(1u, help.Requests().size());
        EXPECT_EQ(c.topic, help.Requests()[0].topic);
        EXPECT_EQ(m_app->m_strHelpFilePath, help.Requests()[0].file);
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

TEST_F(HelpTest, AMissingHelpFileIsReportedWithItsPath)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    m_app->m_strHelpFilePath = ThisProgram() + L".no-such-help.chm";
    CapturedHelp help;
    testsupport::CapturedBoxes boxes;
    const HWND tree = WindowOf(frame, Part::Tree);
    SetFocus(tree);
    PressF1(tree);
    EXPECT_TRUE(help.Requests().empty());
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(m_app->m_strHelpFilePath));
}

}  // namespace
