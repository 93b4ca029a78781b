// CWinApp: the application object, its message loop with idle processing and
// its settings ("profile") under CURRENT_USER\Software\<company>\<program>.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinApp {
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
    // The settings key path below CURRENT_USER ("" before SetRegistryKey).
    std::wstring GetSettingsKeyPath() const;

    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    std::wstring m_strAppName;      // the program's title
    std::wstring m_strRegistryKey;  // the company word
    std::wstring m_strProfileName;  // defaults to the title
    CWnd* m_pMainWnd = nullptr;

protected:
    // Runs one pass of idle processing until it reports no more work or a message arrives.
    void RunIdle();
    static bool IsIdleMessage(const MSG& msg);
};

CWinApp* AfxGetApp();
// The application's main window; safe to call from any thread.
CWnd* AfxGetMainWnd();
HWND AfxGetMainHwnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The entry point's body: InitInstance, then the message loop, then ExitInstance.
int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow);
