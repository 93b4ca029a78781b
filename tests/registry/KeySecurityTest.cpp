// The permissions editor's security object, called directly on real keys as the
// system's editor calls it, and the editor's opening (or its missing library).
#include "registry/KeySecurity.h"

#include "registry/Ownership.h"
#include "registry/RegistrySeams.h"
#include "tests/TestSupport.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScratchKey;

// ISecurityInformation2, which the object does not offer.
constexpr IID kIidSecurityInformation2 = {0xc3ccfdb4, 0x6f88, 0x11d2, {0xa3, 0xce, 0x00, 0xc0, 0x4f, 0xb1, 0x78, 0x2a}};

// The object as the editor holds it: released when the test is done with it.
struct SecurityObject {
    explicit SecurityObject(const std::wstring& path) : info(new CRegKeySecurityInfo(path)) {}
    ~SecurityObject() { info->Release(); }
    CRegKeySecurityInfo* info;
};

std::wstring Sddl(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts)
{
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text, nullptr))
        return L"(unconvertible)";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// A descriptor from its text form, freed with the object.
struct Descriptor {
    explicit Descriptor(const wchar_t* sddl)
    {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr);
    }
    ~Descriptor() { LocalFree(sd); }
    PSECURITY_DESCRIPTOR sd = nullptr;
};

// What the security functions were called with, through the seams (the real
// functions still run).
struct SeenCall {
    std::wstring name;
    SECURITY_INFORMATION information;
    bool securityPrivilegeHeld;
};
std::vector<SeenCall> g_seen;
DWORD g_setResult = ERROR_SUCCESS;  // what the captured set answers (after no real call)

DWORD WINAPI SeeGet(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner, PSID* group,
                    PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    g_seen.push_back({name, information, IsPrivilegeEnabled(SE_SECURITY_NAME) != FALSE});
    return GetNamedSecurityInfoW(name, type, information, owner, group, dacl, sacl, descriptor);
}

DWORD WINAPI SeeSet(LPWSTR name, SE_OBJECT_TYPE, SECURITY_INFORMATION information, PSID, PSID, PACL, PACL)
{
    g_seen.push_back({name, information, IsPrivilegeEnabled(SE_SECURITY_NAME) != FALSE});
    return g_setResult;
}

class SecuritySeams {
public:
    SecuritySeams(bool captureSet)
    {
        g_seen.clear();
        g_setResult = ERROR_SUCCESS;
        seams::g_pfnGetNamedSecurityInfo = SeeGet;
        if (captureSet)
            seams::g_pfnSetNamedSecurityInfo = SeeSet;
    }
    ~SecuritySeams()
    {
        seams::g_pfnGetNamedSecurityInfo = GetNamedSecurityInfoW;
        seams::g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW;
    }
};

}  // namespace

TEST(KeySecurity, NamesTheKeyForTheSystemAndTheEditor)
{
    const std::wstring longName(200, L'n');
    const struct {
        std::wstring path;
        std::wstring objectName;
        std::wstring displayName;
    } cases[] = {
        {L"CURRENT_USER", L"CURRENT_USER", L"CURRENT_USER"},
        {L"local_machine\\Software\\Classes", L"MACHINE\\Software\\Classes", L"Classes"},
        {L"MACHINE\\SYSTEM", L"MACHINE\\SYSTEM", L"SYSTEM"},  // already the system's form
        {L"USERS\\" + longName, L"USERS\\" + longName, longName.substr(0, 127)},
    };
    for (const auto& c : cases) {
        SecurityObject object(c.path);
        SI_OBJECT_INFO info = {};
        ASSERT_EQ(S_OK, object.info->GetObjectInformation(&info));
        EXPECT_EQ(c.objectName, object.info->GetObjectName());
        EXPECT_EQ(c.displayName, info.pszObjectName);
        EXPECT_EQ(static_cast<DWORD>(SI_EDIT_PERMS | SI_EDIT_OWNER | SI_EDIT_AUDITS | SI_CONTAINER | SI_ADVANCED),
                  info.dwFlags);
        EXPECT_EQ(std::wstring(), info.pszServerName);
        EXPECT_EQ(nullptr, info.hInstance);
    }
}

