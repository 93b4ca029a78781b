/*
 * Opens pages of a compiled help file through a replaceable handler. AfxHtmlHelp builds a request
 * and gives it to the installed handler or, when none is set, to SystemHtmlHelp. SystemHtmlHelp
 * loads HtmlHelpW from hhctrl.ocx on first use and keeps the pointer in a file-level global.
 * CWinApp::EnableHtmlHelp fixes the help file's path beside the executable, and CWinApp::HtmlHelp
 * checks that the file exists before asking for a page, reporting either failure in a message box.
 * AfxHtmlHelpCloseAll does nothing until the system's HTML Help has been loaded.
 */
#include "framework/HtmlHelp.h"

#include "framework/App.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/ReplaceableHandler.h"
#include "framework/SystemPaths.h"

namespace {

// The commands of HtmlHelpW that this program uses.
constexpr UINT kHelpDisplayTopic = 0x0000;  // HH_DISPLAY_TOPIC
constexpr UINT kHelpCloseAll = 0x0012;      // HH_CLOSE_ALL

using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);

CReplaceableHandler<HtmlHelpHandler> g_htmlHelpHandler;
HtmlHelpFunction g_systemHtmlHelp = nullptr;  // set once hhctrl.ocx is loaded

// hhctrl.ocx is loaded by its full path in the system folder, never by a search of
// the program's or the current folder, where another file of that name could lie.
// It stays loaded: its help windows live in it until the program ends.
HtmlHelpFunction LoadSystemHtmlHelp()
{
    // Later calls reuse the pointer. When HtmlHelpW is not found the pointer stays null, so each
    // later call loads the library and looks for it again.
    if (g_systemHtmlHelp != nullptr)
        return g_systemHtmlHelp;
    HMODULE library = LoadSystemLibrary(L"hhctrl.ocx");
    if (library == nullptr)
        return nullptr;
    g_systemHtmlHelp = reinterpret_cast<HtmlHelpFunction>(GetProcAddress(library, "HtmlHelpW"));
    return g_systemHtmlHelp;
}

BOOL SystemHtmlHelp(const HtmlHelpRequest& request)
{
    HtmlHelpFunction htmlHelp = LoadSystemHtmlHelp();
    if (htmlHelp == nullptr)
        return FALSE;
    // "file::/page" names a page inside the compiled file.
    const std::wstring target = request.topic.empty() ? request.file : request.file + L"::/" + request.topic;
    // HtmlHelpW returns the help window's handle, so a null handle counts as nothing shown. For
    // example, file app.chm with topic tree.htm becomes app.chm::/tree.htm, and an empty topic
    // opens the file's default page.
    return htmlHelp(request.owner, target.c_str(), kHelpDisplayTopic, 0) != nullptr;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A zero length is a failure, and a length of MAX_PATH means the path was cut short; both give
    // an empty folder.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    // The trailing slash is kept, so a file name can be appended directly.
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring ProgramBaseName()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A failed or truncated lookup leaves the name empty, and the result is then empty too.
    std::wstring name(path, length < MAX_PATH ? length : 0);
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    // The dot is looked for only after the folder is removed, so dots in folder names are ignored;
    // my.app.exe gives my.app.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return name;
}

}  // namespace

HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler)
{
    return g_htmlHelpHandler.Set(std::move(handler));
}

BOOL AfxHtmlHelp(HWND owner, const std::wstring& file, const std::wstring& topic)
{
    const HtmlHelpRequest request{owner, file, topic};
    HtmlHelpHandler handler = g_htmlHelpHandler.Get();
    // An empty handler tests false, so the system's HTML Help is used until SetHtmlHelpHandler
    // installs one.
    return handler ? handler(request) : SystemHtmlHelp(request);
}

void AfxHtmlHelpCloseAll()
{
    // Only the system's HTML Help opens windows to close. When a handler served every request, the
    // pointer is still null and nothing happens.
    if (g_systemHtmlHelp != nullptr)
        g_systemHtmlHelp(nullptr, nullptr, kHelpCloseAll, 0);
}

void CWinApp::EnableHtmlHelp(const wchar_t* fileName)
{
    // Without a name, the file is the executable's name with .chm, so editor.exe looks for
    // editor.chm. A given name is also placed in the program folder.
    const std::wstring name = fileName != nullptr ? std::wstring(fileName) : ProgramBaseName() + L".chm";
    m_strHelpFilePath = ProgramFolder() + name;
}

BOOL CWinApp::HtmlHelp(HWND owner, const std::wstring& topic)
{
    const DWORD attributes = GetFileAttributesW(m_strHelpFilePath.c_str());
    // A missing path or a directory is reported before HTML Help is asked, so the user learns
    // which file was expected instead of seeing no window.
    if (m_strHelpFilePath.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        AfxMessageBox(Format(AfxGetFrameworkString(AFX_IDP_HELP_FILE_MISSING).c_str(), m_strHelpFilePath.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // This second message covers a file that exists but that HTML Help or the installed handler
    // did not show.
    if (!AfxHtmlHelp(owner, m_strHelpFilePath, topic)) {
        AfxMessageBox(Format(AfxGetFrameworkString(AFX_IDP_HELP_NOT_SHOWN).c_str(), m_strHelpFilePath.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}
