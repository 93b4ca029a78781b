/*
 * Routes the framework's message boxes and shell launches through replaceable handlers. Each entry
 * point fills a request struct, then passes it to the installed handler or, when none is set, to
 * the system call. The text-based AfxMessageBox overloads all end in one function that picks the
 * owner and caption. The overload with an explicit owner passes its owner and caption unchanged.
 * Null strings become empty ones, so handlers never receive a null string.
 */
#include "framework/MsgBox.h"

#include "framework/App.h"
#include "framework/ReplaceableHandler.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"

#include <shellapi.h>

namespace {

CReplaceableHandler<MessageBoxHandler> g_messageBoxHandler;
CReplaceableHandler<ShellExecuteHandler> g_shellExecuteHandler;

int SystemMessageBox(const MessageBoxRequest& request)
{
    return ::MessageBoxW(request.owner, request.text.c_str(), request.caption.c_str(), request.type);
}

HINSTANCE SystemShellExecute(const ShellExecuteRequest& r)
{
    // Empty strings go to ShellExecuteW as null, which selects the default verb and no parameters
    // or directory. The file is always passed as a string, even when it is empty.
    auto orNull = [](const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); };
    return ::ShellExecuteW(r.owner, orNull(r.verb), r.file.c_str(), orNull(r.parameters),
                           orNull(r.directory), r.show);
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return g_messageBoxHandler.Set(std::move(handler));
}

ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler)
{
    return g_shellExecuteHandler.Set(std::move(handler));
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT)
{
    MessageBoxRequest request;
    // Without a main window the box has no owner and keeps its type as given.
    HWND main = AfxGetMainHwnd();
    // A box shown from a worker thread must not be owned by the main window.
    if (main != nullptr && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
        // On the main window's thread, an enabled last active popup, such as an open dialog,
        // becomes the owner so the box sits over it. A disabled popup falls back to the main
        // window.
        HWND popup = GetLastActivePopup(main);
        request.owner = IsWindowEnabled(popup) ? popup : main;
    } else {
        request.owner = nullptr;
        // From a worker thread: the box has no owner, so bring it to the front.
        if (main != nullptr)
            type |= MB_SETFOREGROUND;
    }
    request.text = text != nullptr ? text : L"";
    CWinApp* app = AfxGetApp();
    // Without an application object or an application name, a fixed caption is used.
    request.caption = app != nullptr && !app->m_strAppName.empty() ? app->m_strAppName : L"Tolvaren";
    request.type = type;
    MessageBoxHandler handler = g_messageBoxHandler.Get();
    return handler ? handler(request) : SystemMessageBox(request);
}

int AfxMessageBox(const std::wstring& text, UINT type, UINT helpId)
{
    return AfxMessageBox(text.c_str(), type, helpId);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    // The string is loaded from the string table by its number and is then shown like any other
    // text.
    return AfxMessageBox(LoadStr(textId).c_str(), type, helpId);
}

int AfxMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    // Unlike the other overloads, a null caption stays empty and the owner is not adjusted.
    MessageBoxRequest request{owner, text != nullptr ? text : L"", caption != nullptr ? caption : L"", type};
    MessageBoxHandler handler = g_messageBoxHandler.Get();
    return handler ? handler(request) : SystemMessageBox(request);
}

HINSTANCE AfxShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file,
                          const wchar_t* parameters, const wchar_t* directory, int show)
{
    ShellExecuteRequest request{owner,
                                verb != nullptr ? verb : L"",
                                file != nullptr ? file : L"",
                                parameters != nullptr ? parameters : L"",
                                directory != nullptr ? directory : L"",
                                show};
    ShellExecuteHandler handler = g_shellExecuteHandler.Get();
    // The handler's result is returned in place of ShellExecuteW's, so callers read it the same
    // way, with values above 32 meaning success.
    return handler ? handler(request) : SystemShellExecute(request);
}
