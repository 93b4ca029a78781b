#include "core/Log.h"

#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"

#include <clocale>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <string>

const wchar_t g_szVersionText[] = L"Version: 4.10.4 64-bit";

BYTE g_bLogging = 0;
const wchar_t* g_pszLogFileName = nullptr;
BYTE g_bLogStartPending = 1;
FILE* g_fpLog = nullptr;
WORD g_bElevationKnown = 0;
WORD g_bElevated = 0;

namespace {

const wchar_t USAGE_TEXT[] =
    L"To enable logging run:\n\n\tTolvaren.exe /log <logfile>\n\n"
    L"For example Tolvaren.exe /log c:\\temp\\Tolvaren.txt\n\nThe log file.";
const wchar_t WRITE_FAILED_TEXT[] =
    L"Log write failed. Please make sure you have permissions to write to the log file or "
    L"specify a different log file.";

// Serialises the log: the search and scan workers write while the user-interface
// thread may restart the file. Each line (open, write, close) and each restart
// (delete and first line) is one unit under this lock.
std::mutex g_logLock;

// The code page that the C runtime's locale converts wide text to.
UINT LogCodePage()
{
    UINT codePage = ___lc_codepage_func();
    // The "C" locale has no code page: its conversion keeps the characters up to
    // U+00FF as single bytes, which is Latin-1.
    return codePage != 0 ? codePage : 28591;
}

// The bytes of one line in the locale's code page, with CR LF line ends. The C
// runtime's own wide output stops at the first character the code page cannot
// hold; here such characters become the code page's replacement character and
// the rest of the line is kept.
std::string ToLogBytes(const std::wstring& line)
{
    std::wstring text;
    text.reserve(line.size() + line.size() / 8 + 2);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'\n' && (i == 0 || line[i - 1] != L'\r'))
            text += L'\r';
        text += line[i];
    }
    if (text.empty())
        return std::string();

    const int length = static_cast<int>(text.size());
    UINT codePage = LogCodePage();
    int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        codePage = CP_ACP;  // a locale code page the system does not know
        size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            return std::string();
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Appends one line and closes the file again; a file that cannot be opened loses
// the line silently. The caller holds g_logLock.
void AppendLineLocked(const std::wstring& text)
{
    if (!OpenLogFile())
        return;
    std::string bytes = ToLogBytes(text + L"\n");
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), g_fpLog);
    CloseLogFile();
}

enum class StartResult { Started, NoFileName, CannotWrite };

// Deletes the old file and writes the start line. The caller holds g_logLock.
StartResult RestartFileLocked()
{
    if (GetLogFileName() == nullptr)
        return StartResult::NoFileName;
    if (!OpenLogFile())
        return StartResult::CannotWrite;
    CloseLogFile();
    DeleteLogFile();

    __time64_t now = _time64(nullptr);
    const wchar_t* timeText = _wctime64(&now);  // ends in a line break of its own
    AppendLineLocked(Format(L"Start Log: %s %s", timeText != nullptr ? timeText : L"", g_szVersionText));
    return StartResult::Started;
}

}  // namespace

BOOL IsRunningElevated()
{
    if (g_bElevationKnown)
        return g_bElevated;
    CHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.Put()))
        return FALSE;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size))
        return FALSE;
    g_bElevated = LOWORD(elevation.TokenIsElevated);
    g_bElevationKnown = 1;
    WriteLog(g_bElevated ? L"TokenIsElevated. Running as Administrator." : L"Not Running as Administrator.");
    return g_bElevated;
}

void OverrideElevationForTesting(BOOL elevated)
{
    g_bElevated = elevated ? 1 : 0;
    g_bElevationKnown = 1;
}

void WriteLog(const wchar_t* format, ...)
{
    if (!g_bLogging)
        return;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        start = g_bLogStartPending != 0;
        g_bLogStartPending = 0;
    }
    if (start)
        StartLog();
    if (format == nullptr)
        return;

    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_bLogging)  // another thread may have failed to start the log meanwhile
        AppendLineLocked(text);
}

void StartLog()
{
    if (!g_bLogging)
        return;
    StartResult result;
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        if (!g_bLogging)
            return;
        result = RestartFileLocked();
        // Off before the box is shown, so that no other thread shows it a second time.
        if (result != StartResult::Started)
            g_bLogging = 0;
    }
    switch (result) {
    case StartResult::NoFileName:
        AfxMessageBox(USAGE_TEXT, MB_OK);
        return;
    case StartResult::CannotWrite:
        AfxMessageBox(WRITE_FAILED_TEXT, MB_OK);
        return;
    case StartResult::Started:
        break;
    }
    // Adds the elevation line when this run has not asked yet.
    IsRunningElevated();
}

BOOL ReportRegistryWriteFailure()
{
    std::wstring text =
        L"Registry changes were not saved. You may not have write permissions to this key. "
        L"Try changing permissions of the key. ";
    text += IsRunningElevated() ? L"You may need to take ownership of the key first."
                                : L"You may need to run Tolvaren as Administrator.";
    AfxMessageBox(text, MB_ICONERROR | MB_OK);
    return FALSE;
}

BOOL OpenLogFile()
{
    if (g_fpLog != nullptr)
        return TRUE;
    const wchar_t* name = GetLogFileName();
    if (name == nullptr)
        return FALSE;
    // Binary: the line ends are written as CR LF by ToLogBytes.
    g_fpLog = _wfopen(name, L"a+b");
    return g_fpLog != nullptr;
}

void CloseLogFile()
{
    if (g_fpLog != nullptr)
        fclose(g_fpLog);
    g_fpLog = nullptr;
}

void DeleteLogFile()
{
    // A file that cannot be deleted gets the new start line appended to its old text.
    if (g_bLogging && GetLogFileName() != nullptr)
        DeleteFileW(GetLogFileName());
}

const wchar_t* GetLogFileName()
{
    return g_pszLogFileName;
}
