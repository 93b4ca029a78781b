// Layer framework/: the application framework the program is built on. It uses
// the system alone and knows nothing of the registry editor.
//
// CWinApp: the application object, its message loop with idle processing and
// its settings ("profile") under CURRENT_USER\Software\<company>\<program>.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CmdTarget.h"

class CCmdUI;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CWnd;

// What the command line asks the program to do at start-up.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing };

    virtual ~CCommandLineInfo() = default;
    // Called for each argument after the program's name; flag: the argument began with
    // '/' or '-' (param is the text after it). By default the first argument that is
    // not a switch is the file to open.
    virtual void ParseParam(const wchar_t* param, BOOL flag, BOOL last);

    ShellCommand m_nShellCommand = FileNew;
    std::wstring m_strFileName;
};

// The application is the last target of command routing; its own handlers open the
// recent files (ID_FILE_MRU_FILE1 on) and exit (ID_APP_EXIT).
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: returns the exit code once WM_QUIT arrives.
    virtual int Run();
    // Called when the queue is empty; return TRUE to be called again with count + 1.
    // Count 0 sends WM_IDLEUPDATECMDUI to the main window and its framework windows.
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Settings: SetRegistryKey chooses Software\<company>\<m_strProfileName>.
    void SetRegistryKey(const wchar_t* company);
    UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue);
    BOOL WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);
    std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry,
                                  const wchar_t* defaultValue = nullptr);
    // A null value deletes the entry; a null entry deletes the whole section.
    BOOL WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
    // Every string entry of a section (as GetProfileString reads it) with its name, in
    // one pass over the section: a list of numbered entries, most of them usually
    // missing, then costs a registry call per entry present, not one per name tried.
    std::vector<std::pair<std::wstring, std::wstring>> GetProfileStrings(const wchar_t* section);
    // The settings key path below CURRENT_USER ("" before SetRegistryKey).
    std::wstring GetSettingsKeyPath() const;

    // The recent-file list of maxMru entries (at most 16; 0: none), read from the
    // section "Recent File List"; ExitInstance writes it back.
    void LoadStdProfileSettings(UINT maxMru = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const wchar_t* path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    // Documents: the application owns its templates; the first one opens files.
    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    virtual CDocument* OpenDocumentFile(const wchar_t* path);
    // Reads the command line (each argument after the program's name) into info.
    void ParseCommandLine(CCommandLineInfo& info);
    // Carries out the command line's shell command; FALSE when it failed.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // A new document from the first template.
    void OnFileNew();
    // ID_FILE_OPEN, for programs that route it here: asks for a file with the
    // template's filter and opens it.
    void OnFileOpen();

    // The help is the compiled HTML help file fileName in the program's folder (by
    // default the program file's name with ".chm"): m_strHelpFilePath.
    void EnableHtmlHelp(const wchar_t* fileName = nullptr);
    // Opens the help file at a page ("" for its default page) through AfxHtmlHelp,
    // owned by owner. A missing file, or a system without HTML Help, is reported to
    // the user with the file's path; FALSE then.
    virtual BOOL HtmlHelp(HWND owner, const std::wstring& topic);

    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    std::wstring m_strAppName;      // the program's title
    std::wstring m_strRegistryKey;  // the company word
    std::wstring m_strProfileName;  // defaults to the title
    std::wstring m_strHelpFilePath; // full path of the help file; "" without help
    CWnd* m_pMainWnd = nullptr;

protected:
    const CCommandMap& GetCommandMap() const override;
    // ID_FILE_MRU_FILE1 on: opens the entry; an entry that cannot be opened leaves the list.
    void OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CCmdUI* cmdUI);
    // ID_APP_EXIT: closes the main window.
    void OnAppExit();

    // Runs one pass of idle processing until it reports no more work or a message arrives.
    void RunIdle();
    static bool IsIdleMessage(const MSG& msg);

    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// While one lives on a thread, the settings sections that the thread reads through
// GetProfileInt and GetProfileString stay open, until the last batch of the thread
// goes: a burst of reads (the start-up, a pane's column layout) then costs one
// registry call per entry instead of three (open, read, close). A write on the
// thread closes the section it touches, so a read after it sees the new state.
// Batches nest. Keep them short: a section that another program deletes and makes
// again while a batch holds it open is still read from the deleted copy.
class CProfileReadBatch {
public:
    CProfileReadBatch();
    ~CProfileReadBatch();
    CProfileReadBatch(const CProfileReadBatch&) = delete;
    CProfileReadBatch& operator=(const CProfileReadBatch&) = delete;
};

CWinApp* AfxGetApp();
// The application's main window; safe to call from any thread.
CWnd* AfxGetMainWnd();
HWND AfxGetMainHwnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// A text the framework shows (its idle text, file dialog filter, file errors): the
// string-table entry when the program defines it, else the framework's own text in
// English, or French for a French user interface.
std::wstring AfxGetFrameworkString(UINT id);

// The entry point's body: InitInstance, then the message loop, then ExitInstance.
int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow);
