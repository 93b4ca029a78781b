// Copy, paste, move and rename against the real registry below the scratch key.
#include "registry/EzReg.h"

#include "framework/App.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"
#include "registry/CopySeams.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/RegistryLink.h"
#include "tests/registry/UnreadableValues.h"

#include <commctrl.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CapturedBoxes;
using testsupport::ScratchKey;
using testsupport::Dump;

const wchar_t kGuard[] = L"Tolvaren-CopyKey-Infinite-Recursion-Guard";

// The subkey names of a key as the registry spells them, sorted.
std::vector<std::wstring> SubKeyNames(const ScratchKey& scratch, const std::wstring& relative)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(scratch.Key(), relative.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    DWORD capacity = 256;
    for (DWORD i = 0; RegEnumKeyExW(key, i, name, &capacity, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, capacity = 256)
        names.push_back(name);
    RegCloseKey(key);
    std::sort(names.begin(), names.end());
    return names;
}

// The value names of a key as the registry spells them.
std::vector<std::wstring> ValueNames(const ScratchKey& scratch, const std::wstring& relative)
{
    std::vector<std::wstring> names;
    for (const std::wstring& line : testsupport::DumpKey(scratch.Key(), relative)) {
        if (line.rfind(L"V \\\t", 0) == 0)
            names.push_back(line.substr(4, line.find(L'\t', 4) - 4));
    }
    return names;
}

int ValueCount(const Dump& dump)
{
    int count = 0;
    for (const std::wstring& line : dump)
        count += line.rfind(L"V ", 0) == 0 ? 1 : 0;
    return count;
}

// A small tree with a value of each kind that a copy must carry unchanged: the
// default value, data larger than the inline buffer, empty data, and a key
// without values or subkeys.
void BuildSample(const ScratchKey& scratch, const std::wstring& relative)
{
    std::vector<BYTE> big(1000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    const wchar_t multi[] = L"one\0two\0";
    const ULONGLONG qword = 0x1122334455667788ull;
    ASSERT_TRUE(scratch.SetString(relative, L"", L"default text"));
    ASSERT_TRUE(scratch.SetDword(relative, L"Count", 42));
    ASSERT_TRUE(scratch.SetValue(relative, L"Big", REG_BINARY, big.data(), static_cast<DWORD>(big.size())));
    ASSERT_TRUE(scratch.SetValue(relative, L"Nothing", REG_NONE, nullptr, 0));
    ASSERT_TRUE(scratch.SetValue(relative, L"Multi", REG_MULTI_SZ, multi, sizeof(multi)));
    ASSERT_TRUE(scratch.SetValue(relative + L"\\Child", L"Q", REG_QWORD, &qword, sizeof(qword)));
    ASSERT_TRUE(scratch.SetValue(relative + L"\\Child\\Grand", L"Path", REG_EXPAND_SZ, L"%TEMP%\\x",
                                 sizeof(L"%TEMP%\\x")));
    ASSERT_TRUE(scratch.CreateSubKey(relative + L"\\Empty"));
}

// One value's type and bytes, read through the plain registry functions.
testsupport::Bytes ValueBytes(const ScratchKey& scratch, const std::wstring& relative, const wchar_t* name,
                              DWORD* type = nullptr)
{
    BYTE data[4096];
    DWORD size = sizeof(data);
    if (RegGetValueW(scratch.Key(), relative.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type, data, &size) !=
        ERROR_SUCCESS)
        return {};
    return testsupport::Bytes(data, data + size);
}

// A main window with a status bar, so that what the registry layer puts there can be read.
class StatusBarWindow {
public:
    StatusBarWindow() : m_previous(AfxGetApp()->m_pMainWnd)
    {
        m_frame.CreateEx(0, CWnd::RegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                         nullptr);
        m_bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD, 0, 0, 0, 0, m_frame.m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_STATUS_BAR)), nullptr, nullptr);
        AfxGetApp()->m_pMainWnd = &m_frame;
    }
    ~StatusBarWindow()
    {
        AfxGetApp()->m_pMainWnd = m_previous;
        m_frame.DestroyWindow();
    }
    StatusBarWindow(const StatusBarWindow&) = delete;
    StatusBarWindow& operator=(const StatusBarWindow&) = delete;

    std::wstring Text() const
    {
        wchar_t text[512] = {};
        if (LOWORD(SendMessageW(m_bar, SB_GETTEXTLENGTHW, 0, 0)) < 512)
            SendMessageW(m_bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }

private:
    CWnd* m_previous;
    CWnd m_frame;
    HWND m_bar = nullptr;
};

}  // namespace

TEST(CopyNames, CreateUniqueSubKeyTriesTheBaseAndNinetyNineNumbers)
{
    auto numbered = [](int from, int to) {
        std::vector<std::wstring> names;
        for (int i = from; i <= to; ++i)
            names.push_back(L"New Key " + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
        return names;
    };
    struct Case {
        std::vector<std::wstring> existing;
        const wchar_t* created;  // null: every name is taken
    };
    std::vector<std::wstring> upTo98 = numbered(1, 98);
    upTo98.push_back(L"new key");
    std::vector<std::wstring> all = upTo98;
    all.push_back(L"NEW KEY 99");
    const Case cases[] = {
        {{}, L"New Key"},
        {{L"New Key"}, L"New Key 01"},
        {{L"NEW KEY", L"new key 01", L"New Key 03"}, L"New Key 02"},
        {upTo98, L"New Key 99"},
        {all, nullptr},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"Unique");
        for (const std::wstring& name : c.existing)
            ASSERT_TRUE(scratch.CreateSubKey(name));
        CEzReg key(scratch.Path());
        std::wstring created = L"unchanged";
        EXPECT_EQ(c.created != nullptr, key.CreateUniqueSubKey(L"New Key", created) != FALSE);
        if (c.created != nullptr) {
            EXPECT_EQ(c.created, created);
            EXPECT_EQ(c.existing.size() + 1, SubKeyNames(scratch, L"").size());
        } else {
            EXPECT_EQ(L"unchanged", created);
            EXPECT_EQ(c.existing.size(), SubKeyNames(scratch, L"").size());
        }
    }
}

