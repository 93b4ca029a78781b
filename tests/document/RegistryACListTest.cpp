#include "document/RegistryACList.h"

#include "core/Options.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegistrySeams.h"
#include "registry/SubKeyNames.h"
#include "tests/TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ScratchKey;

const std::vector<std::wstring> kRootNames = {L"CLASSES_ROOT", L"CURRENT_CONFIG", L"CURRENT_USER", L"LOCAL_MACHINE",
                                              L"USERS"};

// Each text of a list with a text put in front.
std::vector<std::wstring> Prefixed(const std::wstring& front, const std::vector<std::wstring>& names)
{
    std::vector<std::wstring> result;
    for (const std::wstring& name : names)
        result.push_back(front + name);
    return result;
}

// The subkey names of a key, as the registry lists them.
std::vector<std::wstring> SubKeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.push_back(name);
    }
}

LONG QueryInfo(HKEY key)
{
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
}

// A list held by one reference, given back at the end of the scope.
class ListRef {
public:
    explicit ListRef(const wchar_t* prefix, std::shared_ptr<CRegistryACListGroup> group = nullptr)
        : m_list(new CRegistryACList(prefix, std::move(group)))
    {
        m_list->AddRef();
    }
    explicit ListRef(IEnumString* adopted) : m_list(static_cast<CRegistryACList*>(adopted)) {}
    ~ListRef()
    {
        if (m_list != nullptr)
            m_list->Release();
    }
    ListRef(const ListRef&) = delete;
    ListRef& operator=(const ListRef&) = delete;

    CRegistryACList* operator->() const { return m_list; }
    CRegistryACList* Get() const { return m_list; }
    void Drop()
    {
        m_list->Release();
        m_list = nullptr;
    }

private:
    CRegistryACList* m_list;
};

// One Next call: its result, the out-count and the texts (which it frees).
struct Fetched {
    HRESULT result;
    ULONG count;
    std::vector<std::wstring> texts;
};

Fetched Next(IEnumString* list, ULONG count)
{
    std::vector<LPOLESTR> strings(count + 1, nullptr);
    Fetched fetched = {E_FAIL, 12345, {}};
    fetched.result = list->Next(count, strings.data(), &fetched.count);
    for (ULONG i = 0; i < fetched.count && i < count; ++i) {
        fetched.texts.push_back(strings[i]);
        CoTaskMemFree(strings[i]);
    }
    return fetched;
}

// Everything a list proposes, one text per call as the shell's multi-list asks.
std::vector<std::wstring> ReadAll(IEnumString* list)
{
    std::vector<std::wstring> texts;
    for (;;) {
        Fetched one = Next(list, 1);
        if (one.result != S_OK) {
            EXPECT_EQ(static_cast<HRESULT>(S_FALSE), one.result);
            EXPECT_EQ(0u, one.count);
            return texts;
        }
        texts.push_back(one.texts.at(0));
    }
}

// A scratch key with the subkeys Alpha, Beta and Gamma.
class RegistryACListTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
            ASSERT_TRUE(m_scratch.CreateSubKey(name));
        m_subKeys = SubKeyNames(m_scratch.Key());
        ASSERT_EQ(3u, m_subKeys.size());
    }

    // The typed form of the scratch key with a closing backslash.
    std::wstring TypedScratch() const { return L"HKEY_CURRENT_USER\\" + m_scratch.SubPath() + L"\\"; }

    ScratchKey m_scratch{L"ACList"};
    std::vector<std::wstring> m_subKeys;
};

}  // namespace

TEST(RegistryACList, QueryInterfaceGivesTheTwoViews)
{
    ListRef list(L"");
    IUnknown* unknown = static_cast<IEnumString*>(list.Get());
    const struct {
        const IID* iid;
        void* expected;
    } cases[] = {
        {&IID_IUnknown, static_cast<IEnumString*>(list.Get())},
        {&IID_IEnumString, static_cast<IEnumString*>(list.Get())},
        {&IID_IACList, static_cast<IACList*>(list.Get())},
    };
    for (const auto& c : cases) {
        void* object = nullptr;
        ASSERT_EQ(S_OK, unknown->QueryInterface(*c.iid, &object));
        EXPECT_EQ(c.expected, object);
        EXPECT_EQ(2, list->m_cRef);
        static_cast<IUnknown*>(object)->Release();
    }
    // The IACList view reaches the same object and the same identity.
    IACList* acList = static_cast<IACList*>(list.Get());
    void* identity = nullptr;
    ASSERT_EQ(S_OK, acList->QueryInterface(IID_IUnknown, &identity));
    EXPECT_EQ(static_cast<void*>(unknown), identity);
    EXPECT_EQ(1u, acList->Release());

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, unknown->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(1, list->m_cRef);
}

