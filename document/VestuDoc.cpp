#include "document/VestuDoc.h"

#include "core/Log.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "document/Hints.h"
#include "document/LocationDisplay.h"
#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/KeyPathWalker.h"
#include "registry/RegKeyPath.h"
#include "registry/RegPath.h"
#include "res/resource.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace {

// The settings of the history: the list's own section, and its position in it.
constexpr const wchar_t* kHistorySection = L"RecentPath";
constexpr const wchar_t* kHistoryIndexEntry = L"Index";

// The document's name when the key's leaf gives no usable file name.
constexpr const wchar_t* kFallbackDocumentName = L"Tolvaren";
// Save As adds this to the proposed name; it must still fit in a full path.
constexpr size_t kShortcutExtensionLength = 4;  // ".s2r"

// The first command-line argument as typed (quotes removed), FALSE when there is none.
BOOL GetFirstCommandLineArgument(std::wstring& argument)
{
    int count = 0;
    CLocalMem args(reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &count)));
    if (!args || count < 2)
        return FALSE;
    argument = reinterpret_cast<wchar_t**>(args.Get())[1];
    return TRUE;
}

// Key names never hold a backslash, so an empty component or a trailing backslash
// carries no meaning; dropping them gives the one spelling every pane compares with.
std::wstring NormalizeKeyPath(const std::wstring& path)
{
    std::wstring result;
    result.reserve(path.size());
    for (wchar_t c : path) {
        if (c == L'\\' && (result.empty() || result.back() == L'\\'))
            continue;
        result += c;
    }
    if (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

// The key at path exists; the path is first put in normal form.
BOOL ExistingKey(const std::wstring& path, std::wstring* out)
{
    std::wstring normal = NormalizeKeyPath(path);
    if (!CEzReg::KeyExists(normal.c_str()))
        return FALSE;
    if (out != nullptr)
        *out = std::move(normal);
    return TRUE;
}

// A name Windows cannot keep as a file name: only dots (it would name a folder).
bool IsDotsOnly(const std::wstring& name)
{
    return name.find_first_not_of(L'.') == std::wstring::npos;
}

}  // namespace

// ---- Construction and the history's lifetime ------------------------------------

CVestuDoc::CVestuDoc() : m_history(MRU_PATH, FALSE, TRUE)
{
    std::wstring argument;
    const BOOL hasArgument = GetFirstCommandLineArgument(argument);
    Start(hasArgument ? argument.c_str() : nullptr);
}

CVestuDoc::CVestuDoc(const wchar_t* firstArgument) : m_history(MRU_PATH, FALSE, TRUE)
{
    Start(firstArgument);
}

void CVestuDoc::Start(const wchar_t* firstArgument)
{
    m_strTitleSuffix = IsRunningElevated() ? L"(Administrator)" : L"(Standard User)";
    CWinApp* app = AfxGetApp();
    m_nHistoryIndex = app != nullptr ? static_cast<int>(app->GetProfileInt(kHistorySection, kHistoryIndexEntry, 0)) : 0;
    // Entries are key paths: one longer than any key's path is damaged and skipped.
    m_history.m_nMaxLength = MAX_KEY_PATH_TEXT_LENGTH;
    m_history.Load();
    if (m_nHistoryIndex < 0 || m_nHistoryIndex >= m_history.GetSize())
        m_nHistoryIndex = 0;
    // Whatever the argument is (a path, a URL, a shortcut file, a switch), it is only
    // parsed when the key tree first navigates; a shortcut file replaces it before that.
    if (firstArgument != nullptr)
        m_strPath = firstArgument;
    else if (!m_history.empty() && COptions::GetRestoreLastKey())
        m_strPath = m_history.GetAt(m_nHistoryIndex);
    else
        m_strPath.clear();
}

CVestuDoc::~CVestuDoc()
{
    m_history.Save();
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kHistorySection, kHistoryIndexEntry, m_nHistoryIndex);
}

// ---- The shortcut file ----------------------------------------------------------

void CVestuDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (m_strShortcutKey.empty() ? m_strPath : m_strShortcutKey);
        return;
    }
    // A text longer than any key's path is no shortcut: the file is damaged, and
    // is refused before its text is read, however large it is.
    std::wstring text;
    ar.ReadString(text, MAX_KEY_PATH_TEXT_LENGTH);
    if (!ar.IsOk())
        return;  // the framework reports it; the location stays as it was
    // A value name after the last TAB (a dragged value) is not used: the file opens
    // at the key, and the path goes through the parser when the views navigate.
    // A key path holds no control characters (a TAB only before a value name): a
    // text that does is some other file read as a string, refused like damaged
    // input rather than taken for a location.
    const size_t lastTab = text.rfind(L'\t');
    const auto keyEnd = lastTab == std::wstring::npos ? text.end() : text.begin() + static_cast<ptrdiff_t>(lastTab);
    if (std::any_of(text.begin(), keyEnd, [](wchar_t c) { return c < L' '; })) {
        ar.SetFormatError();
        return;
    }
    std::wstring key;
    std::wstring valueName;
    SplitPathAndValue(text.c_str(), key, valueName);
    m_strPath = std::move(key);
    m_bPathIsKeyPath = FALSE;  // parsed when the views next navigate
}

