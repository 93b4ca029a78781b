// HTML help: a compiled help file (.chm) opened at one of its pages by the system's
// HTML Help (HtmlHelpW of hhctrl.ocx, loaded from the system folder at first use),
// through a replaceable handler, so that tests capture the file and the page asked for.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

struct HtmlHelpRequest {
    HWND owner;
    std::wstring file;   // full path of the .chm
    std::wstring topic;  // the page inside it ("tree.htm"); "" for its default page
};
// Returns TRUE when the help was shown.
using HtmlHelpHandler = std::function<BOOL(const HtmlHelpRequest&)>;
// Installs a handler (an empty one restores the system's HTML Help); returns the previous one.
HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler);

// Shows file at topic; FALSE when HTML Help is missing or showed nothing.
BOOL AfxHtmlHelp(HWND owner, const std::wstring& file, const std::wstring& topic);
// Closes the help windows that the system's HTML Help opened (at the program's end:
// they belong to a library that must not outlive the message loop with windows open).
void AfxHtmlHelpCloseAll();
