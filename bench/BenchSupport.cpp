/*
 * Support for the benchmarks that build registry fixtures under the current user, start a browser
 * at one of their keys and time it. The browser is this program, the floor program or regedit. The
 * fixture functions create keys whose values take turns among five types. CWatchedProgram starts a
 * process, finds its visible frame holding a tree and a list, and queries those controls from
 * outside with timed sends. WaitForCount polls a control's count until it holds steady at its
 * target and the program is idle. The guards put the regedit LastKey value and the program's
 * settings back as they were found, and RunAlternating and RunRotating vary which browser goes
 * first.
 */
#include "bench/BenchSupport.h"

#include "framework/Document.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// A group holds at most this many leaf keys, because the leaves are spread evenly over the
// smallest number of groups that fits them.
constexpr int kKeysPerGroup = 1000;

// Ceiling division: 1 to 1000 keys give one group, 1001 give two, and zero or negative counts give
// none.
int GroupCount(int keyCount)
{
    return keyCount <= 0 ? 0 : (keyCount + kKeysPerGroup - 1) / kKeysPerGroup;
}

// size is in bytes, and for string types it must include the terminating nulls.
BOOL SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Value number i of a key: the types take turns, and the data differs from key to key.
BOOL WriteFixtureValue(HKEY key, const std::wstring& name, int keyNumber, int i)
{
    // The index picks the type: 0 a string, 1 a DWORD, 2 binary, 3 a multi-string, 4 a QWORD, so
    // every run of five values holds each type once.
    switch (i % 5) {
    case 0: {
        const std::wstring text = Format(L"Text of key %d, value %d", keyNumber, i);
        return SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    case 1: {
        // For example, key 2 with value 6 (type slot 1) stores 2 * 31 + 6 = 68.
        const DWORD number = static_cast<DWORD>(keyNumber * 31 + i);
        return SetValue(key, name, REG_DWORD, &number, sizeof(number));
    }
    case 2: {
        BYTE bytes[16];
        // Each byte is truncated to 8 bits: key 300 gives a first byte of 300 mod 256 = 44.
        for (int b = 0; b < 16; ++b)
            bytes[b] = static_cast<BYTE>(keyNumber + b * 17);
        return SetValue(key, name, REG_BINARY, bytes, sizeof(bytes));
    }
    case 3: {
        // The std::wstring keeps the embedded nulls, so size() counts them: one null ends "second"
        // and a second null ends the list.
        const std::wstring multi = Format(L"first %d", keyNumber) + L'\0' + L"second" + L'\0' + L'\0';
        return SetValue(key, name, REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size() * sizeof(wchar_t)));
    }
    default: {
        // The key number goes in the high 32 bits and the value index in the low ones: key 3,
        // value 4 gives 0x300000004.
        const ULONGLONG number = 0x100000000ull * static_cast<ULONGLONG>(keyNumber) + static_cast<ULONGLONG>(i);
        return SetValue(key, name, REG_QWORD, &number, sizeof(number));
    }
    }
}

// Stops at the first failed write so that the caller can give up on the tree; names are
// zero-padded to two digits (Value00, Value01, ...).
BOOL WriteFixtureValues(HKEY key, int keyNumber, int valuesPerKey)
{
    for (int i = 0; i < valuesPerKey; ++i) {
        if (!WriteFixtureValue(key, Format(L"Value%02d", i), keyNumber, i))
            return FALSE;
    }
    return TRUE;
}

// An existing key is opened rather than failing. On error the handle is reset, so callers can test
// the result as a boolean. The rights requested cover only what the fixture writes need.
CRegKey CreateKey(HKEY parent, const std::wstring& subKey)
{
    CRegKey key;
    if (RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                        nullptr, key.Put(), nullptr) != ERROR_SUCCESS)
        key.Reset();
    return key;
}

}  // namespace

// The process id makes the path differ between runs that happen at the same time; it is built
// once, on the first call.
const std::wstring& BenchKeyPath()
{
    static const std::wstring path = Format(L"Software\\TolvarenBench\\%lu", GetCurrentProcessId());
    return path;
}

