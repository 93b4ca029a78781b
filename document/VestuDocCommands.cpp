// CVestuDoc: the commands that act on the current key whatever pane has the focus,
// and the functions the panes' own commands call: the corresponding key under
// another root, the definition of a GUID, searches in the registry and on the web,
// taking ownership. The key they act on is the command key (GetCommandKey): the
// key tree's selected key where the document cannot stand at it.
#include "document/VestuDoc.h"

#include <memory>

#include "core/Utility.h"
#include "document/CommandKeyPane.h"
#include "document/RegistrySearch.h"
#include "document/ValueLinks.h"
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/FrameWnd.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/Thread.h"
#include "registry/EzReg.h"
#include "registry/KeySecurity.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"

namespace {

// Where the search for an unregistered GUID looks.
constexpr wchar_t kGuidSearchLocation[] = L"LOCAL_MACHINE";

// The sub-paths below which the classes and the current hardware profile live;
// compared as prefixes, without a boundary after them.
constexpr wchar_t kClassesPrefix[] = L"\\Software\\Classes";
constexpr wchar_t kConfigPrefix[] = L"\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";

// The web-search address; the query follows it, percent-encoded. The toolbar tip of
// the web search names the same service.
constexpr wchar_t kWebSearchEndpoint[] = L"https://www.bing.com/search?q=";

constexpr wchar_t kTakeOwnershipFailed[] =
    L"Take ownership failed. You need to be a member of Administrators group and run Tolvaren as Administrator";

// The predefined handle of the path's root; null at the computer level.
HKEY RootKeyOf(const std::wstring& path)
{
    return RootKeyFromName(std::wstring_view(path).substr(0, path.find(L'\\')));
}

bool StartsWithPrefix(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    return text.size() >= length && EqualsNoCase(std::wstring_view(text).substr(0, length), prefix);
}

// One left-to-right pass replacing each occurrence of from by the character to;
// marks tells for each character whether it is a '+' the query put there itself
// (kept as it is, unlike a '+' of the text).
void ReplaceInQuery(std::wstring& text, std::vector<bool>& marks, const std::wstring& from, wchar_t to)
{
    std::wstring out;
    std::vector<bool> outMarks;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            outMarks.push_back(to == L'+');
            i += from.size();
        } else {
            out += text[i];
            outMarks.push_back(marks[i]);
            ++i;
        }
    }
    text = std::move(out);
    marks = std::move(outMarks);
}

bool IsUnreserved(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.' || c == L'_' || c == L'~';
}

void AppendPercentEncoded(std::wstring& out, const std::wstring& run)
{
    if (run.empty())
        return;
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, run.c_str(), static_cast<int>(run.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, run.c_str(), static_cast<int>(run.size()), bytes.data(), size, nullptr,
                              nullptr);
    for (unsigned char byte : bytes) {
        if (byte < 0x80 && IsUnreserved(static_cast<wchar_t>(byte)))
            out += static_cast<wchar_t>(byte);
        else
            out += Format(L"%%%02X", byte);
    }
}

struct TakeOwnershipJob {
    std::wstring path;
};

UINT TakeOwnershipThreadProc(LPVOID parameter)
{
    std::unique_ptr<TakeOwnershipJob> job(static_cast<TakeOwnershipJob*>(parameter));
    if (!CEzReg::TakeOwnership(job->path.c_str(), TRUE, FALSE)) {
        // The failed call's own code, read before anything else can reset it. A
        // failure that left no code shows the text alone, never a success text.
        const DWORD error = ::GetLastError();
        ShowRegError(static_cast<LONG>(error), kTakeOwnershipFailed, TRUE);
    }
    return 0;
}

}  // namespace