TEST(CopyNames, CreateUniqueSubKeyRefusesWhatWouldNotBeOneNewKey)
{
    ScratchKey scratch(L"UniqueRefused");
    CEzReg key(scratch.Path());
    std::wstring created = L"unchanged";
    for (const std::wstring& base : {std::wstring(L"A\\B"), std::wstring(), std::wstring(256, L'k')})
        EXPECT_FALSE(key.CreateUniqueSubKey(base.c_str(), created));
    CEzReg computer(L"");
    EXPECT_FALSE(computer.CreateUniqueSubKey(L"New Key", created));
    EXPECT_EQ(L"unchanged", created);
    EXPECT_EQ((Dump{L"K \\"}), testsupport::DumpKey(scratch.Key(), L""));
}

TEST(CopyNames, MakeUniqueSubKeyNameCountsFromTwoAndCreatesNothing)
{
    struct Case {
        std::vector<std::wstring> existing;
        const wchar_t* expected;
    };
    std::vector<std::wstring> many = {L"Run"};
    for (int n = 2; n <= 11; ++n)
        many.push_back(L"Run." + std::to_wstring(n));
    const Case cases[] = {
        {{}, L"Run"},
        {{L"Run"}, L"Run.2"},
        {{L"run", L"RUN.2"}, L"Run.3"},
        {{L"Run.2"}, L"Run"},
        {many, L"Run.12"},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"UniqueName");
        for (const std::wstring& name : c.existing)
            ASSERT_TRUE(scratch.CreateSubKey(name));
        CEzReg key(scratch.Path());
        std::wstring name;
        key.MakeUniqueSubKeyName(L"Run", name);
        EXPECT_EQ(c.expected, name);
        EXPECT_EQ(c.existing.size(), SubKeyNames(scratch, L"").size());
    }
}

TEST(CheckCopyTarget, RefusesTheRootsThatHoldNoKeysAndTheSourcesOwnSubtree)
{
    ScratchKey scratch(L"Target");
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\B"));
    ASSERT_TRUE(scratch.CreateSubKey(L"AB"));
    const std::wstring a = scratch.Path() + L"\\A";
    const std::wstring lowerA = L"current_user\\" + scratch.SubPath() + L"\\a";
    struct Case {
        std::wstring destination;
        std::wstring source;
        const wchar_t* refusal;  // "" = allowed
    };
    const Case cases[] = {
        {L"", a, L"LocalMachine and Users don't allow subkey creation"},
        {L"LOCAL_MACHINE", a, L"LocalMachine and Users don't allow subkey creation"},
        {L"local_machine", a, L"LocalMachine and Users don't allow subkey creation"},
        {L"Users", a, L"LocalMachine and Users don't allow subkey creation"},
        {a, a, L"The destination key is a child of the source key"},
        {lowerA + L"\\b", a, L"The destination key is a child of the source key"},
        {a + L"\\B", lowerA, L"The destination key is a child of the source key"},
        {scratch.Path() + L"\\AB", a, L""},
        {scratch.Path(), a, L""},
    };
    for (const Case& c : cases) {
        CEzReg destination(c.destination);
        std::wstring error = L"unchanged";
        EXPECT_EQ(*c.refusal == L'\0', destination.CheckCopyTarget(c.source.c_str(), error) != FALSE)
            << c.destination;
        EXPECT_EQ(c.refusal, error) << c.destination;
    }
    // Every guard key is gone again.
    const Dump after = testsupport::DumpKey(scratch.Key(), L"");
    EXPECT_EQ((Dump{L"K \\", L"K \\A", L"K \\AB", L"K \\A\\B"}), after);
}

TEST(CheckCopyTarget, FindsTheDestinationInsideTheSourceUnderAnotherRoot)
{
    const std::wstring sid = testsupport::CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    ScratchKey scratch(L"Alias");
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\B"));
    const std::wstring source = scratch.Path() + L"\\A";
    // The same key B, reached as USERS\<sid>\Software\... with the root in another case.
    const std::wstring alias = L"users\\" + sid + L"\\" + scratch.SubPath() + L"\\A\\B";
    ASSERT_TRUE(CEzReg::KeyExists(alias.c_str()));

    StatusBarWindow window;
    CEzReg destination(alias);
    std::wstring error;
    EXPECT_FALSE(destination.CheckCopyTarget(source.c_str(), error));
    EXPECT_EQ(L"The source and destination keys are related so that recursive copy is not allowed.", error);
    CEzReg pasteTarget(alias);
    EXPECT_FALSE(pasteTarget.PasteKey(source.c_str(), TRUE));
    EXPECT_EQ(error, window.Text());
    EXPECT_EQ((Dump{L"K \\", L"K \\A", L"K \\A\\B"}), testsupport::DumpKey(scratch.Key(), L""));
}

