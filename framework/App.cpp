#include "framework/App.h"

#include "framework/Handles.h"
#include "framework/Wnd.h"

#include <atomic>

namespace {

std::atomic<CWinApp*> g_pApp{nullptr};

}  // namespace

CWinApp::CWinApp(const wchar_t* appName)
{
    if (appName != nullptr)
        m_strAppName = appName;
    g_pApp = this;
    m_hInstance = GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    g_pApp.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // Offer the message to the window it is for and each of its parents.
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

bool CWinApp::IsIdleMessage(const MSG& msg)
{
    // Painting, timers and mouse moves that change nothing must not restart idle work.
    switch (msg.message) {
    case WM_PAINT:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case 0x0118:  // the system's caret blink
        return false;
    default:
        return true;
    }
}

BOOL CWinApp::OnIdle(LONG)
{
    return FALSE;
}

void CWinApp::RunIdle()
{
    MSG msg;
    for (LONG count = 0; !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++count) {
        if (!OnIdle(count))
            break;
    }
}

int CWinApp::Run()
{
    bool idle = true;
    MSG msg;
    for (;;) {
        if (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            RunIdle();
            idle = false;
        }
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (IsIdleMessage(msg))
            idle = true;
    }
    int code = ExitInstance();
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : code;
}

void CWinApp::SetRegistryKey(const wchar_t* company)
{
    m_strRegistryKey = company != nullptr ? company : L"";
    if (m_strProfileName.empty())
        m_strProfileName = m_strAppName;
}

std::wstring CWinApp::GetSettingsKeyPath() const
{
    if (m_strRegistryKey.empty())
        return std::wstring();
    return L"Software\\" + m_strRegistryKey + L"\\" + m_strProfileName;
}

namespace {

// Opens (or creates, for writing) the key of one settings section.
CRegKey OpenSection(const std::wstring& settingsKey, const wchar_t* section, bool write)
{
    CRegKey key;
    if (settingsKey.empty() || section == nullptr)
        return key;
    std::wstring path = settingsKey + L"\\" + section;
    if (write) {
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Put(), nullptr);
    } else {
        RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Put());
    }
    return key;
}

}  // namespace

UINT CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue)
{
    CRegKey key = OpenSection(GetSettingsKeyPath(), section, false);
    if (!key)
        return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return static_cast<UINT>(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value)
{
    CRegKey key = OpenSection(GetSettingsKeyPath(), section, true);
    if (!key)
        return FALSE;
    DWORD data = static_cast<DWORD>(value);
    return RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof(data)) == ERROR_SUCCESS;
}

std::wstring CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                       const wchar_t* defaultValue)
{
    std::wstring fallback = defaultValue != nullptr ? defaultValue : L"";
    CRegKey key = OpenSection(GetSettingsKeyPath(), section, false);
    if (!key)
        return fallback;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &bytes) != ERROR_SUCCESS)
        return fallback;
    text.resize(bytes / sizeof(wchar_t));
    size_t end = text.find(L'\0');
    if (end != std::wstring::npos)
        text.resize(end);
    return text;
}

BOOL CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value)
{
    std::wstring settingsKey = GetSettingsKeyPath();
    if (settingsKey.empty() || section == nullptr)
        return FALSE;
    if (entry == nullptr) {
        std::wstring path = settingsKey + L"\\" + section;
        LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        if (result == ERROR_SUCCESS)
            result = RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    if (value == nullptr) {
        CRegKey key;
        LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, (settingsKey + L"\\" + section).c_str(), 0,
                                    KEY_SET_VALUE, key.Put());
        if (result == ERROR_FILE_NOT_FOUND)
            return TRUE;
        if (result != ERROR_SUCCESS)
            return FALSE;
        result = RegDeleteValueW(key.Get(), entry);
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    CRegKey key = OpenSection(settingsKey, section, true);
    if (!key)
        return FALSE;
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) ==
           ERROR_SUCCESS;
}

CWinApp* AfxGetApp()
{
    return g_pApp.load();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

HWND AfxGetMainHwnd()
{
    CWnd* wnd = AfxGetMainWnd();
    return wnd != nullptr ? wnd->m_hWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_hInstance != nullptr ? app->m_hInstance : GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine != nullptr ? cmdLine : L"";
    app->m_nCmdShow = cmdShow;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
