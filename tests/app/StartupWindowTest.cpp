// Start-up of the main window as the program carries it out: the command line sets
// the log and decides whether a shortcut file is opened, the document takes the
// first argument as its start text, and the key tree's first update brings that
// location to the window title and the address bar. Each start builds the real
// document, frame and panes (hidden) inside the test process.
#include "app/AddressBar.h"
#include "app/MainFrame.h"
#include "app/VestuApp.h"
#include "core/AppExit.h"
#include "core/Log.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/DocTemplate.h"
#include "framework/FileDialog.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "registry/ChngMntr.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tests/core/LogState.h"
#include "tree/LeftView.h"
#include "valuelist/ValuePrefetch.h"
#include "valuelist/VestuView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using Texts = std::vector<std::wstring>;

using CStartTemplate = testsupport::CMainWindowTemplate;

using testsupport::DrainMessages;

Bytes ReadFileBytes(const std::wstring& path)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    Bytes bytes;
    BYTE buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// A shortcut file's bytes: one archived UTF-16 string of fewer than 255 units.
Bytes ShortcutBytes(const std::wstring& text)
{
    Bytes bytes = {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())};
    const Bytes units = testsupport::Utf16(text);
    bytes.insert(bytes.end(), units.begin(), units.end());
    return bytes;
}

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// Keys below the scratch key: Alpha\Beta Gamma, Second, Third.
class StartupWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = AfxGetApp();
        m_previousMainWnd = m_app->m_pMainWnd;
        m_app->m_pMainWnd = nullptr;
        ClearSettings();
        for (const wchar_t* key : {L"Alpha\\Beta Gamma", L"Second", L"Third"})
            ASSERT_TRUE(m_key.CreateSubKey(key));
        m_previousBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = Format(L"%sTolvarenStartupWindow%lu", temp, GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }

    void TearDown() override
    {
        Stop();
        SetMessageBoxHandler(m_previousBoxes);
        SetFileDialogHandler(m_previousDialogs);
        testsupport::ResetLogState();
        ClearSettings();
        for (const wchar_t* name : {L"Saved.s2r", L"Value.s2r", L"log.txt"})
            DeleteFileW(InFolder(name).c_str());
        RemoveDirectoryW(m_folder.c_str());
        m_app->m_pMainWnd = m_previousMainWnd;
    }

    void ClearSettings()
    {
        m_app->WriteProfileString(L"RecentPath", nullptr, nullptr);
        m_app->WriteProfileString(L"Options", L"RestoreLastKey", nullptr);
    }

    // Starts as the program does with these arguments after its name: the log
    // switch, then the shell command, then the document, frame and panes.
    CMainFrame* Start(const Texts& arguments)
    {
        Stop();
        testsupport::ResetLogState();
        // The log file name points into the arguments: they stay until the next start.
        m_arguments = {L"Tolvaren.exe"};
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        std::vector<const wchar_t*> argv;
        for (const std::wstring& argument : m_arguments)
            argv.push_back(argument.c_str());
        StartLogFromCommandLine(static_cast<int>(argv.size()), argv.data());

        CCommandLineInfo info;
        for (size_t i = 1; i < argv.size(); ++i) {
            const BOOL flag = argv[i][0] == L'/' || argv[i][0] == L'-';
            info.ParseParam(flag ? argv[i] + 1 : argv[i], flag, i + 1 == argv.size());
        }
        ChooseShellCommand(info, g_bLogging);

        std::optional<std::wstring> first;
        if (!arguments.empty())
            first = arguments[0];
        m_template = std::make_unique<CStartTemplate>(first);
        const wchar_t* file = info.m_nShellCommand == CCommandLineInfo::FileOpen ? info.m_strFileName.c_str() : nullptr;
        if (m_template->OpenDocumentFile(file, FALSE, FALSE) == nullptr)
            return nullptr;
        return m_template->Frame();
    }

    // A start as the first one ever: without a history from earlier starts.
    CMainFrame* StartWithoutHistory(const Texts& arguments)
    {
        Stop();
        ClearSettings();
        return Start(arguments);
    }

    // Closes the window as the user does (the document saves its history on the way)
    // and lets the workers that the closing stopped end.
    void Stop()
    {
        if (m_template && m_template->Frame() != nullptr && m_template->Frame()->IsWindow()) {
            // Not the main window any more, so that its end does not post WM_QUIT.
            m_app->m_pMainWnd = nullptr;
            m_template->Frame()->SendMessage(WM_CLOSE);
        }
        DrainMessages();
        WaitForMonitorThreads(5000);
        m_template.reset();
        DrainMessages();
        g_evAppExit.ResetEvent();
        m_app->m_pMainWnd = nullptr;
    }

    CVestuDoc* Document() const { return m_template ? m_template->Document() : nullptr; }

    std::wstring AddressText(CMainFrame* frame) const
    {
        CAddressContainer* bar = frame->GetAddressBar();
        return bar != nullptr && bar->GetCombo() != nullptr ? bar->GetCombo()->GetText() : L"<no address bar>";
    }

    // The document is at path, and the window shows it as the title and the address.
    void ExpectShownAt(CMainFrame* frame, const std::wstring& path) const
    {
        ASSERT_NE(nullptr, Document());
        EXPECT_EQ(path, Document()->GetPath());
        EXPECT_EQ(L"Tolvaren (Administrator) " + path + L" ", frame->GetWindowText());
        EXPECT_EQ(path, AddressText(frame));
    }

    Texts History() const
    {
        return Document() != nullptr ? Texts(Document()->GetHistory().begin(), Document()->GetHistory().end())
                                     : Texts();
    }

    std::wstring Key(const std::wstring& relative) const { return m_key.Path() + L"\\" + relative; }
    std::wstring InFolder(const wchar_t* name) const { return m_folder + L"\\" + name; }

    CWinApp* m_app = nullptr;
    CWnd* m_previousMainWnd = nullptr;
    testsupport::ScratchKey m_key{L"StartupWindow"};
    std::unique_ptr<CStartTemplate> m_template;
    Texts m_arguments;
    std::wstring m_folder;
    std::vector<std::wstring> m_boxes;
    MessageBoxHandler m_previousBoxes;
    FileDialogHandler m_previousDialogs = SetFileDialogHandler(nullptr);
};