TEST(CheckCopyTarget, GuardNameIsMadeUniqueAndTheGuardKnownByWhatItHolds)
{
    ScratchKey scratch(L"Guard");
    const std::wstring guard01 = std::wstring(kGuard) + L" 01";
    struct Case {
        std::vector<std::wstring> destinationKeys;  // below Dest
        std::vector<std::wstring> sourceKeys;       // below Src
        const wchar_t* refusal;
    };
    std::vector<std::wstring> allGuards = {kGuard};
    for (int i = 1; i <= 99; ++i)
        allGuards.push_back(std::wstring(kGuard) + (i < 10 ? L" 0" : L" ") + std::to_wstring(i));
    const Case cases[] = {
        // The guard's name differs from a source key's only in case: no relation.
        {{}, {L"Deep\\tolvaren-copykey-infinite-recursion-guard"}, L""},
        // The base is taken in the destination, so the guard is "... 01"; a source
        // key of exactly that name is still not the guard, which the test knows by
        // what it wrote into it.
        {{kGuard}, {L"Deep\\" + guard01}, L""},
        {allGuards, {}, L"Failed to create subkey of the destination key."},
    };
    for (const Case& c : cases) {
        ScratchKey dest(L"Guard\\Dest");
        ScratchKey src(L"Guard\\Src");
        for (const std::wstring& name : c.destinationKeys)
            ASSERT_TRUE(dest.CreateSubKey(name));
        for (const std::wstring& name : c.sourceKeys)
            ASSERT_TRUE(src.CreateSubKey(name));
        const Dump destBefore = testsupport::DumpKey(dest.Key(), L"");
        CEzReg destination(dest.Path());
        std::wstring error;
        EXPECT_EQ(*c.refusal == L'\0', destination.CheckCopyTarget(src.Path().c_str(), error) != FALSE);
        EXPECT_EQ(c.refusal, error);
        EXPECT_EQ(destBefore, testsupport::DumpKey(dest.Key(), L""));
    }
}

TEST(CopyTreeTo, CopiesIntoANewKeyAndMergesIntoAnExistingOne)
{
    ScratchKey scratch(L"CopyTree");
    BuildSample(scratch, L"Src");
    const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");

    CEzReg key(scratch.Path() + L"\\Src");
    ASSERT_TRUE(key.CopyTreeTo(scratch.Key(), L"New"));
    EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"New"));

    // An existing key keeps what the copy does not bring, and takes what it brings.
    ASSERT_TRUE(scratch.SetDword(L"Merge", L"Count", 1));
    ASSERT_TRUE(scratch.SetDword(L"Merge", L"Own", 2));
    ASSERT_TRUE(scratch.SetDword(L"Merge\\Child", L"OwnChild", 3));
    ASSERT_TRUE(scratch.CreateSubKey(L"Merge\\Other"));
    ASSERT_TRUE(key.CopyTreeTo(scratch.Key(), L"merge"));
    Dump expected = source;
    expected.push_back(L"V \\\tOwn\t4\t02000000");
    expected.push_back(L"V \\Child\tOwnChild\t4\t03000000");
    expected.push_back(L"K \\Other");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, testsupport::DumpKey(scratch.Key(), L"Merge"));
    EXPECT_EQ((std::vector<std::wstring>{L"Merge", L"New", L"Src"}), SubKeyNames(scratch, L""));

    // A key with neither values nor subkeys is made with no rights at all.
    CEzReg empty(scratch.Path() + L"\\Src\\Empty");
    ASSERT_TRUE(empty.CopyTreeTo(scratch.Key(), L"Bare"));
    EXPECT_EQ((Dump{L"K \\"}), testsupport::DumpKey(scratch.Key(), L"Bare"));
    EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"Src"));
}

TEST(PasteKey, AsksBeforeTakingAnotherNameAndMovesOnlyWhenAsked)
{
    struct Case {
        BOOL move;
        int answer;
        BOOL copied;
        BOOL sourceKept;
    };
    const Case cases[] = {
        {FALSE, IDNO, FALSE, TRUE},
        {TRUE, IDNO, FALSE, TRUE},
        {FALSE, IDYES, TRUE, TRUE},
        {TRUE, IDYES, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"PasteKey");
        BuildSample(scratch, L"From\\Run");
        ASSERT_TRUE(scratch.CreateSubKey(L"To\\Run"));
        ASSERT_TRUE(scratch.CreateSubKey(L"To\\run.2"));
        const Dump source = testsupport::DumpKey(scratch.Key(), L"From\\Run");
        CapturedBoxes boxes(c.answer);
        CEzReg destination(scratch.Path() + L"\\To");
        std::wstring written = L"stale";
        EXPECT_TRUE(destination.PasteKey((scratch.Path() + L"\\From\\Run").c_str(), c.move, &written));
        EXPECT_EQ(c.copied ? L"Run.3" : L"", written) << "the name written, none when the user said No";
        EXPECT_EQ((std::vector<std::wstring>{L"The destination key already has a subkey named Run. The copy key name "
                                             L"will be: Run.3. \n\nDo you want to continue?"}),
                  boxes.Texts());
        ASSERT_EQ(1u, boxes.Requests().size());
        EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Requests()[0].type);
        EXPECT_EQ(c.copied != FALSE, scratch.HasSubKey(L"To\\Run.3"));
        if (c.copied) {
            EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"To\\Run.3"));
        }
        EXPECT_EQ(c.sourceKept != FALSE, scratch.HasSubKey(L"From\\Run"));
        if (c.sourceKept) {
            EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"From\\Run"));
        }
    }
}

TEST(PasteKey, KeepsTheNameWhenFreeWithoutAsking)
{
    ScratchKey scratch(L"PasteFree");
    BuildSample(scratch, L"From\\Run");
    const Dump source = testsupport::DumpKey(scratch.Key(), L"From\\Run");
    CapturedBoxes boxes(IDNO);
    ASSERT_TRUE(scratch.CreateSubKey(L"To"));
    CEzReg other(scratch.Path() + L"\\To");
    std::wstring written;
    EXPECT_TRUE(other.PasteKey((scratch.Path() + L"\\From\\Run").c_str(), FALSE, &written));
    EXPECT_EQ(L"Run", written);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"To\\Run"));
    EXPECT_EQ((std::vector<std::wstring>{L"Run"}), SubKeyNames(scratch, L"To"));
}

