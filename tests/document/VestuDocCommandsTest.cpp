// The document's commands: the corresponding key under another root with the update
// rules, go to the definition of a GUID and its offer of a search, the searches in
// the registry and on the web (the web query decoded from the launched address),
// the permissions command disabled, and taking ownership in a worker.
#include "document/VestuDoc.h"

#include "document/RegistrySearch.h"
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/FrameWnd.h"
#include "framework/StrUtil.h"
#include "registry/KeySecurity.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A hidden frame standing in as the main window: it records the searches the
// document starts and the commands posted to it.
class CSearchFrame : public CFrameWnd, public IRegistrySearch {
public:
    // Records each request as a (text, location) pair in call order and starts no search, so a
    // test can check both what was asked for and where.
    void StartRegistrySearch(const wchar_t* text, const wchar_t* location) override
    {
        m_searches.push_back({text, location});
    }
    std::vector<std::pair<std::wstring, std::wstring>> m_searches;
};

// Puts a hidden CSearchFrame in place as the application's main window for the life of the scope,
// so the searches and posted commands the document sends to its main window reach a window the
// test can inspect.
class MainWindowScope {
public:
    MainWindowScope()
    {
        // The frame gets a window handle but is never shown; the handle is what lets commands be
        // posted to its queue.
        m_frame.LoadFrame(9990, WS_OVERLAPPEDWINDOW);
        // The main window in place before is kept so the destructor can put it back.
        m_previous = AfxGetApp()->m_pMainWnd;
        AfxGetApp()->m_pMainWnd = &m_frame;
    }
    ~MainWindowScope()
    {
        // The previous main window is restored before the frame is destroyed, so the application
        // never points at a destroyed window.
        AfxGetApp()->m_pMainWnd = m_previous;
        m_frame.DestroyWindow();
    }
    CSearchFrame& Frame() { return m_frame; }
    // TRUE when the command waits in the frame's queue (it is taken out).
    bool TakePostedCommand(UINT id)
    {
        MSG msg;
        // Only WM_COMMAND messages for this frame are read, and each one is removed as it is
        // looked at: commands passed over before a match are dropped, and commands after a match
        // stay queued for a later call.
        while (PeekMessageW(&msg, m_frame.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            if (LOWORD(msg.wParam) == id)
                return true;
        }
        // Reached once no WM_COMMAND for the frame is left; the queue is then empty of them, which
        // is how a call with id 0 clears it.
        return false;
    }

private:
    CSearchFrame m_frame;
    CWnd* m_previous = nullptr;
};

// The state the document's update handler gives a command.
struct CommandState {
    bool handled;
    bool enabled;
};
// Sends CN_UPDATE_COMMAND_UI through the document's OnCmdMsg with a CCmdUIState carrying the id;
// handled is OnCmdMsg's own result, and enabled is the m_bEnabled the handler left behind.
CommandState UpdateState(CVestuDoc& doc, UINT id)
{
    CCmdUIState state;
    state.m_nID = id;
    const bool handled = doc.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) != FALSE;
    return {handled, state.m_bEnabled != FALSE};
}

class VestuDocCommandsTest : public testing::Test {
protected:
    // Deleting the RecentPath section before and after each test keeps a path remembered by
    // another test out of this one.
    void SetUp() override { AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr); }
    void TearDown() override { AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr); }

    testsupport::ScratchKey m_scratch{L"DocCommands"};
};

}  // namespace