CBenchApp::CBenchApp() : CWinApp(L"Tolvaren")
{
    // The per-process bench path, minus its leading Software segment, becomes the registry key
    // name, so this app's settings are tied to this run's key.
    const std::wstring company = BenchKeyPath().substr(wcslen(L"Software\\"));
    SetRegistryKey(company.c_str());
}

CBenchApp::~CBenchApp()
{
    // Removes this run's subtree before its shared parent is tried.
    DeleteFixtureTree(HKEY_CURRENT_USER, BenchKeyPath());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TolvarenBench");  // fails while other runs use it
}

Stopwatch::Stopwatch()
{
    // The frequency is read once; Seconds divides the elapsed counter ticks by it.
    QueryPerformanceFrequency(&m_frequency);
    Restart();
}

void Stopwatch::Restart()
{
    QueryPerformanceCounter(&m_start);
}

double Stopwatch::Seconds() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // For example, 30,000,000 ticks at a frequency of 10,000,000 per second gives 3.0 s.
    return static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(m_frequency.QuadPart);
}

// Formats like printf and writes UTF-8 bytes straight to stdout. The first conversion call only
// measures the byte count. The flush makes progress appear while long runs go on.
void Print(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatV(format, args);
    va_end(args);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fflush(stdout);
}

// The layout is a top key with groups G00, G01, ..., each holding leaves K0000, K0001, .... The
// groups carry values too and use key numbers, so keyNumber counts groups and leaves in creation
// order. The first failure returns FALSE and leaves the partial tree for the caller to delete.
BOOL CreateFixtureTree(HKEY root, const std::wstring& subPath, int keyCount, int valuesPerKey)
{
    CRegKey top = CreateKey(root, subPath);
    if (!top)
        return FALSE;
    const int groups = GroupCount(keyCount);
    int keyNumber = 0;
    for (int g = 0; g < groups; ++g) {
        CRegKey group = CreateKey(top.Get(), Format(L"G%02d", g));
        if (!group || !WriteFixtureValues(group.Get(), keyNumber++, valuesPerKey))
            return FALSE;
        // Spread the keys evenly: the first groups take one more when it does not divide.
        const int inGroup = keyCount / groups + (g < keyCount % groups ? 1 : 0);
        for (int k = 0; k < inGroup; ++k) {
            CRegKey leaf = CreateKey(group.Get(), Format(L"K%04d", k));
            if (!leaf || !WriteFixtureValues(leaf.Get(), keyNumber++, valuesPerKey))
                return FALSE;
        }
    }
    return TRUE;
}

// On failure the partial tree is removed. The printed counts include the top key and the group
// keys.
BOOL BuildFixtureTree(const std::wstring& subPath, int keyCount, int valuesPerKey)
{
    Stopwatch build;
    if (!CreateFixtureTree(HKEY_CURRENT_USER, subPath, keyCount, valuesPerKey)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", subPath.c_str());
        DeleteFixtureTree(HKEY_CURRENT_USER, subPath);
        return FALSE;
    }
    if (valuesPerKey > 0)
        Print(L"Fixture: %I64u keys, %I64u values, built in %.1f s\n", FixtureKeyCount(keyCount),
              FixtureValueCount(keyCount, valuesPerKey), build.Seconds());
    else
        Print(L"Fixture: %I64u keys, built in %.1f s\n", FixtureKeyCount(keyCount), build.Seconds());
    return TRUE;
}