TEST_F(StartupWindowTest, APathOrUrlArgumentOpensTheWindowAtItsKey)
{
    const std::wstring sub = m_key.SubPath();
    std::wstring slashed = sub;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    struct Case {
        std::wstring argument;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"HKCU\\" + sub + L"\\Alpha\\Beta Gamma", Key(L"Alpha\\Beta Gamma")},
        // An abbreviated root becomes the root's name; subkey names keep the
        // spelling they were typed with.
        {L"hkcu\\" + Lower(sub) + L"\\alpha", L"CURRENT_USER\\" + Lower(sub) + L"\\alpha"},
        // A tail that does not exist climbs to the closest key.
        {L"HKCU\\" + sub + L"\\Alpha\\Gone\\Missing", Key(L"Alpha")},
        {L"tolvaren:HKEY_CURRENT_USER\\" + sub + L"\\Second", Key(L"Second")},
        {L"tolvaren://HKCU/" + slashed + L"/Alpha", Key(L"Alpha")},
        {L"reg:HKCU\\" + sub + L"\\Third", Key(L"Third")},
        {L"REG:Computer\\HKEY_CURRENT_USER\\" + sub, m_key.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argument));
        CMainFrame* frame = StartWithoutHistory({c.argument});
        ASSERT_NE(nullptr, frame);
        ASSERT_FALSE(IsWindowVisible(*frame));
        ExpectShownAt(frame, c.expected);
        EXPECT_EQ(Texts{c.expected}, History());
        EXPECT_EQ(0, Document()->GetHistoryIndex());
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StartupWindowTest, AShortcutSavedAtAKeyStartsTheNextRunThere)
{
    CMainFrame* frame = Start({L"HKCU\\" + m_key.SubPath() + L"\\Alpha\\Beta Gamma"});
    ASSERT_NE(nullptr, frame);
    const std::wstring key = Key(L"Alpha\\Beta Gamma");
    const std::wstring saved = InFolder(L"Saved.s2r");
    std::vector<FileDialogRequest> requests;
    SetFileDialogHandler([&](const FileDialogRequest& request, std::wstring& path) {
        requests.push_back(request);
        path = saved;
        return TRUE;
    });
    // Create Shortcut, as the menu sends it to the frame.
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].openFileDialog);
    const std::wstring proposed = requests[0].fileName;
    EXPECT_EQ(L"\\Beta Gamma.s2r", proposed.substr(proposed.find_last_of(L'\\'))) << proposed;
    const Bytes bytes = ReadFileBytes(saved);
    EXPECT_EQ(ShortcutBytes(key), bytes);
    Stop();

    // A key path, a TAB and a value name (what a value dragged to the shell leaves)
    // opens at the key.
    const std::wstring withValue = InFolder(L"Value.s2r");
    WriteFileBytes(withValue, ShortcutBytes(Key(L"Third") + L"\tSome value"));

    struct Case {
        std::wstring file;
        std::wstring expected;
    };
    for (const Case& c : {Case{saved, key}, Case{withValue, Key(L"Third")}}) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        frame = StartWithoutHistory({c.file});
        ASSERT_NE(nullptr, frame);
        ExpectShownAt(frame, c.expected);
        EXPECT_EQ(Texts{c.expected}, History());
    }
    // Opening read the file and left it as it was.
    EXPECT_EQ(bytes, ReadFileBytes(saved));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StartupWindowTest, BackAndForwardWalkAHistoryThatOutlivesARestart)
{
    CMainFrame* frame = Start({L"HKCU\\" + m_key.SubPath() + L"\\Alpha"});
    ASSERT_NE(nullptr, frame);
    Document()->NavigateTo(nullptr, Key(L"Second").c_str(), TRUE);
    Document()->NavigateTo(nullptr, Key(L"Third").c_str(), TRUE);
    Document()->GoBack();
    ExpectShownAt(frame, Key(L"Second"));
    const Texts history = {Key(L"Third"), Key(L"Second"), Key(L"Alpha")};
    EXPECT_EQ(history, History());
    EXPECT_EQ(1, Document()->GetHistoryIndex());

    // Without an argument the next run comes back where this one left off. Its first
    // navigation records the restored key like any other, so the newer entry goes.
    frame = Start({});
    ASSERT_NE(nullptr, frame);
    ExpectShownAt(frame, Key(L"Second"));
    const Texts restored = {Key(L"Second"), Key(L"Alpha")};
    EXPECT_EQ(restored, History());
    EXPECT_EQ(0, Document()->GetHistoryIndex());

    struct Step {
        bool back;
        std::wstring expected;
        int index;
    };
    const Step steps[] = {
        {true, Key(L"Alpha"), 1},
        {true, Key(L"Alpha"), 1},  // the oldest entry: nothing older
        {false, Key(L"Second"), 0},
        {false, Key(L"Second"), 0},  // the newest entry: nothing newer
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.expected) + (step.back ? " back" : " forward"));
        step.back ? Document()->GoBack() : Document()->GoForward();
        ExpectShownAt(frame, step.expected);
        EXPECT_EQ(step.index, Document()->GetHistoryIndex());
        EXPECT_EQ(step.index < 1, Document()->CanNavigateHistory(TRUE));
        EXPECT_EQ(step.index > 0, Document()->CanNavigateHistory(FALSE));
        // Moving through the history leaves the history as it is.
        EXPECT_EQ(restored, History());
    }
}

