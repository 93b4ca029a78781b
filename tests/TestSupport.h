// Shared helpers of every test program: the run's scratch keys, byte strings,
// scripted dialogs, captured boxes and launches, message pumping and real keys.
// They use the framework alone, so that the tests of every layer can link them.
#pragma once

#include <windows.h>

#include "framework/App.h"
#include "framework/Dialog.h"
#include "framework/HtmlHelp.h"
#include "framework/MsgBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDialog;

namespace testsupport {

// The run's own key below CURRENT_USER, e.g. Software\TolvarenTests\1234.
const std::wstring& RunKeyPath();

// Opens a subkey by its whole name through the native call: a name that holds a
// null character (which only the native calls make) names another key as text.
LONG OpenByCountedName(HKEY parent, const std::wstring& name, REGSAM access, HKEY* key, bool openLink = false);

// A key created below the run's key and deleted with its subtree on destruction.
class ScratchKey {
public:
    explicit ScratchKey(const std::wstring& name);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    // The path below CURRENT_USER ("Software\TolvarenTests\<pid>\<name>").
    const std::wstring& SubPath() const { return m_subPath; }
    // The internal key path ("CURRENT_USER\Software\...").
    std::wstring Path() const { return L"CURRENT_USER\\" + m_subPath; }
    HKEY Key() const { return m_key; }

