#include "registry/Ownership.h"

#include "framework/App.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "registry/Security.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryLink.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ScratchKey;

// Owner and access list of a key in the system's text form, "" when unreadable.
std::wstring SecurityText(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(SecurityObjectName(path).c_str(), SE_REGISTRY_KEY,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return L"";
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text != nullptr ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// Gives a key a distinctive owner (Everyone) and a protected access list of its
// own, so that a change and its undo can both be seen.
const wchar_t kDistinctSecurity[] = L"O:WDD:P(A;;KA;;;WD)(A;;KR;;;BU)";
bool SetDistinctSecurity(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kDistinctSecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    std::wstring name = SecurityObjectName(path);
    const DWORD result = SetNamedSecurityInfoW(name.data(), SE_REGISTRY_KEY,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                   PROTECTED_DACL_SECURITY_INFORMATION,
                                               owner, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// Records the security changes and refuses those on a key whose name ends with
// g_refusedLeaf when the information is exactly g_refusedInfo. Wine grants every
// change, so a refused one can only be made here.
struct SecurityCall {
    std::wstring name;
    SECURITY_INFORMATION info;
    std::wstring daclText;  // the access list handed over, in text form
    BOOL privilegeOn;       // the take-ownership privilege was on for the call
};
std::vector<SecurityCall> g_securityCalls;
std::wstring g_refusedLeaf;
SECURITY_INFORMATION g_refusedInfo = 0;
DWORD g_securityRefusal = ERROR_ACCESS_DENIED;

std::wstring AclText(PACL acl)
{
    if (acl == nullptr)
        return L"";
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(&descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                         &text, nullptr);
    std::wstring result = text != nullptr ? text : L"";
    LocalFree(text);
    return result;
}

DWORD WINAPI RecordingSetSecurity(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                                  PSID group, PACL dacl, PACL sacl)
{
    g_securityCalls.push_back({name, info, AclText(dacl), IsPrivilegeEnabled(SE_TAKE_OWNERSHIP_NAME)});
    const std::wstring text = name;
    if (!g_refusedLeaf.empty() && info == g_refusedInfo && text.size() >= g_refusedLeaf.size() &&
        text.compare(text.size() - g_refusedLeaf.size(), g_refusedLeaf.size(), g_refusedLeaf) == 0)
        return g_securityRefusal;
    return SetNamedSecurityInfoW(name, type, info, owner, group, dacl, sacl);
}

class SecuritySeam {
public:
    explicit SecuritySeam(std::wstring refusedLeaf = L"", SECURITY_INFORMATION refusedInfo = 0,
                          DWORD refusal = ERROR_ACCESS_DENIED)
    {
        g_securityCalls.clear();
        g_refusedLeaf = std::move(refusedLeaf);
        g_refusedInfo = refusedInfo;
        g_securityRefusal = refusal;
        seams::g_pfnSetNamedSecurityInfo = RecordingSetSecurity;
    }
    ~SecuritySeam() { seams::g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW; }
    SecuritySeam(const SecuritySeam&) = delete;
    SecuritySeam& operator=(const SecuritySeam&) = delete;
};

// Refuses the deletion of keys named g_deniedLeaf with g_deleteRefusal,
// g_denialsLeft times (-1: always).
std::wstring g_deniedLeaf;
LONG g_deleteRefusal = ERROR_ACCESS_DENIED;
int g_denialsLeft = -1;

LONG WINAPI RefusingDelete(HKEY parent, LPCWSTR name, REGSAM sam, DWORD reserved)
{
    const std::wstring text = name;
    if (g_denialsLeft != 0 && EqualsNoCase(text.substr(text.rfind(L'\\') + 1), g_deniedLeaf)) {
        if (g_denialsLeft > 0)
            --g_denialsLeft;
        return g_deleteRefusal;
    }
    return seams::DeleteKeyNotFollowingLink(parent, name, sam, reserved);
}

class DeleteSeam {
public:
    DeleteSeam(std::wstring leaf, LONG refusal, int times)
    {
        g_deniedLeaf = std::move(leaf);
        g_deleteRefusal = refusal;
        g_denialsLeft = times;
        seams::g_pfnRegDeleteKeyEx = RefusingDelete;
    }
    ~DeleteSeam() { seams::g_pfnRegDeleteKeyEx = seams::DeleteKeyNotFollowingLink; }
    DeleteSeam(const DeleteSeam&) = delete;
    DeleteSeam& operator=(const DeleteSeam&) = delete;
};

// The main window as far as status texts go: it keeps every text it is sent.
class CStatusRecorder : public CWnd {
public:
    std::vector<std::wstring> m_texts;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETMESSAGESTRING && lParam != 0) {
            m_texts.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
            // Showing a text may call anything that resets the thread's last error.
            SetLastError(ERROR_SUCCESS);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class OwnershipTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_main.CreateEx(0, CWnd::RegisterWndClass(0), L"Status", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr));
        m_previousMain = AfxGetApp()->m_pMainWnd;
        AfxGetApp()->m_pMainWnd = &m_main;
        ASSERT_TRUE(m_scratch.CreateSubKey(L"A\\B\\C"));
        ASSERT_TRUE(m_scratch.SetString(L"A\\B", L"kept", L"data"));
        for (const wchar_t* relative : {L"A", L"A\\B", L"A\\B\\C"})
            ASSERT_TRUE(SetDistinctSecurity(Path(relative))) << relative;
        m_privilegeWasOn = IsPrivilegeEnabled(SE_TAKE_OWNERSHIP_NAME);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_privilegeWasOn, IsPrivilegeEnabled(SE_TAKE_OWNERSHIP_NAME));
        EXPECT_EQ(FALSE, IsPrivilegeEnabled(SE_RESTORE_NAME));
        AfxGetApp()->m_pMainWnd = m_previousMain;
        m_main.DestroyWindow();
    }
    std::wstring Path(const std::wstring& relative) const { return m_scratch.Path() + L"\\" + relative; }
    std::vector<std::wstring> SecurityOfTree() const
    {
        return {SecurityText(Path(L"A")), SecurityText(Path(L"A\\B")), SecurityText(Path(L"A\\B\\C"))};
    }

    ScratchKey m_scratch{L"Ownership"};
    CStatusRecorder m_main;
    CWnd* m_previousMain = nullptr;
    BOOL m_privilegeWasOn = FALSE;
};

}  // namespace

