// The invalid-CLSID scan through the search results pane: the class and reference
// rows over fixture class keys below the scratch key, the server-file test, the
// reference names that may never become rows, the counts, cancel, and one run over
// the system's own class keys.
#include "search/ClsidScan.h"

#include "framework/Format.h"
#include "registry/EzReg.h"
#include "tests/TestSupport.h"
#include "tests/search/SearchPaneFixture.h"

#include <regex>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::wstring Guid(int n)
{
    return Format(L"{%08X-0000-4000-8000-0000746F6C76}", n);
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

bool IsFoundText(const std::wstring& text, int matches, int keys)
{
    return std::regex_match(text, std::wregex(Format(L"Found %d matches in \\d+ ms\\. Searched %d keys\\.",
                                                     matches, keys)));
}

// Class keys for the scan below the scratch key: "User\CLSID" and "Machine\CLSID"
// stand for CURRENT_USER's and LOCAL_MACHINE's, and "Machine" for CLASSES_ROOT, as
// under Wine, where CLASSES_ROOT is LOCAL_MACHINE's classes alone.
class ClsidScanTest : public SearchPaneTest {
protected:
    std::wstring UserClasses() const { return m_key.Path() + L"\\User\\CLSID"; }
    std::wstring MachineClasses() const { return m_key.Path() + L"\\Machine\\CLSID"; }
    std::wstring ClassesRoot() const { return m_key.Path() + L"\\Machine"; }

    CClsidScanRoots Roots() const
    {
        CClsidScanRoots roots;
        roots.classKeys = {UserClasses(), MachineClasses()};
        roots.classesRoot = ClassesRoot();
        return roots;
    }

    // A class below "User" or "Machine" whose server key holds the text.
    void AddClass(const wchar_t* where, const std::wstring& clsid, const std::wstring& server)
    {
        const std::wstring key = std::wstring(where) + L"\\CLSID\\" + clsid + L"\\InprocServer32";
        ASSERT_TRUE(m_key.SetString(key, L"", server));
    }
    // The class's ProgID (below CLASSES_ROOT's class key), and the ProgID's own key
    // naming the class back unless told otherwise.
    void AddProgId(const std::wstring& clsid, const std::wstring& progId, bool namesClassBack = true)
    {
        ASSERT_TRUE(m_key.SetString(L"Machine\\CLSID\\" + clsid + L"\\ProgID", L"", progId));
        if (namesClassBack) {
            ASSERT_TRUE(m_key.SetString(L"Machine\\" + progId + L"\\CLSID", L"", clsid));
        }
    }
    void AddTypeLib(const std::wstring& clsid, const std::wstring& typeLib, bool withKey = true)
    {
        ASSERT_TRUE(m_key.SetString(L"Machine\\CLSID\\" + clsid + L"\\TypeLib", L"", typeLib));
        if (withKey) {
            ASSERT_TRUE(m_key.CreateSubKey(L"Machine\\TypeLib\\" + typeLib));
        }
    }

    void Scan()
    {
        m_main.m_texts.clear();
        m_pane->StartInvalidClsidScan(Roots());
        ASSERT_TRUE(WaitIdle());
    }

    // Rows without their Type column, which key rows leave empty.
    std::vector<SearchRow> RowsWithoutType() const
    {
        std::vector<SearchRow> rows = Rows();
        for (SearchRow& row : rows)
            row.type.clear();
        return rows;
    }

    ScratchKey m_key{L"ClsidScan"};
};

TEST_F(ClsidScanTest, ListsBrokenClassesWithTheirReferencesAndPassesOverTheOthers)
{
    const std::wstring missing = L"C:\\tolvaren-missing\\one.dll";
    const std::wstring system = SystemFolder();
    // In the registry's (name) order of the class ids.
    AddClass(L"User", Guid(1), missing);
    AddProgId(Guid(1), L"Tolvaren.One");
    AddTypeLib(Guid(1), Guid(0x101));
    AddClass(L"User", Guid(2), L"%SystemRoot%\\system32\\kernel32.dll");        // found after expansion
    AddClass(L"User", Guid(3), L"%SystemRoot%\\tolvaren-missing.dll");          // listed as stored
    AddClass(L"User", Guid(4), L"\"%SystemRoot%\\system32\\kernel32.dll\" -x");  // quoted, with an argument
    AddClass(L"User", Guid(5), L"\"C:\\tolvaren-missing\\never closed");        // a quote never closed
    AddClass(L"User", Guid(6), L"kernel32.dll");                                 // on the search path
    AddClass(L"User", Guid(7), system + L"\\kernel32.dll");
    ASSERT_TRUE(m_key.CreateSubKey(L"User\\CLSID\\" + Guid(8) + L"\\InprocServer32"));  // no default value
    ASSERT_TRUE(m_key.CreateSubKey(L"User\\CLSID\\" + Guid(9)));                         // no server key
    ASSERT_TRUE(m_key.SetString(L"User\\CLSID\\" + Guid(10) + L"\\LocalServer32", L"", missing));  // not in-process
    // Registered under both roots with its server missing: listed once per root.
    AddClass(L"User", Guid(11), missing);
    AddClass(L"Machine", Guid(11), missing);
    AddProgId(Guid(11), L"Tolvaren.Eleven");
    // A reference whose target key is missing gives no row.
    AddClass(L"Machine", Guid(12), missing);
    AddTypeLib(Guid(12), Guid(0x112), false);

    Scan();

    const std::wstring user = UserClasses();
    const std::wstring machine = MachineClasses();
    const std::vector<SearchRow> expected = {
        {Guid(1), user, L"", missing},
        {L"Tolvaren.One", ClassesRoot(), L"", Guid(1)},
        {Guid(0x101), ClassesRoot() + L"\\TypeLib", L"", Guid(1)},
        {Guid(3), user, L"", L"%SystemRoot%\\tolvaren-missing.dll"},
        {Guid(5), user, L"", L"\"C:\\tolvaren-missing\\never closed"},
        {Guid(11), user, L"", missing},
        {L"Tolvaren.Eleven", ClassesRoot(), L"", Guid(11)},
        {Guid(11), machine, L"", missing},
        {L"Tolvaren.Eleven", ClassesRoot(), L"", Guid(11)},
        {Guid(12), machine, L"", missing},
    };
    EXPECT_EQ(expected, RowsWithoutType());
    // Every class key of both roots is counted: 11 below User (1 to 11) and 4 below
    // Machine (1, 11 and 12 with their references, and the ProgID-less 12).
    const int machineKeys = static_cast<int>(CEzReg(machine).GetSubKeyCount());
    EXPECT_TRUE(IsFoundText(LastText(), static_cast<int>(expected.size()), 11 + machineKeys)) << LastText();
}

TEST_F(ClsidScanTest, ReferenceNamesThatAreNoSingleKeyOfTheirKindGiveNoRow)
{
    // Each broken class refers to something that exists but must never be listed:
    // the classes root itself, its vital keys, or a key that is not this class's ProgID.
    ASSERT_TRUE(m_key.CreateSubKey(L"Machine\\TypeLib\\NotAGuid"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Machine\\Interface"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Machine\\Unrelated"));
    struct Case {
        const wchar_t* progId;
        const wchar_t* typeLib;
    };
    const Case cases[] = {
        {L"", L""},                        // CLASSES_ROOT itself, CLASSES_ROOT\TypeLib
        {L"CLSID", L"NotAGuid"},           // the class definitions; a type library that is no GUID
        {L"clsid", L"."},                  // any case
        {L"Interface", L"..\\.."},         // another definition key; a path out of TypeLib
        {L"CLSID\\..", L"\\"},             // backslashes
        {L"Unrelated", L"{00000101-0000-4000-8000-0000746F6C76}x"},  // names no class back; more than a GUID
    };
    std::vector<SearchRow> expected;
    int n = 0x20;
    for (const Case& c : cases) {
        const std::wstring clsid = Guid(n++);
        AddClass(L"User", clsid, L"C:\\tolvaren-missing\\x.dll");
        AddProgId(clsid, c.progId, false);
        AddTypeLib(clsid, c.typeLib, false);
        expected.push_back({clsid, UserClasses(), L"", L"C:\\tolvaren-missing\\x.dll"});
    }
    // A real ProgID key of another class: its CLSID names that class, not this one.
    ASSERT_TRUE(m_key.SetString(L"Machine\\Unrelated\\CLSID", L"", Guid(0x99)));

    Scan();

    EXPECT_EQ(expected, RowsWithoutType());
    // One class row each; the classes' reference keys below Machine count as class keys too.
    const int keys = static_cast<int>(CEzReg(UserClasses()).GetSubKeyCount() + CEzReg(MachineClasses()).GetSubKeyCount());
    EXPECT_EQ(2 * static_cast<int>(std::size(cases)), keys);
    EXPECT_TRUE(IsFoundText(LastText(), static_cast<int>(std::size(cases)), keys)) << LastText();
}

TEST_F(ClsidScanTest, MissingClassKeysScanNothingAndShowTheFirstDoneText)
{
    Scan();
    EXPECT_EQ(0, RowCount());
    EXPECT_TRUE(IsFoundText(LastText(), 0, 0)) << LastText();
}

TEST_F(ClsidScanTest, CancelDuringTheFirstRootStopsBeforeTheSecond)
{
    // More classes than one progress interval below User, each broken; the one
    // broken class below Machine must never be reached.
    for (int i = 0; i < kClsidProgressInterval + 50; ++i)
        AddClass(L"User", Guid(0x1000 + i), L"C:\\tolvaren-missing\\many.dll");
    AddClass(L"Machine", Guid(0x9000), L"C:\\tolvaren-missing\\machine.dll");

    // Cancel as the user would while the first progress text (the first class) is
    // on its way: the worker waits for the window to take it, so the stop is seen
    // at the next progress point, the 301st class.
    static CRegFindView* s_pane = nullptr;
    s_pane = m_pane;
    HHOOK hook = ::SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (code == HC_ACTION && message->message == WM_SETMESSAGESTRING && s_pane != nullptr)
                s_pane->StopSearch();
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    Scan();  // idle as soon as the stop is asked for
    ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));  // the worker's end, after its report
    ::UnhookWindowsHookEx(hook);
    s_pane = nullptr;

    // The first class is tested before the first progress text, which names it.
    ASSERT_FALSE(m_main.m_texts.empty());
    EXPECT_EQ(Guid(0x1000), m_main.m_texts[0]);
    EXPECT_EQ(L"Search aborted", LastText());
    for (const std::wstring& text : m_main.m_texts)
        EXPECT_EQ(std::wstring::npos, text.find(L"Found ")) << text;
    EXPECT_EQ(kClsidProgressInterval + 1, RowCount());
    for (const SearchRow& row : Rows())
        EXPECT_EQ(UserClasses(), row.location);
}

