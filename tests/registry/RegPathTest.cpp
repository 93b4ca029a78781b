/*
 * Tests ParseRegistryPath, which turns typed or pasted text into the internal "ROOT\name\name"
 * form, together with the prefix helpers around it. The parser consults the live registry to
 * choose a root for a path with none and to decide whether a slash separates names or belongs to
 * one. For that reason the RegistryPathParser fixture makes sure the example keys exist and
 * certain names are absent. CharNextOverride reruns cases with a CharNextW that steps over several
 * units. A randomized test checks every result with IsSoundResult and compares registry snapshots
 * taken before and after.
 */
#include "registry/RegPath.h"

#include "framework/Format.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

// One parser example: the input text and the exact output it must yield.
struct ParseCase {
    std::wstring text;
    std::wstring expected;  // "" when the parser must fail
};

void ExpectParses(const ParseCase& c)
{
    SCOPED_TRACE(testing::PrintToString(c.text));
    // out starts non-empty, so a failing parse must actively clear it and a passing one must
    // replace it.
    std::wstring out = L"left over";
    const BOOL parsed = ParseRegistryPath(out, c.text.c_str());
    EXPECT_EQ(c.expected, out);
    // The return value must be TRUE exactly when a non-empty result is expected.
    EXPECT_EQ(!c.expected.empty(), parsed != FALSE);
}