TEST(KeySecurity, AnswersForItsTwoInterfacesOnly)
{
    SecurityObject object(L"CURRENT_USER");
    ISecurityInformation* asInterface = object.info;
    const struct {
        IID iid;
        HRESULT result;
    } cases[] = {
        {IID_IUnknown, S_OK},
        {kIidSecurityInformation, S_OK},
        {kIidSecurityInformation2, E_NOINTERFACE},
        {IID_IDispatch, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.result, object.info->QueryInterface(c.iid, &found));
        EXPECT_EQ(c.result == S_OK ? static_cast<void*>(asInterface) : nullptr, found);
        // The count went up by one for each interface handed out, and only then.
        const ULONG count = object.info->AddRef();
        object.info->Release();
        if (c.result == S_OK) {
            EXPECT_EQ(3u, count);
            object.info->Release();
        } else {
            EXPECT_EQ(2u, count);
        }
    }
}

TEST(KeySecurity, ListsTheKeyRightsInheritanceAndGenericMapping)
{
    SecurityObject object(L"CURRENT_USER");
    PSI_ACCESS access = nullptr;
    ULONG count = 0;
    ULONG defaultAccess = 99;
    ASSERT_EQ(S_OK, object.info->GetAccessRights(&GUID_NULL, SI_ADVANCED, &access, &count, &defaultAccess));
    ASSERT_EQ(13u, count);
    EXPECT_EQ(1u, defaultAccess);
    const struct {
        ACCESS_MASK mask;
        const wchar_t* name;
        DWORD flags;
    } rights[] = {
        {0xF003F, L"Full Control", 0x20002}, {0x20019, L"Read", 0x20002},
        {0xF003F, L"Full Control", 0x10000}, {0x1, L"Query value", 0x10000},
        {0x2, L"Set value", 0x10000},        {0x4, L"Create subkey", 0x10000},
        {0x8, L"Enumerate subkeys", 0x10000}, {0x10, L"Notify", 0x10000},
        {0x20, L"Create Link", 0x10000},     {0x10000, L"Delete", 0x10000},
        {0x40000, L"Write DAC", 0x10000},    {0x80000, L"Write Owner", 0x10000},
        {0x20000, L"Read Control", 0x10002},
    };
    for (ULONG i = 0; i < count; ++i) {
        EXPECT_EQ(rights[i].mask, access[i].mask) << i;
        EXPECT_EQ(std::wstring(rights[i].name), access[i].pszName) << i;
        EXPECT_EQ(rights[i].flags, access[i].dwFlags) << i;
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, *access[i].pguid)) << i;
    }

    PSI_INHERIT_TYPE inherit = nullptr;
    ASSERT_EQ(S_OK, object.info->GetInheritTypes(&inherit, &count));
    ASSERT_EQ(3u, count);
    const struct {
        ULONG flags;
        const wchar_t* name;
    } types[] = {{0, L"This key only"}, {0x2, L"This key and subkeys"}, {0xA, L"Subkeys only"}};
    for (ULONG i = 0; i < count; ++i) {
        EXPECT_EQ(types[i].flags, inherit[i].dwFlags) << i;
        EXPECT_EQ(std::wstring(types[i].name), inherit[i].pszName) << i;
    }

    const struct {
        ACCESS_MASK in;
        ACCESS_MASK out;
    } mapped[] = {
        {GENERIC_READ, KEY_READ},
        {GENERIC_WRITE, KEY_WRITE},
        {GENERIC_EXECUTE, KEY_EXECUTE},
        {GENERIC_ALL, KEY_ALL_ACCESS},
        {GENERIC_READ | DELETE, KEY_READ | DELETE},
        {KEY_SET_VALUE, KEY_SET_VALUE},  // no generic bit: unchanged
    };
    for (const auto& m : mapped) {
        ACCESS_MASK mask = m.in;
        UCHAR aceFlags = 0;
        EXPECT_EQ(S_OK, object.info->MapGeneric(&GUID_NULL, &aceFlags, &mask));
        EXPECT_EQ(m.out, mask) << std::hex << m.in;
    }
}

