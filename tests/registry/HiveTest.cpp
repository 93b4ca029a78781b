#include "registry/EzReg.h"

#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/Ownership.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScratchKey;

const wchar_t kHiveList[] = L"SYSTEM\\CurrentControlSet\\Control\\hivelist";

// A folder of the test's own in the temporary folder, removed with its files.
class TempFolder {
public:
    explicit TempFolder(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path ending in a backslash, so none is added. For name "hive1"
        // and process 1234 this gives "<temp>tolvaren-hive1-1234"; the process id keeps test
        // processes running side by side apart.
        m_path = Format(L"%stolvaren-%s-%lu", temp, name, GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAW found;
        // Only files directly in the folder are deleted. DeleteFileW fails on folder entries such
        // as "." and "..", so a subfolder would keep RemoveDirectoryW from removing the folder.
        HANDLE search = FindFirstFileW((m_path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((m_path + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Unloads what a test loaded, even when the test failed before its own unload.
class LoadedHives {
public:
    ~LoadedHives()
    {
        // Backup and restore are enabled only for this scope, for the unloads below.
        CPrivilegeScope privileges({SE_RESTORE_NAME, SE_BACKUP_NAME});
        for (const std::wstring& path : m_paths) {
            // CEzReg splits the path into an open parent handle and the subkey name, which is the
            // pair RegUnLoadKeyW takes. A failed unload, for a hive the test already unloaded, is
            // ignored.
            CEzReg key(path);
            RegUnLoadKeyW(key.m_hParent, key.m_pszSubKey);
        }
    }
    void Add(const std::wstring& path) { m_paths.push_back(path); }

private:
    std::vector<std::wstring> m_paths;
};

// Returns "(missing)" rather than failing, so EXPECT_EQ prints a readable mismatch. The value is
// read as wide text from m_pData.
std::wstring ReadString(const std::wstring& keyPath, const wchar_t* name)
{
    CEzReg key(keyPath);
    if (!key.QueryValue(name))
        return L"(missing)";
    return std::wstring(reinterpret_cast<const wchar_t*>(key.m_pData));
}

// Refuses loads and unloads with a chosen code: Wine always holds the privileges,
// so the refusals of a standard user's process can only be made here.
LONG g_hiveRefusal = ERROR_SUCCESS;
// The tests expect exactly one per load or unload attempt. That shows the code under test enabled
// both privileges around its single call.
int g_callsWithPrivileges = 0;  // calls made while backup and restore were both on
void NotePrivileges()
{
    if (IsPrivilegeEnabled(SE_RESTORE_NAME) && IsPrivilegeEnabled(SE_BACKUP_NAME))
        ++g_callsWithPrivileges;
}
LONG WINAPI RefusingLoad(HKEY, LPCWSTR, LPCWSTR)
{
    NotePrivileges();
    return g_hiveRefusal;
}
LONG WINAPI RefusingUnload(HKEY, LPCWSTR)
{
    NotePrivileges();
    return g_hiveRefusal;
}

// Copying is deleted so the real functions are restored exactly once. Only one instance should be
// live at a time, since all instances share the globals.
class HiveSeams {
public:
    explicit HiveSeams(LONG refusal)
    {
        g_hiveRefusal = refusal;
        g_callsWithPrivileges = 0;
        seams::g_pfnRegLoadKey = RefusingLoad;
        seams::g_pfnRegUnLoadKey = RefusingUnload;
    }
    ~HiveSeams()
    {
        seams::g_pfnRegLoadKey = RegLoadKeyW;
        seams::g_pfnRegUnLoadKey = RegUnLoadKeyW;
    }
    HiveSeams(const HiveSeams&) = delete;
    HiveSeams& operator=(const HiveSeams&) = delete;
};

// The expected executable of the elevated launch: cmd.exe in the system folder.
std::wstring CmdPath()
{
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\cmd.exe";
}

// Trailing whitespace is dropped so box texts compare without their trailing line breaks.
std::wstring TrimmedBox(const std::wstring& text)
{
    std::wstring copy = text;
    TrimRight(copy);
    return copy;
}

}  // namespace

TEST(Hive, SavedKeyLoadsUnderTheCurrentRootWithAUniqueNameAndUnloads)
{
    ScratchKey scratch(L"HiveSource");
    ASSERT_TRUE(scratch.SetString(L"Sub", L"text", L"hive data"));
    TempFolder first(L"hive1");
    TempFolder second(L"hive2");
    const std::wstring fileName = Format(L"user%lu.dat", GetCurrentProcessId());
    testsupport::CapturedBoxes boxes;
    CEzReg source(scratch.Path());
    ASSERT_TRUE(source.SaveHive(first.File(fileName.c_str()).c_str()));
    ASSERT_TRUE(source.SaveHive(second.File(fileName.c_str()).c_str()));

    // Declared after both TempFolders so it is destroyed first, unloading the hives before their
    // files are deleted.
    LoadedHives loaded;
    const struct {
        const wchar_t* current;
        std::wstring folder;
        std::wstring expected;
    } cases[] = {
        {L"USERS\\.DEFAULT", first.Path(), L"USERS\\" + fileName},
        {L"users", second.Path(), L"USERS\\" + fileName + L".2"},
        {L"CURRENT_USER\\Software", first.Path(), L"LOCAL_MACHINE\\" + fileName},
        {L"", second.Path(), L"LOCAL_MACHINE\\" + fileName + L".2"},
    };
    for (const auto& c : cases) {
        std::wstring keyPath = c.current;
        const BOOL result = CEzReg::LoadHive((c.folder + L"\\" + fileName).c_str(), keyPath);
        // Recorded before the checks, so a failing expectation still leaves the hive to be
        // unloaded.
        loaded.Add(keyPath);
        EXPECT_TRUE(result) << c.current;
        EXPECT_EQ(c.expected, keyPath);
        EXPECT_EQ(L"hive data", ReadString(keyPath + L"\\Sub", L"text")) << keyPath;
    }
    // A successful load shows no message box.
    EXPECT_TRUE(boxes.Texts().empty());
    for (const auto& c : cases) {
        // An object that has read from the hive holds a handle to it, which would keep it loaded.
        CEzReg hive(c.expected);
        EXPECT_TRUE(hive.HasSubKeys());
        EXPECT_TRUE(hive.UnloadHive()) << c.expected;
        EXPECT_FALSE(CEzReg::KeyExists(c.expected.c_str())) << c.expected;
    }
    // Neither privilege stays enabled after LoadHive and UnloadHive return.
    EXPECT_FALSE(IsPrivilegeEnabled(SE_RESTORE_NAME));
    EXPECT_FALSE(IsPrivilegeEnabled(SE_BACKUP_NAME));
}

TEST(Hive, SaveReplacesAFileTheUserAgreedToOverwrite)
{
    ScratchKey scratch(L"HiveOverwrite");
    ASSERT_TRUE(scratch.SetDword(L"", L"n", 7));
    TempFolder folder(L"hive-over");
    const std::wstring file = folder.File(L"old.dat");
    // A file that is not a hive, written before the save, so the save must replace it.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    DWORD written = 0;
    WriteFile(handle, "not a hive", 10, &written, nullptr);
    CloseHandle(handle);
    testsupport::CapturedBoxes boxes;
    CEzReg source(scratch.Path());
    EXPECT_TRUE(source.SaveHive(file.c_str()));
    EXPECT_TRUE(boxes.Texts().empty());
    // What is there now is the key's hive.
    std::wstring keyPath = L"USERS";
    LoadedHives loaded;
    // Loading the file and reading n = 7 from it shows it now holds the saved key.
    ASSERT_TRUE(CEzReg::LoadHive(file.c_str(), keyPath));
    loaded.Add(keyPath);
    CEzReg hive(keyPath);
    ASSERT_TRUE(hive.QueryValue(L"n"));
    EXPECT_EQ(7u, *reinterpret_cast<const DWORD*>(hive.m_pData));
    // Only the one file is left in the folder: no temporary file stays behind.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folder.File(L"*.*").c_str(), &found);
    int files = 0;
    // Directory entries, "." and ".." among them, are skipped, so only real files are counted.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            ++files;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(1, files);
}

TEST(Hive, AFailedSaveShowsTheSystemText)
{
    ScratchKey scratch(L"HiveSaveFails");
    testsupport::CapturedBoxes boxes;
    CEzReg source(scratch.Path());
    // A folder that does not exist makes the save fail; the box starts with the fixed heading.
    EXPECT_FALSE(source.SaveHive(L"C:\\no-such-folder-tolvaren\\x.dat"));
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(0u, boxes.Texts()[0].find(L"Failed to save Hive\n"));
    // A file that cannot be replaced (another program holds it open) keeps what it
    // held, and the new hive written beside it is removed again.
    TempFolder folder(L"hive-inuse");
    const std::wstring file = folder.File(L"kept.dat");
    // FILE_SHARE_READ without write or delete sharing keeps the save from replacing this file
    // while the handle is open.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0,
                                nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    DWORD done = 0;
    WriteFile(handle, "old", 3, &done, nullptr);
    EXPECT_FALSE(source.SaveHive(file.c_str()));
    ASSERT_EQ(2u, boxes.Texts().size());
    EXPECT_EQ(0u, boxes.Texts()[1].find(L"Failed to save Hive\n"));
    // Read back through the same handle, from the start, to see the old bytes are untouched.
    char content[8] = {};
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    ReadFile(handle, content, sizeof(content), &done, nullptr);
    CloseHandle(handle);
    EXPECT_EQ(std::string("old"), std::string(content, done));
    WIN32_FIND_DATAW found;
    // No .tmp file is left in the folder after the failed replacement.
    HANDLE search = FindFirstFileW(folder.File(L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    // A key that cannot be opened: nothing is shown.
    CEzReg missing(scratch.Path() + L"\\Missing");
    // The box count stays at 2.
    EXPECT_FALSE(missing.SaveHive(L"C:\\x.dat"));
    EXPECT_EQ(2u, boxes.Texts().size());
}

// A value named "\REGISTRY\USER\<name>" in the system's hive list makes USERS\<name> count as
// loaded without loading anything. Only a direct child of USERS, in any case, matches. A deeper
// key, another root, the root itself and the computer level do not.
TEST(Hive, IsLoadedHiveReadsTheSystemsListOnlyForDirectChildren)
{
    const std::wstring name = Format(L"TolvarenHive%lu", GetCurrentProcessId());
    // Makes sure the hive list key exists for the test.
    testsupport::EnsuredKey listKey(HKEY_LOCAL_MACHINE, kHiveList);
    HKEY list = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHiveList, 0, KEY_SET_VALUE, &list));
    const std::wstring listed = L"\\REGISTRY\\USER\\" + name;
    // Two bytes of data: one wide terminating zero, an empty string.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(list, listed.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), 2));
    const struct {
        std::wstring path;
        BOOL expected;
    } cases[] = {
        {L"USERS\\" + name, TRUE},
        {L"users\\" + name, TRUE},  // names compare without case
        {L"LOCAL_MACHINE\\" + name, FALSE},
        {L"USERS\\" + name + L"\\Sub", FALSE},
        {L"USERS", FALSE},
        {L"", FALSE},
        {L"CURRENT_USER\\" + name, FALSE},
    };
    for (const auto& c : cases) {
        CEzReg key(c.path);
        EXPECT_EQ(c.expected, key.IsLoadedHive()) << c.path;
    }
    // The listed value is removed so later tests do not see a hive that is not there.
    RegDeleteValueW(list, listed.c_str());
    RegCloseKey(list);
}

// Not modifiable: the computer level, any root, a direct child of LOCAL_MACHINE (a trailing
// backslash makes no difference) and a listed hive root in any case. Modifiable: keys below those.
// A name that only begins with a hive's name ("...x") is not that hive.
TEST(Hive, OnlyKeysBelowRootsThatAreNeitherMachineChildrenNorHiveRootsMayBeModified)
{
    const std::wstring name = Format(L"TolvarenModifiable%lu", GetCurrentProcessId());
    testsupport::EnsuredKey listKey(HKEY_LOCAL_MACHINE, kHiveList);
    const std::wstring listed = L"\\REGISTRY\\USER\\" + name;
    // RegSetKeyValueW opens the list key itself, so no handle is kept.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kHiveList, listed.c_str(), REG_SZ, L"", 2));
    const struct {
        std::wstring path;
        BOOL expected;
    } cases[] = {
        {L"", FALSE},
        {L"CURRENT_USER", FALSE},
        {L"USERS", FALSE},
        {L"LOCAL_MACHINE\\SOFTWARE", FALSE},
        {L"local_machine\\Software\\", FALSE},
        {L"USERS\\" + name, FALSE},
        {L"users\\" + name, FALSE},
        {L"USERS\\" + name + L"\\Sub", TRUE},
        {L"LOCAL_MACHINE\\SOFTWARE\\Classes", TRUE},
        {L"CURRENT_USER\\Software", TRUE},
        {L"USERS\\" + name + L"x", TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CEzReg::CanModifyKeyPath(c.path.c_str())) << c.path;
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kHiveList, listed.c_str());
}

TEST(Hive, RefusedLoadsAndUnloadsOfferTheElevatedTool)
{
    const std::wstring cmd = CmdPath();
    const std::wstring loadCommand =
        L"\"\" /k title Tolvaren Command & reg.exe load \"HKEY_USERS\\user1.dat\" \"C:\\Hives\\user1.dat\"";
    const std::wstring unloadCommand = L"\"\" /k title Tolvaren Command & reg.exe unload \"HKEY_USERS\\user1.dat\"";
    const struct {
        LONG refusal;
        int answer;
        std::vector<std::wstring> loadBoxes;
        bool launched;
    } cases[] = {
        // A missing privilege goes to the elevated tool without a word.
        {ERROR_PRIVILEGE_NOT_HELD, IDYES, {}, true},
        {ERROR_BADDB, IDYES, {L"encountered error.\n" + SystemErrorText(ERROR_BADDB), L"Retry with elevated priviledges?"},
         true},
        {ERROR_BADDB, IDNO, {L"encountered error.\n" + SystemErrorText(ERROR_BADDB), L"Retry with elevated priviledges?"},
         false},
    };
    for (const auto& c : cases) {
        HiveSeams refused(c.refusal);
        // Each refusal is tried for a load, then an unload, with fresh box and launch captures.
        for (bool load : {true, false}) {
            testsupport::CapturedBoxes boxes(c.answer);
            testsupport::CapturedLaunches launches;
            std::wstring keyPath = L"USERS\\x";
            CEzReg hive(L"USERS\\user1.dat");
            EXPECT_FALSE(load ? CEzReg::LoadHive(L"C:\\Hives\\user1.dat", keyPath) : hive.UnloadHive());
            if (load) {
                EXPECT_EQ(L"USERS\\user1.dat", keyPath);
            }
            std::vector<std::wstring> texts;
            // Strips the "Load Hive " or "Unload Hive " heading so one expected list serves both
            // operations.
            for (const std::wstring& text : boxes.Texts()) {
                std::wstring trimmed = TrimmedBox(text);
                const std::wstring prefix = load ? L"Load Hive " : L"Unload Hive ";
                texts.push_back(trimmed.find(prefix) == 0 ? trimmed.substr(prefix.size()) : trimmed);
            }
            EXPECT_EQ(c.loadBoxes, texts) << c.refusal << (load ? " load" : " unload");
            // Exactly one seam call per attempt, made with both privileges enabled. The counter is
            // reset for the next attempt.
            EXPECT_EQ(1, g_callsWithPrivileges);
            g_callsWithPrivileges = 0;
            EXPECT_FALSE(IsPrivilegeEnabled(SE_RESTORE_NAME));
            EXPECT_FALSE(IsPrivilegeEnabled(SE_BACKUP_NAME));
            // ASSERT keeps Requests()[0] from being read when no launch was recorded.
            ASSERT_EQ(c.launched ? 1u : 0u, launches.Requests().size());
            if (c.launched) {
                const ShellExecuteRequest& launch = launches.Requests()[0];
                EXPECT_EQ(nullptr, launch.owner);
                EXPECT_EQ(L"runas", launch.verb);
                EXPECT_EQ(cmd, launch.file);
                EXPECT_EQ(load ? loadCommand : unloadCommand, launch.parameters);
                EXPECT_EQ(L"", launch.directory);
                EXPECT_EQ(SW_SHOWNORMAL, launch.show);
            }
        }
    }
}

// File names with %, a quote or a line break, and key names with %, a quote or a carriage return,
// would change the command line. No launch is made and one box is shown; for a load, the box
// begins with the refusal text and names the file.
TEST(Hive, NamesThatCouldChangeTheElevatedCommandAreRefused)
{
    HiveSeams refused(ERROR_PRIVILEGE_NOT_HELD);
    for (const wchar_t* file : {L"C:\\Hives\\100%PATH%.dat", L"C:\\Hives\\a\"&calc&\".dat", L"C:\\Hives\\a\nb.dat"}) {
        testsupport::CapturedBoxes boxes;
        testsupport::CapturedLaunches launches;
        std::wstring keyPath = L"USERS";
        EXPECT_FALSE(CEzReg::LoadHive(file, keyPath));
        EXPECT_TRUE(launches.Requests().empty()) << file;
        ASSERT_EQ(1u, boxes.Texts().size()) << file;
        EXPECT_EQ(0u, boxes.Texts()[0].find(L"The elevated command was not started"));
        EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(file));
    }
    for (const wchar_t* key : {L"USERS\\a%b", L"USERS\\a\"b", L"USERS\\a\rb"}) {
        testsupport::CapturedBoxes boxes;
        testsupport::CapturedLaunches launches;
        CEzReg hive(key);
        EXPECT_FALSE(hive.UnloadHive());
        EXPECT_TRUE(launches.Requests().empty()) << key;
        EXPECT_EQ(1u, boxes.Texts().size()) << key;
    }
}