bool KeyPresent(HKEY root, const wchar_t* subKey)
{
    HKEY key = nullptr;
    // READ_CONTROL is the least access that still proves the key exists; KEY_WOW64_64KEY makes the
    // check look at the 64-bit view.
    if (RegOpenKeyExW(root, subKey, 0, READ_CONTROL | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The keys that the examples rely on: those a new Wine prefix lacks are created for
// the test and removed again, and those that must be missing are checked.
class RegistryPathParser : public testing::Test {
protected:
    void SetUp() override
    {
        const struct {
            HKEY root;
            const wchar_t* subPath;
        } needed[] = {
            {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"},
            {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet"},
            {HKEY_CURRENT_USER, L"Software\\Microsoft"},
            {HKEY_USERS, L".DEFAULT"},
            {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\MIME\\Database\\Content Type\\text/plain"},
        };
        for (const auto& key : needed) {
            // Stored before the assert, so keys already ensured are still owned by the fixture and
            // released with it if a later assert ends SetUp early.
            m_ensured.push_back(std::make_unique<testsupport::EnsuredKey>(key.root, key.subPath));
            ASSERT_TRUE(KeyPresent(key.root, key.subPath)) << testing::PrintToString(std::wstring(key.subPath));
        }
        const struct {
            HKEY root;
            const wchar_t* subPath;
        } missing[] = {
            {HKEY_CURRENT_USER, L"SYSTEM"},      {HKEY_CURRENT_USER, L"NoSuchKey"},
            {HKEY_LOCAL_MACHINE, L"NoSuchKey"},  {HKEY_CURRENT_USER, L"HKCU:"},
            {HKEY_LOCAL_MACHINE, L"HKCU:"},      {HKEY_CURRENT_USER, L"My Computer"},
            {HKEY_LOCAL_MACHINE, L"My Computer"}, {HKEY_CURRENT_USER, L"ControlPanel"},
        };
        // These names must be absent, or the cases that expect a failure, or a fallback to another
        // root, would find a key and parse differently.
        for (const auto& key : missing)
            ASSERT_FALSE(KeyPresent(key.root, key.subPath)) << testing::PrintToString(std::wstring(key.subPath));
    }

    // Keeps each ensured key alive for the whole test.
    std::vector<std::unique_ptr<testsupport::EnsuredKey>> m_ensured;
};

TEST_F(RegistryPathParser, TurnsTypedTextIntoInternalKeyPaths)
{
    // Traces: a doubled or trailing backslash collapses; abbreviations and blank- or %20-broken
    // root names become the internal root while later names keep their case; leading prefixes are
    // skipped; \REGISTRY\MACHINE and \REGISTRY\USER map to LOCAL_MACHINE and CURRENT_USER.
    const ParseCase cases[] = {
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Microsoft\\", L"LOCAL_MACHINE\\SOFTWARE\\Microsoft"},
        {L"hklm\\software", L"LOCAL_MACHINE\\software"},
        {L"local_machine\\software", L"local_machine\\software"},
        {L"H K L M\\SOFTWARE", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"current%20user\\Software", L"CURRENT_USER\\Software"},
        {L"Computer\\HKEY_CURRENT_USER\\Software", L"CURRENT_USER\\Software"},
        {L"reg:tolvaren:HKCU", L"CURRENT_USER"},
        {L"Poste de travail\\HKEY_CLASSES_ROOT\\.txt", L"CLASSES_ROOT\\.txt"},
        {L"tolvaren://HKLM/Software", L"LOCAL_MACHINE\\Software"},
        {L"\\REGISTRY\\MACHINE\\SYSTEM", L"LOCAL_MACHINE\\SYSTEM"},
        {L"\\REGISTRY\\USER\\.DEFAULT", L"CURRENT_USER\\.DEFAULT"},
        {L"Software\\Microsoft", L"CURRENT_USER\\Software\\Microsoft"},
        {L"SYSTEM\\CurrentControlSet", L"LOCAL_MACHINE\\SYSTEM\\CurrentControlSet"},
        {L"NoSuchKey\\x", L""},
        {L"HKLM/SOFTWARE/Microsoft/Windows NT/CurrentVersion",
         L"LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"},
        {L"HKLM\\SOFTWARE\\Classes\\MIME\\Database\\Content Type\\text/plain",
         L"LOCAL_MACHINE\\SOFTWARE\\Classes\\MIME\\Database\\Content Type\\text/plain"},
        {L"HKLM\\NoSuchKey/abc", L"LOCAL_MACHINE\\NoSuchKey/abc"},
        {L"HKLM\\Soft\tware", L"LOCAL_MACHINE\\Software"},
        {L"\"HKCU\\Software\"", L"CURRENT_USER\\Software\""},
        {L"[HKEY_USERS\\.DEFAULT]", L"USERS\\.DEFAULT]"},
        {L"HKCU:\\Software", L""},
        {L"USR:\\Software", L"CURRENT_USER\\Software"},
        {L"", L""},
        {L"123", L""},
        {L"\\\\\\\\", L""},
        {L"HKEY_", L""},
        {L"My Computer", L""},
    };
    // A path without a root goes below CURRENT_USER when the key exists there
    // ("Software\Microsoft"), otherwise below LOCAL_MACHINE ("SYSTEM" is absent below
    // CURRENT_USER). Slashes become separators along existing keys but stay inside "text/plain"
    // and missing names. A tab vanishes, a trailing quote or bracket stays, and "HKCU:" fails
    // while "USR:" parses.
    for (const ParseCase& c : cases)
        ExpectParses(c);
}

// Blanks are stray only in a root name: a key directly below CURRENT_USER is tried
// with the name as typed.
TEST_F(RegistryPathParser, TriesTheFirstComponentAsTypedBelowTheRoots)
{
    // Precondition for the first case: the name with a blank exists as typed.
    ASSERT_TRUE(KeyPresent(HKEY_CURRENT_USER, L"Control Panel\\Desktop"));
    // The blank is kept as typed and found below CURRENT_USER; "ControlPanel" is absent, so it
    // fails; and %20 is not read as a blank inside a key name, so that form fails too.
    const ParseCase cases[] = {
        {L"Control Panel\\Desktop", L"CURRENT_USER\\Control Panel\\Desktop"},
        {L"control panel", L"CURRENT_USER\\control panel"},
        {L"ControlPanel\\Desktop", L""},
        {L"Control%20Panel\\Desktop", L""},
    };
    for (const ParseCase& c : cases)
        ExpectParses(c);
}

// Control characters are invisible to every rule, and no separator rule leaves an
// empty name between two backslashes.
TEST_F(RegistryPathParser, NeverLeavesAnEmptyName)
{
    // A slash right after a root is a separator. Deeper in the path, "//" keeps the second slash
    // as the first character of the next name, "/\" keeps the slash at the end of the previous
    // name, and a trailing slash, even one followed by a tab, is dropped.
    const ParseCase cases[] = {
        {L"HKLM\t\\SOFTWARE", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"HKLM\\\r\n\\SOFTWARE", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"HKLM/\\SOFTWARE", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"HKLM/", L"LOCAL_MACHINE"},
        {L"HKLM//SOFTWARE", L"LOCAL_MACHINE\\/SOFTWARE"},
        {L"HKLM\\SOFTWARE//Microsoft", L"LOCAL_MACHINE\\SOFTWARE\\/Microsoft"},
        {L"HKLM\\SOFTWARE/\\Microsoft", L"LOCAL_MACHINE\\SOFTWARE/\\Microsoft"},
        {L"HKLM\\SOFTWARE/", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"HKLM\\SOFTWARE/\t", L"LOCAL_MACHINE\\SOFTWARE"},
    };
    for (const ParseCase& c : cases)
        ExpectParses(c);
}

// No key's path is longer than the longest root in its "HKEY_" form and the
// deepest nesting of the longest names: a longer text names no key, whatever it
// holds. Slashes deep in a path longer than one open are judged like any other.
TEST_F(RegistryPathParser, ATextLongerThanAnyKeyPathNamesNoKey)
{
    testsupport::ScratchKey scratch(L"LongParse");
    // Two names of 199 characters give a nesting deep enough that the slash cases below are judged
    // in a path longer than one open can take.
    const std::wstring deep = std::wstring(199, L'a') + L"\\" + std::wstring(199, L'b');
    ASSERT_TRUE(scratch.CreateSubKey(deep + L"\\x\\y"));
    ASSERT_TRUE(scratch.CreateSubKey(deep + L"\\t/p"));
    const std::wstring lead = L"HKEY_CURRENT_USER\\";
    // Names of two characters behind their backslash, up to the exact length.
    auto filled = [&](size_t length) {
        // The "HKEY_" lead plus repeated "ab\" pieces, cut to the exact length, so the text can
        // end in "a", "ab" or "ab\".
        std::wstring text = lead;
        while (text.size() < length)
            text += L"ab\\";
        text.resize(length);
        return text;
    };
    const std::wstring longest = filled(MAX_KEY_PATH_TEXT_LENGTH);
    // The substring keeps the backslash after "HKEY_CURRENT_USER"; trailing backslashes are
    // removed because the parser drops a trailing separator.
    std::wstring longestParsed = L"CURRENT_USER" + longest.substr(lead.size() - 1);
    while (!longestParsed.empty() && longestParsed.back() == L'\\')
        longestParsed.pop_back();
    const std::wstring path = scratch.Path() + L"\\" + deep;
    const ParseCase cases[] = {
        {longest, longestParsed},
        {filled(MAX_KEY_PATH_TEXT_LENGTH + 1), L""},
        {std::wstring(MAX_KEY_PATH_TEXT_LENGTH + 1, L'\t') + L"HKLM", L""},
        {path + L"\\x/y", path + L"\\x\\y"},
        {path + L"\\t/p", path + L"\\t/p"},
        {path + L"\\Missing\\x/y", path + L"\\Missing\\x/y"},
    };
    for (const ParseCase& c : cases)
        ExpectParses(c);
}

// Replaces this program's import of user32's CharNextW for the guard's lifetime.
// Wine's CharNextW steps one UTF-16 unit at a time, where Windows steps over a base
// character with its combining marks at once; the replacement steps the way Windows
// does (and over surrogate pairs), so that steps of several units are tested here too.
class CharNextOverride {
public:
    // The slot is looked up once; when the import is not found nothing is patched and m_slot stays
    // null.
    CharNextOverride() : m_slot(FindImportSlot("user32.dll", "CharNextW"))
    {
        if (m_slot != nullptr)
            m_original = Swap(reinterpret_cast<void*>(&SpanningCharNext));
    }
    // Puts the saved function pointer back only if the constructor patched the slot.
    ~CharNextOverride()
    {
        if (m_slot != nullptr)
            Swap(m_original);
    }
    // Not copyable, so the original pointer is restored exactly once.
    CharNextOverride(const CharNextOverride&) = delete;
    CharNextOverride& operator=(const CharNextOverride&) = delete;

private:
    // Returns p unchanged at the terminator. Otherwise it steps over one unit, or over two for a
    // high surrogate followed by a low one, and then over every following unit in U+0300 to
    // U+036F; for "e" followed by U+0301, U+0302 and "z" it returns p + 3.
    static LPWSTR WINAPI SpanningCharNext(LPCWSTR p)
    {
        if (*p == 0)
            return const_cast<LPWSTR>(p);
        if (IS_HIGH_SURROGATE(p[0]) && IS_LOW_SURROGATE(p[1]))
            ++p;
        for (++p; *p >= 0x0300 && *p <= 0x036F; ++p) {
        }
        return const_cast<LPWSTR>(p);
    }

    static void** FindImportSlot(const char* dll, const char* function)
    {
        // Walks the main module's headers: the DOS header's e_lfanew leads to the NT headers,
        // whose import directory lists one descriptor per imported DLL, ending at a zero Name.
        BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             module->Name != 0; ++module) {
            if (_stricmp(reinterpret_cast<const char*>(base + module->Name), dll) != 0)
                continue;
            // OriginalFirstThunk lists the imported names and FirstThunk the matching
            // function-pointer slots, so both are advanced together.
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                // Imports by ordinal have no name to compare and are skipped.
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        // Null when the DLL or the function is not imported by name.
        return nullptr;
    }

    void* Swap(void* function)
    {
        DWORD protection = 0;
        // The import slots may be read-only, so the slot is made writable for the exchange, and
        // its previous protection is restored afterwards.
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &protection);
        void* previous = *m_slot;
        *m_slot = function;
        VirtualProtect(m_slot, sizeof(void*), protection, &protection);
        return previous;
    }

    // Address of the patched import slot, or null when none was found.
    void** m_slot;
    // The pointer that Swap replaced, restored by the destructor.
    void* m_original = nullptr;
};

// Surrogate pairs and combining marks are whole characters of key names, kept unit
// for unit whether the system steps over them at once or one unit at a time; a
// non-letter at the start goes, whatever its units.
TEST_F(RegistryPathParser, KeepsEveryUnitOfANonAsciiName)
{
    testsupport::ScratchKey scratch(L"PathParser");
    const std::wstring name = L"Ze\u0301ro/\xD83D\xDE00";
    ASSERT_TRUE(scratch.CreateSubKey(name));
    // The scratch path with slashes, so that the first case needs every slash checked against real
    // keys, while the slash inside the created name stays.
    std::wstring slashed = scratch.SubPath();
    for (wchar_t& c : slashed)
        c = c == L'\\' ? L'/' : c;

    // In the second case the leading mark and the lone low surrogate go, while the lone high
    // surrogate inside "x?y" stays. The third keeps precomposed and stacked marks, and its slash
    // stays because no such key exists. The fourth keeps a mark at the start of a name and drops
    // the trailing tab.
    const ParseCase cases[] = {
        {L"HKCU/" + slashed + L"/" + name, scratch.Path() + L"\\" + name},
        {L"\u0301\xDE00HKCU\\\xD83D\xDE00\u0301\\x\xD800y", L"CURRENT_USER\\\xD83D\xDE00\u0301\\x\xD800y"},
        {L"HKCU\\Caf\u00E9\\e\u0301\u0302/\xDBFF\xDFFF", L"CURRENT_USER\\Caf\u00E9\\e\u0301\u0302/\xDBFF\xDFFF"},
        {L"HKCU\\\u0301x\\y\u0301\t", L"CURRENT_USER\\\u0301x\\y\u0301"},
    };
    for (const ParseCase& c : cases)
        ExpectParses(c);

    CharNextOverride spanningSteps;
    const wchar_t* marked = L"e\u0301\u0302z";
    // Confirms the replacement is active, so the rerun below really steps over three units at
    // once.
    ASSERT_EQ(marked + 3, CharNextW(marked));
    // The same inputs must give the same results under the multi-unit stepping.
    for (const ParseCase& c : cases)
        ExpectParses(c);
}

// What the parser must give for any text: a failure with nothing in out, or a path
// whose first name is a root and with no empty, leading or trailing name.
::testing::AssertionResult IsSoundResult(const std::wstring& text, BOOL parsed, const std::wstring& out)
{
    auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << why << " for " << testing::PrintToString(text) << " -> "
                                             << testing::PrintToString(out);
    };
    // A failure must also have cleared out.
    if (!parsed)
        return out.empty() ? ::testing::AssertionSuccess() : failure("FALSE with a result");
    if (out.empty())
        return failure("TRUE without a result");
    // The first component, up to the first backslash or the whole result when there is none, must
    // be a known root name; this also rules out an empty leading name.
    if (RootKeyFromName(std::wstring_view(out).substr(0, out.find(L'\\'))) == nullptr)
        return failure("no root name first");
    // A trailing backslash or two adjacent ones would mean an empty name.
    if (out.back() == L'\\' || out.find(L"\\\\") != std::wstring::npos)
        return failure("empty name");
    for (wchar_t c : out) {
        if (c < 0x20 || c == 0x7F)
            return failure("control character");
    }
    return ::testing::AssertionSuccess();
}

// The subkey and value counts of the top of the registry and every name below a
// scratch key, to show that parsing wrote nothing.
std::vector<std::wstring> RegistrySnapshot(HKEY scratch)
{
    // Only counts are taken at the roots; below the scratch key every subkey path is recorded
    // depth first, starting from "" for the scratch key itself.
    std::vector<std::wstring> snapshot;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        DWORD subKeys = 0, values = 0;
        RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        snapshot.push_back(Format(L"%lu keys %lu values", subKeys, values));
    }
    std::vector<std::wstring> pending = {L""};
    while (!pending.empty()) {
        std::wstring path = pending.back();
        pending.pop_back();
        snapshot.push_back(path);
        HKEY key = nullptr;
        // A path that cannot be opened is still recorded; only its children are skipped.
        if (RegOpenKeyExW(scratch, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        wchar_t name[260];
        for (DWORD i = 0;; ++i) {
            DWORD length = 260;
            // Enumeration of a key stops at the first call that does not succeed.
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            pending.push_back(path.empty() ? name : path + L"\\" + name);
        }
        RegCloseKey(key);
    }
    return snapshot;
}

TEST(RegistryPathParserBadInput, GivesASoundResultOrNoneForAnyText)
{
    testsupport::ScratchKey scratch(L"Fuzz");
    // Names containing slashes, one of them with a child "c" below "a", so that slashes in the
    // random tails can match real keys either way.
    for (const wchar_t* key : {L"a/b", L"a\\c", L"a/b\\d/e", L"Control Panel"})
        ASSERT_TRUE(scratch.CreateSubKey(key));
    const std::vector<std::wstring> before = RegistrySnapshot(scratch.Key());

    std::vector<std::wstring> pieces = {
        L"\\", L"/", L"\\\\", L"//", L" ", L"%20", L"\t", L"\r\n", L"\x01", L"\x7F", L"\"", L"[", L"]", L":",
        L"123", L"\xD800", L"\xDC00", L"\xD83D\xDE00", L"\u0301", L"\u00E9", L"a", L"b", L"c", L"d", L"e",
        L"HKEY_", L"HKLM", L"hkcu", L"HKU", L"HKCR", L"HKCC", L"MACHINE", L"USER", L"USR:", L"CONFIG",
        L"LOCAL_MACHINE", L"current_user", L"USERS", L"CLASSES_ROOT", L"CURRENT_CONFIG", L"H K L M",
        L"\\REGISTRY\\", L"SOFTWARE", L"Microsoft", L"Classes", L"text/plain", L"Content Type",
        L"Control Panel", L"Desktop", L"Software", L"TolvarenTests", L"Fuzz", L"NoSuchKey",
        std::wstring(300, L'x'), std::wstring(40, L'/'), std::wstring(40, L'\\'),
    };
    // Every prefix in the parser's own table becomes a piece too.
    for (int i = 0; i < PATH_PREFIX_COUNT; ++i)
        pieces.push_back(g_pathPrefixes[i]);
    // The scratch key's own components, so that slashes are judged against keys.
    std::wstring sub = scratch.SubPath();
    // Splits the scratch sub-path at backslashes; start <= size lets the last component through,
    // and the loop ends once end reaches the size.
    for (size_t start = 0, end; start <= sub.size(); start = end + 1) {
        end = sub.find(L'\\', start);
        end = end == std::wstring::npos ? sub.size() : end;
        pieces.push_back(sub.substr(start, end - start));
    }
    pieces.push_back(sub);
    std::wstring slashed = sub;
    for (wchar_t& c : slashed)
        c = c == L'\\' ? L'/' : c;
    pieces.push_back(slashed);

    std::vector<std::wstring> texts = {
        L"",
        std::wstring(100000, L'a'),
        std::wstring(100000, L'\\'),
        std::wstring(100000, L'\t'),
        L"HKLM",
        L"tolvaren://HKLM/Software?x=<>|*\"%20&#\x01",
        L"reg:tolvaren:Computer\\My Computer\\Registry\\HKEY_",
    };
    std::wstring longPath = L"HKLM";
    std::wstring slashes = L"HKLM\\";
    std::wstring prefixes;
    // Texts of at least 100000 characters: a very deep path, names ending in slashes, and a long
    // run of repeated prefixes.
    while (longPath.size() < 100000) {
        longPath += L"\\x";
        slashes += L"a/";
        prefixes += L"reg:Computer\\";
    }
    texts.insert(texts.end(), {longPath, slashes, prefixes});

    // A third of the texts lead into the scratch key, where the slashes of the tail
    // are judged against the keys a/b, a\c and a/b\d/e.
    const std::wstring scratchLead = L"HKCU\\" + sub + L"\\";
    const std::wstring tailPieces[] = {L"/", L"\\", L"//", L"a", L"b", L"c", L"d", L"e", L"\t", L" ", L"\xD83D\xDE00"};
    // A fixed seed builds the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<size_t> pickTail(0, std::size(tailPieces) - 1);
    // Each random text joins 1 to 12 pieces.
    std::uniform_int_distribution<int> count(1, 12);
    std::bernoulli_distribution intoScratch(0.33);
    // Random texts are added until 20000 texts exist in total, the fixed ones included.
    while (texts.size() < 20000) {
        std::wstring text;
        if (intoScratch(random)) {
            text = scratchLead;
            for (int n = count(random); n > 0; --n)
                text += tailPieces[pickTail(random)];
        } else {
            for (int n = count(random); n > 0; --n)
                text += pieces[pick(random)];
        }
        texts.push_back(std::move(text));
    }

    int failures = 0;
    for (const std::wstring& text : texts) {
        std::wstring out = L"left over";
        const BOOL parsed = ParseRegistryPath(out, text.c_str());
        const ::testing::AssertionResult sound = IsSoundResult(text, parsed, out);
        EXPECT_TRUE(sound);
        // Stops after ten unsound results to keep the output short.
        if (!sound && ++failures == 10)
            break;
    }
    // Parsing must not have created or removed anything.
    EXPECT_EQ(before, RegistrySnapshot(scratch.Key()));
}

TEST(RegistryPathPrefixes, SkipsOnePassOfPrefixesInTableOrder)
{
    const struct {
        const wchar_t* text;
        size_t skipped;
    } cases[] = {
        {L"tolvaren://HKLM", 11},
        {L"tolvaren:reg:HKCU", 13},
        {L"reg:tolvaren:HKCU", 4},  // "tolvaren:" comes first in the table: the next pass takes it
        {L"Computer\\HKEY_LOCAL_MACHINE", 14},
        {L"COMPUTER\\\\//hkey_x", 17},
        {L"My Computer\\Risorse del computer\\X", 33},
        {L"\\\\HKLM", 2},
        {L"HKLM\\x", 0},
        {L"Arbeitsplatz", 0},
        {L"reg:", 4},
        {L"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text + c.skipped, SkipPathPrefixes(c.text)) << testing::PrintToString(std::wstring(c.text));
}

// On a case-insensitive match the result is the prefix length, otherwise 0. An empty prefix and a
// null on either side also give 0.
TEST(RegistryPathPrefixes, StartsWithNoCaseGivesThePrefixLength)
{
    const struct {
        const wchar_t* text;
        const wchar_t* prefix;
        size_t expected;
    } cases[] = {
        {L"HKEY_LOCAL", L"hkey_", 5}, {L"Software\\x", L"SOFTWARE\\", 9}, {L"HKE", L"HKEY_", 0},
        {L"x", L"y", 0},              {L"abc", L"", 0},                   {nullptr, L"a", 0},
        {L"a", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, StartsWithNoCase(c.text, c.prefix));
}

// Only the start is compared with the prefix entries, with no word boundary, so "Machinery" and
// "hkusomething" match. Text led by blanks, a bracket, a quote or digits still matches in these
// cases; an empty or null text does not.
TEST(RegistryPathPrefixes, LooksLikeRegistryPathMatchesPrefixesNotWords)
{
    const struct {
        const wchar_t* text;
        BOOL expected;
    } cases[] = {
        {L"Users of this machine", TRUE},
        {L"Machinery", TRUE},
        {L"  [HKEY_CURRENT_USER\\x]", TRUE},
        {L"123 reg:x", TRUE},
        {L"\"hkcu", TRUE},
        {L"hkusomething", TRUE},
        {L"software\\Classes", TRUE},
        {L"usr:x", TRUE},
        {L"Poste de travail\\", TRUE},
        {L"software", FALSE},  // the entry holds its backslash
        {L"Registry", FALSE},
        {L"CONFIG", FALSE},    // an abbreviation of the parser, but no prefix
        {L"C:\\Windows", FALSE},
        {L"http://x", FALSE},
        {L"", FALSE},
        {nullptr, FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, LooksLikeRegistryPath(c.text))
            << testing::PrintToString(std::wstring(c.text != nullptr ? c.text : L"(null)"));
    }
}

// Text before the last tab becomes the path and text after it the value, and the result is TRUE.
// Without a tab the whole text is the path, the value is empty and the result is FALSE; a null
// text empties both. Both outputs are overwritten in every case.
TEST(RegistryPathPrefixes, SplitPathAndValueSplitsAtTheLastTab)
{
    const struct {
        const wchar_t* text;
        const wchar_t* path;
        const wchar_t* value;
        BOOL split;
    } cases[] = {
        {L"A\\B\tx\ty", L"A\\B\tx", L"y", TRUE},
        {L"A\\B\t", L"A\\B", L"", TRUE},
        {L"\tv", L"", L"v", TRUE},
        {L"A\\B", L"A\\B", L"", FALSE},
        {nullptr, L"", L"", FALSE},
    };
    for (const auto& c : cases) {
        std::wstring path = L"old", value = L"old";
        EXPECT_EQ(c.split, SplitPathAndValue(c.text, path, value));
        EXPECT_EQ(c.path, path);
        EXPECT_EQ(c.value, value);
    }
}

}  // namespace
