// Message boxes and shell launches go through replaceable handlers, so that
// tests can script the user's answers and capture what would have been opened.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The framework's message box: the caption is the program's title, the owner the
// main window (or none on a worker thread). Returns the button chosen (IDOK, IDYES...).
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(const std::wstring& text, UINT type = MB_OK, UINT helpId = 0);
// The text is the string-table entry with that number.
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// A box of a window of its own (the window's MessageBox): that owner and caption.
int AfxMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// What a message box handler receives.
struct MessageBoxRequest {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
// Installs a handler (an empty one restores the system's box); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// ShellExecuteW through the replaceable handler. Returns what ShellExecuteW returns.
struct ShellExecuteRequest {
    HWND owner;
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show;
};
using ShellExecuteHandler = std::function<HINSTANCE(const ShellExecuteRequest&)>;
ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler);
HINSTANCE AfxShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file,
                          const wchar_t* parameters, const wchar_t* directory, int show);