TEST(PasteValue, WritesUnderTheFirstFreeCopyName)
{
    struct Case {
        const wchar_t* name;
        std::vector<const wchar_t*> existing;  // values already in the destination
        const wchar_t* written;
    };
    const Case cases[] = {
        {L"Path", {}, L"Path"},
        {L"Path", {L"PATH"}, L"Path.copy"},
        {L"Path", {L"Path", L"Path.copy"}, L"Path.copy.2"},
        {L"Path", {L"Path", L"Path.copy", L"path.COPY.2"}, L"Path.copy.3"},
        {L"", {L""}, L".copy"},
        {L"", {L"", L".copy"}, L".copy.2"},
    };
    for (const Case& c : cases) {
        for (BOOL move : {FALSE, TRUE}) {
            ScratchKey scratch(L"PasteValue");
            ASSERT_TRUE(scratch.SetString(L"From", c.name, L"the data"));
            ASSERT_TRUE(scratch.SetString(L"From", L"Other", L"stays"));
            ASSERT_TRUE(scratch.CreateSubKey(L"To"));
            for (const wchar_t* name : c.existing)
                ASSERT_TRUE(scratch.SetDword(L"To", name, 7));
            const testsupport::Bytes data = ValueBytes(scratch, L"From", c.name);
            CEzReg destination(scratch.Path() + L"\\To");
            CapturedBoxes boxes;
            std::wstring written;
            EXPECT_TRUE(destination.PasteValue((scratch.Path() + L"\\From").c_str(), c.name, move, &written))
                << c.written;
            EXPECT_EQ(c.written, written);
            EXPECT_TRUE(boxes.Texts().empty());
            DWORD type = 0;
            EXPECT_EQ(data, ValueBytes(scratch, L"To", c.written, &type)) << c.written;
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
            EXPECT_EQ(c.existing.size() + 1, ValueNames(scratch, L"To").size());
            EXPECT_EQ(move ? 1u : 2u, ValueNames(scratch, L"From").size());
        }
    }
    // Into its own key: a duplicate beside the original.
    ScratchKey scratch(L"PasteValueSame");
    ASSERT_TRUE(scratch.SetString(L"K", L"v", L"x"));
    CEzReg same(scratch.Path() + L"\\K");
    EXPECT_TRUE(same.PasteValue((scratch.Path() + L"\\K").c_str(), L"v", FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"v", L"v.copy"}), ValueNames(scratch, L"K"));
    CEzReg computer(L"");
    EXPECT_FALSE(computer.PasteValue((scratch.Path() + L"\\K").c_str(), L"v", FALSE));
}