BOOL DeleteFixtureTree(HKEY root, const std::wstring& subPath)
{
    // RegDeleteTreeW empties the key, then the key itself is deleted in the 64-bit view. A key
    // that is already gone counts as success, so deleting twice does no harm.
    RegDeleteTreeW(root, subPath.c_str());
    const LONG result = RegDeleteKeyExW(root, subPath.c_str(), KEY_WOW64_64KEY, 0);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

ULONGLONG FixtureKeyCount(int keyCount)
{
    // Top key plus groups plus leaves: 2500 keys give 1 + 3 + 2500 = 2504.
    return 1 + static_cast<ULONGLONG>(GroupCount(keyCount)) + static_cast<ULONGLONG>(keyCount > 0 ? keyCount : 0);
}

ULONGLONG FixtureValueCount(int keyCount, int valuesPerKey)
{
    // Every key except the top one holds values: with 2500 keys and 5 values each, 2503 * 5 =
    // 12515.
    return (FixtureKeyCount(keyCount) - 1) * static_cast<ULONGLONG>(valuesPerKey > 0 ? valuesPerKey : 0);
}

// ---------------------------------------------------------------------------
// Browsing benchmarks

namespace {

// regedit opens at the key stored in this key's LastKey value, which is the only way the benchmark
// points it at a fixture.
const wchar_t kRegeditKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";

// The folder of this benchmark's executable, without the trailing backslash.
std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is cut off at MAX_PATH characters, and the returned length is used as is.
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

// tolvaren.exe lies in the build folder, one above the benchmarks.
std::wstring OurProgramPath()
{
    const std::wstring bench = ModuleFolder();
    const size_t slash = bench.find_last_of(L"\\/");
    // One folder up from the benchmark's folder; without any separator the benchmark folder itself
    // is used.
    return (slash == std::wstring::npos ? bench : bench.substr(0, slash)) + L"\\tolvaren.exe";
}

std::wstring FloorPath()
{
    // The floor program lies beside the benchmark executable.
    return ModuleFolder() + L"\\startup_floor.exe";
}

std::wstring RegeditPath()
{
    wchar_t folder[MAX_PATH];
    GetWindowsDirectoryW(folder, MAX_PATH);
    return Format(L"%s\\regedit.exe", folder);
}

BOOL WriteLastKey(const std::wstring& text)
{
    // The key is created rather than opened, so the value can also be written on a profile where
    // regedit never ran.
    CRegKey key = CreateKey(HKEY_CURRENT_USER, kRegeditKey);
    return key && SetValue(key.Get(), L"LastKey", REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring ClassName(HWND hwnd)
{
    // Class names over 63 characters are cut off; the tree and list class names it is compared
    // with are shorter.
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Shared by the two enumeration callbacks through their LPARAM; FindFrame fills it in and
// FindWindows reads the result.
struct WindowSearch {
    DWORD processId = 0;
    HWND frame = nullptr;
    HWND tree = nullptr;
    HWND list = nullptr;
    LONG listTop = 0;
};

// Takes the first visible tree view. Among the visible list views it keeps the one with the
// highest top edge on screen.
BOOL CALLBACK FindControls(HWND hwnd, LPARAM param)
{
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    const std::wstring name = ClassName(hwnd);
    if (name == WC_TREEVIEWW && search.tree == nullptr) {
        search.tree = hwnd;
    } else if (name == WC_LISTVIEWW) {
        // The value list is in the upper row; the search results pane lies below it.
        RECT rect = {};
        GetWindowRect(hwnd, &rect);
        if (search.list == nullptr || rect.top < search.listTop) {
            search.list = hwnd;
            search.listTop = rect.top;
        }
    }
    return TRUE;
}

// Skips windows of other processes and hidden ones. The tree and list are reset for each
// candidate, so controls of one window are never paired with another's. Returning FALSE stops
// EnumWindows at the first match.
BOOL CALLBACK FindFrame(HWND hwnd, LPARAM param)
{
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId != search.processId || !IsWindowVisible(hwnd))
        return TRUE;
    search.tree = nullptr;
    search.list = nullptr;
    EnumChildWindows(hwnd, FindControls, param);
    if (search.tree == nullptr || search.list == nullptr)
        return TRUE;
    search.frame = hwnd;
    return FALSE;
}

}  // namespace

// Only empty subkeys K000000, K000001, ... are created, to test listing a wide key.
BOOL CreateWideKey(HKEY root, const std::wstring& subPath, int count)
{
    CRegKey top = CreateKey(root, subPath);
    if (!top)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        if (!CreateKey(top.Get(), Format(L"K%06d", i)))
            return FALSE;
    }
    return TRUE;
}

// Every value uses key number 0, so only the index varies the data; the names are V00000, V00001,
// ....
BOOL CreateValueKey(HKEY root, const std::wstring& subPath, int count)
{
    CRegKey top = CreateKey(root, subPath);
    if (!top)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        if (!WriteFixtureValue(top.Get(), Format(L"V%05d", i), 0, i))
            return FALSE;
    }
    return TRUE;
}

// Any value other than Ours or Floor reports as regedit.
const wchar_t* BrowserName(Browser browser)
{
    switch (browser) {
    case Browser::Ours:
        return L"Tolvaren";
    case Browser::Floor:
        return L"floor";
    default:
        return L"regedit";
    }
}

CWatchedProgram::~CWatchedProgram()
{
    Close();
}

// This program and the floor program take the key path, prefixed with CURRENT_USER, as their
// argument. regedit takes none and is steered by the LastKey value written first. CreateProcessW
// may modify its command line, hence the writable data(). The handles are kept for Close.
BOOL CWatchedProgram::Start(Browser browser, const std::wstring& subPath)
{
    std::wstring command;
    if (browser == Browser::Ours) {
        command = Format(L"\"%s\" \"CURRENT_USER\\%s\"", OurProgramPath().c_str(), subPath.c_str());
    } else if (browser == Browser::Floor) {
        command = Format(L"\"%s\" \"CURRENT_USER\\%s\"", FloorPath().c_str(), subPath.c_str());
    } else {
        if (!WriteLastKey(L"HKEY_CURRENT_USER\\" + subPath))
            return FALSE;
        command = Format(L"\"%s\"", RegeditPath().c_str());
    }
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return FALSE;
    m_process.Reset(process.hProcess);
    m_thread.Reset(process.hThread);
    m_processId = process.dwProcessId;
    return TRUE;
}

// Polls the top-level windows until the limit runs out. The 1 ms wait on the process handle
// between polls ends the search early once the program has exited.
BOOL CWatchedProgram::FindWindows(const Stopwatch& since, double limitSeconds)
{
    WindowSearch search;
    search.processId = m_processId;
    while (since.Seconds() < limitSeconds) {
        search.frame = nullptr;
        EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&search));
        if (search.frame != nullptr) {
            m_frame = search.frame;
            m_tree = search.tree;
            m_list = search.list;
            return TRUE;
        }
        if (WaitForSingleObject(m_process.Get(), 1) == WAIT_OBJECT_0)
            return FALSE;
    }
    return FALSE;
}

