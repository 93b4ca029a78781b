// The start-up's command-line decisions (log switch, shell command) and the
// application's resources: main menu, key tables and string tables.
#include "app/VestuApp.h"

#include "core/Log.h"
#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// ---- The log switch ----------------------------------------------------------------

struct ScanCase {
    // argv[0] is added by the test loop, so the first entry here becomes argv[1].
    std::vector<const wchar_t*> arguments;  // after the program's name
    BOOL logging;
    // Only switches that spell "log" in full count. Any argument after one that starts with a URL
    // scheme ("tolvaren:" or "reg:", in any case) is ignored.
    int fileIndex;  // the argument (1-based, as in argv) naming the log file; 0: none
};

TEST(LogSwitchScan, OnlyTheLogWordTurnsLoggingOnAndTheNextNonSwitchNamesTheFile)
{
    const ScanCase cases[] = {
        {{}, FALSE, 0},
        {{L"/log", L"c:\\temp\\t.txt"}, TRUE, 2},
        {{L"-LOG", L"c:\\temp\\t.txt", L"c:\\temp\\other.s2r"}, TRUE, 2},
        {{L"c:\\temp\\t.txt", L"/log"}, TRUE, 0},  // the name came before the switch
        {{L"/log"}, TRUE, 0},
        {{L"/logx", L"file"}, FALSE, 0},  // the whole switch word is compared
        {{L"/", L"log"}, FALSE, 0},
        {{L"/x", L"/Log", L"-y", L"first", L"second"}, TRUE, 4},
        {{L"HKLM\\Software", L"/log", L"f.txt"}, TRUE, 3},
        // A URL as passed on by a browser: nothing after it is honoured.
        {{L"tolvaren:HKLM\\Software", L"/log", L"c:\\temp\\t.txt"}, FALSE, 0},
        {{L"REG:HKCU", L"-log", L"c:\\temp\\t.txt"}, FALSE, 0},
        // A switch before the URL still counts: only the URL's tail is not trusted.
        {{L"/log", L"c:\\temp\\t.txt", L"reg:HKCU"}, TRUE, 2},
    };
    for (const ScanCase& c : cases) {
        // The program name goes first, so fileIndex indexes argv directly; for {"/log",
        // "c:\\temp\\t.txt"} the file is argv[2].
        std::vector<const wchar_t*> argv = {L"Tolvaren.exe"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const LogSwitchScan scan = ScanLogSwitch(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(testing::Message() << "case with " << c.arguments.size() << " arguments, first "
                                        << (c.arguments.empty() ? std::string("(none)")
                                                                : testing::PrintToString(std::wstring(c.arguments[0]))));
        EXPECT_EQ(c.logging, scan.logging);
        // The file name points into the vector itself, as the log keeps the pointer.
        EXPECT_EQ(c.fileIndex != 0 ? argv[c.fileIndex] : nullptr, scan.fileName);
    }
}

class StartLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each message box is recorded and answered with IDOK, so no window ever waits for a
        // click.
        m_previousBox = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Restores the handler and the three log globals, so the next test starts with logging off
        // and the start still pending.
        SetMessageBoxHandler(m_previousBox);
        g_bLogging = 0;
        g_pszLogFileName = nullptr;
        g_bLogStartPending = 1;
    }

    std::vector<std::wstring> m_boxes;
    MessageBoxHandler m_previousBox;
};

TEST_F(StartLogTest, SwitchWithFileStartsTheLog)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // The process id in the name keeps runs in different processes from writing the same file.
    const std::wstring file = Format(L"%sTolvarenStartup%lu.txt", folder, GetCurrentProcessId());
    const wchar_t* argv[] = {L"Tolvaren.exe", L"-LOG", file.c_str()};

    StartLogFromCommandLine(3, argv);

    EXPECT_EQ(1, g_bLogging);
    // Pointer comparison again: the global holds argv[2] itself.
    EXPECT_EQ(file.c_str(), g_pszLogFileName);
    EXPECT_TRUE(m_boxes.empty());
    CFileHandle log(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Only the first nine bytes are read, the length of "Start Log".
    char start[9] = {};
    DWORD read = 0;
    ASSERT_TRUE(log && ReadFile(log.Get(), start, 9, &read, nullptr));
    EXPECT_EQ(std::string("Start Log"), std::string(start, read));
    // The test's own read handle is closed first, because it does not share delete access and
    // would block the delete.
    log.Reset();
    DeleteFileW(file.c_str());
}