TEST_F(VestuDocCommandsTest, CorrespondingKeysFollowTheirUpdateRules)
{
    MainWindowScope mainWindow;
    const std::wstring sub = m_scratch.SubPath();  // Software\TolvarenTests\<pid>\DocCommands
    // The extension exists under LOCAL_MACHINE\Software\Classes, so CLASSES_ROOT shows it too and
    // moves between the two views land on an existing key.
    testsupport::EnsuredKey classes(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.tolvarentest");
    testsupport::EnsuredKey machine(HKEY_LOCAL_MACHINE, sub + L"\\A");
    // A CURRENT_USER key whose name begins with "Classes" and goes on, for the prefix case in the
    // table below.
    testsupport::EnsuredKey classesLike(HKEY_CURRENT_USER, L"Software\\ClassesTolvarenX");
    // A\Deeper exists only under the scratch key in CURRENT_USER; LOCAL_MACHINE has A but not
    // Deeper, which the climbing move relies on.
    ASSERT_TRUE(m_scratch.CreateSubKey(L"A\\Deeper"));
    const std::wstring config = L"LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";
    struct Case {
        std::wstring at;
        bool parent, machineKey, userKey, classesKey, configKey;  // enabled
    };
    // Each row is a path and the enabled state of Parent, Machine, User, Classes and Config there;
    // for example at CLASSES_ROOT\.tolvarentest, Parent, Machine and User are enabled, while the
    // empty path and USERS enable nothing.
    const Case states[] = {
        {L"", false, false, false, false, false},
        {L"CLASSES_ROOT\\.tolvarentest", true, true, true, false, false},
        {L"LOCAL_MACHINE\\Software\\Classes\\.tolvarentest", true, false, true, true, false},
        {L"CURRENT_USER\\" + sub + L"\\A", true, true, false, false, false},
        // The prefix is matched without a boundary.
        {L"CURRENT_USER\\Software\\ClassesTolvarenX", true, true, false, true, false},
        {L"LOCAL_MACHINE\\SYSTEM", true, false, true, false, false},
        {L"USERS", false, false, false, false, false},
        {config + L"\\Software", true, false, true, false, true},
        {L"CURRENT_CONFIG\\Software", true, true, false, false, false},
    };
    for (const Case& c : states) {
        SCOPED_TRACE(c.at);
        // A fresh document per row, so no path from an earlier row carries over; the empty row
        // stays at the computer level.
        CVestuDoc doc(L"");
        if (!c.at.empty())
            doc.NavigateToKeyPath(nullptr, c.at.c_str(), FALSE);
        // The document must be at exactly the row's path before its command states mean anything.
        ASSERT_EQ(c.at, doc.GetPath());
        EXPECT_EQ(c.parent, UpdateState(doc, ID_GOTO_PARENT).enabled);
        EXPECT_EQ(c.machineKey, UpdateState(doc, ID_GOTO_MACHINE_KEY).enabled);
        EXPECT_EQ(c.userKey, UpdateState(doc, ID_GOTO_USER_KEY).enabled);
        EXPECT_EQ(c.classesKey, UpdateState(doc, ID_GOTO_CLASSES_KEY).enabled);
        EXPECT_EQ(c.configKey, UpdateState(doc, ID_GOTO_CONFIG_KEY).enabled);
    }

    struct Move {
        std::wstring at;
        UINT command;
        std::wstring expected;  // the document's path afterwards
    };
    // Each row starts at a path, runs one command and names the path expected afterwards; for
    // example LOCAL_MACHINE\Software\Classes\.tolvarentest with Classes becomes
    // CLASSES_ROOT\.tolvarentest.
    const Move moves[] = {
        {L"LOCAL_MACHINE\\Software\\Classes\\.tolvarentest", ID_GOTO_CLASSES_KEY, L"CLASSES_ROOT\\.tolvarentest"},
        {L"CLASSES_ROOT\\.tolvarentest", ID_GOTO_MACHINE_KEY, L"LOCAL_MACHINE\\Software\\Classes\\.tolvarentest"},
        {L"LOCAL_MACHINE\\" + sub + L"\\A", ID_GOTO_USER_KEY, L"CURRENT_USER\\" + sub + L"\\A"},
        {L"CURRENT_USER\\" + sub + L"\\A", ID_GOTO_MACHINE_KEY, L"LOCAL_MACHINE\\" + sub + L"\\A"},
        // The missing part climbs to the closest existing key.
        {L"CURRENT_USER\\" + sub + L"\\A\\Deeper", ID_GOTO_MACHINE_KEY, L"LOCAL_MACHINE\\" + sub + L"\\A"},
        {config + L"\\Software", ID_GOTO_CONFIG_KEY, L"CURRENT_CONFIG\\Software"},
        {L"CURRENT_CONFIG\\Software", ID_GOTO_MACHINE_KEY, config + L"\\Software"},
        // CLASSES_ROOTTolvarenX names no root: the document stays.
        {L"CURRENT_USER\\Software\\ClassesTolvarenX", ID_GOTO_CLASSES_KEY, L"CURRENT_USER\\Software\\ClassesTolvarenX"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.at);
        CVestuDoc doc(L"");
        doc.NavigateToKeyPath(nullptr, m.at.c_str(), FALSE);
        ASSERT_EQ(m.at, doc.GetPath());
        // The command has to be handled (nonzero) before the path it leaves is checked.
        ASSERT_TRUE(doc.OnCmdMsg(m.command, CN_COMMAND, nullptr));
        // The path is compared without regard to letter case, and printed when it differs.
        EXPECT_TRUE(EqualsNoCase(m.expected, doc.GetPath())) << testing::PrintToString(std::wstring(doc.GetPath()));
    }
}

TEST_F(VestuDocCommandsTest, GoToDefinitionNavigatesOrOffersASearch)
{
    MainWindowScope mainWindow;
    // The first GUID is registered only under TypeLib, the second nowhere.
    const std::wstring typeLibOnly = L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE0002}";
    const std::wstring unknown = L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE0003}";
    testsupport::EnsuredKey typeLib(HKEY_LOCAL_MACHINE, L"Software\\Classes\\TypeLib\\" + typeLibOnly);
    CVestuDoc doc(L"");
    doc.NavigateToKeyPath(nullptr, m_scratch.Path().c_str(), FALSE);

    // Text after the braced GUID does not stop the lookup: the document moves to the TypeLib key.
    doc.GoToDefinition((typeLibOnly + L" and more").c_str());
    EXPECT_EQ(L"CLASSES_ROOT\\TypeLib\\" + typeLibOnly, doc.GetPath());

    // Not braced: nothing at all.
    doc.GoToDefinition(unknown.substr(1, 36).c_str());
    EXPECT_EQ(L"CLASSES_ROOT\\TypeLib\\" + typeLibOnly, doc.GetPath());

    {
        // The offer of a search is answered No: its text is "Search for" and the GUID, and no
        // search starts.
        testsupport::CapturedBoxes boxes(IDNO);
        doc.GoToDefinition(unknown.c_str());
        EXPECT_EQ(std::vector<std::wstring>{L"Search for " + unknown}, boxes.Texts());
        EXPECT_TRUE(mainWindow.Frame().m_searches.empty());
    }
    {
        // Answered Yes, one search starts, for the GUID as text, in LOCAL_MACHINE.
        testsupport::CapturedBoxes boxes(IDYES);
        doc.GoToDefinition(unknown.c_str());
        ASSERT_EQ(1u, mainWindow.Frame().m_searches.size());
        EXPECT_EQ(unknown, mainWindow.Frame().m_searches[0].first);
        EXPECT_EQ(L"LOCAL_MACHINE", mainWindow.Frame().m_searches[0].second);
    }
    // Neither answer moves the document from the TypeLib key.
    EXPECT_EQ(L"CLASSES_ROOT\\TypeLib\\" + typeLibOnly, doc.GetPath());
}