// Asks the frame to close and waits up to 20 s, then terminates the process and waits up to 5 s
// more. When no frame was found, no close message is posted. Clearing the handles makes a second
// call return at once.
void CWatchedProgram::Close()
{
    if (!m_process)
        return;
    if (m_frame != nullptr)
        PostMessageW(m_frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_process.Get(), 20000) != WAIT_OBJECT_0) {
        TerminateProcess(m_process.Get(), 1);
        WaitForSingleObject(m_process.Get(), 5000);
    }
    m_process.Reset();
    m_thread.Reset();
    m_frame = m_tree = m_list = nullptr;
}

// -1 stands for a timeout or a failed send; the callers test for it.
LRESULT CWatchedProgram::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD milliseconds) const
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, milliseconds, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

int CWatchedProgram::TreeCount() const
{
    return static_cast<int>(Send(m_tree, TVM_GETCOUNT, 0, 0));
}

int CWatchedProgram::ListCount() const
{
    return static_cast<int>(Send(m_list, LVM_GETITEMCOUNT, 0, 0));
}

// The tree in the other process reads the item's text pointer there. So the TVITEMW and its text
// buffer share one block allocated in that process, with the text right after the struct. The
// result is empty on any failure, and the block is freed on every path.
std::wstring CWatchedProgram::ItemText(HTREEITEM item) const
{
    // The control writes into the program's own memory: lend it a block there.
    constexpr int kChars = 260;
    constexpr SIZE_T kSize = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    BYTE* remote = static_cast<BYTE*>(
        VirtualAllocEx(m_process.Get(), nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote == nullptr)
        return {};
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    tvi.cchTextMax = kChars;
    std::wstring text;
    if (WriteProcessMemory(m_process.Get(), remote, &tvi, sizeof(tvi), nullptr) &&
        Send(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) == TRUE) {
        wchar_t buffer[kChars] = L"";
        if (ReadProcessMemory(m_process.Get(), remote + sizeof(TVITEMW), buffer, sizeof(buffer), nullptr)) {
            buffer[kChars - 1] = L'\0';
            text = buffer;
        }
    }
    VirtualFreeEx(m_process.Get(), remote, 0, MEM_RELEASE);
    return text;
}

HTREEITEM CWatchedProgram::SelectedItem() const
{
    // TVGN_CARET gives the selected item, and 0 when there is none; a timeout (-1) is also mapped
    // to null.
    const LRESULT item = Send(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    return item == -1 ? nullptr : reinterpret_cast<HTREEITEM>(item);
}

HTREEITEM CWatchedProgram::FindChildItem(HTREEITEM parent, const std::wstring& name) const
{
    // Walks the siblings with TVGN_NEXT until 0 (no more) or -1 (no answer), comparing text
    // without case. Every comparison is a cross-process read, so the cost grows with the number of
    // children.
    LRESULT item = Send(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent));
    while (item != 0 && item != -1) {
        const HTREEITEM handle = reinterpret_cast<HTREEITEM>(item);
        if (_wcsicmp(ItemText(handle).c_str(), name.c_str()) == 0)
            return handle;
        item = Send(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, item);
    }
    return nullptr;
}

int CWatchedProgram::CountChildItems(HTREEITEM parent) const
{
    int count = 0;
    LRESULT item = Send(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent));
    for (; item != 0 && item != -1; item = Send(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, item))
        ++count;
    return count;
}

