/*
 * Helpers for tests that drive the registry, dialogs, the clipboard, the message loop and child
 * processes. Registry work stays below a per-process key from RunKeyPath: ScratchKey clears and
 * recreates a named key there and removes it again without following links, and EnsuredKey creates
 * a missing path and later deletes it from the first part it had to create. DialogScript and the
 * Captured classes swap in framework handlers for their lifetime and put back the previous handler
 * on destruction, so nested instances must end in reverse order. Child roles registered at static
 * initialization run when the executable is started with the role switch.
 */
#include "tests/TestSupport.h"

#include <winternl.h>

#include <algorithm>
#include <iterator>

#include "framework/App.h"
#include "framework/Dialog.h"
#include "framework/Format.h"

namespace testsupport {

const std::wstring& RunKeyPath()
{
    // Built once per process from the process id, so runs at the same time use different keys.
    static const std::wstring path = Format(L"Software\\TolvarenTests\\%lu", GetCurrentProcessId());
    return path;
}

LONG OpenByCountedName(HKEY parent, const std::wstring& name, REGSAM access, HKEY* key, bool openLink)
{
    using NtOpenKeyFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
    // Looked up once; if the export is absent every call fails with ERROR_FILE_NOT_FOUND.
    static const auto openKey = reinterpret_cast<NtOpenKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtOpenKey")));
    UNICODE_STRING counted;
    // The counted length is in bytes and carries any embedded null, so the exact name is opened
    // rather than the text up to the first null.
    counted.Length = counted.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.Buffer = const_cast<wchar_t*>(name.data());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE | (openLink ? OBJ_OPENLINK : 0), parent,
                               nullptr);
    HANDLE handle = nullptr;
    // Any nonzero status, not only a missing key, is reported as ERROR_FILE_NOT_FOUND.
    if (openKey == nullptr || openKey(&handle, access, &attributes) != 0)
        return ERROR_FILE_NOT_FOUND;
    *key = static_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

namespace {

// A name holding a null character is opened by its whole name (as text it names
// another key).
LONG OpenNotFollowingLink(HKEY parent, const std::wstring& subKey, HKEY* key)
{
    // Both branches open the key itself rather than a link's target and ask for DELETE, which the
    // later NtDeleteKey call needs.
    if (subKey.find(L'\0') != std::wstring::npos)
        return OpenByCountedName(parent, subKey, DELETE | KEY_ENUMERATE_SUB_KEYS, key, true);
    return RegOpenKeyExW(parent, subKey.c_str(), REG_OPTION_OPEN_LINK,
                         DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, key);
}

// Removes parent\subKey with its subtree without ever following a registry link:
// each key is opened with REG_OPTION_OPEN_LINK and deleted through that handle
// (NtDeleteKey), so a link a test left below its scratch key goes as the link and
// its target, which may lie outside the scratch key, is never touched. (The
// system's RegDeleteTreeW follows links.) Written apart from the program's own
// deletion so that a fault there can never make the cleanup reach outside.
void RemoveTreeNotFollowingLinks(HKEY parent, const std::wstring& subKey, size_t depth = 0)
{
    using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
    static const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    HKEY key = nullptr;
    if (deleteKey == nullptr || OpenNotFollowingLink(parent, subKey, &key) != ERROR_SUCCESS)
        return;
    // Names are gathered before any deletion, because deleting subkeys while enumerating by index
    // would shift the indices and skip keys.
    std::vector<std::wstring> names;
    wchar_t name[256];
    DWORD capacity = 256;
    // capacity is reset to 256 after each step because RegEnumKeyExW replaces it with the length
    // of the name it returned.
    for (DWORD index = 0;
         RegEnumKeyExW(key, index, name, &capacity, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++index, capacity = 256)
        names.emplace_back(name, capacity);
    // Links are never followed here, so keys nest no deeper than the registry allows.
    if (depth < 512) {
        // Children are removed before the key itself, since a key that still has subkeys is not
        // deleted.
        for (const std::wstring& child : names)
            RemoveTreeNotFollowingLinks(key, child, depth + 1);
    }
    // The handle is closed after the delete; the key goes once its last handle is closed.
    deleteKey(key);
    RegCloseKey(key);
}

}  // namespace

ScratchKey::ScratchKey(const std::wstring& name) : m_subPath(RunKeyPath() + L"\\" + name)
{
    // Clears whatever an earlier, interrupted run left under the same name before creating the key
    // afresh.
    RemoveTreeNotFollowingLinks(HKEY_CURRENT_USER, m_subPath);
    RegCreateKeyExW(HKEY_CURRENT_USER, m_subPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                    nullptr);
}

ScratchKey::~ScratchKey()
{
    // The handle is closed before the tree is removed, so this object holds none of the keys being
    // deleted.
    if (m_key != nullptr)
        RegCloseKey(m_key);
    RemoveTreeNotFollowingLinks(HKEY_CURRENT_USER, m_subPath);
}

bool ScratchKey::HasSubKey(const std::wstring& relative) const
{
    HKEY key = nullptr;
    // relative is opened below the scratch key; an empty string opens the scratch key itself.
    if (RegOpenKeyExW(m_key, relative.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

BOOL ScratchKey::CreateSubKey(const std::wstring& relative) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_key, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

BOOL ScratchKey::SetValue(const std::wstring& relative, const wchar_t* name, DWORD type, const void* data,
                          DWORD size) const
{
    HKEY key = nullptr;
    // Creates the subkey when it does not yet exist, so a test may set a value in a key it never
    // created.
    if (RegCreateKeyExW(m_key, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    LONG result = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL ScratchKey::SetString(const std::wstring& relative, const wchar_t* name, const std::wstring& text) const
{
    // The size counts the terminating null, as REG_SZ data stored by most writers does.
    return SetValue(relative, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

BOOL ScratchKey::SetDword(const std::wstring& relative, const wchar_t* name, DWORD value) const
{
    return SetValue(relative, name, REG_DWORD, &value, sizeof(value));
}

// For root\A\B\C, tries A, then A\B, then A\B\C; if A\B is the first missing prefix it becomes
// m_firstCreated, even when create is false and the walk stops there.
EnsuredKey::EnsuredKey(HKEY root, const std::wstring& subPath, bool create) : m_root(root)
{
    // Walk down; remember the first component that had to be created.
    size_t pos = 0;
    while (pos <= subPath.size()) {
        size_t next = subPath.find(L'\\', pos);
        if (next == std::wstring::npos)
            next = subPath.size();
        std::wstring prefix = subPath.substr(0, next);
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, prefix.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            if (m_firstCreated.empty())
                m_firstCreated = prefix;
            if (!create)
                break;
            if (RegCreateKeyExW(root, prefix.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                &key, nullptr) == ERROR_SUCCESS)
                RegCloseKey(key);
        }
        // After the last component next equals the size, so pos passes it and the loop ends.
        pos = next + 1;
    }
}

EnsuredKey::~EnsuredKey()
{
    // Deleting from the first created prefix removes only what this object added and leaves the
    // keys that were already there.
    if (!m_firstCreated.empty()) {
        RegDeleteTreeW(m_root, m_firstCreated.c_str());
        RegDeleteKeyExW(m_root, m_firstCreated.c_str(), KEY_WOW64_64KEY, 0);
    }
}

// Each unit is written low byte first: L"A" becomes 41 00.
Bytes Utf16(std::wstring_view units)
{
    Bytes bytes;
    for (wchar_t c : units) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

Bytes Sz(std::wstring_view text)
{
    Bytes bytes = Utf16(text);
    // Appends one null unit as two zero bytes.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Little-endian with width bytes: Le(0x1234, 4) gives 34 12 00 00, and bits beyond width are
// dropped.
Bytes Le(ULONGLONG value, int width)
{
    Bytes bytes;
    for (int i = 0; i < width; ++i, value >>= 8)
        bytes.push_back(static_cast<BYTE>(value));
    return bytes;
}

INT_PTR RunScripted(CDialog& dialog, const std::function<void(CDialog&)>& script)
{
    // The script handler is installed only for the duration of DoModal and taken out when scripted
    // goes out of scope.
    DialogScript scripted(script);
    return dialog.DoModal();
}

DialogScript::DialogScript(std::function<void(CDialog&)> script)
    : m_previous(SetDialogShownHandler([this, script = std::move(script)](CDialog& shown) {
          // Every dialog shown while this object lives runs the script, nested ones included, and
          // m_shown counts them.
          ++m_shown;
          script(shown);
          ::SetTimer(shown.m_hWnd, 1, 10, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
              ::KillTimer(hwnd, id);
              ::EndDialog(hwnd, kDialogLeftOpen);
          });
      }))
{
}

DialogScript::~DialogScript()
{
    SetDialogShownHandler(std::move(m_previous));
}

// Decodes the query of a web-search address the way a search service reads it:
// '+' is a blank, %XX a byte of UTF-8.
std::wstring DecodeWebQuery(const std::wstring& address)
{
    // The query is read from the first "?q=" to the end of the address: "?q=a+b%2B" decodes to "a
    // b+".
    const size_t start = address.find(L"?q=");
    EXPECT_NE(std::wstring::npos, start);
    std::string bytes;
    for (size_t i = start + 3; i < address.size(); ++i) {
        const wchar_t c = address[i];
        EXPECT_LT(c, 0x80) << "an address holds ASCII only";
        // A '%' followed by fewer than two characters is not decoded and falls to the
        // unencoded-character check.
        if (c == L'%' && i + 2 < address.size()) {
            const std::wstring hex = address.substr(i + 1, 2);
            bytes += static_cast<char>(wcstoul(hex.c_str(), nullptr, 16));
            i += 2;
        } else {
            EXPECT_TRUE(iswalnum(c) || wcschr(L"-._~+", c) != nullptr) << "an unencoded character";
            bytes += c == L'+' ? ' ' : static_cast<char>(c);
        }
    }
    // A byte sequence of n bytes gives at most n UTF-16 units, so the buffer is large enough; it
    // is cut to the count MultiByteToWideChar returns.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    return text;
}

void PutClipboardText(std::wstring_view text)
{
    // ASSERT_TRUE returns from this function on failure, so the clipboard is not touched when it
    // could not be opened.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        auto* units = static_cast<wchar_t*>(::GlobalLock(block));
        text.copy(units, text.size());
        units[text.size()] = L'\0';
        ::GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block; only on failure is it freed
        // here.
        if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr)
            ::GlobalFree(block);
    }
    ::CloseClipboard();
}

std::wstring ClipboardText()
{
    std::wstring text;
    // The marker text tells a failed open apart from an empty clipboard, which returns an empty
    // string.
    if (!::OpenClipboard(nullptr))
        return L"<not open>";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

std::wstring WindowText(HWND hwnd)
{
    return GetWindowTextOf(hwnd);
}

LRESULT SendToItem(CDialog& dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageW(dialog.m_hWnd, id, message, wParam, lParam);
}

CapturedBoxes::CapturedBoxes(int answer)
    : m_previous(SetMessageBoxHandler([this, answer](const MessageBoxRequest& request) {
          m_requests.push_back(request);
          return answer;
      }))
{
}

CapturedBoxes::~CapturedBoxes()
{
    SetMessageBoxHandler(std::move(m_previous));
}

std::vector<std::wstring> CapturedBoxes::Texts() const
{
    std::vector<std::wstring> texts;
    for (const MessageBoxRequest& request : m_requests)
        texts.push_back(request.text);
    return texts;
}

CapturedLaunches::CapturedLaunches()
    : m_previous(SetShellExecuteHandler([this](const ShellExecuteRequest& request) {
          m_requests.push_back(request);
          // Above 32: what a successful launch returns.
          return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
      }))
{
}

CapturedLaunches::~CapturedLaunches()
{
    SetShellExecuteHandler(std::move(m_previous));
}

CapturedHelp::CapturedHelp()
    : m_previous(SetHtmlHelpHandler([this](const HtmlHelpRequest& request) {
          m_requests.push_back(request);
          return TRUE;
      }))
{
}

CapturedHelp::~CapturedHelp()
{
    SetHtmlHelpHandler(std::move(m_previous));
}

void DrainMessages()
{
    MSG msg;
    // Messages go straight to DispatchMessageW without translation or PreTranslateMessage; WM_QUIT
    // is dropped so the test's thread keeps running.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeout)
{
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count; the
        // condition is tested before each wait, so one already true costs no wait.
        if (::GetTickCount() - start > timeout)
            return false;
        DrainMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpLikeLoop()
{
    CWinApp* app = AfxGetApp();
    MSG msg;
    // Runs the application's PreTranslateMessage first, as the real loop does, so accelerators and
    // dialog keys are handled; OnIdle then runs once after the queue is empty.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        if (app != nullptr && app->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (app != nullptr)
        app->OnIdle(0);
}

void PressKey(HWND target, UINT virtualKey, unsigned modifiers)
{
    // The current state is saved and restored at the end, so the modifiers pressed here do not
    // stay down for later tests.
    BYTE saved[256] = {};
    ::GetKeyboardState(saved);
    BYTE state[256];
    std::copy(std::begin(saved), std::end(saved), std::begin(state));
    const auto setDown = [&state](int key, bool down) { state[key] = down ? 0x80 : 0; };
    // Both the generic and the left-hand codes are set, so code that reads either one sees the
    // modifier.
    setDown(VK_CONTROL, (modifiers & kCtrl) != 0);
    setDown(VK_LCONTROL, (modifiers & kCtrl) != 0);
    setDown(VK_SHIFT, (modifiers & kShift) != 0);
    setDown(VK_LSHIFT, (modifiers & kShift) != 0);
    setDown(VK_MENU, (modifiers & kAlt) != 0);
    setDown(VK_LMENU, (modifiers & kAlt) != 0);
    // The key itself is marked down while its down message is handled and cleared before its up
    // message.
    setDown(static_cast<int>(virtualKey & 0xFF), true);
    ::SetKeyboardState(state);

    const UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const bool alt = (modifiers & kAlt) != 0;
    // Bit 29 marks a key pressed with Alt held; bits 30 and 31 a key going up.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1L << 29) : 0);
    const LPARAM up = down | (1L << 30) | (1L << 31);
    ::PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    PumpLikeLoop();
    state[virtualKey & 0xFF] = 0;
    ::SetKeyboardState(state);
    ::PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
    PumpLikeLoop();
    ::SetKeyboardState(saved);
}

void TypeText(HWND target, const std::wstring& text)
{
    for (wchar_t ch : text) {
        ::PostMessageW(target, WM_CHAR, ch, 1);
        PumpLikeLoop();
    }
}

DWORD RunRegExe(const std::wstring& arguments)
{
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring command = Format(L"\"%s\\reg.exe\" %s", system, arguments.c_str());
    // reg.exe ends with 0 or 1. Under a loaded Wine a start now and then fails, or
    // the process ends before reg.exe ran; every command the tests give it (add,
    // delete, copy with /f) may run again, so such a run is tried again.
    DWORD code = static_cast<DWORD>(-1);
    // Only exit codes 0 and 1 end the retries; after three tries the last code, possibly -1 for a
    // failed start, is returned.
    for (int attempt = 0; attempt < 3 && code != 0 && code != 1; ++attempt) {
        std::wstring line = command;
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        code = static_cast<DWORD>(-1);
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &process))
            continue;
        ::WaitForSingleObject(process.hProcess, 60000);
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // STILL_ACTIVE means the 60-second wait ran out while reg.exe was still running.
        if (code == STILL_ACTIVE)
            break;  // hung: no second run beside it
    }
    return code;
}

std::vector<std::wstring> NamesWithLongOne(size_t length, NamePlace place)
{
    switch (place) {
    case NamePlace::First:
        // Three names with the long one first, in the middle or last; any other place value gives
        // the last.
        return {std::wstring(length, L'A'), L"K", L"P"};
    case NamePlace::Middle:
        return {L"K", std::wstring(length, L'M'), L"P"};
    case NamePlace::Last:
    default:
        return {L"K", L"P", std::wstring(length, L'Z')};
    }
}

namespace {

std::vector<std::pair<std::wstring, ChildRole>>& ChildRoles()
{
    // A function-local static is built on first use, so registrations from static objects in other
    // files work whatever their order of initialization.
    static std::vector<std::pair<std::wstring, ChildRole>> roles;
    return roles;
}

const wchar_t kChildRoleSwitch[] = L"--child-role=";

}  // namespace

RegisterChildRole::RegisterChildRole(const wchar_t* name, ChildRole role)
{
    ChildRoles().emplace_back(name, std::move(role));
}

HANDLE StartChildRole(const wchar_t* name, const std::wstring& argument)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The child gets the role switch with the name, then the argument in quotes; the caller owns
    // the returned process handle and must close it.
    std::wstring command = Format(L"\"%s\" %s%s \"%s\"", self, kChildRoleSwitch, name, argument.c_str());
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

bool RunChildRoleIfAsked(int argc, wchar_t** argv, int& exitCode)
{
    if (argc < 2 || wcsncmp(argv[1], kChildRoleSwitch, wcslen(kChildRoleSwitch)) != 0)
        return false;
    const std::wstring name = argv[1] + wcslen(kChildRoleSwitch);
    // Every role with a matching name runs and the last one's result is kept; 127 stays only when
    // no role matches.
    exitCode = 127;  // no such role
    for (const auto& [roleName, role] : ChildRoles()) {
        if (roleName == name)
            exitCode = role(argc > 2 ? argv[2] : L"");
    }
    // TRUE whenever the switch is present, even for an unknown role, so the caller exits instead
    // of running the tests.
    return true;
}

}  // namespace testsupport