TEST(RegistryACList, TheLastReleaseDestroysTheList)
{
    auto group = std::make_shared<CRegistryACListGroup>();
    auto* list = new CRegistryACList(L"HKEY_", group);
    EXPECT_EQ(0, list->m_cRef);
    EXPECT_EQ(L"HKEY_", list->m_strPrefix);
    EXPECT_EQ(nullptr, list->m_pEnum);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(2u, unknown->AddRef());
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(1u, group->ReleaseHandles());
    EXPECT_EQ(0u, unknown->Release());
    EXPECT_EQ(0u, group->ReleaseHandles());  // the list has left its group
}

TEST_F(RegistryACListTest, ProposalsOfBothListsAfterEachExpansion)
{
    const std::wstring scratch = TypedScratch();
    std::vector<std::wstring> userKeys;
    {
        CEzReg user(L"CURRENT_USER");
        for (BOOL more = user.FirstSubKey(); more; more = user.NextSubKey())
            userKeys.push_back(user.m_szSubKeyName);
    }
    ASSERT_FALSE(userKeys.empty());
    const std::wstring missing = scratch + L"NoSuchKey\\";
    const struct {
        const wchar_t* expand;  // null: nothing expanded
        std::vector<std::wstring> names;
        std::vector<std::wstring> hkeyNames;
    } cases[] = {
        {nullptr, kRootNames, Prefixed(L"HKEY_", kRootNames)},
        {L"\\", Prefixed(L"\\", kRootNames), Prefixed(L"\\HKEY_", kRootNames)},
        {L"HKEY_CURRENT_USER\\", Prefixed(L"HKEY_CURRENT_USER\\", userKeys), {}},
        {scratch.c_str(), Prefixed(scratch, m_subKeys), {}},
        {L"hkcu/", Prefixed(L"hkcu/", userKeys), {}},
        {L"NoSuchRoot\\", {}, {}},
        {missing.c_str(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expand != nullptr ? c.expand : L"(nothing)");
        ListRef names(L"");
        ListRef hkeyNames(L"HKEY_");
        if (c.expand != nullptr) {
            EXPECT_EQ(S_OK, names->Expand(c.expand));
            EXPECT_EQ(S_OK, hkeyNames->Expand(c.expand));
        }
        EXPECT_EQ(c.names, ReadAll(names.Get()));
        EXPECT_EQ(c.hkeyNames, ReadAll(hkeyNames.Get()));
    }
}

TEST_F(RegistryACListTest, ExpansionKeepsThePathOfALoneCharacter)
{
    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    EXPECT_EQ(m_scratch.Path(), list->m_strPath);
    list->Expand(L"\\");
    EXPECT_EQ(L"\\", list->m_strExpand);
    EXPECT_EQ(m_scratch.Path(), list->m_strPath);
    list->Expand(L"NoSuchRoot\\");
    EXPECT_EQ(L"", list->m_strPath);
}

TEST_F(RegistryACListTest, NextCountsAndResults)
{
    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    Fetched two = Next(list.Get(), 2);
    EXPECT_EQ(S_OK, two.result);
    EXPECT_EQ(2u, two.count);
    Fetched rest = Next(list.Get(), 5);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), rest.result);
    EXPECT_EQ(1u, rest.count);
    Fetched none = Next(list.Get(), 5);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), none.result);
    EXPECT_EQ(0u, none.count);
    EXPECT_EQ(Prefixed(TypedScratch(), {m_subKeys[0], m_subKeys[1]}), two.texts);

    // Five asked where only three remain; then nothing.
    list->Reset();
    list->Expand(TypedScratch().c_str());
    Fetched three = Next(list.Get(), 5);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), three.result);
    EXPECT_EQ(3u, three.count);
    EXPECT_EQ(Prefixed(TypedScratch(), m_subKeys), three.texts);
    EXPECT_EQ(0u, Next(list.Get(), 5).count);

    // The out-count is optional when one text is asked.
    list->Expand(TypedScratch().c_str());
    LPOLESTR text = nullptr;
    ASSERT_EQ(S_OK, list->Next(1, &text, nullptr));
    EXPECT_EQ(TypedScratch() + m_subKeys[0], text);
    CoTaskMemFree(text);
}