const CCommandMap& CVestuDoc::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CDocument::GetCommandMap())
                                       .On(ID_WEB_SEARCH, &CVestuDoc::OnWebSearch)
                                       .On(ID_SEARCH_FOR_NAME, &CVestuDoc::OnSearchForName)
                                       .On(ID_SEARCH_FOR_DATA, &CVestuDoc::OnSearchForData)
                                       .On(ID_GOTO_PARENT, &CVestuDoc::GoToParent)
                                       .OnUpdate(ID_GOTO_PARENT, &CVestuDoc::OnUpdateGoToParent)
                                       .On(ID_GOTO_MACHINE_KEY, &CVestuDoc::OnGoToMachineKey)
                                       .OnUpdate(ID_GOTO_MACHINE_KEY, &CVestuDoc::OnUpdateGoToMachineKey)
                                       .On(ID_GOTO_USER_KEY, &CVestuDoc::OnGoToUserKey)
                                       .OnUpdate(ID_GOTO_USER_KEY, &CVestuDoc::OnUpdateGoToUserKey)
                                       .On(ID_GOTO_CLASSES_KEY, &CVestuDoc::OnGoToClassesKey)
                                       .OnUpdate(ID_GOTO_CLASSES_KEY, &CVestuDoc::OnUpdateGoToClassesKey)
                                       .On(ID_GOTO_CONFIG_KEY, &CVestuDoc::OnGoToConfigKey)
                                       .OnUpdate(ID_GOTO_CONFIG_KEY, &CVestuDoc::OnUpdateGoToConfigKey)
                                       .On(ID_PERMISSIONS, &CVestuDoc::OnPermissions)
                                       .OnUpdate(ID_PERMISSIONS, &CVestuDoc::OnUpdatePermissions)
                                       .On(ID_TAKE_OWNERSHIP, &CVestuDoc::OnTakeOwnership)
                                       .On(ID_FILE_SAVE_AS, &CVestuDoc::OnCreateShortcut);
    return map;
}

// ---- The command key ------------------------------------------------------------

BOOL CVestuDoc::GetCommandKey(std::wstring& path, BOOL refuse)
{
    // The commands reach the document through the active pane: that pane says
    // which key the user gave them for.
    const CFrameWnd* frame = GetViews().empty() ? nullptr : GetViews().front()->GetParentFrame();
    CView* active = frame != nullptr ? frame->GetActiveView() : nullptr;
    if (auto* pane = dynamic_cast<ICommandKeyPane*>(active); pane != nullptr && HasView(active))
        return pane->GetCommandKey(path, refuse);
    path = m_strPath;
    return TRUE;
}

// ---- Corresponding keys ---------------------------------------------------------

void CVestuDoc::RefreshSubPath(const std::wstring& path)
{
    const size_t slash = path.find(L'\\');
    m_strSubPath = slash == std::wstring::npos || slash == 0 ? std::wstring() : path.substr(slash);
}

BOOL CVestuDoc::CanGoToMachineKey(const std::wstring& path)
{
    const HKEY root = RootKeyOf(path);
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_CURRENT_CONFIG;
}

BOOL CVestuDoc::CanGoToUserKey(const std::wstring& path)
{
    const HKEY root = RootKeyOf(path);
    return root == HKEY_CLASSES_ROOT || root == HKEY_LOCAL_MACHINE;
}

BOOL CVestuDoc::CanGoToClassesKey(const std::wstring& path)
{
    RefreshSubPath(path);
    const HKEY root = RootKeyOf(path);
    return (root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE) && StartsWithPrefix(m_strSubPath, kClassesPrefix);
}

BOOL CVestuDoc::CanGoToConfigKey(const std::wstring& path)
{
    RefreshSubPath(path);
    return RootKeyOf(path) == HKEY_LOCAL_MACHINE && StartsWithPrefix(m_strSubPath, kConfigPrefix);
}

void CVestuDoc::GoToCorrespondingKey(int root)
{
    GoToCorrespondingKey(root, m_strPath);
}

void CVestuDoc::GoToCorrespondingKey(int root, const std::wstring& path)
{
    RefreshSubPath(path);
    const HKEY current = RootKeyOf(path);
    std::wstring target = GetRootKeyName(root);
    if (root == 0 || root == 1) {
        const wchar_t* prefix = root == 0 ? kClassesPrefix : kConfigPrefix;
        target += StartsWithPrefix(m_strSubPath, prefix) ? m_strSubPath.substr(wcslen(prefix)) : m_strSubPath;
    } else {
        if (current == HKEY_CLASSES_ROOT)
            target += kClassesPrefix;
        else if (current == HKEY_CURRENT_CONFIG)
            target += kConfigPrefix;
        target += m_strSubPath;
    }
    // The target is an internal path as it is: no key below the current one may
    // capture it. A prefix matched without a boundary ("...\ClassesX") gives a root
    // name followed by letters, which names no root: nothing changes.
    const size_t slash = target.find(L'\\');
    if (RootKeyFromName(std::wstring_view(target).substr(0, slash)) == nullptr)
        return;
    NavigateToKeyPath(nullptr, target.c_str(), TRUE);
}