TEST_F(StartLogTest, SwitchWithoutFileShowsTheUsageOnceAndLogsNothing)
{
    const std::vector<std::vector<const wchar_t*>> lines = {
        {L"Tolvaren.exe", L"c:\\temp\\t.txt", L"/log"},
        {L"Tolvaren.exe", L"/log"},
    };
    for (const auto& argv : lines) {
        m_boxes.clear();
        // Set again for each line, so the second line runs as a fresh start, just as the first
        // did.
        g_bLogStartPending = 1;
        StartLogFromCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(0, g_bLogging);
        ASSERT_EQ(1u, m_boxes.size());
        // The usage text must name the expected form of the switch.
        EXPECT_NE(std::wstring::npos, m_boxes[0].find(L"/log <logfile>"));
    }
}

TEST_F(StartLogTest, NoSwitchDoesNothing)
{
    const wchar_t* argv[] = {L"Tolvaren.exe", L"HKLM\\Software"};
    StartLogFromCommandLine(2, argv);
    EXPECT_EQ(0, g_bLogging);
    // Still pending: without the switch nothing started the log.
    EXPECT_EQ(1, g_bLogStartPending);  // the log was not started
    EXPECT_TRUE(m_boxes.empty());
}

// ---- The shell command ---------------------------------------------------------------

class ShellCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // Gets the process id in its name like the log test's file, with an empty Run.s2r inside
        // it. The environment variable lets the cases name the same folder in unexpanded form.
        m_folder = Format(L"%sTolvarenStartup%lu", temp, GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_file = m_folder + L"\\Run.s2r";
        CFileHandle file(CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        SetEnvironmentVariableW(L"TOLVAREN_STARTUP_DIR", m_folder.c_str());
    }
    void TearDown() override
    {
        // Removes the file before the folder, since RemoveDirectoryW removes only an empty folder.
        SetEnvironmentVariableW(L"TOLVAREN_STARTUP_DIR", nullptr);
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    // The shell command for a command line whose first argument is name.
    CCommandLineInfo::ShellCommand Choose(const std::wstring& name, BOOL logging)
    {
        CCommandLineInfo info;
        // Passed as a plain (not switch) and last parameter; an empty name adds no parameter at
        // all.
        if (!name.empty())
            info.ParseParam(name.c_str(), FALSE, TRUE);
        ChooseShellCommand(info, logging);
        return info.m_nShellCommand;
    }

    std::wstring m_folder;
    std::wstring m_file;
};

TEST_F(ShellCommandTest, OnlyAnExistingFileIsOpenedAsADocument)
{
    using SC = CCommandLineInfo;
    struct Case {
        std::wstring name;
        BOOL logging;
        SC::ShellCommand expected;
    };
    // Only a file that exists, whether named directly, in quotes or through the environment
    // variable, gives FileOpen. Logging turns even that into FileNew.
    const Case cases[] = {
        {L"", FALSE, SC::FileNew},
        {m_file, FALSE, SC::FileOpen},
        {L"%TOLVAREN_STARTUP_DIR%\\Run.s2r", FALSE, SC::FileOpen},
        {L"\"" + m_file + L"\"", FALSE, SC::FileOpen},
        // A folder is no shortcut file: it starts a new document instead of ending the program.
        {m_folder, FALSE, SC::FileNew},
        {L"%TOLVAREN_STARTUP_DIR%", FALSE, SC::FileNew},
        {m_folder + L"\\Missing.s2r", FALSE, SC::FileNew},
        {L"HKLM\\Software", FALSE, SC::FileNew},
        {L"tolvaren:HKCU\\Software", FALSE, SC::FileNew},
        // With logging the line is never opened as a file.
        {m_file, TRUE, SC::FileNew},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Choose(c.name, c.logging)) << testing::PrintToString(c.name);
}

// ---- Resources -----------------------------------------------------------------------

struct PopupCase {
    const wchar_t* caption;
    int itemCount;
    UINT firstId;
    UINT lastId;
};

TEST(AppResources, MainMenuHasItsSevenPopups)
{
    // Top-level captions in order, each popup's item count, and the command ids of its first and
    // last items.
    const PopupCase popups[] = {
        {L"&Fichier", 12, ID_EXPORT, ID_APP_EXIT},
        {L"&Edition", 15, ID_TAKE_OWNERSHIP, ID_EDIT_UNDO},
        {L"Afficha&ge", 7, ID_PROPERTIES, ID_REFRESH},
        {L"Alle&r", 13, ID_FOCUS_NEXT_PANE, ID_OPEN_IN_REGEDIT},
        {L"F&avoris", 2, ID_NEW_BOOKMARK, ID_ORGANIZE_BOOKMARKS},
        {L"&Outils", 12, ID_WEB_SEARCH, ID_EXPORT},
        {L"A&ide", 3, ID_APP_ABOUT, ID_FEEDBACK},
    };
    CMenuHandle menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)));
    ASSERT_TRUE(menu);
    // Exactly seven top-level entries, with nothing before, after or between the popups.
    ASSERT_EQ(static_cast<int>(std::size(popups)), GetMenuItemCount(menu.Get()));
    for (int i = 0; i < static_cast<int>(std::size(popups)); ++i) {
        wchar_t caption[64] = {};
        GetMenuStringW(menu.Get(), i, caption, 64, MF_BYPOSITION);
        EXPECT_STREQ(popups[i].caption, caption);
        HMENU popup = GetSubMenu(menu.Get(), i);
        ASSERT_NE(nullptr, popup);
        const int count = GetMenuItemCount(popup);
        EXPECT_EQ(popups[i].itemCount, count) << i;
        EXPECT_EQ(popups[i].firstId, GetMenuItemID(popup, 0)) << i;
        // count - 1 is the last position, so this checks how each popup ends.
        EXPECT_EQ(popups[i].lastId, GetMenuItemID(popup, count - 1)) << i;
    }

    // Texts with their keys, and the two items that start disabled.
    wchar_t text[64] = {};
    GetMenuStringW(menu.Get(), ID_FILE_SAVE_AS, text, 64, MF_BYCOMMAND);
    // The "save as" command is the one that carries Ctrl+S.
    EXPECT_STREQ(L"Cr\u00E9er un &raccourci...\tCtrl+S", text);
    GetMenuStringW(menu.Get(), ID_UNLOAD_HIVE, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"&D\u00E9charger la ruche %s", text);
    GetMenuStringW(menu.Get(), ID_GOTO_KEY, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"\u00E0 l&a cl\u00E9...\tCtrl+G", text);
    // The first recent-file entry and Undo start grayed; Paste does not.
    EXPECT_NE(0u, GetMenuState(menu.Get(), ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_NE(0u, GetMenuState(menu.Get(), ID_EDIT_UNDO, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(menu.Get(), ID_EDIT_PASTE, MF_BYCOMMAND) & MF_GRAYED);
}

std::vector<ACCEL> LoadKeys(UINT id)
{
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    // A first call with no buffer returns the number of entries. A missing table leaves the vector
    // empty and skips the copy.
    std::vector<ACCEL> keys(table != nullptr ? CopyAcceleratorTableW(table, nullptr, 0) : 0);
    if (!keys.empty())
        CopyAcceleratorTableW(table, keys.data(), static_cast<int>(keys.size()));
    return keys;
}

// The command of a key in a table, or 0.
WORD CommandOf(const std::vector<ACCEL>& keys, BYTE modifiers, WORD key)
{
    for (const ACCEL& a : keys) {
        // FNOINVERT is ignored, but the other flags must match exactly. So a Ctrl+C query does not
        // match Ctrl+Shift+C: FCONTROL | FSHIFT | FVIRTKEY differs from FCONTROL | FVIRTKEY. The
        // first match wins.
        if ((a.fVirt & ~FNOINVERT) == (FVIRTKEY | modifiers) && a.key == key)
            return a.cmd;
    }
    return 0;
}

TEST(AppResources, KeyTables)
{
    struct KeyCase {
        UINT table;
        BYTE modifiers;
        WORD key;
        WORD command;
    };
    const KeyCase cases[] = {
        {IDR_MAINFRAME, FCONTROL, 'Y', ID_NEW_KEY},
        {IDR_MAINFRAME, FCONTROL, VK_BACK, ID_GO_BACK},
        {IDR_MAINFRAME, FCONTROL | FSHIFT, VK_BACK, ID_GO_FORWARD},
        {IDR_MAINFRAME, FALT, VK_RETURN, ID_PROPERTIES},
        {IDR_MAINFRAME, FSHIFT, VK_F1, ID_CONTEXT_HELP},
        {IDR_MAINFRAME, 0, VK_F2, ID_RENAME},
        {IDR_MAINFRAME, FSHIFT, VK_F2, ID_EDIT_DATA},
        {IDR_MAINFRAME, FCONTROL | FSHIFT, 'C', ID_COPY_VALUES},
        {IDR_MAINFRAME, FCONTROL, 'C', 0},  // copy belongs to the panes' table
        {IDR_PANE_KEYS, FCONTROL, VK_INSERT, ID_EDIT_COPY},
        {IDR_PANE_KEYS, FSHIFT, VK_DELETE, ID_EDIT_CUT},
        {IDR_PANE_KEYS, FSHIFT, VK_INSERT, ID_EDIT_PASTE},
        {IDR_PANE_KEYS, FALT, 'D', ID_FOCUS_ADDRESS_BAR},
        {IDR_PANE_KEYS, FALT, VK_DOWN, ID_FOCUS_SEARCH_PANE},
        {IDR_PANE_KEYS, 0, VK_RETURN, ID_END_EDIT},
        {IDR_TAB_KEYS, 0, VK_TAB, ID_FOCUS_NEXT_PANE},
        {IDR_TAB_KEYS, FSHIFT, VK_TAB, ID_FOCUS_PREV_PANE},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(c.command, CommandOf(LoadKeys(c.table), c.modifiers, c.key))
            << "table " << c.table << " key " << c.key << " modifiers " << int(c.modifiers);
    }
    // The counts catch any key added or removed that no case above names.
    EXPECT_EQ(21u, LoadKeys(IDR_MAINFRAME).size());
    EXPECT_EQ(10u, LoadKeys(IDR_PANE_KEYS).size());
    EXPECT_EQ(2u, LoadKeys(IDR_TAB_KEYS).size());
}

// A string of one language's table, read from its block of 16 directly (which table
// LoadString picks follows the process's locale, which a test cannot switch).
// Nothing when that language has no block for the id.
std::optional<std::wstring> StringIn(UINT id, LANGID language)
{
    HMODULE module = GetModuleHandleW(nullptr);
    // String resources are stored 16 to a block, with the block named id / 16 + 1; id 35, for
    // example, is in block 3.
    HRSRC block = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (block == nullptr)
        return std::nullopt;
    const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(module, block)));
    // Each entry is a length word followed by that many characters, so skipping one moves 1 +
    // length words. An empty entry is one word long. For id 35 the loop skips three entries.
    for (UINT i = 0; i < id % 16; ++i)
        p += 1 + *p;
    // The text is not null-terminated, so its length comes from the entry's length word. A present
    // but empty entry gives an empty string, not nothing.
    return std::wstring(reinterpret_cast<const wchar_t*>(p + 1), *p);
}

