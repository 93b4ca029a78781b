#include "framework/FileDialog.h"

#include "framework/App.h"
#include "framework/ReplaceableHandler.h"
#include "framework/SystemPaths.h"
#include "framework/Wnd.h"

#include <vector>

namespace {

CReplaceableHandler<FileDialogHandler> g_fileDialogHandler;

// Room for long paths (the system limit of a path name with its prefix).
constexpr size_t kPathBufferLength = 32768;

using FileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEW*);

// The dialogs' library (and the printing libraries it brings) is loaded at the first
// dialog, not with the program: most sessions never show one, and every start-up
// would pay for loading and initialising them. Kept loaded once loaded.
FileDialogFunction SystemFileDialogFunction(BOOL openFileDialog)
{
    static const HMODULE library = LoadSystemLibrary(L"comdlg32.dll");
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<FileDialogFunction>(
        ::GetProcAddress(library, openFileDialog ? "GetOpenFileNameW" : "GetSaveFileNameW"));
}

BOOL SystemFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    // The system wants the filter's pieces separated and ended by nulls, the
    // list itself by one more.
    std::wstring filter = request.filter;
    for (wchar_t& c : filter) {
        if (c == L'|')
            c = L'\0';
    }
    filter.push_back(L'\0');

    std::vector<wchar_t> file(kPathBufferLength, L'\0');
    request.fileName.copy(file.data(), file.size() - 1);

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = request.defaultExt.empty() ? nullptr : request.defaultExt.c_str();
    ofn.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING;
    const FileDialogFunction show = SystemFileDialogFunction(request.openFileDialog);
    const BOOL chosen = show != nullptr && show(&ofn);
    if (chosen)
        path = file.data();
    return chosen;
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return g_fileDialogHandler.Set(std::move(handler));
}

BOOL AfxShowFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    FileDialogRequest complete = request;
    if (complete.owner == nullptr)
        complete.owner = AfxGetMainHwnd();
    FileDialogHandler handler = g_fileDialogHandler.Get();
    return handler ? handler(complete, path) : SystemFileDialog(complete, path);
}

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent)
    : m_pParentWnd(parent)
{
    m_request.openFileDialog = openFileDialog;
    if (defaultExt != nullptr)
        m_request.defaultExt = defaultExt[0] == L'.' ? defaultExt + 1 : defaultExt;
    if (fileName != nullptr)
        m_request.fileName = fileName;
    m_request.flags = flags;
    if (filter != nullptr)
        m_request.filter = filter;
}

INT_PTR CFileDialog::DoModal()
{
    if (m_pParentWnd != nullptr && m_pParentWnd->m_hWnd != nullptr)
        m_request.owner = ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    std::wstring path;
    if (!AfxShowFileDialog(m_request, path))
        return IDCANCEL;
    m_strPathName = path;
    return IDOK;
}