// Names a path text cannot carry, beside the ordinary ones: a null (the text ends
// there, naming an existing sibling or no key) and control characters (the parser
// drops them). Chosen, such a proposal would open another key or none: only the
// ordinary names are offered, whether asked one at a time or together.
TEST_F(RegistryACListTest, NamesThatAPathTextCannotCarryAreLeftOut)
{
    for (const std::wstring& name : {std::wstring(L"Alpha\0more", 10), std::wstring(L"new\0key", 7)}) {
        CRegKey created;
        BOOL isNew = FALSE;
        ASSERT_EQ(ERROR_SUCCESS, CreateKeyByCountedName(m_scratch.Key(), name, KEY_READ, created, isNew));
    }
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Tab\there"));
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Beta\x01"));
    const std::vector<std::wstring> offered = Prefixed(TypedScratch(), m_subKeys);

    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    EXPECT_EQ(offered, ReadAll(list.Get()));
    list->Expand(TypedScratch().c_str());
    Fetched together = Next(list.Get(), 10);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), together.result);
    EXPECT_EQ(offered, together.texts);
    list->Expand(TypedScratch().c_str());
    EXPECT_EQ(1u, Next(list.Get(), 1).count);
    EXPECT_EQ(S_OK, list->Skip(1));
    EXPECT_EQ(Prefixed(TypedScratch(), {m_subKeys[2]}), Next(list.Get(), 5).texts);
}

TEST_F(RegistryACListTest, SkipAndReset)
{
    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), list->Skip(1));  // no enumeration yet
    EXPECT_EQ(1u, Next(list.Get(), 1).count);
    EXPECT_EQ(S_OK, list->Skip(1));
    EXPECT_EQ(Prefixed(TypedScratch(), {m_subKeys[2]}), Next(list.Get(), 1).texts);

    list->Expand(TypedScratch().c_str());
    EXPECT_EQ(1u, Next(list.Get(), 1).count);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), list->Skip(5));
    EXPECT_EQ(0u, Next(list.Get(), 1).count);

    EXPECT_EQ(S_OK, list->Reset());
    EXPECT_EQ(L"", list->m_strExpand);
    EXPECT_EQ(L"", list->m_strPath);
    EXPECT_EQ(nullptr, list->m_pEnum);
    EXPECT_EQ(kRootNames, ReadAll(list.Get()));
}

TEST_F(RegistryACListTest, ClonesContinueIndependentlyAndReleaseInAnyOrder)
{
    const std::vector<std::wstring> all = Prefixed(TypedScratch(), m_subKeys);
    const struct {
        ULONG readBefore;     // texts the source reads before it is cloned
        bool sourceFirst;     // which of the two is released first
    } cases[] = {{0, true}, {1, false}, {1, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readBefore << (c.sourceFirst ? " source first" : " clone first"));
        auto group = std::make_shared<CRegistryACListGroup>();
        ListRef source(L"", group);
        source->Expand(TypedScratch().c_str());
        if (c.readBefore > 0)
            Next(source.Get(), c.readBefore);
        IEnumString* cloned = nullptr;
        ASSERT_EQ(S_OK, source->Clone(&cloned));
        ListRef clone(cloned);
        EXPECT_EQ(1, clone->m_cRef);
        EXPECT_EQ(source->m_strPrefix, clone->m_strPrefix);
        EXPECT_EQ(source->m_strExpand, clone->m_strExpand);
        EXPECT_EQ(source->m_strPath, clone->m_strPath);
        const std::vector<std::wstring> rest(all.begin() + std::min<size_t>(c.readBefore, all.size()), all.end());
        // The clone reads one text first, and the source must still see all of its own.
        std::vector<std::wstring> fromClone = Next(clone.Get(), 1).texts;
        EXPECT_EQ(rest, ReadAll(source.Get()));
        for (const std::wstring& text : ReadAll(clone.Get()))
            fromClone.push_back(text);
        EXPECT_EQ(rest, fromClone);
        EXPECT_EQ(2u, group->ReleaseHandles());
        (c.sourceFirst ? source : clone).Drop();
        EXPECT_EQ(1u, group->ReleaseHandles());
        (c.sourceFirst ? clone : source).Drop();
        EXPECT_EQ(0u, group->ReleaseHandles());
    }
}