BOOL CWatchedProgram::IsExpanded(HTREEITEM item) const
{
    // With TVIS_EXPANDED as the mask, the answer holds just that bit.
    const LRESULT state = Send(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED);
    return state != -1 && (state & TVIS_EXPANDED) != 0;
}

// The WM_NULL round trip shows that the UI thread has handled the messages queued before it. With
// no pending update region in the tree or the list, drawing has also caught up.
BOOL CWatchedProgram::IsIdle() const
{
    if (Send(m_frame, WM_NULL, 0, 0) == -1)
        return FALSE;
    RECT rect;
    return !GetUpdateRect(m_tree, &rect, FALSE) && !GetUpdateRect(m_list, &rect, FALSE);
}

// Each send may take the time left plus 1 ms, so a hung program ends the wait at the limit as
// stalled. firstChange records when the count first leaves startCount. The wait is reached only
// when the count is at target, equal to the previous read, ready agrees and the program is idle.
// For example, with target 500 the reads 0, 300, 500, 500 succeed on the fourth read.
CountWait WaitForCount(const CWatchedProgram& program, HWND control, UINT countMessage, int startCount, int target,
                       const Stopwatch& since, double limitSeconds, const std::function<BOOL()>& ready)
{
    CountWait wait;
    int previous = startCount;
    while (since.Seconds() < limitSeconds) {
        const LRESULT count = program.Send(control, countMessage, 0, 0,
                                           static_cast<DWORD>((limitSeconds - since.Seconds()) * 1000) + 1);
        if (count == -1) {
            wait.stalled = TRUE;
            break;
        }
        wait.count = static_cast<int>(count);
        if (wait.firstChange < 0 && wait.count != startCount)
            wait.firstChange = since.Seconds();
        if (wait.count >= target && wait.count == previous && (!ready || ready()) && program.IsIdle()) {
            wait.reached = TRUE;
            break;
        }
        previous = wait.count;
        // Once at the target, rechecks at once to confirm stability; otherwise yields 1 ms between
        // polls.
        Sleep(wait.count >= target ? 0 : 1);
    }
    wait.seconds = since.Seconds();
    return wait;
}

