/*
 * Tests the diagnostic log through its process-wide globals g_bLogging, g_pszLogFileName,
 * g_bLogStartPending and g_fpLog, covering WriteLog, StartLog, DeleteLogFile and the elevation
 * helpers. Each test starts from ResetLogState with a folder of its own, and records message boxes
 * through SetMessageBoxHandler instead of showing them. A test reads the log file back as raw
 * bytes and splits it into CR LF lines. The first WriteLog with logging on replaces the file's old
 * text with the start lines, and StartLog begins the file afresh. A start that fails shows a
 * single box and turns logging off.
 */
#include "core/Log.h"

#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "tests/TestSupport.h"
#include "tests/core/LogState.h"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// These start lines and box texts are compared exactly, character for character.
const char VERSION_LINE[] = " Version: 4.10.4 64-bit";
const char ELEVATED_LINE[] = "TokenIsElevated. Running as Administrator.";
const wchar_t USAGE_TEXT[] =
    L"To enable logging run:\n\n\tTolvaren.exe /log <logfile>\n\n"
    L"For example Tolvaren.exe /log c:\\temp\\Tolvaren.txt\n\nThe log file.";
const wchar_t WRITE_FAILED_TEXT[] =
    L"Log write failed. Please make sure you have permissions to write to the log file or "
    L"specify a different log file.";

// Returns the whole file, or an empty string when it can't be opened; FILE_SHARE_WRITE lets the
// open succeed while the log still holds the file.
std::string ReadFileBytes(const std::wstring& path)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    // The loop ends on a failed read, or at end of file when read is 0.
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS truncates a file that already exists.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on.
    ASSERT_TRUE(file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The lines of a log file; every line must end in CR LF.
std::vector<std::string> SplitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        // A missing final CR LF fails the test, but the rest of the bytes is still taken as the
        // last line.
        EXPECT_NE(std::string::npos, end) << "the last line has no CR LF";
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Catches a line feed that is not part of a CR LF pair.
        EXPECT_EQ(std::string::npos, line.find('\n')) << "a bare line feed in: " << line;
        lines.push_back(line);
        // Steps past the CR LF; for "a\r\nb\r\n", start goes 0, then 3, then 6.
        start = end + 2;
    }
    return lines;
}

// Switches the C runtime's locale for one test.
class LocaleGuard {
public:
    // The current locale's name is copied into a string before the next setlocale call can
    // overwrite the buffer it points to.
    explicit LocaleGuard(const char* locale) : m_previous(setlocale(LC_ALL, nullptr)) { setlocale(LC_ALL, locale); }
    ~LocaleGuard() { setlocale(LC_ALL, m_previous.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::string m_previous;
};

// Runs each test with the process-wide log state as at program start, a folder of
// its own for log files, and message boxes recorded instead of shown.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Global state left by earlier tests would otherwise carry over.
        testsupport::ResetLogState();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process ID in the folder name keeps runs in separate processes apart.
        m_dir = Format(L"%sTolvarenLogTest%lu", temp, GetCurrentProcessId());
        CreateDirectoryW(m_dir.c_str(), nullptr);
        // Each box is recorded and answered with IDOK.
        m_previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            return IDOK;
        });
    }

    void TearDown() override
    {
        SetMessageBoxHandler(m_previousHandler);
        testsupport::ResetLogState();
        // Only log.txt is deleted, so RemoveDirectoryW fails if a test left any other file in the
        // folder.
        DeleteFileW(PathOf(L"log.txt").c_str());
        RemoveDirectoryW(m_dir.c_str());
    }

    std::wstring PathOf(const wchar_t* name) const { return m_dir + L"\\" + name; }

    // Logging on with the given file, as the log switch sets it at start-up.
    void EnableLog(const std::wstring& path)
    {
        // g_pszLogFileName points into m_fileName, so the member must outlive the logging and not
        // change while it is in use.
        m_fileName = path;
        g_pszLogFileName = m_fileName.c_str();
        g_bLogging = 1;
    }

    std::wstring m_dir;
    std::wstring m_fileName;
    std::vector<MessageBoxRequest> m_boxes;
    MessageBoxHandler m_previousHandler;
};

TEST_F(LogTest, LoggingOffLeavesTheFileAlone)
{
    const std::wstring path = PathOf(L"log.txt");
    WriteFileBytes(path, "old text\r\n");
    // A file name is set but logging stays off, so none of the three calls below may touch the
    // file.
    m_fileName = path;
    g_pszLogFileName = m_fileName.c_str();

    WriteLog(L"a line %d", 1);
    StartLog();
    DeleteLogFile();

    EXPECT_EQ("old text\r\n", ReadFileBytes(path));
    EXPECT_EQ(1, g_bLogStartPending);
    EXPECT_EQ(nullptr, g_fpLog);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LogTest, TheFirstLineReplacesOldTextWithTheStartLines)
{
    const std::wstring path = PathOf(L"log.txt");
    WriteFileBytes(path, "old text\r\nmore old text\r\n");
    EnableLog(path);

    // A null format writes only the start lines.
    WriteLog(nullptr);  // as at start-up

    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Start Log: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                      "\\d\\d:\\d\\d:\\d\\d \\d{4}")))
        << lines[0];
    EXPECT_EQ(VERSION_LINE, lines[1]);
    EXPECT_EQ(ELEVATED_LINE, lines[2]);
    EXPECT_EQ(0, g_bLogStartPending);
    EXPECT_EQ(1, g_bLogging);
    EXPECT_EQ(nullptr, g_fpLog) << "the file stays open between lines";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LogTest, ARestartKeepsOnlyItsOwnLines)
{
    const std::wstring path = PathOf(L"log.txt");
    EnableLog(path);
    WriteLog(L"first search: %s", L"alpha");
    WriteLog(L"first search done");

    // StartLog begins the file again, dropping the first run's two lines.
    StartLog();
    WriteLog(L"second search: %s", L"beta");

    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("Start Log: ", 0)) << lines[0];
    EXPECT_EQ(VERSION_LINE, lines[1]);
    // The elevation is known by then and is not logged again.
    EXPECT_EQ("second search: beta", lines[2]);
}