TEST_F(RegistryACListTest, AFailedCloneLeavesNoObject)
{
    ListRef list(L"");
    EXPECT_EQ(E_POINTER, list->Clone(nullptr));

    // The enumerated key goes away under the source: the clone cannot open it.
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Gone\\Child"));
    list->Expand((TypedScratch() + L"Gone\\").c_str());
    ASSERT_EQ(1u, Next(list.Get(), 1).count);
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_scratch.Key(), L"Gone"));
    IEnumString* cloned = reinterpret_cast<IEnumString*>(1);
    EXPECT_TRUE(FAILED(list->Clone(&cloned)));
    EXPECT_EQ(nullptr, cloned);
}

namespace {

// Makes the n-th proposal text of the scope fail to be allocated.
class FailingAllocation {
public:
    explicit FailingAllocation(int failingCall)
    {
        s_calls = 0;
        s_failingCall = failingCall;
        CRegistryACList::s_pfnAllocString = &Allocate;
    }
    ~FailingAllocation() { CRegistryACList::s_pfnAllocString = nullptr; }

private:
    static void* Allocate(SIZE_T bytes) { return ++s_calls == s_failingCall ? nullptr : CoTaskMemAlloc(bytes); }
    static inline int s_calls = 0;
    static inline int s_failingCall = 0;
};

}  // namespace

TEST_F(RegistryACListTest, AFailedAllocationStoresNothingAndStepsBack)
{
    const std::vector<std::wstring> all = Prefixed(TypedScratch(), m_subKeys);
    const struct {
        ULONG readBefore;
        int failingCall;
    } cases[] = {{0, 1}, {0, 3}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readBefore << " read, allocation " << c.failingCall << " fails");
        ListRef list(L"");
        list->Expand(TypedScratch().c_str());
        if (c.readBefore > 0)
            Next(list.Get(), c.readBefore);
        LPOLESTR strings[3] = {};
        ULONG fetched = 12345;
        {
            FailingAllocation failing(c.failingCall);
            EXPECT_EQ(E_OUTOFMEMORY, list->Next(3 - c.readBefore, strings, &fetched));
        }
        EXPECT_EQ(0u, fetched);
        for (LPOLESTR s : strings)
            EXPECT_EQ(nullptr, s);
        // The texts lost to the failure come again.
        EXPECT_EQ(std::vector<std::wstring>(all.begin() + c.readBefore, all.end()), ReadAll(list.Get()));
    }
}

TEST_F(RegistryACListTest, ReleasingTheHandlesClosesTheKeyAndStartsOver)
{
    auto group = std::make_shared<CRegistryACListGroup>();
    ListRef list(L"", group);
    list->Expand(TypedScratch().c_str());
    ASSERT_EQ(1u, Next(list.Get(), 1).count);
    IEnumString* cloned = nullptr;
    ASSERT_EQ(S_OK, list->Clone(&cloned));
    ListRef clone(cloned);
    ASSERT_NE(nullptr, list->m_pEnum);
    ASSERT_NE(nullptr, clone->m_pEnum);
    const HKEY held[] = {list->m_pEnum->m_hKey, clone->m_pEnum->m_hKey};
    for (HKEY key : held)
        ASSERT_EQ(ERROR_SUCCESS, QueryInfo(key));

    EXPECT_EQ(2u, group->ReleaseHandles());
    for (HKEY key : held)
        EXPECT_EQ(ERROR_INVALID_HANDLE, QueryInfo(key));
    EXPECT_EQ(nullptr, list->m_pEnum);
    EXPECT_EQ(nullptr, clone->m_pEnum);
    // The expansion stays; the enumeration starts again from the first subkey.
    EXPECT_EQ(Prefixed(TypedScratch(), m_subKeys), ReadAll(list.Get()));
}

TEST_F(RegistryACListTest, TheKeyIsClosedOnceTheListEnds)
{
    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    ASSERT_EQ(3u, Next(list.Get(), 3).count);
    ASSERT_NE(nullptr, list->m_pEnum);
    const HKEY held = list->m_pEnum->m_hKey;
    EXPECT_EQ(0u, Next(list.Get(), 1).count);
    EXPECT_EQ(nullptr, list->m_pEnum);
    EXPECT_EQ(ERROR_INVALID_HANDLE, QueryInfo(held));
    EXPECT_EQ(0u, Next(list.Get(), 1).count);  // and stays ended
}