// Saves LastKey only when it reads as a string; size is in bytes.
CLastKeyGuard::CLastKeyGuard()
{
    wchar_t text[1024];
    DWORD size = sizeof(text);
    m_bHadValue = RegGetValueW(HKEY_CURRENT_USER, kRegeditKey, L"LastKey", RRF_RT_REG_SZ, nullptr, text, &size) ==
                  ERROR_SUCCESS;
    if (m_bHadValue)
        m_text = text;
}

// Puts the saved value back, or deletes the value when there was none.
CLastKeyGuard::~CLastKeyGuard()
{
    if (m_bHadValue)
        WriteLastKey(m_text);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRegeditKey, L"LastKey");
}

// A negative time means that side did not finish. When regedit stopped unfinished after S seconds,
// its real time exceeds S, so ours / S is an upper bound. For example, ours 2 s with regedit
// stopped at 40 s prints < 0.050, met. A bound above 1 decides nothing, hence "not known".
std::wstring RatioText(double ours, double regedit, double regeditStoppedAfter)
{
    if (ours >= 0 && regedit < 0 && regeditStoppedAfter > 0) {
        const double bound = ours / regeditStoppedAfter;
        return Format(L"regedit stopped unfinished after %.0f s: ratio < %.3f (goal <= 1.00: %s)", regeditStoppedAfter,
                      bound, bound <= 1.0 ? L"met" : L"not known");
    }
    if (ours < 0 || regedit <= 0)
        return L"no ratio (a side did not finish)";
    const double ratio = ours / regedit;
    return Format(L"ratio %.3f (goal <= 1.00: %s)", ratio, ratio <= 1.0 ? L"met" : L"missed");
}

// Timing starts before the process is created and covers finding the windows, the tree selecting
// the leaf and the list reaching listTarget rows. The result is seconds, or -1 after a printed
// reason.
double OpenBrowserAt(CWatchedProgram& program, Browser browser, const std::wstring& subPath, int listTarget,
                     double limitSeconds)
{
    // npos + 1 wraps to 0, so a path without a backslash is its own leaf.
    const std::wstring leaf = subPath.substr(subPath.find_last_of(L'\\') + 1);
    Stopwatch watch;
    if (!program.Start(browser, subPath)) {
        Print(L"  %s: could not be started (error %lu)\n", BrowserName(browser), GetLastError());
        return -1;
    }
    if (!program.FindWindows(watch, limitSeconds)) {
        Print(L"  %s: no main window with a tree and a list within %.0f s\n", BrowserName(browser), limitSeconds);
        return -1;
    }
    while (watch.Seconds() < limitSeconds) {
        const HTREEITEM selected = program.SelectedItem();
        if (selected != nullptr && _wcsicmp(program.ItemText(selected).c_str(), leaf.c_str()) == 0) {
            const CountWait wait =
                WaitForCount(program, program.List(), LVM_GETITEMCOUNT, 0, listTarget, watch, limitSeconds);
            if (wait.reached)
                return wait.seconds;
            Print(L"  %s: the value list has %d rows, not %d, after %.1f s\n", BrowserName(browser), wait.count,
                  listTarget, wait.seconds);
            return -1;
        }
        Sleep(1);
    }
    Print(L"  %s: the tree did not select \"%s\" within %.0f s\n", BrowserName(browser), leaf.c_str(), limitSeconds);
    return -1;
}

// Takes its own copy to sort. Empty gives -1; an even count averages the two middle values: {1, 2,
// 3, 4} gives 2.5.
double Median(std::vector<double> times)
{
    if (times.empty())
        return -1;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 != 0 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// Round 0 measures this program first and regedit second; round 1 swaps them, and so on. Negative
// (failed) times are dropped. A side with no success gets -1 for both its best and its median.
BestTimes RunAlternating(int rounds, const std::function<double(Browser)>& measure)
{
    std::vector<double> ours;
    std::vector<double> regedit;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (round + turn) % 2 == 0;
            const double seconds = measure(isOurs ? Browser::Ours : Browser::Regedit);
            if (seconds >= 0)
                (isOurs ? ours : regedit).push_back(seconds);
        }
    }
    BestTimes times;
    times.ours = ours.empty() ? -1 : *std::min_element(ours.begin(), ours.end());
    times.regedit = regedit.empty() ? -1 : *std::min_element(regedit.begin(), regedit.end());
    times.oursMedian = Median(ours);
    times.regeditMedian = Median(regedit);
    return times;
}

