// File open and save dialogs through a replaceable handler, so that tests can
// script the file the user picks; by default the system's dialogs are shown.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>

class CWnd;

// What a file dialog is asked to show.
struct FileDialogRequest {
    BOOL openFileDialog = TRUE;  // TRUE: open a file, FALSE: save one
    HWND owner = nullptr;        // null: the main window
    std::wstring defaultExt;     // without the dot; "" for none
    std::wstring fileName;       // the proposed name
    // Pairs of description and pattern, each followed by '|', e.g.
    // "Registry Files (*.reg)|*.reg|All Files (*.*)|*.*||".
    std::wstring filter;
    DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;  // OFN_ options
};

// Returns TRUE with the chosen full path, FALSE when the user cancelled.
using FileDialogHandler = std::function<BOOL(const FileDialogRequest&, std::wstring& path)>;
// Installs a handler (an empty one restores the system's dialogs); returns the previous one.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Shows the dialog through the installed handler.
BOOL AfxShowFileDialog(const FileDialogRequest& request, std::wstring& path);

// The usual way to ask for a file: build, DoModal, then GetPathName.
class CFileDialog {
public:
    // defaultExt may start with a dot; filter as in FileDialogRequest.
    CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt = nullptr, const wchar_t* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK with a chosen file, IDCANCEL otherwise.
    INT_PTR DoModal();
    const std::wstring& GetPathName() const { return m_strPathName; }

    FileDialogRequest m_request;

private:
    CWnd* m_pParentWnd;
    std::wstring m_strPathName;
};