TEST_F(LogTest, AStartThatFailsShowsOneBoxAndTurnsLoggingOff)
{
    struct Case {
        const wchar_t* fileName;  // below the test folder; null for no name at all
        const wchar_t* expectedText;
    };
    const Case cases[] = {
        {L"missing folder\\log.txt", WRITE_FAILED_TEXT},
        {nullptr, USAGE_TEXT},
    };
    for (const Case& c : cases) {
        testsupport::ResetLogState();
        m_boxes.clear();
        // Logging is on even in the case with no file name.
        g_bLogging = 1;
        if (c.fileName != nullptr)
            EnableLog(PathOf(c.fileName));

        // Four calls, yet only the first failure may show a box.
        WriteLog(nullptr);
        WriteLog(L"a line");
        StartLog();  // a later search
        WriteLog(L"a search line");

        ASSERT_EQ(1u, m_boxes.size()) << c.expectedText;
        EXPECT_EQ(c.expectedText, m_boxes[0].text);
        // The mask keeps only the button and icon bits; MB_OK with no icon is 0.
        EXPECT_EQ(static_cast<UINT>(MB_OK), m_boxes[0].type & (MB_TYPEMASK | MB_ICONMASK));
        EXPECT_EQ(0, g_bLogging);
        // A failed start must not create the missing folder.
        EXPECT_FALSE(FileExists(PathOf(L"missing folder")));
    }
}

TEST_F(LogTest, ALineIsWrittenWholeWhenTheCodePageLacksSomeCharacters)
{
    // Code page 1252 has é but neither U+4E2D nor the emoji.
    LocaleGuard latin(".1252");
    ASSERT_EQ(1252u, ___lc_codepage_func());
    const std::wstring path = PathOf(L"log.txt");
    EnableLog(path);
    g_bLogStartPending = 0;  // the line alone, without the start lines

    // The emoji is a surrogate pair, so it may become more than one ?, which is why the pattern
    // uses \?+.
    WriteLog(L"caf\u00E9 \u4E2D middle %s after", L"\U0001F600");
    WriteLog(L"next");

    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(path));
    ASSERT_EQ(2u, lines.size());
    // U+00E9 exists in the code page and is one byte there; the others are replaced.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("caf\xE9 \\? middle \\?+ after"))) << lines[0];
    EXPECT_EQ("next", lines[1]);
}

TEST_F(LogTest, LinesFromSeveralThreadsArriveWhole)
{
    const std::wstring path = PathOf(L"log.txt");
    EnableLog(path);
    g_bLogStartPending = 0;
    constexpr int THREADS = 4;
    constexpr int LINES = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            // Each thread writes lines of its own letter: thread 0 writes 'a', thread 1 writes
            // 'b', and so on, 300 of them per line.
            const std::wstring filler(300, static_cast<wchar_t>(L'a' + t));
            for (int i = 0; i < LINES; ++i)
                WriteLog(L"%d %03d %s", t, i, filler.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(path));
    ASSERT_EQ(static_cast<size_t>(THREADS * LINES), lines.size());
    std::vector<int> nextLine(THREADS, 0);
    for (const std::string& line : lines) {
        // The first character names the thread; this works because THREADS is under 10.
        int t = line[0] - '0';
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        // Each thread's lines arrive complete and in its own order.
        char head[16];
        // Builds the head of the thread's next expected line, such as "2 007 " for its eighth
        // line.
        snprintf(head, sizeof(head), "%d %03d ", t, nextLine[t]++);
        EXPECT_EQ(std::string(head) + std::string(300, static_cast<char>('a' + t)), line);
    }
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(LINES, nextLine[t]) << t;
}

TEST_F(LogTest, TheElevationIsAskedOnceAndLoggedOnce)
{
    const std::wstring path = PathOf(L"log.txt");
    EnableLog(path);
    g_bLogStartPending = 0;

    EXPECT_TRUE(IsRunningElevated());  // Wine always runs elevated
    EXPECT_TRUE(IsRunningElevated());

    EXPECT_EQ(1, g_bElevationKnown);
    // Asked twice, yet the elevation line must be in the file exactly once.
    EXPECT_EQ(std::string(ELEVATED_LINE) + "\r\n", ReadFileBytes(path));
}

TEST_F(LogTest, TheWriteFailureAdviceDependsOnElevation)
{
    const std::wstring common =
        L"Registry changes were not saved. You may not have write permissions to this key. "
        L"Try changing permissions of the key. ";
    struct Case {
        BOOL elevated;
        const wchar_t* advice;
    };
    const Case cases[] = {
        {TRUE, L"You may need to take ownership of the key first."},
        {FALSE, L"You may need to run Tolvaren as Administrator."},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        // Fixes the elevation answer, so both kinds of advice can be tested in one run.
        OverrideElevationForTesting(c.elevated);

        // The report always returns false, and its box text is the common part followed by the
        // advice for the given elevation.
        EXPECT_FALSE(ReportRegistryWriteFailure());

        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_EQ(common + c.advice, m_boxes[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), m_boxes[0].type & (MB_TYPEMASK | MB_ICONMASK));
    }
}

}  // namespace
