/*
 * The application object's run-time core. The constructor stores a process-wide pointer through
 * which the free Afx functions reach the application, its main window and its instance. AfxWinMain
 * runs InitInstance and then Run's message loop, which offers each message to the window chain
 * before dispatch and runs idle passes that refresh command states; ExitInstance saves the
 * recent-file list and closes help. Settings are values under HKEY_CURRENT_USER\Software\<registry
 * key>\<profile name>\<section>: read batches keep opened section keys per thread until the
 * outermost batch ends, and every write drops the cached copy of its section. Documents open
 * through the first template only, whether from the command line, the open dialog or the
 * recent-file list.
 */
#include "framework/App.h"

#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/Handles.h"
#include "framework/HtmlHelp.h"
#include "framework/Ids.h"
#include "framework/RecentFileList.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace {

// Read through atomic loads, so a worker thread calling AfxGetApp sees the pointer the constructor
// stored.
std::atomic<CWinApp*> g_pApp{nullptr};

}  // namespace

// A later-constructed application replaces an earlier one in the global pointer. m_hInstance here
// is the executable's module; AfxWinMain overwrites it with the handle it is given.
CWinApp::CWinApp(const wchar_t* appName)
{
    if (appName != nullptr)
        m_strAppName = appName;
    g_pApp = this;
    m_hInstance = GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp()
{
    // Closing the documents may still use the settings, so the templates go first.
    m_templates.clear();
    // The global is cleared only while it still points at this object, so destroying an
    // application that a later one replaced leaves the newer one reachable.
    CWinApp* self = this;
    g_pApp.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    // This also runs when InitInstance fails, so the recent-file list is written even without a
    // message loop.
    SaveStdProfileSettings();
    AfxHtmlHelpCloseAll();
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // Offer the message to the window it is for and each of its parents.
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        // Only windows with a permanent framework object take part. The walk climbs through
        // GetParent, so dialog and frame objects above the target also see the message, and the
        // first one returning TRUE stops translation and dispatch.
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

// true re-arms idle processing in Run. For example, after a key press the loop runs OnIdle again
// once the queue empties; after a timer tick it does not.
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

BOOL CWinApp::OnIdle(LONG count)
{
    // Only the first pass of an idle period does work. Returning FALSE ends RunIdle after that
    // pass; a derived OnIdle returning TRUE gets further counts while the queue stays empty.
    if (count == 0) {
        // Bars refresh their buttons' states through the update handlers.
        HWND main = AfxGetMainHwnd();
        if (main != nullptr && ::IsWindow(main)) {
            ::SendMessageW(main, WM_IDLEUPDATECMDUI, TRUE, 0);
            // The framework's own list, not a walk of the window tree: under Wine each
            // window walked is a round trip to the server, on every idle pass.
            for (HWND hwnd : CWnd::GetPermanentHandles()) {
                // IsChild keeps out permanent windows of other top-level windows. Each handle is
                // checked again right before its message is sent.
                if (::IsChild(main, hwnd) && CWnd::FromHandlePermanent(hwnd) != nullptr)
                    ::SendMessageW(hwnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            }
        }
    }
    return FALSE;
}

void CWinApp::RunIdle()
{
    MSG msg;
    // PM_NOREMOVE only looks, so the message that ends the idle period stays queued for
    // GetMessage.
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
        // Idle work runs at most once between messages that count. A queue receiving only paints
        // and timers therefore does not refresh every bar's command states each time.
        if (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            RunIdle();
            idle = false;
        }
        // GetMessage gives 0 for WM_QUIT and -1 on error; both leave the loop.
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
    // ExitInstance always runs. The exit code is WM_QUIT's wParam when the loop ended on it, and
    // ExitInstance's result after a GetMessage error.
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : code;
}

// The profile name takes the application name only while it is unset. For example, registry key
// "Co" and application "App" give Software\Co\App.
void CWinApp::SetRegistryKey(const wchar_t* company)
{
    m_strRegistryKey = company != nullptr ? company : L"";
    if (m_strProfileName.empty())
        m_strProfileName = m_strAppName;
}

std::wstring CWinApp::GetSettingsKeyPath() const
{
    // Without a registry key there is no settings path: OpenSection then returns an empty key, so
    // reads give their defaults and writes fail.
    if (m_strRegistryKey.empty())
        return std::wstring();
    return L"Software\\" + m_strRegistryKey + L"\\" + m_strProfileName;
}

namespace {

// The sections that the read batches of this thread keep open, by their path in
// upper case; a section found missing is kept as an empty key.
struct SectionCache {
    // depth counts the nested CProfileReadBatch objects on this thread. Keys are stored by their
    // upper-cased path, so differently cased section names share one open key.
    int depth = 0;
    std::unordered_map<std::wstring, CRegKey> keys;
};
thread_local SectionCache t_sections;

std::wstring SectionCacheKey(const std::wstring& settingsKey, const wchar_t* section)
{
    std::wstring path = settingsKey + L"\\" + section;
    MakeUpper(path);
    return path;
}

// Opens (or creates, for writing) the key of one settings section. A write first
// closes the thread's batch copy of the section.
CRegKey OpenSection(const std::wstring& settingsKey, const wchar_t* section, bool write)
{
    CRegKey key;
    if (settingsKey.empty() || section == nullptr)
        return key;
    // Without this, a section cached as missing would stay null for the rest of the batch after
    // this write creates it.
    if (write && t_sections.depth > 0)
        t_sections.keys.erase(SectionCacheKey(settingsKey, section));
    std::wstring path = settingsKey + L"\\" + section;
    if (write) {
        // The API results are not checked here: on failure the key stays empty, and callers test
        // it.
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Put(), nullptr);
    } else {
        RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Put());
    }
    return key;
}

// The key to read a section from: the batch's open copy, or else one opened into
// owned. Null when the section does not exist.
HKEY ReadSection(const std::wstring& settingsKey, const wchar_t* section, CRegKey& owned)
{
    if (t_sections.depth == 0 || settingsKey.empty() || section == nullptr) {
        owned = OpenSection(settingsKey, section, false);
        return owned.Get();
    }
    // A section is opened only on its first read in a batch. A missing section is stored as a null
    // key, so later reads in the batch do not retry the open.
    auto [it, added] = t_sections.keys.try_emplace(SectionCacheKey(settingsKey, section));
    if (added)
        it->second = OpenSection(settingsKey, section, false);
    return it->second.Get();
}

}  // namespace

CProfileReadBatch::CProfileReadBatch()
{
    ++t_sections.depth;
}

CProfileReadBatch::~CProfileReadBatch()
{
    // Keys close only when the outermost batch ends; nested batches share one cache.
    if (--t_sections.depth == 0)
        t_sections.keys.clear();
}

UINT CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue)
{
    CRegKey owned;
    const HKEY key = ReadSection(GetSettingsKeyPath(), section, owned);
    if (key == nullptr)
        return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    DWORD type = 0;
    // Data of another type or size, such as a REG_QWORD or a string, gives the default. Data
    // larger than four bytes also fails the query and gives the default.
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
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
    CRegKey owned;
    const HKEY key = ReadSection(GetSettingsKeyPath(), section, owned);
    if (key == nullptr)
        return fallback;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    // The first query gives the size in bytes; one extra character lets the buffer end in a null
    // even when the stored data lacks one. For example, 10 bytes give a 6-character buffer.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &bytes) != ERROR_SUCCESS)
        return fallback;
    // The text is cut first to the bytes actually read, then at the first null. This drops the
    // stored terminator and anything after an embedded null.
    text.resize(bytes / sizeof(wchar_t));
    size_t end = text.find(L'\0');
    if (end != std::wstring::npos)
        text.resize(end);
    return text;
}

