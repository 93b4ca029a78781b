// The system's save dialog as our framework calls it, driven like a user: a path
// typed into its file name field comes back whole when the user presses Enter.
#include "framework/FileDialog.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The visible dialog window of this thread, null while there is none.
HWND FindThreadDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(hwnd, cls, 16);
            if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
                *reinterpret_cast<HWND*>(param) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The control that takes the file name: the file name combo box (in the
// Explorer-style dialog), else the plain edit field.
HWND FileNameControl(HWND dialog)
{
    constexpr int kFileNameCombo = 0x47c;  // cmb13
    constexpr int kFileNameEdit = 0x480;   // edt1
    if (HWND combo = GetDlgItem(dialog, kFileNameCombo))
        return combo;
    return GetDlgItem(dialog, kFileNameEdit);
}

void SendEnterKey()
{
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_RETURN;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Driven from a timer of this thread, which the dialog's own loop serves: once the
// dialog is up, the path goes into its file name field and Enter is pressed with
// the real keyboard once the field has the focus. A dialog that is still up long
// after is cancelled, so that a failure cannot hang the run.
struct DialogDriver {
    std::wstring path;
    HWND dialog = nullptr;
    int ticks = 0;
    bool typed = false;
    bool entered = false;
};
DialogDriver* g_driver = nullptr;

void CALLBACK DriveDialog(HWND, UINT, UINT_PTR, DWORD)
{
    DialogDriver& d = *g_driver;
    ++d.ticks;
    HWND dialog = FindThreadDialog();
    if (dialog == nullptr)
        return;
    if (d.ticks > 1500) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND control = FileNameControl(dialog);
    if (control == nullptr)
        return;
    // The focus lands in the edit field inside the control; the text goes there.
    HWND focus = GetFocus();
    const bool inField = focus != nullptr && (focus == control || IsChild(control, focus));
    if (!inField) {
        SetForegroundWindow(dialog);
        SetFocus(control);
        return;
    }
    if (!d.typed) {
        SetWindowTextW(focus, d.path.c_str());
        d.typed = true;
        d.dialog = dialog;
        return;
    }
    if (!d.entered) {
        SendEnterKey();
        d.entered = true;
    }
}

}  // namespace

// The longest path the system's file functions take (MAX_PATH with its
// terminator), typed into the save dialog as the export asks for its file: it
// comes back whole. (Under Wine, a typed path some characters longer ends the
// process inside the dialog whatever buffer and flags it is given.)
TEST(FileDialogTest, TheSaveDialogReturnsTheLongestTypedPathWhole)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    std::wstring path = temp;
    path += std::wstring(MAX_PATH - 1 - path.size() - 4, L'n') + L".reg";
    ASSERT_EQ(static_cast<size_t>(MAX_PATH - 1), path.size());
    DialogDriver driver;
    driver.path = path;
    g_driver = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &DriveDialog);

    CFileDialog dialog(FALSE, L".reg", L"start", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"Registry Files v.5.00 (*.reg)|*.reg|All Files (*.*)|*.*||");
    const INT_PTR result = dialog.DoModal();

    KillTimer(nullptr, timer);
    g_driver = nullptr;
    EXPECT_TRUE(driver.entered);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(path, dialog.GetPathName());
}