TEST(KeySecurity, ReadsAndWritesARealKeysSecurity)
{
    ScratchKey scratch(L"KeySecurity");
    ASSERT_TRUE(scratch.CreateSubKey(L"Target"));
    // Spelled in lower case, as a user may have typed it: the system gets its own form.
    std::wstring path = scratch.Path() + L"\\Target";
    path.replace(0, 12, L"current_user");
    SecurityObject object(path);

    // Wine does not report a list's protection back, so the list here is unprotected.
    const wchar_t kWanted[] = L"O:BAD:(A;CI;KA;;;BA)(A;;KR;;;WD)";
    Descriptor wanted(kWanted);
    ASSERT_NE(nullptr, wanted.sd);
    ASSERT_EQ(S_OK, object.info->SetSecurity(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, wanted.sd));

    PSECURITY_DESCRIPTOR read = nullptr;
    ASSERT_EQ(S_OK, object.info->GetSecurity(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &read, FALSE));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(kWanted, Sddl(read, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION));
    LocalFree(read);

    // A key that is not there: the system's code in the HRESULT form.
    SecurityObject missing(scratch.Path() + L"\\Missing");
    read = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              missing.info->GetSecurity(DACL_SECURITY_INFORMATION, &read, FALSE));
    EXPECT_EQ(nullptr, read);
}

TEST(KeySecurity, SetsAListsProtectionOnlyWithThatListAndHoldsTheSecurityPrivilegeForAudits)
{
    ScratchKey scratch(L"KeySecurityFlags");
    SecurityObject object(scratch.Path());
    const SECURITY_INFORMATION owner = OWNER_SECURITY_INFORMATION;
    const SECURITY_INFORMATION dacl = DACL_SECURITY_INFORMATION;
    const SECURITY_INFORMATION sacl = SACL_SECURITY_INFORMATION;
    // Protection is set through the control word (Wine's text form drops it for an
    // audit list).
    const struct {
        const wchar_t* descriptor;
        SECURITY_DESCRIPTOR_CONTROL protection;
        SECURITY_INFORMATION asked;
        SECURITY_INFORMATION passed;
    } cases[] = {
        // The owner alone: a protected list in the descriptor must not change the key's.
        {L"O:BAD:(A;;KA;;;BA)", SE_DACL_PROTECTED, owner, owner},
        {L"O:BAD:(A;;KA;;;BA)S:(AU;FA;KA;;;WD)", SE_DACL_PROTECTED | SE_SACL_PROTECTED, owner | GROUP_SECURITY_INFORMATION,
         owner | GROUP_SECURITY_INFORMATION},
        {L"O:BAD:(A;;KA;;;BA)", SE_DACL_PROTECTED, owner | dacl, owner | dacl | PROTECTED_DACL_SECURITY_INFORMATION},
        {L"O:BAD:(A;;KA;;;BA)", 0, dacl, dacl | UNPROTECTED_DACL_SECURITY_INFORMATION},
        {L"O:BAS:(AU;FA;KA;;;WD)", SE_SACL_PROTECTED, sacl, sacl | PROTECTED_SACL_SECURITY_INFORMATION},
        {L"O:BAD:(A;;KA;;;BA)S:(AU;FA;KA;;;WD)", SE_DACL_PROTECTED, dacl | sacl,
         dacl | sacl | PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_SACL_SECURITY_INFORMATION},
    };
    SecuritySeams seams(true);
    for (const auto& c : cases) {
        Descriptor descriptor(c.descriptor);
        ASSERT_NE(nullptr, descriptor.sd) << c.descriptor;
        ASSERT_TRUE(SetSecurityDescriptorControl(descriptor.sd, SE_DACL_PROTECTED | SE_SACL_PROTECTED, c.protection));
        g_seen.clear();
        EXPECT_EQ(S_OK, object.info->SetSecurity(c.asked, descriptor.sd));
        ASSERT_EQ(1u, g_seen.size());
        EXPECT_EQ(object.info->GetObjectName(), g_seen[0].name);
        EXPECT_EQ(c.passed, g_seen[0].information) << c.descriptor;
        EXPECT_EQ((c.asked & sacl) != 0, g_seen[0].securityPrivilegeHeld) << c.descriptor;
        EXPECT_FALSE(IsPrivilegeEnabled(SE_SECURITY_NAME));
    }
    // A refusal goes back to the editor as an HRESULT.
    g_setResult = ERROR_ACCESS_DENIED;
    Descriptor descriptor(L"O:BA");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), object.info->SetSecurity(owner, descriptor.sd));

    // Reading the audit list holds the privilege for the call too. (Wine refuses the
    // read all the same, so only the call can be checked here.)
    g_seen.clear();
    PSECURITY_DESCRIPTOR read = nullptr;
    object.info->GetSecurity(sacl, &read, FALSE);
    LocalFree(read);
    EXPECT_EQ(S_OK, object.info->GetSecurity(owner | dacl, &read, FALSE));
    LocalFree(read);
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_TRUE(g_seen[0].securityPrivilegeHeld);
    EXPECT_FALSE(g_seen[1].securityPrivilegeHeld);
    EXPECT_FALSE(IsPrivilegeEnabled(SE_SECURITY_NAME));
}