std::vector<std::pair<std::wstring, std::wstring>> CWinApp::GetProfileStrings(const wchar_t* section)
{
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    CRegKey owned;
    const HKEY key = ReadSection(GetSettingsKeyPath(), section, owned);
    DWORD nameMax = 0;
    DWORD dataMax = 0;
    if (key == nullptr || RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &nameMax, &dataMax, nullptr, nullptr) != ERROR_SUCCESS)
        return entries;
    // RegQueryInfoKeyW's longest name excludes its terminating null, hence the extra character.
    std::vector<wchar_t> name(nameMax + 1);
    std::vector<wchar_t> text(dataMax / sizeof(wchar_t) + 1);
    for (DWORD index = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        DWORD type = REG_NONE;
        const LONG result = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(text.data()), &bytes);
        // continue skips ++index, so the same value is read again with the larger buffers.
        if (result == ERROR_MORE_DATA) {
            // A value that grew since the section was measured: the same index again.
            name.resize(name.size() + 256);
            // The data buffer at least doubles, or grows to the size the failed call reported if
            // that is larger.
            text.resize(std::max<size_t>(text.size() * 2, bytes / sizeof(wchar_t) + 1));
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        ++index;
        // Values that are not strings are skipped, but the index has already advanced past them.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        const size_t length = bytes / sizeof(wchar_t);
        entries.emplace_back(std::wstring(name.data(), nameLength),
                             std::wstring(text.data(), std::find(text.data(), text.data() + length, L'\0')));
    }
    return entries;
}

BOOL CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value)
{
    std::wstring settingsKey = GetSettingsKeyPath();
    if (settingsKey.empty() || section == nullptr)
        return FALSE;
    // The batch's copy is dropped before any change, so later reads in the batch open the section
    // afresh.
    if (t_sections.depth > 0)
        t_sections.keys.erase(SectionCacheKey(settingsKey, section));
    // A null entry deletes the whole section. RegDeleteTreeW removes its subkeys and values, then
    // RegDeleteKeyW removes the key itself; a section that is already missing counts as success.
    if (entry == nullptr) {
        std::wstring path = settingsKey + L"\\" + section;
        LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        if (result == ERROR_SUCCESS)
            result = RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    // A null value deletes only the entry. A missing section or a missing value both count as
    // success.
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
    // The byte count includes the terminating null, as REG_SZ data carries it.
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) ==
           ERROR_SUCCESS;
}

// ---- Documents, recent files and the command line ------------------------------