TEST_F(StartupWindowTest, TheLogSwitchWritesTheLogAndStartsAtTheComputerLevel)
{
    // A shortcut file after the switch is not opened: with the log there is always
    // a new document, whose start text, the switch, does not parse.
    const std::wstring shortcut = InFolder(L"Saved.s2r");
    WriteFileBytes(shortcut, ShortcutBytes(Key(L"Second")));
    const std::wstring log = InFolder(L"log.txt");
    WriteFileBytes(log, {'o', 'l', 'd', '\r', '\n'});

    CMainFrame* frame = Start({L"/log", log, shortcut});
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, g_bLogging);
    ExpectShownAt(frame, L"");
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(m_boxes.empty());

    // The old text is gone: the start line with the local time, the version text on
    // the next line after a blank, then the elevation line; each line ends in CR LF.
    const Bytes bytes = ReadFileBytes(log);
    const std::string text(bytes.begin(), bytes.end());
    const std::regex expected(
        "Start Log: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r\n"
        " Version: 4\\.10\\.4 64-bit\r\n"
        "TokenIsElevated\\. Running as Administrator\\.\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// A start text that names no key shows the computer level in the window as it
// appears: the tree's focus selects none of the roots, and the history from the
// earlier runs stays as it was.
TEST_F(StartupWindowTest, AStartTextThatNamesNothingShowsTheComputerLevelAndLeavesTheHistory)
{
    for (const wchar_t* argument : {L"123", L"/log"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(argument)));
        ClearSettings();
        m_app->WriteProfileString(L"RecentPath", L"0", Key(L"Second").c_str());
        m_app->WriteProfileString(L"RecentPath", L"1", Key(L"Third").c_str());
        m_app->WriteProfileInt(L"RecentPath", L"Index", 1);
        CMainFrame* frame = Start({argument});
        ASSERT_NE(nullptr, frame);
        // Shown and focused as the user meets it.
        frame->ShowWindow(SW_SHOW);
        ::SetForegroundWindow(frame->GetSafeHwnd());
        ::SetFocus(frame->GetLeftView()->GetSafeHwnd());
        DrainMessages();
        ExpectShownAt(frame, L"");
        EXPECT_EQ(nullptr, frame->GetLeftView()->GetSelectedItem());
        EXPECT_EQ((Texts{Key(L"Second"), Key(L"Third")}), History());
        EXPECT_EQ(1, Document()->GetHistoryIndex());
        Stop();
        EXPECT_EQ(Key(L"Second"), m_app->GetProfileString(L"RecentPath", L"0"));
        EXPECT_EQ(Key(L"Third"), m_app->GetProfileString(L"RecentPath", L"1"));
        EXPECT_EQ(L"", m_app->GetProfileString(L"RecentPath", L"2"));
        EXPECT_EQ(1u, m_app->GetProfileInt(L"RecentPath", L"Index", 99));
    }
    m_boxes.clear();  // the usage of the log switch, which its own test checks
}