namespace {

// Failure injection. Wine grants this process nearly every right, so where a real
// denial cannot be made here, the single registry call is replaced for the length
// of one test through the seams of CopySeams.h and RegistrySeams.h.
struct SeamState {
    int setCalls = 0;
    int failSetAt = 0;       // the call (from 1) that fails; 0 = none
    bool failSetFrom = false;  // every call from failSetAt on fails, not that one only
    int createCalls = 0;
    int failCreateAt = 0;
    std::vector<std::wstring> refusedDeletes;  // key names whose deletion fails
    // Key names whose deletion fails once a write has failed: the cleanup's, not
    // the deletions of the operation before it.
    std::vector<std::wstring> refusedDeletesOnceFailed;
    std::function<void()> onFirstSet;
};
SeamState g_seam;
const LONG kInjected = ERROR_CANTWRITE;

LONG WINAPI SetValueSeam(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    const int call = ++g_seam.setCalls;
    if (call == 1 && g_seam.onFirstSet)
        g_seam.onFirstSet();
    if (g_seam.failSetAt != 0 && (call == g_seam.failSetAt || (g_seam.failSetFrom && call > g_seam.failSetAt))) {
        g_seam.refusedDeletes.insert(g_seam.refusedDeletes.end(), g_seam.refusedDeletesOnceFailed.begin(),
                                     g_seam.refusedDeletesOnceFailed.end());
        g_seam.refusedDeletesOnceFailed.clear();
        return kInjected;
    }
    return RegSetValueExW(key, name, reserved, type, data, size);
}

LONG WINAPI CreateKeySeam(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    if (++g_seam.createCalls == g_seam.failCreateAt)
        return kInjected;
    return RegCreateKeyExW(parent, name, reserved, keyClass, options, access, security, key, disposition);
}

LONG WINAPI DeleteKeySeam(HKEY parent, LPCWSTR name, REGSAM access, DWORD reserved)
{
    // Objects built from a path delete by their whole subkey text: compare the leaf.
    const std::wstring text = name;
    const std::wstring leaf = text.substr(text.rfind(L'\\') + 1);
    for (const std::wstring& refused : g_seam.refusedDeletes) {
        if (refused == leaf)
            return ERROR_KEY_DELETED;  // not a denial: no offer to take the keys over
    }
    return seams::DeleteKeyNotFollowingLink(parent, name, access, reserved);
}

class Seams {
public:
    explicit Seams(SeamState state)
    {
        g_seam = std::move(state);
        seams::g_pfnCopySetValue = SetValueSeam;
        seams::g_pfnCopyCreateKey = CreateKeySeam;
        seams::g_pfnRegDeleteKeyEx = DeleteKeySeam;
    }
    ~Seams()
    {
        seams::g_pfnCopySetValue = m_setValue;
        seams::g_pfnCopyCreateKey = m_createKey;
        seams::g_pfnRegDeleteKeyEx = m_deleteKey;
        g_seam = SeamState();
    }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

private:
    const seams::RegSetValueExFn m_setValue = seams::g_pfnCopySetValue;
    const seams::RegCreateKeyExFn m_createKey = seams::g_pfnCopyCreateKey;
    const decltype(seams::g_pfnRegDeleteKeyEx) m_deleteKey = seams::g_pfnRegDeleteKeyEx;
};

// Gives a key an access list for the length of a test (for real: Wine checks
// access lists when a key is opened) and a full one back at the end, so that the
// scratch key can be removed.
class KeyAccess {
public:
    KeyAccess(const ScratchKey& scratch, const std::wstring& relative, const wchar_t* sddl)
        : m_parent(scratch.Key()), m_relative(relative)
    {
        m_ok = Apply(sddl);
    }
    ~KeyAccess() { Apply(L"D:(A;OICI;KA;;;WD)"); }
    KeyAccess(const KeyAccess&) = delete;
    KeyAccess& operator=(const KeyAccess&) = delete;
    bool Applied() const { return m_ok; }

private:
    bool Apply(const wchar_t* sddl)
    {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            return false;
        HKEY key = nullptr;
        bool ok = RegOpenKeyExW(m_parent, m_relative.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS;
        if (ok) {
            ok = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        LocalFree(descriptor);
        return ok;
    }
    HKEY m_parent;
    std::wstring m_relative;
    bool m_ok = false;
};

}  // namespace

TEST(RenameSubKey, RenamesByCopyAndDeleteAndRefusesBadNames)
{
    const std::wstring longest(255, L'k');
    struct Case {
        const wchar_t* from;
        std::wstring to;
        std::vector<const wchar_t*> siblings;
        BOOL result;
        std::vector<std::wstring> namesAfter;  // the parent's subkeys, sorted
        const wchar_t* box;                    // "" = none
    };
    const Case cases[] = {
        {L"Abc", L"Def", {}, TRUE, {L"Def"}, L""},
        {L"Abc", L"ABC", {}, TRUE, {L"ABC"}, L""},
        {L"Abc", L"aBC", {L"X"}, TRUE, {L"X", L"aBC"}, L""},
        {L"Abc", L"Abc", {}, TRUE, {L"Abc"}, L""},
        {L"Abc", L"Def", {L"DEF"}, FALSE, {L"Abc", L"DEF"}, L""},
        {L"Abc", longest, {}, TRUE, {longest}, L""},
        {L"Abc", longest + L"k", {}, FALSE, {L"Abc"}, L"A key name cannot be longer than 255 characters."},
        {L"Abc", L"A\\b", {}, FALSE, {L"Abc"}, L"A key name cannot contain a backslash (\\)."},
        {L"Abc", L"", {}, FALSE, {L"Abc"}, L"A key name cannot be empty."},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"RenameKey");
        for (const wchar_t* sibling : c.siblings)
            ASSERT_TRUE(scratch.CreateSubKey(sibling));
        BuildSample(scratch, c.from);
        const Dump content = testsupport::DumpKey(scratch.Key(), c.from);
        CapturedBoxes boxes;
        CEzReg parent(scratch.Path());
        EXPECT_EQ(c.result, parent.RenameSubKey(c.from, c.to.c_str())) << c.to;
        // A taken name, and only that, is told to the caller by its own code.
        const bool taken = !c.siblings.empty() && !c.result;
        EXPECT_EQ(taken, parent.m_lError == ERROR_ALREADY_EXISTS) << c.to;
        EXPECT_EQ(c.namesAfter, SubKeyNames(scratch, L"")) << c.to;
        EXPECT_EQ(content, testsupport::DumpKey(scratch.Key(), c.result ? c.to : c.from)) << c.to;
        if (*c.box == L'\0') {
            EXPECT_TRUE(boxes.Texts().empty()) << c.to;
        } else {
            EXPECT_EQ(std::vector<std::wstring>{c.box}, boxes.Texts());
            EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), boxes.Requests()[0].type);
        }
    }
}

TEST(RenameSubKey, ParentThatCannotBeWrittenIsReportedWithTheSystemsReason)
{
    ScratchKey scratch(L"RenameDenied");
    BuildSample(scratch, L"Parent\\Abc");
    const Dump before = testsupport::DumpKey(scratch.Key(), L"Parent");
    KeyAccess readOnly(scratch, L"Parent", L"D:P(A;;KR;;;WD)");  // for real: Wine checks it on open
    ASSERT_TRUE(readOnly.Applied());
    CapturedBoxes boxes;
    for (const wchar_t* newName : {L"Def", L"ABC"}) {
        CEzReg parent(scratch.Path() + L"\\Parent");
        EXPECT_FALSE(parent.RenameSubKey(L"Abc", newName));
        EXPECT_EQ(ERROR_ACCESS_DENIED, parent.m_lError);
    }
    const std::wstring expected =
        L"Unable to rename this key. Try run as Administrator option.\n" + SystemErrorText(ERROR_ACCESS_DENIED);
    ASSERT_EQ(2u, boxes.Texts().size());
    for (const std::wstring& text : boxes.Texts())
        EXPECT_EQ(0u, text.find(expected)) << text;  // the system's text may end in a line break
    EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L"Parent"));
}