// ---- Navigation -----------------------------------------------------------------

void CVestuDoc::NavigateTo(CView* sender, const wchar_t* text, BOOL addToHistory)
{
    std::wstring path;
    if (text == nullptr && m_bPathIsKeyPath) {
        // The current key again (F5): its path is exact, and a parse would drop the
        // control characters a key's name may hold (a TAB), leading to another key.
        path = m_strPath;
    } else if (text == nullptr) {
        // The start text or a shortcut file's text, read for the first time: what does
        // not parse is the computer level.
        ParseRegistryPath(path, m_strPath.c_str());
    } else {
        // Copied first: text may point into this document's own strings.
        std::wstring keyPart;
        std::wstring valueName;
        SplitPathAndValue(text, keyPart, valueName);
        if (!ResolveRelativeKey(keyPart.c_str(), &path) && !ParseRegistryPath(path, keyPart.c_str()))
            return;
    }
    MoveTo(sender, path, addToHistory);
}

void CVestuDoc::NavigateToKeyPath(CView* sender, const wchar_t* path, BOOL addToHistory)
{
    MoveTo(sender, path != nullptr ? path : L"", addToHistory);
}

void CVestuDoc::MoveTo(CView* sender, const std::wstring& path, BOOL addToHistory)
{
    m_strPath = NormalizeKeyPath(path);
    m_bPathIsKeyPath = TRUE;
    ClimbToExistingKey();
    // The tree may move again while it takes this move (to settle on its own letter
    // case); that newer move reaches the later panes and the title itself, so this
    // one stops there rather than have them work it out twice.
    const unsigned move = ++m_nMoves;
    UpdateAllViewsUntil(sender, HINT_PATH_CHANGED, nullptr, [this, move] { return m_nMoves != move; });
    if (m_nMoves == move)
        UpdateTitle();
    if (!m_strPath.empty() && addToHistory)
        RecordInHistory();
}

void CVestuDoc::ClimbToExistingKey()
{
    // The keys are opened down the path once, rather than the path retried one
    // level shorter each time: a text of thousands of missing levels costs as
    // much as one open of it. The computer level always exists.
    m_strPath.resize(ExistingKeyPathLength(m_strPath));
}

void CVestuDoc::RecordInHistory()
{
    // Moving on from an older entry drops the newer ones, as a browser does.
    while (m_nHistoryIndex > 0 && !m_history.empty()) {
        m_history.erase(m_history.begin());
        --m_nHistoryIndex;
    }
    m_nHistoryIndex = 0;
    m_history.Add(m_strPath);
}

BOOL CVestuDoc::CanNavigateHistory(BOOL back) const
{
    return back ? m_nHistoryIndex < m_history.GetSize() - 1 : m_nHistoryIndex > 0;
}

// History entries and the parent are exact key paths: a name holding a TAB, or
// one that a key below the current one also carries, must lead to that very key.
void CVestuDoc::GoBack()
{
    if (!CanNavigateHistory(TRUE))
        return;
    ++m_nHistoryIndex;
    const std::wstring entry = m_history.GetAt(m_nHistoryIndex);
    NavigateToKeyPath(nullptr, entry.c_str(), FALSE);
}

void CVestuDoc::GoForward()
{
    if (!CanNavigateHistory(FALSE))
        return;
    --m_nHistoryIndex;
    const std::wstring entry = m_history.GetAt(m_nHistoryIndex);
    NavigateToKeyPath(nullptr, entry.c_str(), FALSE);
}

void CVestuDoc::GoToParent()
{
    if (const wchar_t* parent = GetParentPath()) {
        const std::wstring target = parent;
        NavigateToKeyPath(nullptr, target.c_str(), TRUE);
    }
}

const wchar_t* CVestuDoc::GetParentPath()
{
    const size_t last = m_strPath.rfind(L'\\');
    if (last == std::wstring::npos || last == 0)
        return nullptr;
    m_strParentPath.assign(m_strPath, 0, last);
    return m_strParentPath.c_str();
}

BOOL CVestuDoc::HasParent()
{
    return GetParentPath() != nullptr;
}

HKEY CVestuDoc::GetRootKey() const
{
    if (m_strPath.empty())
        return nullptr;
    return RootKeyFromName(std::wstring_view(m_strPath).substr(0, m_strPath.find(L'\\')));
}