TEST_F(ClsidScanTest, TheSystemsClassKeysAreScannedWithTheCurrentUsersFirst)
{
    // A class of this run's own below the current user's classes, removed again.
    const std::wstring clsid = Format(L"{%08lX-7A11-4C5D-9E0F-746F6C766172}", ::GetCurrentProcessId());
    const std::wstring subKey = L"Software\\Classes\\CLSID\\" + clsid;
    EnsuredKey ensured(HKEY_CURRENT_USER, subKey + L"\\InprocServer32");
    const std::wstring server = L"C:\\tolvaren-missing\\" + clsid + L".dll";
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, (subKey + L"\\InprocServer32").c_str(), nullptr,
                                               REG_SZ, server.c_str(),
                                               static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t))));
    m_main.m_texts.clear();
    m_pane->StartInvalidClsidScan();
    ASSERT_TRUE(WaitIdle(120000));

    const std::vector<SearchRow> rows = RowsWithoutType();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ((SearchRow{clsid, L"CURRENT_USER\\Software\\Classes\\CLSID", L"", server}), rows[0]);
    for (const SearchRow& row : rows) {
        EXPECT_TRUE(row.location == L"CURRENT_USER\\Software\\Classes\\CLSID" ||
                    row.location == L"LOCAL_MACHINE\\Software\\Classes\\CLSID" || row.location == L"CLASSES_ROOT" ||
                    row.location == L"CLASSES_ROOT\\TypeLib")
            << row.location;
    }
    EXPECT_EQ(0u, LastText().rfind(L"Found ", 0)) << LastText();
}