TEST(RenameSubKey, CaseOnlyRenameGoesThroughAFreeTemporaryName)
{
    struct Case {
        std::vector<const wchar_t*> siblings;
        const wchar_t* temporary;
    };
    const Case cases[] = {
        {{}, L"x"},
        {{L"X"}, L"xx"},
        {{L"x", L"XX"}, L"xxx"},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"RenameCase");
        for (const wchar_t* sibling : c.siblings)
            ASSERT_TRUE(scratch.CreateSubKey(sibling));
        BuildSample(scratch, L"Abc");
        // While the first value is written, the copy's key is the temporary one.
        std::vector<std::wstring> during;
        SeamState state;
        state.onFirstSet = [&] { during = SubKeyNames(scratch, L""); };
        Seams injected(state);
        CEzReg parent(scratch.Path());
        EXPECT_TRUE(parent.RenameSubKey(L"Abc", L"ABC"));
        EXPECT_NE(during.end(), std::find(during.begin(), during.end(), std::wstring(c.temporary)));
        std::vector<std::wstring> expected(c.siblings.begin(), c.siblings.end());
        expected.push_back(L"ABC");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, SubKeyNames(scratch, L""));
    }
}

TEST(RenameValue, RenamesAndRefusesTakenAndOverlongNames)
{
    const std::wstring longest(16383, L'v');
    struct Case {
        const wchar_t* from;
        std::wstring to;
        BOOL result;
        std::vector<std::wstring> namesAfter;
        std::wstring box;
    };
    const Case cases[] = {
        {L"v", L"w", TRUE, {L"b", L"w"}, L""},
        {L"v", L"V", TRUE, {L"V", L"b"}, L""},
        {L"v", L"v", TRUE, {L"b", L"v"}, L""},
        {L"v", L"B", FALSE, {L"b", L"v"}, L"Value B already exists."},
        {L"v", longest, TRUE, {L"b", longest}, L""},
        {L"v", longest + L"v", FALSE, {L"b", L"v"}, L"A value name cannot be longer than 16383 characters."},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"RenameValue");
        ASSERT_TRUE(scratch.SetValue(L"", L"v", REG_BINARY, "\x01\x02\x03", 3));
        ASSERT_TRUE(scratch.SetDword(L"", L"b", 9));
        CapturedBoxes boxes;
        CEzReg key(scratch.Path());
        EXPECT_EQ(c.result, key.RenameValue(c.from, c.to.c_str()));
        EXPECT_EQ(c.namesAfter, ValueNames(scratch, L""));
        DWORD type = 0;
        EXPECT_EQ((testsupport::Bytes{1, 2, 3}), ValueBytes(scratch, L"", c.result ? c.to.c_str() : c.from, &type));
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.Texts().empty());
        } else {
            EXPECT_EQ(std::vector<std::wstring>{c.box}, boxes.Texts());
            EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), boxes.Requests()[0].type);
        }
    }
}

// String data of an even size without a terminator: the registry adds one when the
// unit after the data written reads as zero. A rename and a copy keep the exact bytes.
TEST(RenameValue, StringDataWithoutATerminatorKeepsItsSize)
{
    const std::wstring text = L"%x%";
    const testsupport::Bytes data = testsupport::Utf16(text);
    for (DWORD type : {DWORD{REG_SZ}, DWORD{REG_EXPAND_SZ}, DWORD{REG_MULTI_SZ}}) {
        for (const wchar_t* to : {L"w", L"V"}) {
            SCOPED_TRACE(std::to_string(type) + (to[0] == L'V' ? " letter case" : " other name"));
            ScratchKey scratch(L"RenameUnterminated");
            // Written from a buffer whose next unit is not zero, so that it is stored as given.
            const std::wstring padded = text + L"!";
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(scratch.Key(), L"v", 0, type,
                                                    reinterpret_cast<const BYTE*>(padded.data()), 6));
            ASSERT_EQ(data, ValueBytes(scratch, L"", L"v", nullptr));
            CEzReg key(scratch.Path());
            ASSERT_TRUE(key.RenameValue(L"v", to));
            DWORD stored = 0;
            EXPECT_EQ(data, ValueBytes(scratch, L"", to, &stored));
            EXPECT_EQ(type, stored);
            ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
            CEzReg source(scratch.Path());
            CEzReg dest(scratch.Path() + L"\\Dest");
            ASSERT_TRUE(dest.EnsureOpen(KEY_SET_VALUE));
            ASSERT_TRUE(source.CopyValueTo(to, dest.m_hKey, L"copy"));
            EXPECT_EQ(data, ValueBytes(scratch, L"Dest", L"copy", nullptr));
        }
    }
}