TEST(KeySecurity, AMissingEditorLibraryIsSaid)
{
    testsupport::CapturedBoxes boxes;
    const wchar_t* previous = SetSecurityEditorLibraryName(L"tolvaren-no-such-library.dll");
    EditKeyPermissions(L"CURRENT_USER");
    SetSecurityEditorLibraryName(previous);
    ASSERT_EQ(1u, boxes.Requests().size());
    EXPECT_EQ(L"Security Editor is not available on this system. ", boxes.Requests()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Requests()[0].type & 0xF);
}

namespace {

// The editor's window, found by a timer on this thread while the editor's own loop runs.
struct EditorWatch {
    std::wstring title;
    bool closed = false;
    DWORD start = GetTickCount();
};
EditorWatch* g_watch = nullptr;

BOOL CALLBACK FindEditor(HWND hwnd, LPARAM)
{
    if (!IsWindowVisible(hwnd))
        return TRUE;
    g_watch->title = testsupport::WindowText(hwnd);
    // Closed as the user would with Cancel (a property sheet) or the close box.
    PostMessageW(hwnd, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    g_watch->closed = true;
    return FALSE;
}

void CALLBACK LookForEditor(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!g_watch->closed)
        EnumThreadWindows(GetCurrentThreadId(), &FindEditor, 0);
    // A limit, so that an editor that never shows cannot keep the test waiting.
    if (g_watch->closed || GetTickCount() - g_watch->start > 20000)
        KillTimer(nullptr, id);
}

}  // namespace

TEST(KeySecurity, TheEditorOpensOnTheKeyAndReadsItsSecurity)
{
    ScratchKey scratch(L"KeySecurityEditor");
    SecuritySeams seams(false);
    testsupport::CapturedBoxes boxes;
    EditorWatch watch;
    g_watch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &LookForEditor);
    EditKeyPermissions(scratch.Path().c_str());
    KillTimer(nullptr, timer);
    g_watch = nullptr;
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_TRUE(watch.closed);
    // Wine's editor is a property sheet whose caption does not name the key ("Properties
    // for %s"), so what shows that it works on this key is what it read: the key's
    // security, through the object, under the name the system expects.
    EXPECT_FALSE(watch.title.empty());
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(scratch.Path(), g_seen.front().name);
}