TEST(SecurityObjectName, SpellsTheRootAsTheSystemExpects)
{
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"LOCAL_MACHINE\\SOFTWARE\\X", L"MACHINE\\SOFTWARE\\X"},
        {L"local_machine\\Software", L"MACHINE\\Software"},
        {L"current_user\\Software\\x", L"CURRENT_USER\\Software\\x"},
        {L"Classes_Root\\.txt", L"CLASSES_ROOT\\.txt"},
        {L"users", L"USERS"},
        {L"CURRENT_CONFIG\\Software", L"MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\Software"},
        {L"current_config", L"MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
        {L"LOCAL_MACHINEX\\y", L"LOCAL_MACHINEX\\y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SecurityObjectName(c.path)) << c.path;
}

TEST(SecurityObjectName, ALowerCasePathReachesTheKey)
{
    ScratchKey scratch(L"SecurityName");
    std::wstring typed = scratch.Path();
    MakeLower(typed);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // As typed, the system refuses the name; through the helper it finds the key.
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS),
              GetNamedSecurityInfoW(typed.c_str(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &descriptor));
    EXPECT_NE(L"", SecurityText(typed));
    // CURRENT_CONFIG has no name of its own there; its LOCAL_MACHINE key has.
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS),
              GetNamedSecurityInfoW(L"CURRENT_CONFIG", SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &descriptor));
    EXPECT_NE(L"", SecurityText(L"current_config"));
}

TEST(SetPrivilege, OverlappingUsersKeepThePrivilegeOnUntilTheLastEnds)
{
    const wchar_t* name = SE_TAKE_OWNERSHIP_NAME;
    ASSERT_FALSE(IsPrivilegeEnabled(name));
    EXPECT_TRUE(SetPrivilege(name, TRUE));
    EXPECT_TRUE(SetPrivilege(name, TRUE));  // a second worker
    EXPECT_TRUE(IsPrivilegeEnabled(name));
    SetPrivilege(name, FALSE);  // the first one ends: the second still needs it
    EXPECT_TRUE(IsPrivilegeEnabled(name));
    EXPECT_TRUE(SetPrivilege(name, FALSE));
    EXPECT_FALSE(IsPrivilegeEnabled(name));
}