TEST_F(VestuDocCommandsTest, RegistrySearchesHandTheirTextToTheFindDialog)
{
    MainWindowScope mainWindow;
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Leaf Name"));
    // The key's default value holds "default data", which Search for data hands on.
    ASSERT_TRUE(m_scratch.SetString(L"Leaf Name", L"", L"default data"));
    struct Case {
        std::wstring at;
        UINT command;
        std::wstring text;
    };
    // Search for name takes the last part of the path, or the root's own name at a root, and is
    // empty at the computer level; Search for data takes the key's default data, empty when the
    // key has none.
    const Case cases[] = {
        {m_scratch.Path() + L"\\Leaf Name", ID_SEARCH_FOR_NAME, L"Leaf Name"},
        {L"USERS", ID_SEARCH_FOR_NAME, L"USERS"},
        {L"", ID_SEARCH_FOR_NAME, L""},
        {m_scratch.Path() + L"\\Leaf Name", ID_SEARCH_FOR_DATA, L"default data"},
        {m_scratch.Path(), ID_SEARCH_FOR_DATA, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        CVestuDoc doc(L"");
        if (!c.at.empty())
            doc.NavigateToKeyPath(nullptr, c.at.c_str(), FALSE);
        mainWindow.TakePostedCommand(0);  // empties the queue
        // Seeded so that a command leaving the search text alone cannot pass the check.
        doc.m_strSearchText = L"before";
        ASSERT_TRUE(doc.OnCmdMsg(c.command, CN_COMMAND, nullptr));
        EXPECT_EQ(c.text, doc.GetSearchText());
        // Each command also posts ID_FIND to the main window.
        EXPECT_TRUE(mainWindow.TakePostedCommand(ID_FIND));
    }
}

TEST_F(VestuDocCommandsTest, WebSearchesSendTheQueryPercentEncodedOnAFixedEndpoint)
{
    MainWindowScope mainWindow;
    CVestuDoc doc(L"");
    doc.NavigateToKeyPath(nullptr, L"LOCAL_MACHINE\\SOFTWARE", FALSE);
    struct Case {
        const wchar_t* label;
        std::function<void()> search;
        std::wstring query;  // decoded: each '+' of the query's own is a blank
    };
    // The expected queries show the rules: the current key gains the HKEY_ prefix, an item joins
    // its path and text with one blank and drops the dash of "-old", and "  a  b\tc   d " becomes
    // "a b c  d"; blank text falls back to the current path without the prefix.
    const Case cases[] = {
        {L"the current key", [&] { doc.OnCmdMsg(ID_WEB_SEARCH, CN_COMMAND, nullptr); },
         L"HKEY_LOCAL_MACHINE\\SOFTWARE"},
        {L"blanks and a dash", [&] { doc.WebSearchItem(L"LOCAL_MACHINE\\SOFTWARE\\My App -old", L" x "); },
         L"HKEY_LOCAL_MACHINE\\SOFTWARE\\My App old x"},
        {L"doubled blanks and tabs", [&] { doc.WebSearch(L"  a  b\tc   d "); }, L"a b c  d"},
        {L"special characters", [&] { doc.WebSearchItem(L"CURRENT_USER\\K&y#1", L"100% a+b?c=\"d\" 'e'"); },
         L"HKEY_CURRENT_USER\\K&y#1 100% a+b?c=\"d\" 'e'"},
        {L"letters of other scripts", [&] { doc.WebSearch(L"\u00e9t\u00e9 \u65e5\u672c +"); },
         L"\u00e9t\u00e9 \u65e5\u672c +"},
        {L"nothing: the current path", [&] { doc.WebSearch(L"  "); }, L"LOCAL_MACHINE\\SOFTWARE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Records the launch requests made while it lives, so each case reads its verb and
        // address.
        testsupport::CapturedLaunches launches;
        c.search();
        ASSERT_EQ(1u, launches.Requests().size());
        const ShellExecuteRequest& launch = launches.Requests()[0];
        EXPECT_EQ(L"open", launch.verb);
        // find returns 0 only when the address begins with the fixed endpoint.
        EXPECT_EQ(0u, launch.file.find(L"https://www.bing.com/search?q=")) << testing::PrintToString(launch.file);
        EXPECT_EQ(c.query, testsupport::DecodeWebQuery(launch.file));
    }
    // A '+' of the text is sent encoded, the query's own as it is.
    EXPECT_EQ(L"a+%2B+b", CVestuDoc::MakeWebQuery(L"a + b"));
    // A document at the computer level still sends "HKEY_"; an empty string stands in when nothing
    // was launched, so the comparison fails rather than reading past the end.
    EXPECT_EQ(L"HKEY_", [&] {
        CVestuDoc top(L"");
        testsupport::CapturedLaunches launches;
        top.OnCmdMsg(ID_WEB_SEARCH, CN_COMMAND, nullptr);
        return launches.Requests().empty() ? std::wstring() : testsupport::DecodeWebQuery(launches.Requests()[0].file);
    }());
}

TEST_F(VestuDocCommandsTest, PermissionsOpenTheEditorOnTheCurrentKeyAndNeedAKey)
{
    CVestuDoc doc(L"");
    doc.NavigateToKeyPath(nullptr, L"", FALSE);
    // At the computer level there is no key, so the command is disabled.
    EXPECT_FALSE(UpdateState(doc, ID_PERMISSIONS).enabled);
    doc.NavigateToKeyPath(nullptr, m_scratch.Path().c_str(), FALSE);
    const CommandState state = UpdateState(doc, ID_PERMISSIONS);
    EXPECT_TRUE(state.handled);
    EXPECT_TRUE(state.enabled);

    // Without the access-control library the command says so and changes nothing.
    const wchar_t* previous = SetSecurityEditorLibraryName(L"tolvaren-no-such-library.dll");
    testsupport::CapturedBoxes boxes;
    EXPECT_TRUE(doc.OnCmdMsg(ID_PERMISSIONS, CN_COMMAND, nullptr));
    // Restored right after the command, before any check, so later tests get the usual library.
    SetSecurityEditorLibraryName(previous);
    EXPECT_EQ(std::vector<std::wstring>{LoadStr(IDS_NO_SECURITY_EDITOR)}, boxes.Texts());
}

namespace {

// Refuses every change of a key's owner with the code given.
DWORD g_ownerRefusal = ERROR_ACCESS_DENIED;
// Has the signature of SetNamedSecurityInfoW so it can take its place in the seam, and refuses
// without touching the key.
DWORD WINAPI RefusingSetSecurity(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    return g_ownerRefusal;
}

}  // namespace

// Wine lets this process own any key, so the refusal comes through the seam around
// the one call that sets a key's owner.
TEST_F(VestuDocCommandsTest, AFailedTakeOwnershipShowsTheFailedCallsReason)
{
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Owned"));
    std::mutex lock;
    std::vector<std::wstring> texts;
    // The box comes from the worker, so texts is guarded by the mutex; every box is answered OK.
    MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        std::lock_guard<std::mutex> guard(lock);
        texts.push_back(request.text);
        return IDOK;
    });
    // Reads the count under the same lock the handler takes.
    const auto boxCount = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return texts.size();
    };
    const std::wstring failed =
        L"Take ownership failed. You need to be a member of Administrators group and run Tolvaren as Administrator\n";
    for (DWORD code : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_INVALID_OWNER)}) {
        SCOPED_TRACE(code);
        g_ownerRefusal = code;
        // The seam is installed before the command so the worker calls the refusing function.
        seams::g_pfnSetNamedSecurityInfo = RefusingSetSecurity;
        const size_t before = boxCount();
        CVestuDoc doc(L"");
        doc.NavigateToKeyPath(nullptr, (m_scratch.Path() + L"\\Owned").c_str(), FALSE);
        ASSERT_TRUE(doc.OnCmdMsg(ID_TAKE_OWNERSHIP, CN_COMMAND, nullptr));
        // Pumps messages until a new box arrives, within the limit given, and fails the test
        // otherwise.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return boxCount() > before; }, 10000));
        // Restored before the checks so a failing expectation leaves the real call in place for
        // later tests.
        seams::g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW;
        std::lock_guard<std::mutex> guard(lock);
        std::wstring shown = texts.back();
        TrimRight(shown);  // the system's text may end with a line break
        // The box holds the fixed text followed by the system's text for the refused code.
        EXPECT_EQ(failed + SystemErrorText(code), shown);
    }
    // The handler in place before the test is put back.
    SetMessageBoxHandler(std::move(previous));
}
