// The text tests of links in value data (GUIDs, drive paths, file-system paths), the
// resolution of a datum to an existing file or folder, and the lookup of a GUID's
// definition key. Files live in a folder of the test's own below the temporary
// folder; the Windows directory's own programs are only looked for.
#include "document/ValueLinks.h"

#include "framework/StrUtil.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A folder of files for the resolution, named in the environment variable
// TOLVAREN_LINKS, removed at the end.
class LinkFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // The process ID in the folder name keeps concurrent test processes apart.
        m_dir = std::wstring(temp) + L"TolvarenLinks" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr));
        // A folder, a folder whose name holds a space and two empty files give the resolution
        // existing targets of both kinds.
        ASSERT_TRUE(CreateDirectoryW((m_dir + L"\\folder").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((m_dir + L"\\with space").c_str(), nullptr));
        Touch(L"\\prog.exe");
        Touch(L"\\with space\\tool.exe");
        // The variable is set in this process's environment, where the expansion in the functions
        // under test finds it.
        ASSERT_TRUE(SetEnvironmentVariableW(L"TOLVAREN_LINKS", m_dir.c_str()));
        wchar_t windows[MAX_PATH] = {};
        ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
        // The Windows directory is kept for the expected paths of system files.
        m_windows = windows;
    }
    void TearDown() override
    {
        // Files are deleted before their folders, because RemoveDirectoryW removes only empty
        // folders.
        SetEnvironmentVariableW(L"TOLVAREN_LINKS", nullptr);
        DeleteFileW((m_dir + L"\\with space\\tool.exe").c_str());
        DeleteFileW((m_dir + L"\\prog.exe").c_str());
        RemoveDirectoryW((m_dir + L"\\with space").c_str());
        RemoveDirectoryW((m_dir + L"\\folder").c_str());
        RemoveDirectoryW(m_dir.c_str());
    }
    void Touch(const std::wstring& relative)
    {
        // CREATE_NEW fails on a file that already exists; the files stay empty, since only their
        // existence matters.
        HANDLE file = CreateFileW((m_dir + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        // An ASSERT here returns only from Touch, but gtest still records the failure for the
        // test.
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }

    std::wstring m_dir;
    std::wstring m_windows;
};

// The groups mix upper and lower case, so the tests also show that case does not matter.
const wchar_t kGuid[] = L"{12345678-9abc-DEF0-1234-56789abcdef0}";

}  // namespace