BOOL CVestuDoc::ResolveRelativeKey(const wchar_t* name, std::wstring* out)
{
    if (name == nullptr || *name == L'\0' || m_strPath.empty())
        return FALSE;
    while (*name == L'\\')
        ++name;
    if (*name == L'\0')
        return FALSE;

    std::wstring child = m_strPath;
    if (child.back() != L'\\')
        child += L'\\';
    if (ExistingKey(child + name, out))
        return TRUE;

    const size_t last = m_strPath.rfind(L'\\');
    if (last == std::wstring::npos)
        return FALSE;  // at a root only the child is tried
    const std::wstring leaf = m_strPath.substr(last + 1);

    const BOOL classesTried = IsBelowClassKey();
    if (classesTried && ExistingKey(std::wstring(GetRootKeyName(0)) + L'\\' + name, out))
        return TRUE;

    // The key's own name as a sibling would only lead back to the key itself.
    if (!classesTried && EqualsNoCase(name, leaf))
        return FALSE;
    return ExistingKey(m_strPath.substr(0, last + 1) + name, out);
}

BOOL CVestuDoc::IsBelowClassKey() const
{
    // Below a ProgID or a class id, a name usually means a class of that name.
    const size_t last = m_strPath.rfind(L'\\');
    if (last == std::wstring::npos)
        return FALSE;
    const wchar_t* leaf = m_strPath.c_str() + last + 1;
    return EqualsNoCase(leaf, L"ProgID") || IsBracedGuid(leaf);
}

BOOL CVestuDoc::MayResolveRelativeKeys() const
{
    if (m_strPath.empty())
        return FALSE;
    if (IsBelowClassKey())
        return TRUE;
    // A child needs a subkey of the key; a sibling another subkey of the parent (a
    // path through the key's own name is one of its children again).
    if (CEzReg(m_strPath).GetSubKeyCount() > 0)
        return TRUE;
    const size_t last = m_strPath.rfind(L'\\');
    return last != std::wstring::npos && CEzReg(m_strPath.substr(0, last)).GetSubKeyCount() > 1;
}

void CVestuDoc::OnKeyRenamed(CView*, const wchar_t* newPath)
{
    if (newPath == nullptr)
        return;
    const std::wstring oldPath = m_strPath;
    const std::wstring renamed = newPath;
    for (int i = m_history.GetSize() - 1; i >= 0; --i) {
        std::wstring& entry = m_history[static_cast<size_t>(i)];
        const bool below = entry.size() > oldPath.size() && entry[oldPath.size()] == L'\\';
        if ((entry.size() == oldPath.size() || below) &&
            EqualsNoCase(std::wstring_view(entry).substr(0, oldPath.size()), oldPath))
            entry = renamed + entry.substr(oldPath.size());
    }
    m_strPath = renamed;
    m_bPathIsKeyPath = TRUE;
    PostUpdateTitle();
}

// ---- Title ----------------------------------------------------------------------

void CVestuDoc::UpdateTitle()
{
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = AfxGetMainWnd();
    if (mainWnd != nullptr && mainWnd->IsWindow()) {
        const std::wstring appName = app != nullptr ? app->m_strAppName : L"";
        mainWnd->SetWindowText(
            Format(L"%s %s %s ", appName.c_str(), m_strTitleSuffix.c_str(), m_strPath.c_str()).c_str());
    }
    if (ILocationDisplay* display = dynamic_cast<ILocationDisplay*>(mainWnd))
        display->ShowLocation(m_strPath.c_str());
    if (m_strPath.empty())
        return;  // the computer level keeps the document's name

    TrimRightChar(m_strPath, L'\\');
    SetNameFromKey(m_strPath);
}

void CVestuDoc::SetNameFromKey(const std::wstring& path)
{
    const size_t last = path.rfind(L'\\');
    std::wstring name;
    MakeFileName(last == std::wstring::npos ? path.c_str() : path.c_str() + last + 1, name);
    if (name.empty() || IsDotsOnly(name))
        name = kFallbackDocumentName;
    // Not a recent file: the name only makes Save As propose the key's leaf.
    if (SetPathName(name.c_str(), FALSE))
        return;
    // A leaf too long for a full path in the current folder is cut so that the name
    // and the shortcut extension still fit.
    wchar_t folder[MAX_PATH];
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
    const size_t used = folderLength + 1 + kShortcutExtensionLength;
    if (folderLength > 0 && used < MAX_PATH - 1 && name.size() > MAX_PATH - 1 - used) {
        name.resize(MAX_PATH - 1 - used);
        SetPathName(name.c_str(), FALSE);
    }
}

void CVestuDoc::PostUpdateTitle()
{
    if (HWND mainWnd = AfxGetMainHwnd())
        ::PostMessageW(mainWnd, WM_COMMAND, MAKEWPARAM(ID_REFRESH_TITLE, 0), 0);
}