    // Creates a subkey (relative path); returns FALSE on failure.
    BOOL CreateSubKey(const std::wstring& relative) const;
    // Whether a subkey (relative path) exists.
    bool HasSubKey(const std::wstring& relative) const;
    BOOL SetValue(const std::wstring& relative, const wchar_t* name, DWORD type, const void* data,
                  DWORD size) const;
    BOOL SetString(const std::wstring& relative, const wchar_t* name, const std::wstring& text) const;
    BOOL SetDword(const std::wstring& relative, const wchar_t* name, DWORD value) const;

private:
    std::wstring m_subPath;
    HKEY m_key = nullptr;
};

// Creates a key at a full path below a predefined root when it is missing and
// removes it again (and only what it created) on destruction.
class EnsuredKey {
public:
    // With create FALSE nothing is created: the object only notes which part of the
    // path is missing now and removes it at the end, for a key the code under test
    // is expected to create.
    EnsuredKey(HKEY root, const std::wstring& subPath, bool create = true);
    ~EnsuredKey();
    EnsuredKey(const EnsuredKey&) = delete;
    EnsuredKey& operator=(const EnsuredKey&) = delete;

private:
    HKEY m_root;
    std::wstring m_firstCreated;  // the topmost key this object created, "" when none
};

// Byte strings for comparing registry data and file contents.
using Bytes = std::vector<BYTE>;
// The UTF-16 little-endian bytes of the units (terminators only where the text holds them).
Bytes Utf16(std::wstring_view units);
// The same with one terminating unit 0 added.
Bytes Sz(std::wstring_view text);
// The value's width lowest bytes, least significant first.
Bytes Le(ULONGLONG value, int width);

// Modal dialogs driven by a test: DoModal's result when the script left the dialog open.
constexpr int kDialogLeftOpen = 0x5AFE;
// Shows the dialog and runs the script once it is up; a dialog that the script
// leaves open is ended with kDialogLeftOpen once its queue is empty.
INT_PTR RunScripted(CDialog& dialog, const std::function<void(CDialog&)>& script);
// Runs the script on each modal dialog the program shows while the object lives; a
// dialog that the script leaves open is ended with kDialogLeftOpen once its queue is
// empty, so that a test cannot hang on it.
class DialogScript {
public:
    explicit DialogScript(std::function<void(CDialog&)> script);
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    // How many dialogs were shown so far.
    int Shown() const { return m_shown; }

private:
    DialogShownHandler m_previous;
    int m_shown = 0;
};
// A control's window text.
std::wstring WindowText(HWND hwnd);
// The query of a web-search address as a search service reads it ('+' a blank, %XX a
// byte of UTF-8); a failure where the address holds anything but its encoded form.
std::wstring DecodeWebQuery(const std::wstring& address);
// Empties the clipboard and puts the text on it, as any program would.
void PutClipboardText(std::wstring_view text);
// The clipboard's text as a program that knows nothing of OLE reads it; "<not open>"
// when the clipboard could not be opened.
std::wstring ClipboardText();
// Sends a message to a dialog's control.
LRESULT SendToItem(CDialog& dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Answers every message box the program shows with one button while the object
// lives, and keeps what was asked.
class CapturedBoxes {
public:
    explicit CapturedBoxes(int answer = IDOK);
    ~CapturedBoxes();
    CapturedBoxes(const CapturedBoxes&) = delete;
    CapturedBoxes& operator=(const CapturedBoxes&) = delete;
    const std::vector<MessageBoxRequest>& Requests() const { return m_requests; }
    // The boxes' texts, in the order shown.
    std::vector<std::wstring> Texts() const;

private:
    std::vector<MessageBoxRequest> m_requests;
    MessageBoxHandler m_previous;
};

// Keeps what the program would have launched (AfxShellExecute) instead of
// launching it, while the object lives.
class CapturedLaunches {
public:
    CapturedLaunches();
    ~CapturedLaunches();
    CapturedLaunches(const CapturedLaunches&) = delete;
    CapturedLaunches& operator=(const CapturedLaunches&) = delete;
    const std::vector<ShellExecuteRequest>& Requests() const { return m_requests; }

private:
    std::vector<ShellExecuteRequest> m_requests;
    ShellExecuteHandler m_previous;
};

// Keeps what the program asked HTML Help to show (AfxHtmlHelp) instead of showing
// it, while the object lives; the help counts as shown.
class CapturedHelp {
public:
    CapturedHelp();
    ~CapturedHelp();
    CapturedHelp(const CapturedHelp&) = delete;
    CapturedHelp& operator=(const CapturedHelp&) = delete;
    const std::vector<HtmlHelpRequest>& Requests() const { return m_requests; }

private:
    std::vector<HtmlHelpRequest> m_requests;
    HtmlHelpHandler m_previous;
};

// Dispatches every message waiting for this thread (WM_QUIT is dropped).
void DrainMessages();
// Handles messages until the condition holds or the time is up; TRUE when it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeout);
// Handles every waiting message as the program's loop does: the application's
// pre-translation (accelerators, Enter in a bar's combo box) first, then the
// system's key translation, then dispatch. Then one idle pass (command states).
void PumpLikeLoop();
// Keys as the user presses them: the modifiers are set in this thread's keyboard
// state for the time of the key, and the key's down and up messages go through
// PumpLikeLoop to the target window. With alt the messages are the system-key ones.
enum KeyModifier : unsigned { kNoModifier = 0, kCtrl = 1, kShift = 2, kAlt = 4 };
void PressKey(HWND target, UINT virtualKey, unsigned modifiers = kNoModifier);
// Types the text into the window one character message at a time (through
// PumpLikeLoop), as the keyboard would.
void TypeText(HWND target, const std::wstring& text);
// Runs the system's reg.exe with the arguments (another process, as a user's
// other tools would be) and waits for it; its exit code, -1 when it did not start.
// A run that failed to start or ended without reg.exe's own code (0 or 1) is run
// again, three times in all: every use here may run twice.
DWORD RunRegExe(const std::wstring& arguments);

// Long value names: the lengths around the old name buffer (511 fitted it, 512 did
// not), a long one, and the longest Windows keeps, each in first, middle and last
// place among two short names.
inline constexpr size_t kLongValueNameLengths[] = {511, 512, 2000, 16383};
enum class NamePlace { First, Middle, Last };
inline constexpr NamePlace kNamePlaces[] = {NamePlace::First, NamePlace::Middle, NamePlace::Last};
// The three names in the order the registry lists them: creation order and name
// order agree, so the order holds whichever the registry keeps.
std::vector<std::wstring> NamesWithLongOne(size_t length, NamePlace place);

// A second process of the same test program, for behaviour between two processes
// (the clipboard). A test file registers a role by name with a static
// RegisterChildRole; StartChildRole starts this program in that role with one
// argument, and the child runs the role instead of the tests and exits with its
// result.
using ChildRole = std::function<int(const std::wstring& argument)>;
struct RegisterChildRole {
    RegisterChildRole(const wchar_t* name, ChildRole role);
};
// The child's process handle (the caller closes it); null when it did not start.
HANDLE StartChildRole(const wchar_t* name, const std::wstring& argument);
// In the test program's entry: TRUE, with the role's result, when this process was
// started in a role.
bool RunChildRoleIfAsked(int argc, wchar_t** argv, int& exitCode);

}  // namespace testsupport