void CWinApp::LoadStdProfileSettings(UINT maxMru)
{
    // Calling again discards the current list without writing it. Zero keeps no list, and the
    // count is capped at 16.
    m_pRecentFileList.reset();
    if (maxMru == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, L"Recent File List", L"File%d",
                                                          static_cast<int>(std::min(maxMru, 16u)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(const wchar_t* path)
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->Add(path);
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate != nullptr)
        m_templates.emplace_back(docTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const
{
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

CDocument* CWinApp::OpenDocumentFile(const wchar_t* path)
{
    CDocTemplate* docTemplate = GetFirstDocTemplate();
    return docTemplate != nullptr ? docTemplate->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* docTemplate = GetFirstDocTemplate())
        docTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CDocTemplate* docTemplate = GetFirstDocTemplate();
    if (docTemplate == nullptr)
        return;
    FileDialogRequest request;
    request.openFileDialog = TRUE;
    docTemplate->FillFileDialog(request);
    // The flags are set after FillFileDialog, replacing any flags the template put there.
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    std::wstring path;
    if (AfxShowFileDialog(request, path))
        OpenDocumentFile(path.c_str());
}

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL)
{
    // Only the first parameter that is not a flag is taken; flags and any later file names are
    // ignored.
    if (!flag && m_strFileName.empty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    int count = 0;
    CLocalMem arguments(reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &count)));
    wchar_t** argv = static_cast<wchar_t**>(arguments.Get());
    if (argv == nullptr)
        return;
    for (int i = 1; i < count; ++i) {
        const wchar_t* param = argv[i];
        // The flag marker is stripped, so "/x" and "-x" both reach ParseParam as "x". Argument 0,
        // the program's path, is skipped.
        BOOL flag = param[0] == L'/' || param[0] == L'-';
        info.ParseParam(flag ? param + 1 : param, flag, i == count - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // FileNew succeeds only if opening a document produced a main window.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName.c_str()) != nullptr;
    default:
        return TRUE;
    }
}

const CCommandMap& CWinApp::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CCmdTarget::GetCommandMap())
                                       .OnRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile)
                                       .OnUpdate(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
                                       .On(ID_APP_EXIT, &CWinApp::OnAppExit);
    return map;
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    if (m_pRecentFileList == nullptr)
        return;
    // For example, ID_FILE_MRU_FIRST + 1 gives index 1, the second entry. An entry that fails to
    // open is removed from the list.
    int index = static_cast<int>(id - ID_FILE_MRU_FIRST);
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return;
    std::wstring path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path.c_str()) == nullptr)
        m_pRecentFileList->Remove(index);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI)
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->UpdateMenu(cmdUI);
    else
        cmdUI->Enable(FALSE);
}

void CWinApp::OnAppExit()
{
    // Exit goes through the main window's own close handling rather than ending the loop directly.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---- Process-wide functions ------------------------------------------------------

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
    // Before an application exists, or while it has no instance, this falls back to the
    // executable's module handle.
    return app != nullptr && app->m_hInstance != nullptr ? app->m_hInstance : GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    // Without an application object the exit code is 1. A failed InitInstance returns
    // ExitInstance's code without running the loop.
    if (app == nullptr)
        return 1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine != nullptr ? cmdLine : L"";
    app->m_nCmdShow = cmdShow;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

std::wstring AfxGetFrameworkString(UINT id)
{
    // A resource string wins. The built-in table is used only when the resource lacks the text, in
    // French when the user's UI language is French and in English otherwise; an id it does not
    // hold gives an empty string.
    std::wstring text = LoadStr(id);
    if (!text.empty())
        return text;
    struct Text {
        UINT id;
        const wchar_t* english;
        const wchar_t* french;
    };
    static const Text texts[] = {
        {AFX_IDS_IDLEMESSAGE, L"Ready", L"Pr\u00EAt"},
        {AFX_IDS_ALLFILTER, L"All Files (*.*)", L"Tous les fichiers (*.*)"},
        {AFX_IDP_FAILED_TO_OPEN_DOC, L"Cannot open the file %s.", L"Impossible d'ouvrir le fichier %s."},
        {AFX_IDP_FAILED_TO_SAVE_DOC, L"Cannot save the file %s.", L"Impossible d'enregistrer le fichier %s."},
        {AFX_IDP_FAILED_INVALID_FORMAT, L"The file %s is damaged or not of the expected kind.",
         L"Le fichier %s est endommag\u00E9 ou n'est pas du type attendu."},
        {AFX_IDP_HELP_FILE_MISSING, L"The help file %s cannot be found: it belongs beside the program.",
         L"Le fichier d'aide %s est introuvable : il doit se trouver \u00E0 c\u00F4t\u00E9 du programme."},
        {AFX_IDP_HELP_NOT_SHOWN, L"The help file %s cannot be shown: the system's HTML Help is not available.",
         L"Le fichier d'aide %s ne peut pas \u00EAtre affich\u00E9 : l'aide HTML du syst\u00E8me n'est pas disponible."},
    };
    bool french = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH;
    for (const Text& t : texts) {
        if (t.id == id)
            return french ? t.french : t.english;
    }
    return std::wstring();
}