TEST(ClsidServerFileTest, FindsFilesAsStoredExpandedQuotedAndOnThePath)
{
    const std::wstring system = SystemFolder();
    struct Case {
        std::wstring text;
        BOOL found;
    };
    const Case cases[] = {
        {system + L"\\kernel32.dll", TRUE},
        {system, TRUE},  // a folder counts
        {L"%SystemRoot%\\system32\\kernel32.dll", TRUE},
        {L"%SystemRoot%\\tolvaren-missing.dll", FALSE},
        {L"\"" + system + L"\\kernel32.dll\" /switch", TRUE},
        {L"\"%SystemRoot%\\system32\\kernel32.dll\"", TRUE},
        {L"\"" + system + L"\\tolvaren-missing.dll\" /switch", FALSE},
        {L"\"" + system + L"\\kernel32.dll", FALSE},  // never closed: not read past the text
        {L"\"", FALSE},
        {L"\"\"", FALSE},
        {L"kernel32.dll", TRUE},
        {L"tolvaren-missing.dll", FALSE},
        {L"", FALSE},
        {L"%" + std::wstring(600, L'A') + L"%", FALSE},
        {L"\"" + std::wstring(600, L'a') + L"\"", FALSE},
        {std::wstring(MAX_PATH, L'k'), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(c.found, FileExistsOrOnPath(c.text.c_str()));
    }
    EXPECT_FALSE(FileExistsOrOnPath(nullptr));
}

TEST(ClsidReferenceNameTest, OnlySingleKeyNamesOfTheirKindMayBeListed)
{
    struct Case {
        const wchar_t* name;
        BOOL progId;
        BOOL typeLib;
    };
    const Case cases[] = {
        {L"Tolvaren.Document.1", TRUE, FALSE},
        {L"{00020430-0000-0000-C000-000000000046}", TRUE, TRUE},
        {L"{00020430-0000-0000-c000-000000000046}", TRUE, TRUE},
        {L"", FALSE, FALSE},
        {L"CLSID", FALSE, FALSE},
        {L"Component Categories", FALSE, FALSE},
        {L"typelib", FALSE, FALSE},
        {L"AppID", FALSE, FALSE},
        {L"a\\b", FALSE, FALSE},
        {L"\\", FALSE, FALSE},
        {L"{00020430-0000-0000-C000-000000000046}\\x", FALSE, FALSE},
        {L"{00020430-0000-0000-C000-0000000000461}", TRUE, FALSE},  // 13 digits in the last group
        {L"{00020430-0000-0000-C000-00000000004}", TRUE, FALSE},
        {L"00020430-0000-0000-C000-000000000046", TRUE, FALSE},     // no braces
        {L"{00020430-0000-0000-C000-00000000004G}", TRUE, FALSE},
        {L"{00020430+0000-0000-C000-000000000046}", TRUE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.progId, IsListableProgId(c.name));
        EXPECT_EQ(c.typeLib, IsListableTypeLibId(c.name));
    }
}

}  // namespace