// Each operation that fails part-way leaves the source exactly as it was (names,
// types and bytes of every key and value), and says so: FALSE, and for some a
// message. Sources are Src (the sample tree, plus what a case adds) below the
// scratch key; moves and pastes go into Dest.
TEST(CopyFailure, NothingIsLostWhenAnOperationFailsPartWay)
{
    struct Case {
        const wchar_t* what;
        // Makes the failure: a value in the source that cannot be read, or an
        // access list or seam, which lives until the operation is done.
        std::function<std::shared_ptr<void>(const ScratchKey&)> inject;
        std::function<BOOL(const ScratchKey&)> run;
        // Checks what the user was told beyond the result: boxes and the status bar.
        std::function<void(const ScratchKey&, const CapturedBoxes&, const std::wstring&)> told;
    };
    auto pasteMove = [](const ScratchKey& scratch) {
        CEzReg destination(scratch.Path() + L"\\Dest");
        return destination.PasteKey((scratch.Path() + L"\\Src").c_str(), TRUE);
    };
    auto rename = [](const ScratchKey& scratch) {
        CEzReg parent(scratch.Path());
        return parent.RenameSubKey(L"Src", L"Renamed");
    };
    auto renameCase = [](const ScratchKey& scratch) {
        CEzReg parent(scratch.Path());
        return parent.RenameSubKey(L"Src", L"SRC");
    };
    auto withSeams = [](SeamState state) { return std::shared_ptr<void>(std::make_shared<Seams>(std::move(state))); };
    auto nothingShown = [](const ScratchKey&, const CapturedBoxes& boxes, const std::wstring&) {
        EXPECT_TRUE(boxes.Texts().empty());
    };
    const Case cases[] = {
        {L"move into a key without write access (real)",
         [](const ScratchKey& scratch) {
             auto access = std::make_shared<KeyAccess>(scratch, L"Dest", L"D:P(A;;KR;;;WD)");
             EXPECT_TRUE(access->Applied());
             return std::shared_ptr<void>(access);
         },
         pasteMove,
         [](const ScratchKey&, const CapturedBoxes& boxes, const std::wstring& status) {
             EXPECT_TRUE(boxes.Texts().empty());
             EXPECT_EQ(L"Failed to create subkey of the destination key.", status);
         }},
        {L"copy merging into an existing key without write access (real)",
         [](const ScratchKey& scratch) {
             auto access = std::make_shared<KeyAccess>(scratch, L"Dest", L"D:P(A;;KR;;;WD)");
             EXPECT_TRUE(access->Applied());
             return std::shared_ptr<void>(access);
         },
         [](const ScratchKey& scratch) {
             CEzReg source(scratch.Path() + L"\\Src");
             return source.CopyTreeTo(scratch.Key(), L"Dest");
         },
         nothingShown},
        // Wine reads back every value name it stores: the enumeration's one call
        // refuses the value through its seam, as it would for a name no buffer holds.
        {L"move of a key holding a value that cannot be read (seam)",
         [](const ScratchKey& scratch) {
             EXPECT_TRUE(scratch.SetDword(L"Src\\Child", (std::wstring(600, L'n') + testsupport::kUnreadableMark).c_str(), 5));
             return std::shared_ptr<void>(std::make_shared<testsupport::UnreadableValues>());
         },
         pasteMove, nothingShown},
        {L"rename of a key holding a value that cannot be read (seam)",
         [](const ScratchKey& scratch) {
             EXPECT_TRUE(scratch.SetDword(L"Src", (std::wstring(600, L'n') + testsupport::kUnreadableMark).c_str(), 5));
             return std::shared_ptr<void>(std::make_shared<testsupport::UnreadableValues>());
         },
         rename, nothingShown},
        {L"move of a key holding a subkey that cannot be opened (real: an empty access list)",
         [](const ScratchKey& scratch) {
             auto access = std::make_shared<KeyAccess>(scratch, L"Src\\Child", L"D:P");
             EXPECT_TRUE(access->Applied());
             return std::shared_ptr<void>(access);
         },
         pasteMove, nothingShown},
        {L"rename of a key holding a subkey that cannot be opened (real)",
         [](const ScratchKey& scratch) {
             return std::shared_ptr<void>(std::make_shared<KeyAccess>(scratch, L"Src\\Child\\Grand", L"D:P"));
         },
         rename, nothingShown},
        {L"move whose third value write fails (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.failSetAt = 3}); }, pasteMove, nothingShown},
        {L"rename whose last value write fails (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.failSetAt = 7}); }, rename, nothingShown},
        {L"move whose subkey cannot be created (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.failCreateAt = 2}); }, pasteMove, nothingShown},
        {L"move whose delete fails (seam)",
         [=](const ScratchKey&) {
             return withSeams(SeamState{.refusedDeletes = {L"Grand", L"Child", L"Empty", L"Src"}});
         },
         pasteMove,
         [](const ScratchKey& scratch, const CapturedBoxes& boxes, const std::wstring&) {
             // The copy is whole, and the user is told that the source stays.
             EXPECT_EQ(testsupport::DumpKey(scratch.Key(), L"Src"), testsupport::DumpKey(scratch.Key(), L"Dest\\Src"));
             ASSERT_EQ(1u, boxes.Texts().size());
             EXPECT_EQ(0u, boxes.Texts()[0].find(L"Delete failed. Try run as Administrator option.\n"));
         }},
        {L"rename whose delete fails (seam)",
         [=](const ScratchKey&) {
             return withSeams(SeamState{.refusedDeletes = {L"Grand", L"Child", L"Empty", L"Src"}});
         },
         rename, nothingShown},
        {L"case-only rename whose copy to the temporary key fails (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.failSetAt = 2}); }, renameCase, nothingShown},
        {L"case-only rename whose copy to the new name fails (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.failSetAt = 7 + 2}); }, renameCase, nothingShown},
        {L"case-only rename whose delete of the original fails after its subkeys went (seam)",
         [=](const ScratchKey&) { return withSeams(SeamState{.refusedDeletes = {L"Src"}}); }, renameCase,
         nothingShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.what, c.what + wcslen(c.what)));
        ScratchKey scratch(L"Failure");
        BuildSample(scratch, L"Src");
        ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
        ASSERT_EQ(7, ValueCount(testsupport::DumpKey(scratch.Key(), L"Src")));
        Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
        BOOL result = TRUE;
        {
            StatusBarWindow window;
            CapturedBoxes boxes;
            {
                std::shared_ptr<void> injected = c.inject(scratch);
                // A value added to make the failure belongs to the source; a key
                // made unreadable is compared with what it held before.
                const Dump injectedDump = testsupport::DumpKey(scratch.Key(), L"Src");
                if (ValueCount(injectedDump) > ValueCount(before))
                    before = injectedDump;
                result = c.run(scratch);
            }
            c.told(scratch, boxes, window.Text());
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L"Src"));
        // No temporary key of a case-only rename is left behind, and no part copy:
        // only a copy that was whole stays, beside a source that could not go.
        EXPECT_FALSE(scratch.HasSubKey(L"x"));
        if (wcsstr(c.what, L"whose delete fails") == nullptr) {
            EXPECT_FALSE(scratch.HasSubKey(L"Renamed"));
            EXPECT_FALSE(scratch.HasSubKey(L"Dest\\Src"));
        }
    }
}

TEST(CopyFailure, CaseOnlyValueRenameWritesTheValueBackWhenTheWriteFails)
{
    ScratchKey scratch(L"ValueCase");
    std::vector<BYTE> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i % 251);
    ASSERT_TRUE(scratch.SetValue(L"", L"value", REG_BINARY, data.data(), static_cast<DWORD>(data.size())));
    const Dump before = testsupport::DumpKey(scratch.Key(), L"");
    Seams injected(SeamState{.failSetAt = 1});
    CEzReg key(scratch.Path());
    EXPECT_FALSE(key.RenameValue(L"value", L"VALUE"));
    EXPECT_EQ(kInjected, key.m_lError);
    EXPECT_EQ(2, g_seam.setCalls);  // the failed write and the one that put the value back
    EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L""));
}

