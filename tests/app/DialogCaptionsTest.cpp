// Every caption of the program's dialogs shows whole: each text of a static, check
// box, radio button, push button or group box, measured with the dialog's own font,
// fits its control. Every dialog template of the program is made in each language
// it is stored in, and with the thread's language English and French.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Format.h"

namespace {

struct DialogResource {
    std::wstring name;  // "#<id>" or the name
    LPCWSTR id;
    WORD language;
};

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR name, WORD language, LONG_PTR param)
{
    auto* found = reinterpret_cast<std::vector<DialogResource>*>(param);
    const bool numeric = IS_INTRESOURCE(name);
    found->push_back({numeric ? Format(L"#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name))) : name,
                      numeric ? name : nullptr, language});
    return TRUE;
}

BOOL CALLBACK AddDialog(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param)
{
    // Named templates keep their name in the list; numbered ones their id.
    auto* found = reinterpret_cast<std::vector<DialogResource>*>(param);
    const size_t before = found->size();
    EnumResourceLanguagesW(module, type, name, AddLanguage, param);
    if (!IS_INTRESOURCE(name)) {
        for (size_t i = before; i < found->size(); ++i)
            (*found)[i].id = nullptr;
    }
    return TRUE;
}

std::vector<DialogResource> ProgramDialogs()
{
    std::vector<DialogResource> found;
    EnumResourceNamesW(GetModuleHandleW(nullptr), RT_DIALOG, AddDialog, reinterpret_cast<LONG_PTR>(&found));
    return found;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::wstring TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

// The size the text takes in the control's font: on one line, or wrapped in width.
SIZE MeasureText(HWND control, const std::wstring& text, int wrapWidth)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rect = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    const UINT flags = DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), -1, &rect, flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Why the control's caption does not show whole, or "" when it does.
std::wstring CutCaption(HWND control)
{
    const std::wstring text = TextOf(control);
    if (text.empty() || !IsWindowVisible(control))
        return L"";
    RECT client = {};
    GetClientRect(control, &client);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const std::wstring kind = ClassOf(control);
    int room = client.right;
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            // The box and the gap before the text.
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
            break;
        case BS_GROUPBOX:
            room -= 2 * GetSystemMetrics(SM_CXEDGE) + 8;  // the frame's corners beside the text
            break;
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            room -= 2 * GetSystemMetrics(SM_CXEDGE) + 4;  // the border and the focus frame
            break;
        default:
            return L"";  // drawn by the program itself
        }
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP)
            return L"";  // pictures and frames
        if (type != SS_LEFTNOWORDWRAP) {
            // Wrapped text must fit in the control's height.
            const SIZE wrapped = MeasureText(control, text, client.right);
            if (wrapped.cy > client.bottom || wrapped.cx > client.right)
                return Format(L"\"%s\" needs %dx%d, has %dx%d", text.c_str(), wrapped.cx, wrapped.cy, client.right,
                              client.bottom);
            return L"";
        }
    } else {
        return L"";
    }
    const SIZE line = MeasureText(control, text, 0);
    if (line.cx > room)
        return Format(L"\"%s\" needs %d pixels, has %d", text.c_str(), line.cx, room);
    return L"";
}

}  // namespace

TEST(DialogCaptionsTest, EveryCaptionOfEveryDialogShowsWhole)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    const std::vector<DialogResource> dialogs = ProgramDialogs();
    ASSERT_GE(dialogs.size(), 7u);  // find, go to, bookmark, value, properties, options, about
    const HMODULE module = GetModuleHandleW(nullptr);
    const LANGID previous = GetThreadUILanguage();
    for (LANGID threadLanguage : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)}) {
        SetThreadUILanguage(threadLanguage);
        for (const DialogResource& dialog : dialogs) {
            SCOPED_TRACE(Format(L"dialog %s, language %04x, thread language %04x", dialog.name.c_str(),
                                dialog.language, threadLanguage));
            const LPCWSTR name = dialog.id != nullptr ? dialog.id : dialog.name.c_str();
            HRSRC found = FindResourceExW(module, RT_DIALOG, name, dialog.language);
            ASSERT_NE(nullptr, found);
            const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
            ASSERT_NE(nullptr, dialogTemplate);
            // A child page gets a parent of its own; every dialog stays off the screen.
            HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -3000, -3000, 800, 800, nullptr, nullptr,
                                        nullptr, nullptr);
            HWND window = CreateDialogIndirectParamW(module, dialogTemplate, host, PlainDialogProc, 0);
            ASSERT_NE(nullptr, window);
            ShowWindow(window, SW_SHOWNA);
            int measured = 0;
            for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
                const std::wstring cut = CutCaption(child);
                EXPECT_EQ(L"", cut) << "control " << GetDlgCtrlID(child);
                ++measured;
            }
            EXPECT_GT(measured, 0);
            DestroyWindow(window);
            DestroyWindow(host);
        }
    }
    SetThreadUILanguage(previous);
}