TEST(SetPrivilege, LeavesAPrivilegeOnThatWasOnBefore)
{
    // On in every process token from the start.
    ASSERT_TRUE(IsPrivilegeEnabled(SE_CHANGE_NOTIFY_NAME));
    EXPECT_FALSE(SetPrivilege(SE_CHANGE_NOTIFY_NAME, TRUE));
    {
        CPrivilegeScope scope({SE_CHANGE_NOTIFY_NAME});
    }
    EXPECT_TRUE(IsPrivilegeEnabled(SE_CHANGE_NOTIFY_NAME));

    // Switched on by someone else after the start: the same.
    const wchar_t* name = SE_BACKUP_NAME;
    ASSERT_FALSE(IsPrivilegeEnabled(name));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES change{};
    change.PrivilegeCount = 1;
    change.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, name, &change.Privileges[0].Luid));
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr));
    {
        CPrivilegeScope scope({name});
    }
    EXPECT_TRUE(IsPrivilegeEnabled(name));
    change.Privileges[0].Attributes = 0;
    AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr);
    CloseHandle(token);
}

TEST(SetPrivilege, FailsForAPrivilegeTheTokenDoesNotHold)
{
    // The process token here holds no SeCreateTokenPrivilege; the system's own
    // adjustment "succeeds" with ERROR_NOT_ALL_ASSIGNED for it.
    SetLastError(0);
    EXPECT_FALSE(SetPrivilege(SE_CREATE_TOKEN_NAME, TRUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED), GetLastError());
    EXPECT_FALSE(IsPrivilegeEnabled(SE_CREATE_TOKEN_NAME));
    // A use that was never handed out is not counted: the next enable still works.
    EXPECT_TRUE(SetPrivilege(SE_TAKE_OWNERSHIP_NAME, TRUE));
    EXPECT_TRUE(SetPrivilege(SE_TAKE_OWNERSHIP_NAME, FALSE));
    EXPECT_FALSE(SetPrivilege(L"SeNoSuchPrivilege", TRUE));
}

TEST(SetPrivilege, TwoThreadsNeverSwitchItOffUnderEachOther)
{
    const wchar_t* name = SE_TAKE_OWNERSHIP_NAME;
    std::atomic<int> offWhileHeld{0};
    auto worker = [&] {
        for (int i = 0; i < 300; ++i) {
            CPrivilegeScope scope({name});
            if (!IsPrivilegeEnabled(name))
                ++offWhileHeld;
        }
    };
    std::thread first(worker);
    std::thread second(worker);
    first.join();
    second.join();
    EXPECT_EQ(0, offWhileHeld.load());
    EXPECT_FALSE(IsPrivilegeEnabled(name));
}

TEST_F(OwnershipTest, TakesTheSubtreeOverFromAWorkerAndReportsInTheStatusBar)
{
    SecuritySeam recorded;
    std::atomic<bool> done{false};
    BOOL result = FALSE;
    std::thread worker([&] {
        result = CEzReg::TakeOwnership(Path(L"A").c_str(), TRUE, TRUE);
        done = true;
    });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return done.load(); }, 20000));
    worker.join();
    EXPECT_TRUE(result);
    // The privilege was on for each change, and is off again (TearDown).
    ASSERT_EQ(6u, g_securityCalls.size());
    for (const SecurityCall& call : g_securityCalls)
        EXPECT_TRUE(call.privilegeOn) << call.name;
    for (const std::wstring& text : SecurityOfTree()) {
        // Owner Administrators; Everyone may read and Administrators do all, for subkeys too.
        EXPECT_EQ(0u, text.find(L"O:BA")) << text;
        EXPECT_NE(std::wstring::npos, text.find(L";;;WD)")) << text;
        EXPECT_NE(std::wstring::npos, text.find(L"(A;CI;")) << text;
        EXPECT_EQ(std::wstring::npos, text.find(L";;;BU)")) << text;
    }
    EXPECT_EQ((std::vector<std::wstring>{Path(L"A"), Path(L"A\\B"), Path(L"A\\B\\C"),
                                         L"Take Ownership complete for: " + Path(L"A")}),
              m_main.m_texts);
}

TEST_F(OwnershipTest, WithoutGrantingAccessOnlyTheOwnersChange)
{
    const std::vector<std::wstring> before = SecurityOfTree();
    ASSERT_EQ(0u, before[0].find(L"O:WD"));
    EXPECT_TRUE(CEzReg::TakeOwnership(Path(L"A").c_str(), FALSE, FALSE));
    const std::vector<std::wstring> after = SecurityOfTree();
    EXPECT_EQ(L"O:BA" + before[0].substr(4), after[0]);
    EXPECT_EQ(before[1], after[1]);  // not recursive
    EXPECT_EQ(before[2], after[2]);
}

