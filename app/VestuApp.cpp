#include "app/VestuApp.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <clocale>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "document/RegistryACList.h"
#include "app/ShellRegistration.h"
#include "core/Log.h"
#include "core/Options.h"
#include "document/ValueDlg.h"
#include "document/VestuDoc.h"
#include "framework/DocTemplate.h"
#include "framework/Ids.h"
#include "framework/OleDataSource.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"
#include "registry/RegPath.h"
#include "res/resource.h"
#include "tree/LeftView.h"
#include "valuelist/ValuePrefetch.h"

// ---- Command-line decisions ----------------------------------------------------

BOOL IsRegistryUrl(const wchar_t* text)
{
    return StartsWithNoCase(text, L"tolvaren:") != 0 || StartsWithNoCase(text, L"reg:") != 0;
}

LogSwitchScan ScanLogSwitch(int argc, const wchar_t* const* argv)
{
    LogSwitchScan scan;
    if (argc > 1 && IsRegistryUrl(argv[1]))
        return scan;
    for (int i = 1; i < argc; ++i) {
        const wchar_t* argument = argv[i];
        if (argument[0] == L'/' || argument[0] == L'-') {
            if (EqualsNoCase(argument + 1, L"log"))
                scan.logging = TRUE;
        } else if (scan.logging && scan.fileName == nullptr) {
            scan.fileName = argument;
        }
    }
    return scan;
}

void StartLogFromCommandLine(int argc, const wchar_t* const* argv)
{
    const LogSwitchScan scan = ScanLogSwitch(argc, argv);
    if (scan.logging) {
        g_bLogging = 1;
        g_pszLogFileName = scan.fileName;
    }
    WriteLog(nullptr);
}

namespace {

BOOL IsFile(const wchar_t* name)
{
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring ExpandEnvironment(const std::wstring& text)
{
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (length == 0)
        return text;
    std::wstring expanded(length, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length);
    if (written == 0 || written > length)
        return text;
    expanded.resize(written - 1);
    return expanded;
}

}  // namespace

BOOL IsExistingFile(const std::wstring& name)
{
    if (name.empty())
        return FALSE;
    if (IsFile(name.c_str()))
        return TRUE;
    const std::wstring expanded = ExpandEnvironment(name);
    if (expanded != name && IsFile(expanded.c_str()))
        return TRUE;
    if (name[0] == L'"') {
        const size_t close = name.find(L'"', 1);
        const std::wstring inside = name.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
        return !inside.empty() && IsFile(inside.c_str());
    }
    return FALSE;
}

void ChooseShellCommand(CCommandLineInfo& info, BOOL logging)
{
    if (logging || !IsExistingFile(info.m_strFileName))
        info.m_nShellCommand = CCommandLineInfo::FileNew;
}

// ---- The application ------------------------------------------------------------

CVestuApp::CVestuApp() : CWinApp(nullptr)
{
    m_strAppName = LoadStr(IDS_APP_TITLE);
    // The help file is built beside the program under this name, whatever the
    // program file is called.
    EnableHtmlHelp(L"tolvaren.chm");
}

CVestuApp::~CVestuApp()
{
    // OLE stays up until the end; data this program left on the clipboard is
    // rendered there first, so that it outlives the program.
    if (m_bOleInitialized) {
        COleDataSource::FlushClipboard();
        OleUninitialize();
    }
}

const CCommandMap& CVestuApp::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CWinApp::GetCommandMap())
                                       .On(ID_FILE_OPEN, &CWinApp::OnFileOpen)
                                       .On(ID_APP_ABOUT, &CVestuApp::OnAppAbout);
    return map;
}

void CVestuApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

BOOL CVestuApp::InitInstance()
{
    // The start-up reads many settings, several from each section.
    CProfileReadBatch settings;
    setlocale(LC_ALL, "");

    int argc = 0;
    m_arguments.Reset(reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &argc)));
    StartLogFromCommandLine(m_arguments ? argc : 0, static_cast<const wchar_t* const*>(m_arguments.Get()));
    // A handler that fails with an exception leaves its message with the default
    // answer; the log says which message it was.
    SetWindowExceptionHandler([](UINT message, const std::wstring& what) {
        ::OutputDebugStringW(what.c_str());
        WriteLog(L"Message 0x%04x failed: %s", message, what.c_str());
    });

    m_bOleInitialized = SUCCEEDED(OleInitialize(nullptr));
    // The window classes of the bars and panes must exist before the frame is built.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);

    SetRegistryKey(L"Karsel");
    COptions::LoadNumberFormat();
    // The start key's values are read while the windows are built (the list takes
    // them only when it lists that very key first, unchanged since the read began).
    if (m_arguments && argc > 1)
        CValuePrefetch::ForStart().Start(static_cast<wchar_t**>(m_arguments.Get())[1]);
    // The value editor sits below the application, which lends it the value-data autocomplete.
    CValueDlg::s_pfnEnableValueDataAutoComplete = EnableValueDataAutoComplete;
    LoadStdProfileSettings(10);

    AddDocTemplate(new CSingleDocTemplate(
        IDR_MAINFRAME, [] { return new CVestuDoc(); }, [] { return new CMainFrame(); },
        [] { return new CLeftView(); }));

    CShellRegistration registration;
    RegisterDocumentTypes(*GetFirstDocTemplate(), registration);

    CCommandLineInfo info;
    ParseCommandLine(info);
    ChooseShellCommand(info, g_bLogging);
    if (!ProcessShellCommand(info) || m_pMainWnd == nullptr)
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    ::UpdateWindow(m_pMainWnd->m_hWnd);
    return TRUE;
}