TEST(ValueLinks, CountHexDigitsCountsTheRunAndMovesPastIt)
{
    struct Case {
        const wchar_t* text;
        int count;
        const wchar_t* rest;
    };
    // The pointer advances past the whole run with no limit on its length, so all 19 digits are
    // counted.
    const Case cases[] = {
        {L"", 0, L""},
        {L"g1", 0, L"g1"},
        {L"09afAF-12", 6, L"-12"},
        {L"123456789abcdef0123", 19, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const wchar_t* p = c.text;
        EXPECT_EQ(c.count, CountHexDigits(p));
        EXPECT_STREQ(c.rest, p);
    }
}

TEST(ValueLinks, GuidBodiesAndBracedGuidsNeedEveryGroupExact)
{
    struct Case {
        const wchar_t* text;
        BOOL body;        // IsGuidBody at the start
        const wchar_t* rest;  // where a body ends
        BOOL braced;      // IsBracedGuid
    };
    // A body is exactly 8-4-4-4-12 hex digits joined by hyphens, and on success IsGuidBody leaves
    // the pointer right after the last group. A braced GUID needs the braces directly around a
    // body, but text may follow the closing brace.
    const Case cases[] = {
        {L"12345678-9abc-DEF0-1234-56789abcdef0", TRUE, L"", FALSE},
        {L"12345678-9abc-DEF0-1234-56789abcdef0} tail", TRUE, L"} tail", FALSE},
        {L"{12345678-9abc-DEF0-1234-56789abcdef0}", FALSE, nullptr, TRUE},
        {L"{12345678-9abc-DEF0-1234-56789abcdef0}tail", FALSE, nullptr, TRUE},
        // 37 characters: a last group of 11 digits; 39: one of 13.
        {L"{12345678-9abc-DEF0-1234-56789abcdef}", FALSE, nullptr, FALSE},
        {L"{12345678-9abc-DEF0-1234-56789abcdef01}", FALSE, nullptr, FALSE},
        {L"12345678-9abc-DEF0-1234-56789abcdef01", FALSE, nullptr, FALSE},
        {L"1234567-9abc-DEF0-1234-56789abcdef0", FALSE, nullptr, FALSE},
        {L"12345678-9abc-DEF0-1234_56789abcdef0", FALSE, nullptr, FALSE},
        {L"12345678-9abc-DEF0-1234-56789abcdefg", FALSE, nullptr, FALSE},
        {L"{12345678-9abc-DEF0-1234-56789abcdef0", FALSE, nullptr, FALSE},
        {L"{ 12345678-9abc-DEF0-1234-56789abcdef0}", FALSE, nullptr, FALSE},
        {L"{}", FALSE, nullptr, FALSE},
        {L"", FALSE, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const wchar_t* p = c.text;
        EXPECT_EQ(c.body, IsGuidBody(p));
        // For failing cases rest is null, and the pointer is not checked.
        if (c.rest != nullptr) {
            EXPECT_STREQ(c.rest, p);
        }
        EXPECT_EQ(c.braced, IsBracedGuid(c.text));
    }
    EXPECT_FALSE(IsBracedGuid(nullptr));
}

TEST(ValueLinks, FindGuidTakesABodyAtTheStartOrTheFirstBracedGuid)
{
    const std::wstring body = L"12345678-9abc-DEF0-1234-56789abcdef0";
    const std::wstring other = L"{87654321-0000-1111-2222-333333333333}";
    struct Case {
        std::wstring text;
        BOOL found;
        std::wstring guid;
    };
    // A body counts only at the very start; anywhere else the first well-formed braced GUID is
    // taken, and malformed braces such as "{bad}" or a last group of 11 digits are skipped.
    const Case cases[] = {
        {body, TRUE, body},
        {body + L" and more", TRUE, body},
        {kGuid, TRUE, kGuid},
        {L"class " + std::wstring(kGuid) + L" and " + other, TRUE, kGuid},
        {L"{bad} {12345678-9abc-DEF0-1234-56789abcdef} " + other, TRUE, other},
        // A body after other text is no GUID.
        {L"x " + body, FALSE, L""},
        {L"{12345678-9abc-DEF0-1234-56789abcdef01}", FALSE, L""},
        {L"{12345678-9abc-DEF0-1234-56789abcdef}", FALSE, L""},
        {L"{{{{", FALSE, L""},
        {L"", FALSE, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // On failure the output string must keep its old value; a null output pointer is allowed
        // and gives the same result.
        std::wstring guid = L"untouched";
        EXPECT_EQ(c.found, FindGuid(c.text.c_str(), &guid));
        EXPECT_EQ(c.found ? c.guid : L"untouched", guid);
        EXPECT_EQ(c.found, FindGuid(c.text.c_str(), nullptr));
    }
    EXPECT_FALSE(FindGuid(nullptr, nullptr));
}

TEST(ValueLinks, DrivePathsBeginWithALetterAndAColonOrABackslash)
{
    struct Case {
        const wchar_t* text;
        BOOL drive;
    };
    // A letter of any script followed by a colon or a question mark, then either the end or a
    // backslash, counts; so does one backslash before a letter, or exactly two before a name.
    const Case cases[] = {
        {L"C:\\Windows", TRUE},
        {L"c:", TRUE},
        {L"C?\\Windows", TRUE},
        {L"\\\\server\\share", TRUE},
        {L"\\Windows", TRUE},
        {L"\u00e9:\\dossier", TRUE},  // a letter of any script
        {L"C:Windows", FALSE},
        {L"1:\\", FALSE},
        {L"\\\\\\server", FALSE},
        {L"\\1", FALSE},
        {L"Windows", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.drive, IsDrivePath(c.text));
    }
    EXPECT_FALSE(IsDrivePath(nullptr));
}

TEST(ValueLinks, DetectionReadsTheTextAlone)
{
    struct Case {
        std::wstring text;
        BOOL path;
    };
    // These cases are decided by the text's form alone: leading spaces and quotes, a file: prefix,
    // paths below system32 or \SystemRoot, resource references such as "@...,-5" and variables
    // count, while device paths, bare names and texts of only separators do not.
    const Case cases[] = {
        {L"C:\\Program Files\\App\\app.exe /a", TRUE},
        {L"  \"C:\\Program Files\\App\\app.exe\" /a", TRUE},
        {L"C:\\App\\app.exe\"", TRUE},  // an unbalanced quote at the end
        {L"\"unbalanced C:\\App", FALSE},
        {L"file:C:\\App", TRUE},
        {L"FILE:\\\\server\\share", TRUE},
        {L"file:", FALSE},
        {L"file:\"", FALSE},
        {L"system32\\drivers\\x.sys", TRUE},
        {L"System32", TRUE},
        {L"\\SystemRoot\\System32\\x.dll", TRUE},
        {L"C;1;anything", TRUE},
        {L"@C:\\Windows\\x.dll,-5", TRUE},
        {L"//C:\\x", TRUE},
        {L"%SystemRoot%\\notepad.exe", TRUE},
        {L"\\\\server\\share\\file.txt", TRUE},
        // No path: a device, a bare program name, plain words, only separators.
        {L"\\Device\\HarddiskVolume1\\x.exe", FALSE},
        {L"\\device\\x", FALSE},
        {L"notepad.exe", FALSE},
        {L"plain text", FALSE},
        {L"1234", FALSE},
        {L"@@//", FALSE},
        {L"\"", FALSE},
        {std::wstring(10000, L'\\'), FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(c.path, FindFilePath(c.text.c_str(), nullptr));
    }
    EXPECT_FALSE(FindFilePath(nullptr, nullptr));
}

TEST_F(LinkFiles, ResolutionFindsTheLongestExistingPrefix)
{
    const std::wstring prog = m_dir + L"\\prog.exe";
    const std::wstring tool = m_dir + L"\\with space\\tool.exe";
    const std::wstring notepad = m_windows + L"\\notepad.exe";
    std::wstring drive = m_windows.substr(0, 2);
    // Root-relative paths and "C?" are expected to resolve on drive C, so the test stops if the
    // Windows directory is on another drive.
    ASSERT_TRUE(EqualsNoCase(drive, L"C:")) << "the Windows directory is expected on drive C";
    const std::wstring windowsBelowRoot = m_windows.substr(2);
    struct Case {
        std::wstring text;
        std::wstring path;  // "" when nothing is found
    };
    // Variables are expanded and quotes dropped, as are arguments and a ",-101" index after the
    // path, and "." and ".." are resolved. The longest existing prefix wins, so a missing program
    // falls back to its folder. \SystemRoot, system32 and bare names resolve below the Windows
    // directory, "C?" becomes "C:", and a root-relative path gets drive C.
    const Case cases[] = {
        {L"%TOLVAREN_LINKS%\\prog.exe /switch", prog},
        {L"\"%TOLVAREN_LINKS%\\with space\\tool.exe\" -x", tool},
        {L"%TOLVAREN_LINKS%\\with space\\tool.exe -x, -y", tool},
        {L"file:" + prog, prog},
        {prog + L",-101", prog},
        {m_dir + L"\\folder\\..\\.\\prog.exe", prog},
        {m_dir + L"\\folder", m_dir + L"\\folder"},
        // A missing program in an existing folder leads to the folder.
        {m_dir + L"\\missing.exe -a", m_dir},
        {L"\\SystemRoot\\notepad.exe", notepad},
        {L"system32\\kernel32.dll", m_windows + L"\\system32\\kernel32.dll"},
        // A bare name is no link, but resolves below the Windows directory.
        {L"notepad.exe", notepad},
        {L"C?" + windowsBelowRoot + L"\\notepad.exe", L"C:" + windowsBelowRoot + L"\\notepad.exe"},
        {windowsBelowRoot + L"\\notepad.exe", L"C:" + windowsBelowRoot + L"\\notepad.exe"},
        // A long rest after the path (it once overflowed a path buffer).
        {prog + L" " + std::wstring(512, L'x'), prog},
        {L"notepad.exe " + std::wstring(512, L'y'), notepad},
        {L"Q:\\nothing\\here.exe", L""},
        {L"\\Device\\HarddiskVolume1\\Windows\\notepad.exe", L""},
        {L"file:", L""},
        {std::wstring(10000, L'\\'), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::wstring path = L"untouched";
        // Finding must succeed exactly when the case has an expected path; on failure the output
        // keeps "untouched".
        EXPECT_EQ(!c.path.empty(), FindFilePath(c.text.c_str(), &path) != FALSE);
        if (c.path.empty())
            EXPECT_EQ(L"untouched", path);
        else
            EXPECT_TRUE(EqualsNoCase(c.path, path)) << "got " << testing::PrintToString(path);
    }
}

TEST_F(LinkFiles, FileExistsExpandsAndLooksInsideQuotesOnlyWhenAsked)
{
    const std::wstring prog = m_dir + L"\\prog.exe";
    struct Case {
        std::wstring path;
        BOOL expanded;
        BOOL exists;
    };
    // With expanded FALSE, variables and quotes are taken literally, so the same text can fail
    // unexpanded and succeed expanded.
    const Case cases[] = {
        {prog, FALSE, TRUE},
        {m_dir + L"\\folder", FALSE, TRUE},
        {L"%TOLVAREN_LINKS%\\prog.exe", FALSE, FALSE},
        {L"%TOLVAREN_LINKS%\\prog.exe", TRUE, TRUE},
        {L"\"" + prog + L"\" /x", FALSE, FALSE},
        {L"\"" + prog + L"\" /x", TRUE, TRUE},
        {L"\"%TOLVAREN_LINKS%\\prog.exe\"", TRUE, TRUE},
        // The expansion fails (it would need 512 characters or more): the quoted part
        // of the text itself.
        {L"\"" + prog + L"\" " + std::wstring(600, L'x'), TRUE, TRUE},
        // No closing quote: nothing outside the text is read.
        {L"\"" + prog, TRUE, FALSE},
        {L"\"\"", TRUE, FALSE},
        {L"\"", TRUE, FALSE},
        {m_dir + L"\\missing.exe", TRUE, FALSE},
        {L"", TRUE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        EXPECT_EQ(c.exists, FileExists(c.path.c_str(), c.expanded));
    }
    EXPECT_FALSE(FileExists(nullptr, TRUE));
}

TEST(ValueLinks, FindOnPathLooksInTheSystemsFoldersWithinItsBuffer)
{
    struct Case {
        std::wstring path;
        BOOL found;
    };
    // A name of 304 characters cannot fit in a MAX_PATH buffer of 260, so it is reported as not
    // found.
    const Case cases[] = {
        {L"notepad.exe", TRUE},
        {L"kernel32.dll", TRUE},
        {L"tolvaren-no-such-program.exe", FALSE},
        {std::wstring(300, L'n') + L".exe", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        EXPECT_EQ(c.found, FindOnPath(c.path.c_str()));
    }
    EXPECT_FALSE(FindOnPath(nullptr));
}

TEST(ValueLinks, RemoteAndDevicePathsAreToldFromTheTextAndItsVariables)
{
    // A variable holding a UNC path shows that texts are expanded before the check.
    ASSERT_TRUE(SetEnvironmentVariableW(L"TOLVAREN_SHARE", L"\\\\server\\share"));
    struct Case {
        const wchar_t* text;
        BOOL remote;
    };
    const Case cases[] = {
        {L"\\\\server\\share\\x.dll", TRUE},
        {L"//server/share/x.dll", TRUE},
        {L"  \"\\\\server\\x\"", TRUE},
        {L"%TOLVAREN_SHARE%\\x.dll", TRUE},
        {L"file://server/x", TRUE},
        {L"\\\\?\\C:\\x", TRUE},
        {L"\\\\.\\pipe\\x", TRUE},
        {L"\\??\\C:\\x", TRUE},
        {L"\\Device\\Mup\\server\\x", TRUE},
        {L"C:\\Windows\\x.dll", FALSE},
        {L"%SystemRoot%\\x.dll", FALSE},
        {L"\\Windows\\x.dll", FALSE},
        {L"x.dll", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.remote, IsRemoteOrDevicePath(c.text));
    }
    // The variable is removed only when the test reaches this line; the checks above use EXPECT,
    // so they do not stop the test early.
    SetEnvironmentVariableW(L"TOLVAREN_SHARE", nullptr);
}

TEST(ValueLinks, GuidDefinitionIsTheFirstDefinitionKeyThatExists)
{
    // CLASSES_ROOT is LOCAL_MACHINE\Software\Classes here: the GUID is made up for
    // this test and its key removed at the end.
    testsupport::EnsuredKey typeLib(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\TypeLib\\") + kGuid);
    std::wstring subkey;
    std::wstring path;
    // With only the TypeLib key present, that key is the definition found, and the path uses the
    // CLASSES_ROOT form.
    ASSERT_TRUE(FindGuidDefinition(kGuid, subkey, path));
    EXPECT_EQ(L"TypeLib", subkey);
    EXPECT_EQ(std::wstring(L"CLASSES_ROOT\\TypeLib\\") + kGuid, path);

    // Exactly one backslash between the parts.
    ASSERT_TRUE(FindGuidDefinition((L"\\\\" + std::wstring(kGuid)).c_str(), subkey, path));
    // Both leading backslashes are dropped instead of being doubled into the path.
    EXPECT_EQ(std::wstring(L"CLASSES_ROOT\\TypeLib\\") + kGuid, path);

    {
        // With a CLSID key added beside the TypeLib one, CLSID is the one found; leaving the block
        // removes that key again.
        testsupport::EnsuredKey clsid(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\CLSID\\") + kGuid);
        ASSERT_TRUE(FindGuidDefinition(kGuid, subkey, path));
        EXPECT_EQ(L"CLSID", subkey);
        EXPECT_EQ(std::wstring(L"CLASSES_ROOT\\CLSID\\") + kGuid, path);
    }

    const wchar_t* unknown = L"{00000000-7011-4a4e-0000-000000000000}";
    // A GUID with no definition key returns FALSE.
    EXPECT_FALSE(FindGuidDefinition(unknown, subkey, path));
    // subkey is still written on failure and ends as "Component Categories", so its value after
    // FALSE names no found definition.
    EXPECT_EQ(L"Component Categories", subkey);
    // A null GUID returns FALSE; subkey and path are not checked afterwards.
    EXPECT_FALSE(FindGuidDefinition(nullptr, subkey, path));
}