// Each round starts one browser later: with three browsers, round 1 runs them in the order 1, 2,
// 0. The result is indexed like browsers.
std::vector<std::vector<double>> RunRotating(int rounds, const std::vector<Browser>& browsers,
                                             const std::function<double(Browser)>& measure)
{
    std::vector<std::vector<double>> times(browsers.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < browsers.size(); ++turn) {
            const size_t which = (round + turn) % browsers.size();
            const double seconds = measure(browsers[which]);
            if (seconds >= 0)
                times[which].push_back(seconds);
        }
    }
    return times;
}

void PrintBest(const BestTimes& best)
{
    Print(L"Best: Tolvaren %.3f s, regedit %.3f s, %s\n", best.ours, best.regedit,
          RatioText(best.ours, best.regedit).c_str());
    Print(L"Median: Tolvaren %.3f s, regedit %.3f s, %s\n", best.oursMedian, best.regeditMedian,
          RatioText(best.oursMedian, best.regeditMedian).c_str());
}

namespace {

const wchar_t kProgramCompany[] = L"Software\\Karsel";
const wchar_t kProgramSettings[] = L"Software\\Karsel\\Tolvaren";

// Creates the target key and copies the whole source subtree into it; FALSE when the source cannot
// be opened or either step fails.
BOOL CopyKeyTree(const std::wstring& from, const std::wstring& to)
{
    CRegKey source;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, KEY_READ, source.Put()) != ERROR_SUCCESS)
        return FALSE;
    CRegKey target;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        target.Put(), nullptr) != ERROR_SUCCESS)
        return FALSE;
    return RegCopyTreeW(source.Get(), nullptr, target.Get()) == ERROR_SUCCESS;
}

}  // namespace

// The saved copy lives below this run's bench key. If saving fails, the path is cleared, so the
// destructor leaves the settings alone.
CProgramSettingsGuard::CProgramSettingsGuard() : m_savedPath(BenchKeyPath() + L"\\SavedSettings")
{
    CRegKey key;
    m_bExisted = RegOpenKeyExW(HKEY_CURRENT_USER, kProgramSettings, 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
    if (m_bExisted && !CopyKeyTree(kProgramSettings, m_savedPath)) {
        Print(L"Could not save the program's settings: they are left as the runs leave them\n");
        m_bExisted = FALSE;
        m_savedPath.clear();
    }
}

// Removes whatever the runs left. Then it copies the saved settings back, or, when none existed,
// tries to remove the company key as well. Last, it deletes the saved copy.
CProgramSettingsGuard::~CProgramSettingsGuard()
{
    if (m_savedPath.empty())
        return;
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramSettings);
    RegDeleteKeyW(HKEY_CURRENT_USER, kProgramSettings);
    if (m_bExisted)
        CopyKeyTree(m_savedPath, kProgramSettings);
    else
        RegDeleteKeyW(HKEY_CURRENT_USER, kProgramCompany);  // fails while it holds other programs' keys
    DeleteFixtureTree(HKEY_CURRENT_USER, m_savedPath);
}

BOOL CBenchMainWnd::Create(const wchar_t* title)
{
    // A visible 1000 x 700 window at the screen's origin, with the default class.
    return CreateEx(0, RegisterWndClass(0), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                    nullptr);
}

LRESULT CBenchMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the text sent with id 0 is kept in m_lastText, for the benchmarks to read; other ids
    // are swallowed.
    if (message == WM_SETMESSAGESTRING) {
        if (wParam == 0)
            m_lastText = reinterpret_cast<const wchar_t*>(lParam);
        return 0;
    }
    if (message == WM_NOTIFY) {
        // Notifications go back to the control that sent them first; unhandled ones fall through
        // to the default handling.
        LRESULT result = 0;
        if (AfxReflectNotify(message, wParam, lParam, &result))
            return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