TEST_F(OwnershipTest, AFailureCarriesItsOwnCodeOut)
{
    for (DWORD code : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_INVALID_OWNER)}) {
        SecuritySeam seam(L"\\B", OWNER_SECURITY_INFORMATION, code);
        m_main.m_texts.clear();
        SetLastError(0);
        EXPECT_FALSE(CEzReg::TakeOwnership(Path(L"A").c_str(), TRUE, FALSE));
        EXPECT_EQ(code, GetLastError());
        ASSERT_FALSE(m_main.m_texts.empty());
        EXPECT_EQ(L"Take Ownership failed for: " + Path(L"A"), m_main.m_texts.back());
    }
}

TEST_F(OwnershipTest, ADeniedDeleteAsksAndNoChangesNothing)
{
    const std::vector<std::wstring> before = SecurityOfTree();
    DeleteSeam denied(L"B", ERROR_ACCESS_DENIED, -1);
    SecuritySeam recorded;
    testsupport::CapturedBoxes boxes(IDNO);
    EXPECT_FALSE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
    ASSERT_EQ(1u, boxes.Requests().size());
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Requests()[0].type);
    EXPECT_NE(std::wstring::npos, boxes.Requests()[0].text.find(Path(L"A")));
    EXPECT_TRUE(g_securityCalls.empty());
    // The leaf went before the denial; what is left is untouched.
    const std::vector<std::wstring> after = SecurityOfTree();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(L"", after[2]);
}

TEST_F(OwnershipTest, ADeleteThatStillFailsGivesEveryKeyItsSecurityBack)
{
    const std::vector<std::wstring> before = SecurityOfTree();
    DeleteSeam denied(L"B", ERROR_ACCESS_DENIED, -1);
    SecuritySeam recorded;
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_FALSE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
    // Taken over: Administrators alone, with no more than deleting needs.
    bool sawTakeOver = false;
    for (const SecurityCall& call : g_securityCalls) {
        if (call.info == DACL_SECURITY_INFORMATION) {
            sawTakeOver = true;
            EXPECT_EQ(std::wstring::npos, call.daclText.find(L";WD)")) << call.daclText;
            EXPECT_NE(std::wstring::npos, call.daclText.find(L";;;BA)")) << call.daclText;
            EXPECT_EQ(std::wstring::npos, call.daclText.find(L"CI;")) << call.daclText;
            EXPECT_EQ(std::wstring::npos, call.daclText.find(L"KA;")) << call.daclText;
        }
    }
    EXPECT_TRUE(sawTakeOver);
    ASSERT_EQ(2u, boxes.Texts().size());
    EXPECT_EQ(0u, boxes.Texts()[1].find(L"Delete failed. Try run as Administrator option.\n" +
                                        SystemErrorText(ERROR_ACCESS_DENIED)));
    // C, the leaf, went; A and B are as they were, values included.
    const std::vector<std::wstring> after = SecurityOfTree();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(L"", after[2]);
    CEzReg b(Path(L"A\\B"));
    EXPECT_TRUE(b.QueryValue(L"kept"));
}

TEST_F(OwnershipTest, ADeleteDeniedOnceSucceedsAfterTheTakeOver)
{
    DeleteSeam denied(L"B", ERROR_ACCESS_DENIED, 1);
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_TRUE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
    EXPECT_EQ(1u, boxes.Requests().size());
    EXPECT_FALSE(CEzReg::KeyExists(Path(L"A").c_str()));
}

TEST_F(OwnershipTest, AFailureOtherThanDenialNeverTakesOwnership)
{
    const std::vector<std::wstring> before = SecurityOfTree();
    for (LONG code : {static_cast<LONG>(ERROR_SHARING_VIOLATION), static_cast<LONG>(ERROR_KEY_DELETED)}) {
        DeleteSeam refused(L"B", code, -1);
        SecuritySeam recorded;
        testsupport::CapturedBoxes boxes(IDYES);
        EXPECT_FALSE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(0u, boxes.Texts()[0].find(L"Delete failed. Try run as Administrator option.\n" +
                                            SystemErrorText(static_cast<DWORD>(code))));
        EXPECT_TRUE(g_securityCalls.empty());
    }
    const std::vector<std::wstring> after = SecurityOfTree();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
}