TEST(RegistryACList, OneExpansionProposesEveryNameOfAKeyWithManySubkeys)
{
    // More subkeys than one reader takes alone, read one at a time as the shell does.
    ScratchKey many(L"ACListMany");
    const DWORD total = 3 * kParallelNames + 100;
    auto nameOf = [](DWORD i) {
        wchar_t name[16];
        _snwprintf_s(name, _countof(name), _TRUNCATE, L"k%05lu", i);
        return std::wstring(name);
    };
    for (DWORD i = 0; i < total; ++i)
        ASSERT_TRUE(many.CreateSubKey(nameOf(i)));
    const std::wstring typed = L"HKEY_CURRENT_USER\\" + many.SubPath() + L"\\";
    ListRef list(L"");
    list->Expand(typed.c_str());
    EXPECT_EQ(Prefixed(typed, SubKeyNames(many.Key())), ReadAll(list.Get()));

    // Skip goes past every name too.
    list->Expand(typed.c_str());
    ASSERT_EQ(1u, Next(list.Get(), 1).count);
    EXPECT_EQ(S_OK, list->Skip(total - 2));
    EXPECT_EQ(Prefixed(typed, {nameOf(total - 1)}), Next(list.Get(), 1).texts);
    EXPECT_EQ(static_cast<HRESULT>(S_FALSE), list->Skip(1));
}

TEST_F(RegistryACListTest, AKeyIsReadAgainOnlyOnceItHasChanged)
{
    CSubKeyNameCache& cache = CSubKeyNameCache::Instance();
    cache.Clear();
    ListRef list(L"");
    const struct {
        const wchar_t* step;
        const wchar_t* created;  // a subkey made before the expansion
        const wchar_t* deleted;  // one deleted before it
        int reads;               // lists read from the registry so far
    } steps[] = {
        {L"first expansion", nullptr, nullptr, 1},
        {L"unchanged", nullptr, nullptr, 1},
        {L"a subkey made", L"Delta", nullptr, 2},
        {L"unchanged again", nullptr, nullptr, 2},
        {L"a subkey deleted", nullptr, L"Beta", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.created != nullptr) {
            ASSERT_TRUE(m_scratch.CreateSubKey(step.created));
        }
        if (step.deleted != nullptr) {
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(m_scratch.Key(), step.deleted));
        }
        list->Expand(TypedScratch().c_str());
        EXPECT_EQ(Prefixed(TypedScratch(), SubKeyNames(m_scratch.Key())), ReadAll(list.Get()));
        EXPECT_EQ(step.reads, cache.ReadCount());
    }
}

namespace {

// While it lives, the subkey count and last-write time read through the seam stay
// those of its first reading (made of the one key a test expands): a subkey renamed
// by another program moves neither on its parent. (Wine cannot rename a key; a copy
// and a deletion, which is what stands for a rename here, do move both.)
class FrozenKeyStamps {
public:
    FrozenKeyStamps() { seams::g_pfnRegQueryInfoKey = Query; }
    ~FrozenKeyStamps()
    {
        seams::g_pfnRegQueryInfoKey = RegQueryInfoKeyW;
        s_frozen = false;
    }
    FrozenKeyStamps(const FrozenKeyStamps&) = delete;
    FrozenKeyStamps& operator=(const FrozenKeyStamps&) = delete;

private:
    static LONG WINAPI Query(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                             LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityLength,
                             PFILETIME lastWrite)
    {
        DWORD count = 0;
        FILETIME time = {};
        const LONG result = RegQueryInfoKeyW(key, keyClass, classLength, reserved, &count, maxSubKeyLength,
                                             maxClassLength, values, maxValueNameLength, maxValueLength,
                                             securityLength, &time);
        if (result == ERROR_SUCCESS && !s_frozen) {
            s_frozen = true;
            s_count = count;
            s_time = time;
        }
        if (subKeys != nullptr)
            *subKeys = s_count;
        if (lastWrite != nullptr)
            *lastWrite = s_time;
        return result;
    }

    static inline bool s_frozen = false;
    static inline DWORD s_count = 0;
    static inline FILETIME s_time = {};
};

}  // namespace