bool IsFrenchInterface()
{
    // Only the primary language is compared, so any French sublanguage counts.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH;
}

const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);

TEST(AppResources, CommandPromptsAndApplicationStrings)
{
    struct StringCase {
        UINT id;
        const wchar_t* english;
        // With null, the French expectation falls back to the English text in every check below.
        const wchar_t* french;  // null: shown in English under a French interface too
    };
    const StringCase cases[] = {
        {ID_GOTO_KEY,
         L"Opens Registry path specified as string separated by single or double back slashes\nGo To Key...(Ctrl+G)",
         nullptr},
        {ID_FOCUS_PREV_PANE, L"Set focus to the previous pane\nPrevious Pane", nullptr},
        {ID_OPTIONS, L"Options", nullptr},
        {ID_EXPLORE, L"Explore", L"Explorer"},
        {ID_GOTO_DATA_DEFINITION, L"Go to definition", L"Aller \u00E0 la d\u00E9finition"},
        {ID_HIDE_SIBLINGS, L"&Hide Siblings of", L"&Masquer les cl\u00E9s de m\u00EAme niveau que"},
        {ID_COLLAPSE, L"Collapse", L"Compacter"},
        {IDC_ADDRESS_COMBO, L"Address", nullptr},
        {IDS_GO_TO, L"Go to %s", L"Ouvrir %s"},
        {IDS_SEARCH_ABORTED, L"Search aborted", L"Recherche interrompue"},
        {IDS_FIND_COMMAND_ROW, L"Find in Registry...  (Ctrl+F)", nullptr},
        {IDS_ALL_REGISTRY_KEYS, L"All registry keys", L"Toutes les cl\u00E9s du registre"},
        {IDS_EXPORT_MORE_ITEMS, L"\u2026 and %lu more", L"\u2026 et %lu autres"},
        {IDS_APP_TITLE, L"Tolvaren", L"Tolvaren"},
        {IDS_IDLE_TEXT, L"Thank you for using Tolvaren. Learn more at https://tolvaren.karsel.example",
         L"Merci d'utiliser Tolvaren."},
        {IDS_CLOSE_PROMPT, L"Close Tolvaren application. Thank you for using Tolvaren.", nullptr},
    };
    // The test prefix's interface is English unless the tests run under a French LANG.
    const bool frenchInterface = IsFrenchInterface();
    for (const StringCase& c : cases) {
        const std::wstring french = c.french != nullptr ? c.french : c.english;
        // LoadStr follows the interface language, so the expected text depends on the run.
        EXPECT_EQ(frenchInterface ? french : c.english, LoadStr(c.id)) << c.id;
        // The English block must exist; a missing block gives the "(no block)" marker and the
        // check fails.
        EXPECT_EQ(c.english, StringIn(c.id, kEnglish).value_or(L"(no block)")) << c.id;
        // A missing French block also yields the English text, which passes only for cases whose
        // French is null or equal to the English.
        EXPECT_EQ(french, StringIn(c.id, kFrench).value_or(c.english)) << c.id;
    }
    // The framework's own texts come from here: idle text and the Close command's prompt.
    EXPECT_EQ(LoadStr(IDS_IDLE_TEXT), AfxGetFrameworkString(AFX_IDS_IDLEMESSAGE));
    // SC_CLOSE is 0xF060, and (0xF060 - 0xF000) >> 4 is 6, so the Close prompt must sit six ids
    // after AFX_IDS_SCFIRST.
    EXPECT_EQ(IDS_CLOSE_PROMPT, AFX_IDS_SCFIRST + ((SC_CLOSE - 0xF000) >> 4));
    EXPECT_EQ(IDS_APP_TITLE, AFX_IDS_APP_TITLE);
}

