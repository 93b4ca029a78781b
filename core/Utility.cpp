/*
 * Implements the shared helpers: one pass over a text that turns it into a file name, thin
 * wrappers over the framework's message box, and the lookups of the main window for the status bar
 * and the contact offer.
 */
#include "core/Utility.h"

#include "framework/App.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "res/resource.h"

const wchar_t* const g_pszHomePage = L"https://tolvaren.karsel.example/";
const wchar_t* const g_pszContactPage = L"https://tolvaren.karsel.example/contact";

namespace {

wchar_t FileSafeCharacter(wchar_t c)
{
    switch (c) {
    case L'<': return L'[';
    case L'>': return L']';
    case L'/': return L'#';
    case L'?': return L'$';
    case L':': return L';';
    case L'*': return L'+';
    case L'|': return L'!';
    case L'"': return L'\'';
    case L'\\': return L'-';
    default: return c;
    }
}

}  // namespace

void MakeFileName(const wchar_t* text, std::wstring& fileName)
{
    fileName.clear();
    if (text == nullptr)
        return;
    for (; *text != 0; ++text) {
        // Drops characters below 0x20 and DEL, while characters from 0x80 up pass unchanged. For
        // example, "a:b\tc" becomes "a;bc".
        if (*text >= 0x20 && *text != 0x7F)
            fileName += FileSafeCharacter(*text);
    }
}

BOOL AskYesNo(const wchar_t* text)
{
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL AskYesNo(const std::wstring& text)
{
    return AskYesNo(text.c_str());
}

HWND GetStatusBar()
{
    HWND main = AfxGetMainHwnd();
    // This is null while there is no main window.
    return main != nullptr ? ::GetDlgItem(main, AFX_IDW_STATUS_BAR) : nullptr;
}

void OfferContactAuthor()
{
    if (AfxMessageBox(IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE, MB_OKCANCEL) == IDOK)
        AfxShellExecute(AfxGetMainHwnd(), L"open", g_pszContactPage, nullptr, nullptr, SW_SHOWNORMAL);
}