TEST_F(RegistryACListTest, ASubkeyRenamedElsewhereIsOfferedByItsNewNameOnly)
{
    CSubKeyNameCache::Instance().Clear();
    FrozenKeyStamps frozen;
    ListRef list(L"");
    list->Expand(TypedScratch().c_str());
    ASSERT_EQ(Prefixed(TypedScratch(), m_subKeys), ReadAll(list.Get()));

    // Renamed from a thread of its own, the way another program would.
    const std::wstring renamed = m_subKeys[1];
    std::thread([&] {
        EXPECT_TRUE(m_scratch.CreateSubKey(renamed + L" (2)"));
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(m_scratch.Key(), renamed.c_str()));
    }).join();

    list->Expand(TypedScratch().c_str());
    const std::vector<std::wstring> offered = ReadAll(list.Get());
    EXPECT_EQ(Prefixed(TypedScratch(), SubKeyNames(m_scratch.Key())), offered);
    EXPECT_EQ(0, std::count(offered.begin(), offered.end(), TypedScratch() + renamed));
}

namespace {

// A top-level window with one edit control, destroyed at the end of the scope.
class EditWindow {
public:
    EditWindow()
    {
        m_top = CreateWindowExW(0, L"STATIC", L"Autocomplete test", WS_OVERLAPPEDWINDOW, 0, 0, 600,
                                200, nullptr, nullptr, nullptr, nullptr);
        m_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 560, 24, m_top,
                                 nullptr, nullptr, nullptr);
        SetWindowSubclass(m_top, &EditWindow::CountFocusLosses, 1, reinterpret_cast<DWORD_PTR>(this));
        SetForegroundWindow(m_top);
        SetFocus(m_edit);
    }
    ~EditWindow()
    {
        RemoveWindowSubclass(m_top, &EditWindow::CountFocusLosses, 1);
        DestroyWindow(m_top);
    }
    EditWindow(const EditWindow&) = delete;
    EditWindow& operator=(const EditWindow&) = delete;

    HWND Edit() const { return m_edit; }

    // Types the text key by key into an emptied edit, as the user would. FALSE when
    // the edit lost the focus meanwhile: the test programs that run beside this one
    // share its desktop, and one that brings a window of its own to the front takes
    // the focus from this edit, whose suggestions then close as they should. The
    // caller types the text again in that case.
    bool Type(const std::wstring& text)
    {
        SetForegroundWindow(m_top);
        SetFocus(m_edit);
        Pump();
        m_focusLosses = 0;
        SetWindowTextW(m_edit, L"");
        for (wchar_t c : text) {
            SendMessageW(m_edit, WM_CHAR, c, 1);
            Pump();
        }
        return m_focusLosses == 0 && GetFocus() == m_edit;
    }

    std::wstring Text() const
    {
        wchar_t text[512] = {};
        GetWindowTextW(m_edit, text, 512);
        return text;
    }

    // The part of the text that the autocomplete added (selected after the caret).
    std::wstring Selection() const
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return Text().substr(start, end - start);
    }

private:
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    static LRESULT CALLBACK CountFocusLosses(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR data)
    {
        if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS)
            ++reinterpret_cast<EditWindow*>(data)->m_focusLosses;
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    HWND m_top = nullptr;
    HWND m_edit = nullptr;
    int m_focusLosses = 0;
};

}  // namespace