TEST_F(StartupWindowTest, TheLogSwitchWithoutAFileShowsTheUsageAndTheWindowStillStarts)
{
    CMainFrame* frame = Start({L"/log"});
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0, g_bLogging);
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(
        L"To enable logging run:\n\n\tTolvaren.exe /log <logfile>\n\n"
        L"For example Tolvaren.exe /log c:\\temp\\Tolvaren.txt\n\nThe log file.",
        m_boxes[0]);
    ExpectShownAt(frame, L"");
}

}  // namespace

TEST_F(StartupWindowTest, TheStartKeysValuesReadAheadAreReadAgainWhenTheyChangedBeforeTheWindowListedThem)
{
    // The program reads the start key's values while it builds its windows; here a
    // value is added and another changed between that read and the list's first rows.
    ASSERT_TRUE(m_key.SetString(L"Alpha", L"Early", L"as read ahead"));
    const std::wstring argument = L"HKCU\\" + m_key.SubPath() + L"\\Alpha";
    CValuePrefetch::ForStart().Start(argument.c_str());
    CValuePrefetch::ForStart().Wait();
    ASSERT_TRUE(m_key.SetString(L"Alpha", L"Early", L"changed since"));
    ASSERT_TRUE(m_key.SetString(L"Alpha", L"Late", L"added since"));

    CMainFrame* frame = StartWithoutHistory({argument});
    ASSERT_NE(nullptr, frame);
    ExpectShownAt(frame, Key(L"Alpha"));
    HWND list = frame->GetListView()->m_hWnd;
    ASSERT_EQ(2, ListView_GetItemCount(list));
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    for (int row = 0; row < 2; ++row) {
        wchar_t name[64] = L"";
        wchar_t data[64] = L"";
        ListView_GetItemText(list, row, 0, name, 64);
        ListView_GetItemText(list, row, 2, data, 64);
        rows.emplace_back(name, data);
    }
    std::sort(rows.begin(), rows.end());
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"Early", L"changed since"},
                                                                         {L"Late", L"added since"}};
    EXPECT_EQ(expected, rows);
}