void CVestuDoc::OnUpdateGoToParent(CCmdUI* cmdUI)
{
    cmdUI->Enable(HasParent());
}

void CVestuDoc::OnGoToCorrespondingKey(int root)
{
    std::wstring path;
    if (GetCommandKey(path, TRUE))
        GoToCorrespondingKey(root, path);
}

void CVestuDoc::OnUpdateGoToCorrespondingKey(CCmdUI* cmdUI, int root)
{
    // A key whose commands are refused keeps them offered by its shown path: the
    // command then says why it does nothing.
    std::wstring path;
    GetCommandKey(path, FALSE);
    using Test = BOOL (CVestuDoc::*)(const std::wstring&);
    static constexpr Test kTests[] = {&CVestuDoc::CanGoToClassesKey, &CVestuDoc::CanGoToConfigKey,
                                      &CVestuDoc::CanGoToUserKey, &CVestuDoc::CanGoToMachineKey};
    cmdUI->Enable((this->*kTests[root])(path));
}

void CVestuDoc::OnGoToMachineKey()
{
    OnGoToCorrespondingKey(3);
}

void CVestuDoc::OnUpdateGoToMachineKey(CCmdUI* cmdUI)
{
    OnUpdateGoToCorrespondingKey(cmdUI, 3);
}

void CVestuDoc::OnGoToUserKey()
{
    OnGoToCorrespondingKey(2);
}

void CVestuDoc::OnUpdateGoToUserKey(CCmdUI* cmdUI)
{
    OnUpdateGoToCorrespondingKey(cmdUI, 2);
}

void CVestuDoc::OnGoToClassesKey()
{
    OnGoToCorrespondingKey(0);
}

void CVestuDoc::OnUpdateGoToClassesKey(CCmdUI* cmdUI)
{
    OnUpdateGoToCorrespondingKey(cmdUI, 0);
}

void CVestuDoc::OnGoToConfigKey()
{
    OnGoToCorrespondingKey(1);
}

void CVestuDoc::OnUpdateGoToConfigKey(CCmdUI* cmdUI)
{
    OnUpdateGoToCorrespondingKey(cmdUI, 1);
}

// ---- Definitions and searches -----------------------------------------------------

void CVestuDoc::GoToDefinition(const wchar_t* text)
{
    if (!IsBracedGuid(text))
        return;
    // The GUID itself, whatever follows it in the text.
    const std::wstring guid(text, 38);
    std::wstring subkey;
    std::wstring path;
    if (FindGuidDefinition(guid.c_str(), subkey, path)) {
        // An exact path: no key below the current one may capture it.
        NavigateToKeyPath(nullptr, path.c_str(), TRUE);
        return;
    }
    if (!AskYesNo(Format(LoadStr(IDS_SEARCH_FOR).c_str(), guid.c_str())))
        return;
    if (IRegistrySearch* search = dynamic_cast<IRegistrySearch*>(AfxGetMainWnd()))
        search->StartRegistrySearch(guid.c_str(), kGuidSearchLocation);
}

void CVestuDoc::SearchFor(const wchar_t* text)
{
    m_strSearchText = text != nullptr ? text : L"";
    if (HWND mainWnd = AfxGetMainHwnd())
        ::PostMessageW(mainWnd, WM_COMMAND, ID_FIND, 0);
}

void CVestuDoc::OnSearchForName()
{
    std::wstring path;
    if (!GetCommandKey(path, TRUE))
        return;
    const size_t last = path.rfind(L'\\');
    const std::wstring leaf = last == std::wstring::npos ? path : path.substr(last + 1);
    SearchFor(leaf.c_str());
}