// What a failed operation could neither remove nor put back is named, with the key
// that holds everything. BuildSample's seven values are written Grand's first, then
// Child's, then Src's five: a case-only rename's copy to x makes writes 1 to 7, its
// copy to the new spelling 8 to 14, and a copy back to the old spelling the next.
TEST(CopyFailure, WhatCouldNotBeRemovedOrPutBackIsNamed)
{
    const wchar_t surelyPartial[] =
        L"Unable to rename this key. All its content is kept in the key %s; the key %s holds only part of it.";
    const wchar_t maybePartial[] =
        L"Unable to rename this key. All its content is kept in the key %s; the key %s may hold only part of it.";
    struct Case {
        const char* what;
        SeamState seams;
        const wchar_t* box;      // a case-only rename's box, with the whole and the partial key; null: a paste
        const wchar_t* whole;    // the key that holds all of Src afterwards
        const wchar_t* partial;  // the key that holds part of it
    };
    const Case cases[] = {
        {"paste whose part copy cannot be removed",
         SeamState{.failSetAt = 2, .refusedDeletesOnceFailed = {L"Grand"}}, nullptr, L"Src", L"Dest\\Src"},
        {"case-only rename whose copy to the new spelling and whose copy back both fail",
         SeamState{.failSetAt = 7 + 2, .failSetFrom = true}, surelyPartial, L"x", L"Src"},
        {"case-only rename whose part copy under the new spelling cannot be removed",
         SeamState{.failSetAt = 7 + 2, .refusedDeletesOnceFailed = {L"Grand"}}, surelyPartial, L"x", L"SRC"},
        {"case-only rename whose original cannot go and whose copy back fails",
         SeamState{.failSetAt = 7 + 1, .failSetFrom = true, .refusedDeletes = {L"Src"}}, maybePartial, L"x", L"Src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey scratch(L"FailureLeft");
        BuildSample(scratch, L"Src");
        ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
        const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
        CapturedBoxes boxes;
        std::wstring failure;
        {
            Seams injected(c.seams);
            if (c.box != nullptr) {
                CEzReg parent(scratch.Path());
                EXPECT_FALSE(parent.RenameSubKey(L"Src", L"SRC"));
                failure = parent.m_strFailure;
            } else {
                CEzReg destination(scratch.Path() + L"\\Dest");
                EXPECT_FALSE(destination.PasteKey((scratch.Path() + L"\\Src").c_str(), FALSE));
                failure = destination.m_strFailure;
            }
        }
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), c.whole));
        const Dump partial = testsupport::DumpKey(scratch.Key(), c.partial);
        EXPECT_FALSE(partial.empty());
        EXPECT_NE(before, partial);
        const std::wstring whole = scratch.Path() + L"\\" + c.whole;
        const std::wstring part = scratch.Path() + L"\\" + c.partial;
        if (c.box != nullptr) {
            EXPECT_TRUE(failure.empty());
            EXPECT_EQ(std::vector<std::wstring>{Format(c.box, whole.c_str(), part.c_str())}, boxes.Texts());
        } else {
            // The copy stopped at Child, whose value could not be written.
            EXPECT_EQ(Format(LoadStr(IDS_PART_COPY_LEFT).c_str(), (whole + L"\\Child").c_str(),
                             SystemErrorText(kInjected).c_str(), part.c_str()),
                      failure);
            EXPECT_TRUE(boxes.Texts().empty());
        }
    }
}

// A case-only rename that failed but put the key back whole says so: the caller shows
// the text, where an empty one would let the old name come back without a word.
TEST(CopyFailure, ACaseOnlyRenamePutBackWholeSaysWhy)
{
    struct Case {
        const char* what;
        SeamState seams;
        LONG error;  // the failure the text names
    };
    const Case cases[] = {
        {"its copy to the new spelling fails", SeamState{.failSetAt = 7 + 2}, kInjected},
        {"its original cannot go, and is completed again", SeamState{.refusedDeletes = {L"Src"}}, ERROR_KEY_DELETED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey scratch(L"CasePutBack");
        BuildSample(scratch, L"Src");
        const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
        CapturedBoxes boxes;
        CEzReg parent(scratch.Path());
        {
            Seams injected(c.seams);
            EXPECT_FALSE(parent.RenameSubKey(L"Src", L"SRC"));
        }
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L"Src"));
        EXPECT_EQ(std::vector<std::wstring>{L"Src"}, SubKeyNames(scratch, L""));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(Format(L"Unable to rename this key.\n%s\nIt was put back whole under its old name %s.",
                         SystemErrorText(static_cast<DWORD>(c.error)).c_str(), (scratch.Path() + L"\\Src").c_str()),
                  parent.m_strFailure);
    }
}