// Windows takes every string of a block from the French table once that table has
// the block, so a French block must hold each text the English block holds.
TEST(AppResources, FrenchBlocksLeaveNoEnglishTextOut)
{
    HMODULE module = GetModuleHandleW(nullptr);
    std::vector<UINT> blocks;
    EnumResourceNamesW(
        module, RT_STRING,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            // String blocks have integer names, so the name pointer carries the block number
            // itself.
            reinterpret_cast<std::vector<UINT>*>(param)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&blocks));
    ASSERT_FALSE(blocks.empty());
    int frenchBlocks = 0;
    for (UINT block : blocks) {
        // Block n holds ids (n - 1) * 16 to n * 16 - 1; block 5, for example, covers 64 to 79.
        const UINT first = (block - 1) * 16;
        // Blocks with no French version are skipped; only blocks present in both languages are
        // checked.
        if (!StringIn(first, kFrench))
            continue;
        ++frenchBlocks;
        for (UINT id = first; id < first + 16; ++id) {
            if (!StringIn(id, kEnglish).value_or(L"").empty()) {
                // The French block exists at this point, so the optional always holds a value. An
                // entry left empty there would show as empty under a French interface.
                EXPECT_FALSE(StringIn(id, kFrench)->empty()) << "string " << id << " is empty in French";
            }
        }
    }
    // Guards against the whole check passing only because no French blocks were found.
    EXPECT_GE(frenchBlocks, 5);
}

TEST(AppResources, DocumentStringInBothLanguages)
{
    const std::wstring english = StringIn(IDR_MAINFRAME, kEnglish).value_or(L"");
    const std::wstring french = StringIn(IDR_MAINFRAME, kFrench).value_or(L"");
    // The fields are separated by newlines, in this order: window title (empty), document name,
    // new-file name, filter name, extension, file type id, file type name. Only the filter name
    // and the type id differ between the two languages.
    EXPECT_EQ(L"\nTolvaren\nTolvaren\nShortcut to Registry Key (*.s2r)\n.s2r\ntolvaren\nRegistry Shortcut", english);
    EXPECT_EQ(L"\nTolvaren\nTolvaren\nRaccourcis vers BdR (*.s2r)\n.s2r\nTolvaren.Shortcut\nRegistry Shortcut", french);

    // As the template reads it: the file type id follows the interface language.
    CSingleDocTemplate docTemplate(IDR_MAINFRAME, nullptr, nullptr, nullptr);
    struct FieldCase {
        CDocTemplate::DocStringIndex index;
        const wchar_t* text;
    };
    const FieldCase fields[] = {
        {CDocTemplate::windowTitle, L""},
        {CDocTemplate::docName, L"Tolvaren"},
        {CDocTemplate::filterExt, L".s2r"},
        {CDocTemplate::regFileTypeId, IsFrenchInterface() ? L"Tolvaren.Shortcut" : L"tolvaren"},
        {CDocTemplate::regFileTypeName, L"Registry Shortcut"},
    };
    for (const FieldCase& f : fields) {
        std::wstring text;
        EXPECT_TRUE(docTemplate.GetDocString(text, f.index));
        EXPECT_EQ(f.text, text) << f.index;
    }
}

}  // namespace