void CVestuDoc::OnSearchForData()
{
    std::wstring path;
    if (!GetCommandKey(path, TRUE))
        return;
    CEzReg reg(path);
    const std::wstring data = reg.QueryValue(L"") ? reg.GetValueText() : std::wstring();
    SearchFor(data.c_str());
}

std::wstring CVestuDoc::MakeWebQuery(const std::wstring& text)
{
    std::wstring query = text;
    std::vector<bool> ownPlus(query.size(), false);
    ReplaceInQuery(query, ownPlus, L"  ", L' ');
    ReplaceInQuery(query, ownPlus, L" -", L'+');
    ReplaceInQuery(query, ownPlus, L" ", L'+');
    ReplaceInQuery(query, ownPlus, L"\t", L'+');
    std::wstring encoded;
    std::wstring run;
    for (size_t i = 0; i < query.size(); ++i) {
        if (ownPlus[i]) {
            AppendPercentEncoded(encoded, run);
            run.clear();
            encoded += L'+';
        } else {
            run += query[i];
        }
    }
    AppendPercentEncoded(encoded, run);
    return encoded;
}

void CVestuDoc::LaunchWebSearch(const std::wstring& encodedQuery)
{
    const std::wstring address = kWebSearchEndpoint + encodedQuery;
    AfxShellExecute(AfxGetMainHwnd(), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CVestuDoc::WebSearch(const wchar_t* query)
{
    std::wstring text = query != nullptr ? query : L"";
    Trim(text);
    if (text.empty())
        text = m_strPath;
    LaunchWebSearch(MakeWebQuery(text));
}

void CVestuDoc::WebSearchItem(const wchar_t* keyPath, const wchar_t* valueName)
{
    std::wstring query = L"HKEY_";
    query += keyPath != nullptr ? keyPath : L"";
    TrimRight(query);
    std::wstring name = valueName != nullptr ? valueName : L"";
    Trim(name);
    // The key and the name are joined by the query's own '+', kept as it is; each
    // part is prepared alone, so a '+' in a name stays part of the name.
    std::wstring encoded = MakeWebQuery(query);
    if (!name.empty())
        encoded += L'+' + MakeWebQuery(name);
    LaunchWebSearch(encoded);
}

void CVestuDoc::OnWebSearch()
{
    std::wstring path;
    if (GetCommandKey(path, TRUE))
        WebSearchItem(path.c_str(), L"");
}

// ---- Permissions and ownership -----------------------------------------------------

void CVestuDoc::OnPermissions()
{
    // The editor spells the root as the security functions expect it.
    std::wstring path;
    if (GetCommandKey(path, TRUE) && !path.empty())
        EditKeyPermissions(path.c_str());
}

void CVestuDoc::OnUpdatePermissions(CCmdUI* cmdUI)
{
    // The computer level is no key: there is nothing to edit. A key whose commands
    // are refused keeps the command offered, which then says why.
    std::wstring path;
    GetCommandKey(path, FALSE);
    cmdUI->Enable(!path.empty());
}

void CVestuDoc::TakeOwnership(const wchar_t* path)
{
    auto job = std::make_unique<TakeOwnershipJob>();
    job->path = path != nullptr && *path != L'\0' ? path : m_strPath;
    if (AfxBeginThread(TakeOwnershipThreadProc, job.get()) != nullptr)
        job.release();  // the worker owns it now
}

void CVestuDoc::OnTakeOwnership()
{
    std::wstring path;
    if (GetCommandKey(path, TRUE))
        TakeOwnership(path.c_str());
}

// ---- Shortcut files --------------------------------------------------------------

void CVestuDoc::OnCreateShortcut()
{
    std::wstring path;
    if (!GetCommandKey(path, TRUE))
        return;
    if (path == m_strPath) {
        OnFileSaveAs();
        return;
    }
    // A key the document cannot stand at: the shortcut names that key and is
    // proposed under its name; the document keeps its own name afterwards.
    const std::wstring documentName = GetPathName();
    m_strShortcutKey = path;
    SetNameFromKey(path);
    DoSave(nullptr, TRUE);
    m_strShortcutKey.clear();
    if (!documentName.empty())
        SetPathName(documentName.c_str(), FALSE);
}