TEST_F(OwnershipTest, ATakeOverThatFailsPartWayUndoesWhatItChanged)
{
    const std::vector<std::wstring> before = SecurityOfTree();
    DeleteSeam denied(L"B", ERROR_ACCESS_DENIED, -1);
    // A is taken over, then B's new access list is refused.
    SecuritySeam refused(L"\\B", DACL_SECURITY_INFORMATION, ERROR_ACCESS_DENIED);
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_FALSE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
    ASSERT_EQ(2u, boxes.Texts().size());
    EXPECT_EQ(0u, boxes.Texts()[1].find(L"Delete failed."));
    const std::vector<std::wstring> after = SecurityOfTree();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
}

// A move whose source deletion was denied and taken over, then retried. What the
// first try deleted is no change by another program: without one the retry
// deletes the rest and says nothing more. Keys another program did change (B,
// written while the question was open) are kept, named, and the user's again,
// with the owner and permissions they had, not left to the take-over.
TEST_F(OwnershipTest, AMoveRetriedAfterTheTakeOverKeepsOnlyWhatAnotherProgramChanged)
{
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Dest"));
    const std::vector<std::wstring> before = SecurityOfTree();
    for (bool otherWrites : {false, true}) {
        SCOPED_TRACE(otherWrites ? "another program writes" : "nobody else writes");
        if (!CEzReg::KeyExists(Path(L"A").c_str())) {  // moved by the round before
            ASSERT_TRUE(m_scratch.CreateSubKey(L"A\\B\\C"));
            ASSERT_TRUE(m_scratch.SetString(L"A\\B", L"kept", L"data"));
            for (const wchar_t* relative : {L"A", L"A\\B", L"A\\B\\C"})
                ASSERT_TRUE(SetDistinctSecurity(Path(relative))) << relative;
        }
        RegDeleteTreeW(m_scratch.Key(), L"Dest\\A");
        DeleteSeam denied(L"B", ERROR_ACCESS_DENIED, 1);
        std::vector<std::wstring> texts;
        const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
            texts.push_back(request.text);
            if (texts.size() == 1 && otherWrites)
                std::thread([&] { EXPECT_TRUE(m_scratch.SetString(L"A\\B", L"late", L"new")); }).join();
            return IDYES;
        });
        CEzReg destination(Path(L"Dest"));
        const BOOL moved = destination.PasteKey(Path(L"A").c_str(), TRUE);
        SetMessageBoxHandler(previous);
        EXPECT_TRUE(moved);
        ASSERT_EQ(otherWrites ? 2u : 1u, texts.size());
        EXPECT_NE(std::wstring::npos, texts[0].find(L"Access was denied"));
        if (!otherWrites) {
            EXPECT_FALSE(CEzReg::KeyExists(Path(L"A").c_str()));
            continue;
        }
        EXPECT_NE(std::wstring::npos, texts[1].find(Path(L"A\\B")));
        const std::vector<std::wstring> after = SecurityOfTree();
        EXPECT_EQ(before[0], after[0]);
        EXPECT_EQ(before[1], after[1]);
        EXPECT_EQ(L"", after[2]);  // C went
        CEzReg b(Path(L"A\\B"));
        EXPECT_TRUE(b.QueryValue(L"late"));
    }
}

// A registry link inside the tree back to its top: the walks of the subtree's
// security go into each key once. From A the keys are A, B, then Back (= A, whose
// subkeys are not walked again) and C.
TEST_F(OwnershipTest, WalksThroughALinkBackToTheTopEnd)
{
    testsupport::RegistryLink back(m_scratch, L"A\\B\\Back", L"A");
    ASSERT_TRUE(back.Made());
    {
        SecuritySeam recorded;
        EXPECT_TRUE(CEzReg::TakeOwnership(Path(L"A").c_str(), TRUE, TRUE));
        EXPECT_EQ(2u * 4u, g_securityCalls.size());  // the owner and the access list of each
    }
    // The link itself refuses its deletion once: the takeover walks through it.
    DeleteSeam denied(L"Back", ERROR_ACCESS_DENIED, 1);
    testsupport::CapturedBoxes boxes(IDYES);
    EXPECT_TRUE(CEzReg::DeleteKeyPath(Path(L"A").c_str()));
    EXPECT_EQ(1u, boxes.Requests().size());
    EXPECT_FALSE(CEzReg::KeyExists(Path(L"A").c_str()));
}