TEST_F(RegistryACListTest, AnEditCompletesRootsHkeyNamesAndSubkeys)
{
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Gamma\\Inner"));
    EditWindow window;
    IAutoComplete* autoComplete = nullptr;
    ASSERT_TRUE(SetupRegistryAutoComplete(&autoComplete, window.Edit()));
    ASSERT_NE(nullptr, autoComplete);
    EXPECT_EQ(2u, ReleaseAutoCompleteHandles(autoComplete));  // both lists are reachable

    const std::wstring scratch = TypedScratch();
    const struct {
        std::wstring typed;
        std::wstring expected;  // the text with what the autocomplete appended
    } cases[] = {
        {L"CURRENT_U", L"CURRENT_USER"},
        {L"HKEY_LOCAL_M", L"HKEY_LOCAL_MACHINE"},
        {scratch + L"Gam", scratch + L"Gamma"},
        {scratch + L"gamma\\In", scratch + L"gamma\\Inner"},
        {L"\\US", L"\\USERS"},
        {L"NoSuchRoot\\x", L"NoSuchRoot\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typed again while another program took the focus away meanwhile.
        int tries = 1;
        while (!window.Type(c.typed) && tries < 20)
            ++tries;
        ASSERT_LT(tries, 20) << "the edit never kept the focus while the text was typed";
        EXPECT_EQ(c.expected, window.Text());
        EXPECT_EQ(c.expected.substr(c.typed.size()), window.Selection());
        EXPECT_EQ(c.expected != c.typed, IsAutoCompleteDropDownVisible(&autoComplete) != FALSE);
    }

    IAutoComplete* const released = autoComplete;
    ReleaseAutoComplete(&autoComplete);
    EXPECT_EQ(nullptr, autoComplete);
    EXPECT_EQ(0u, ReleaseAutoCompleteHandles(released));
    EXPECT_FALSE(IsAutoCompleteDropDownVisible(&autoComplete));
    ReleaseAutoComplete(&autoComplete);  // a second release does nothing
    EXPECT_FALSE(IsAutoCompleteDropDownVisible(nullptr));
}

namespace {

// Captures the SHAutoComplete calls of the scope and answers them with a result.
class CapturedAutoComplete {
public:
    explicit CapturedAutoComplete(HRESULT answer)
        : m_previous(SetSHAutoCompleteHandler([this, answer](HWND edit, DWORD flags) {
              m_calls.push_back({edit, flags});
              return answer;
          }))
    {
    }
    ~CapturedAutoComplete() { SetSHAutoCompleteHandler(std::move(m_previous)); }

    struct Call {
        HWND edit;
        DWORD flags;
    };
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
    SHAutoCompleteHandler m_previous;
};

// Sets the two value-data options for the scope and puts back their default (on).
class ValueDataOptions {
public:
    ValueDataOptions(BOOL autoAppend, BOOL autoSuggest)
    {
        COptions::WriteInt(L"UseAutoAppendForValueData", autoAppend);
        COptions::WriteInt(L"UseAutoSuggestForValueData", autoSuggest);
    }
    ~ValueDataOptions()
    {
        COptions::WriteInt(L"UseAutoAppendForValueData", TRUE);
        COptions::WriteInt(L"UseAutoSuggestForValueData", TRUE);
    }
};

}  // namespace

TEST(ValueDataAutoComplete, FlagsFollowTheTwoOptions)
{
    const DWORD base = SHACF_FILESYSTEM | SHACF_USETAB;
    const struct {
        BOOL autoAppend;
        BOOL autoSuggest;
        bool called;
        DWORD flags;
    } cases[] = {
        {TRUE, TRUE, true, base | SHACF_AUTOAPPEND_FORCE_ON | SHACF_AUTOSUGGEST_FORCE_ON},
        {FALSE, TRUE, true, base | SHACF_AUTOAPPEND_FORCE_OFF | SHACF_AUTOSUGGEST_FORCE_ON},
        {TRUE, FALSE, true, base | SHACF_AUTOAPPEND_FORCE_ON | SHACF_AUTOSUGGEST_FORCE_OFF},
        {FALSE, FALSE, false, 0},
    };
    EditWindow window;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "append " << c.autoAppend << ", suggest " << c.autoSuggest);
        ValueDataOptions options(c.autoAppend, c.autoSuggest);
        CapturedAutoComplete captured(S_OK);
        EnableValueDataAutoComplete(window.Edit());
        ASSERT_EQ(c.called ? 1u : 0u, captured.Calls().size());
        if (c.called) {
            EXPECT_EQ(window.Edit(), captured.Calls()[0].edit);
            EXPECT_EQ(c.flags, captured.Calls()[0].flags);
        }
    }
}

TEST(ValueDataAutoComplete, CallSHAutoCompleteResults)
{
    EditWindow window;
    const struct {
        HWND edit;
        HRESULT answer;
        BOOL expected;
        size_t calls;
    } cases[] = {
        {window.Edit(), S_OK, TRUE, 1},
        {window.Edit(), S_FALSE, TRUE, 1},
        {window.Edit(), E_FAIL, FALSE, 1},
        {nullptr, S_OK, FALSE, 0},
    };
    for (const auto& c : cases) {
        CapturedAutoComplete captured(c.answer);
        EXPECT_EQ(c.expected, CallSHAutoComplete(c.edit, SHACF_FILESYSTEM));
        EXPECT_EQ(c.calls, captured.Calls().size());
    }
    // The system's own function, bound at run time.
    EXPECT_TRUE(CallSHAutoComplete(window.Edit(), SHACF_FILESYSTEM | SHACF_USETAB));
    EXPECT_FALSE(CallSHAutoComplete(nullptr, SHACF_FILESYSTEM));
}
