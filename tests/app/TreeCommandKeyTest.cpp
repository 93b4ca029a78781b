// The key commands that the tree passes on to the document and the main window,
// given while the tree's selection is a key the document cannot stand at: a key
// whose name holds a null (the document stays at its parent) and a key that cannot
// be opened (the document climbs to its parent). Each acts on the selected key
// itself or is refused with the box of a name holding a null; none reaches the
// parent or a sibling.
#include "tests/app/TreeInputFixture.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <mutex>

#include "document/KeyProperties.h"
#include "document/NameDlg.h"
#include "document/ValueDlg.h"
#include "framework/Archive.h"
#include "framework/Dialog.h"
#include "framework/FileDialog.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/SystemPaths.h"
#include "registry/CountedNames.h"
#include "registry/KeySecurity.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "res/countednames.h"
#include "res/findpane.h"
#include "res/resource.h"
#include "search/FindDlg.h"
#include "tests/app/ClosedKey.h"
#include "tests/app/SavedString.h"
#include "tests/registry/NullNamesFixture.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;

// What the commands did, in the order it happened (the take-ownership worker
// writes from its own thread).
std::mutex g_lock;
std::vector<std::wstring> g_events;

void Record(const std::wstring& event)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_events.push_back(event);
}

std::vector<std::wstring> TakeEvents()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return std::move(g_events);
}

bool Recorded(const std::wstring& prefix)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return std::any_of(g_events.begin(), g_events.end(),
                       [&](const std::wstring& event) { return event.compare(0, prefix.size(), prefix) == 0; });
}

// Every change of a key's owner, done for real after it is noted.
DWORD WINAPI NoteOwnerChange(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID owner,
                             PSID group, PACL dacl, PACL sacl)
{
    Record(L"owner of " + std::wstring(name));
    return SetNamedSecurityInfoW(name, type, information, owner, group, dacl, sacl);
}

// The permissions editor, which here only notes the key it was opened on.
BOOL WINAPI NotePermissionsEditor(HWND, LPSECURITYINFO info)
{
    Record(L"permissions of " + std::wstring(static_cast<CRegKeySecurityInfo*>(info)->GetObjectName()));
    return TRUE;
}

// The key a shortcut file names.
std::wstring ShortcutKey(const std::wstring& file)
{
    CFileHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return L"(no file)";
    CArchive archive(handle.Get(), CArchive::load);
    std::wstring text;
    archive.ReadString(text, MAX_KEY_PATH_TEXT_LENGTH);
    return text;
}

std::wstring OwnerOf(const std::wstring& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(unreadable)";
    wchar_t* text = nullptr;
    std::wstring result = ConvertSidToStringSidW(owner, &text) ? text : L"(no text)";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// Notes what every command shows, starts, opens or writes while the object lives:
// boxes, launches, file dialogs (the shortcut's is answered with a file, the others
// cancelled), the program's dialogs (cancelled), owner changes, the outcome of
// taking ownership on the main window's status bar and the permissions editor.
class Observer {
public:
    Observer(HWND frame, const std::wstring& shortcutFile) : m_frame(frame)
    {
        TakeEvents();
        m_boxes = SetMessageBoxHandler([](const MessageBoxRequest& request) {
            std::wstring text = request.text;
            TrimRight(text);  // the system's text of an error may end with a line break
            Record(L"box " + text);
            return IDOK;
        });
        m_launches = SetShellExecuteHandler([](const ShellExecuteRequest& request) {
            Record(L"launch " + (request.verb == L"open" ? testsupport::DecodeWebQuery(request.file) : request.file));
            return reinterpret_cast<HINSTANCE>(33);
        });
        m_files = SetFileDialogHandler([shortcutFile](const FileDialogRequest& request, std::wstring& chosen) {
            const std::wstring name = request.fileName.substr(request.fileName.rfind(L'\\') + 1);
            Record(L"file " + name);
            if (request.defaultExt != L"s2r")
                return FALSE;
            chosen = shortcutFile;
            return TRUE;
        });
        m_dialogs = SetDialogShownHandler([](CDialog& dialog) {
            if (auto* page = dynamic_cast<CKeyProperties*>(&dialog)) {
                Record(L"properties of " + page->m_strPath);
                ::PostMessageW(::GetParent(page->m_hWnd), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                return;
            }
            if (auto* find = dynamic_cast<CFindDlg*>(&dialog))
                Record(L"find " + testsupport::WindowText(find->GetDlgItem(IDC_FIND_TEXT)));
            else if (auto* value = dynamic_cast<CValueDlg*>(&dialog))
                Record(L"new value in " + value->m_strKey);
            else if (auto* name = dynamic_cast<CNameDlg*>(&dialog))
                Record(L"bookmark to " + name->m_strKey);
            else
                Record(L"a dialog");
            dialog.EndDialog(IDCANCEL);
        });
        seams::g_pfnSetNamedSecurityInfo = NoteOwnerChange;
        seams::g_pfnEditSecurity = NotePermissionsEditor;
        SetWindowSubclass(m_frame, &Observer::FrameProcedure, 1, 0);
    }
    ~Observer()
    {
        RemoveWindowSubclass(m_frame, &Observer::FrameProcedure, 1);
        seams::g_pfnSetNamedSecurityInfo = SetNamedSecurityInfoW;
        seams::g_pfnEditSecurity = nullptr;
        SetMessageBoxHandler(std::move(m_boxes));
        SetShellExecuteHandler(std::move(m_launches));
        SetFileDialogHandler(std::move(m_files));
        SetDialogShownHandler(std::move(m_dialogs));
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

private:
    // The worker waits while its text is shown: noted then, it comes before the
    // worker's box.
    static LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR)
    {
        if (message == WM_SETMESSAGESTRING && wParam == 0 && lParam != 0) {
            const std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
            if (text.rfind(L"Take Ownership ", 0) == 0)
                Record(L"status " + text);
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    HWND m_frame;
    MessageBoxHandler m_boxes;
    ShellExecuteHandler m_launches;
    FileDialogHandler m_files;
    DialogShownHandler m_dialogs;
};

// Below the scratch key: Nul (default value "parent data") with the subkeys z,
// n<null>x and Closed, a key that cannot be opened (owned by the system, its list
// granting nothing but a change of itself and its deletion).
class TreeCommandKeyTest : public TreeInputTest {
protected:
    void SetUp() override
    {
        TreeInputTest::SetUp();
        ASSERT_TRUE(m_key.SetString(L"Nul", L"", L"parent data"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Nul\\z"));
        CRegKey parent;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), L"Nul", 0, KEY_ALL_ACCESS, parent.Put()));
        CRegKey nullKey;
        BOOL created = FALSE;
        ASSERT_EQ(ERROR_SUCCESS,
                  CreateKeyByCountedName(parent.Get(), testsupport::WithNull(L"n", L"x"), KEY_ALL_ACCESS, nullKey, created));
        m_closed = std::make_unique<CClosedKey>(m_key, L"Nul\\Closed", CClosedKey::kOpeningDenied);
        ASSERT_TRUE(m_closed->Refuses(READ_CONTROL));
        wchar_t folder[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, folder);
        m_shortcutFile = std::wstring(folder) + L"TolvarenCommandKey.s2r";
        DeleteFileW(m_shortcutFile.c_str());
    }
    void TearDown() override
    {
        DeleteFileW(m_shortcutFile.c_str());
        TreeInputTest::TearDown();
    }
    // The frame at Nul, its branch shown, and the item of the subkey selected.
    HTREEITEM OpenAndSelect(const std::wstring& shownName, bool shown = false)
    {
        if (!(shown ? OpenShown(PathOf(L"Nul")) : Open(PathOf(L"Nul")) != nullptr))
            return nullptr;
        HTREEITEM parent = m_tree->GetSelectedItem();
        m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        HTREEITEM item = m_tree->GetChild(parent);
        while (item != nullptr && m_tree->GetItemText(item) != shownName)
            item = m_tree->GetNextSibling(item);
        if (item == nullptr)
            return nullptr;
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        testsupport::WaitForPanesIdle(m_frame);
        return item;
    }

    // Where the document and the tree's selection are.
    std::wstring Location() const
    {
        return L"at " + std::wstring(Document()->GetPath()) + L", selected " +
               m_tree->GetItemPath(m_tree->GetSelectedItem());
    }

    // Waits for the take-ownership worker to tell its end, and its box after a failure.
    static void WaitForOwnership()
    {
        ASSERT_TRUE(testsupport::PumpUntil([] { return Recorded(L"status "); }, 10000));
        if (Recorded(L"status Take Ownership failed")) {
            ASSERT_TRUE(testsupport::PumpUntil([] { return Recorded(L"box "); }, 10000));
        }
    }

    // Goes before the scratch key (a member of the base), its list put back first.
    std::unique_ptr<CClosedKey> m_closed;
    std::wstring m_shortcutFile;
};

const std::wstring kShownNullName = std::wstring(L"n") + kShownNull + L"x";

// The box of a failed take-ownership, where the change of the owner was refused.
std::wstring TakeOwnershipFailure()
{
    return L"Take ownership failed. You need to be a member of Administrators group and run Tolvaren as "
           L"Administrator\n" +
           SystemErrorText(ERROR_ACCESS_DENIED);
}

std::vector<std::wstring> Then(std::vector<std::wstring> events, const std::wstring& next)
{
    events.push_back(next);
    return events;
}

TEST_F(TreeCommandKeyTest, CommandsActOnTheSelectedKeyOrAreRefusedNeverOnItsParent)
{
    testsupport::EnsuredKey regeditSettings(HKEY_CURRENT_USER, testsupport::kRegeditSubPath, false);
    // The machine keys that correspond to Nul and to the key that cannot be opened.
    testsupport::EnsuredKey machineKey(HKEY_LOCAL_MACHINE, m_key.SubPath() + L"\\Nul\\Closed");
    const std::wstring machineClosed = L"LOCAL_MACHINE\\" + m_key.SubPath() + L"\\Nul\\Closed";
    testsupport::SavedString savedLastKey(testsupport::kRegeditSubPath, L"LastKey");
    const std::wstring parent = PathOf(L"Nul");
    const std::wstring closed = PathOf(L"Nul\\Closed");
    const std::wstring nullKey = parent + L"\\" + kShownNullName;
    const std::wstring refused = L"box " + LoadStr(IDS_NULL_NAME_REFUSED) + nullKey;
    const std::wstring atClosed = L"at " + parent + L", selected " + closed;
    const std::wstring atNullKey = L"at " + parent + L", selected " + nullKey;
    const std::wstring atParent = L"at " + parent + L", selected " + parent;
    const std::wstring regedit = WindowsFolderFile(L"regedit.exe");
    // Nobody may take over a key whose list grants nothing under Wine (measured):
    // the change is tried on the key itself, refused and said so.
    const std::vector<std::wstring> ownership = {L"owner of " + closed,
                                                 L"status Take Ownership failed for: " + closed,
                                                 L"box " + TakeOwnershipFailure()};

    struct Case {
        const char* what;
        UINT command;
        std::vector<std::wstring> onClosedKey;
        std::vector<std::wstring> onNullKey;
    };
    const Case cases[] = {
        {"take ownership", ID_TAKE_OWNERSHIP,
         Then(ownership, atClosed),
         {refused, atNullKey}},
        {"permissions", ID_PERMISSIONS, {L"permissions of " + closed, atClosed}, {refused, atNullKey}},
        {"web search", ID_WEB_SEARCH, {L"launch HKEY_" + closed, atClosed}, {refused, atNullKey}},
        {"search for the name", ID_SEARCH_FOR_NAME, {L"find Closed", atClosed}, {refused, atNullKey}},
        // The default value of a key that cannot be opened cannot be read.
        {"search for the data", ID_SEARCH_FOR_DATA, {L"find ", atClosed}, {refused, atNullKey}},
        {"go to parent", ID_GOTO_PARENT, {atParent}, {atParent}},
        {"go to the machine key", ID_GOTO_MACHINE_KEY, {L"at " + machineClosed + L", selected " + machineClosed},
         {refused, atNullKey}},
        {"create shortcut", ID_FILE_SAVE_AS, {L"file Closed.s2r", L"shortcut to " + closed, atClosed},
         {refused, atNullKey}},
        {"to REGEDIT", ID_OPEN_IN_REGEDIT, {L"launch " + regedit, L"LastKey HKEY_" + closed, atClosed},
         {refused, atNullKey}},
        {"save as hive", ID_SAVE_AS_HIVE, {L"file Closed", atClosed}, {refused, atNullKey}},
        {"properties", ID_PROPERTIES, {L"properties of " + closed, atClosed}, {refused, atNullKey}},
        {"new bookmark", ID_NEW_BOOKMARK, {L"bookmark to " + closed, atClosed}, {refused, atNullKey}},
        {"export", ID_EXPORT, {L"file Closed", atClosed}, {refused, atNullKey}},
        {"new value", ID_NEW_VALUE, {L"new value in " + closed, atClosed}, {refused, atNullKey}},
    };
    struct Kind {
        const char* what;
        std::wstring shownName;
        std::vector<std::wstring> Case::*expected;
    };
    const Kind kinds[] = {
        {"a key that cannot be opened", L"Closed", &Case::onClosedKey},
        {"a name holding a null", kShownNullName, &Case::onNullKey},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            ASSERT_NE(nullptr, OpenAndSelect(kind.shownName));
            ASSERT_EQ(parent, Document()->GetPath());
            RegDeleteKeyValueW(HKEY_CURRENT_USER, testsupport::kRegeditSubPath, L"LastKey");
            {
                Observer observer(*m_frame, m_shortcutFile);
                m_frame->SendMessage(WM_COMMAND, c.command);
                PumpLikeLoop();  // the searches' find dialog comes through a posted command
                if (c.command == ID_TAKE_OWNERSHIP && kind.expected == &Case::onClosedKey)
                    WaitForOwnership();
                ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
                if (GetFileAttributesW(m_shortcutFile.c_str()) != INVALID_FILE_ATTRIBUTES)
                    Record(L"shortcut to " + ShortcutKey(m_shortcutFile));
                std::wstring lastKey;
                if (testsupport::SavedString::Read(testsupport::kRegeditSubPath, L"LastKey", lastKey))
                    Record(L"LastKey " + lastKey);
                Record(Location());
                EXPECT_EQ(c.*kind.expected, TakeEvents());
            }
            DeleteFileW(m_shortcutFile.c_str());
            CloseMainWindow();
        }
    }
}

// With the real keyboard: Take Ownership through the Edit menu (Alt+E, then Enter
// on its first item) and Permissions by Ctrl+M. The parent and its other subkey
// belong to the system, as the keys of the system do: they must stay so.
TEST_F(TreeCommandKeyTest, TakeOwnershipFromTheMenuAndCtrlMReachOnlyTheSelectedKey)
{
    const std::wstring systemOwner = L"S-1-5-18";
    for (const wchar_t* name : {L"Nul", L"Nul\\z"}) {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), name, 0, WRITE_OWNER, key.Put()));
        CClosedKey::GiveToSystem(key.Get());
        ASSERT_EQ(systemOwner, OwnerOf(PathOf(name)));
    }
    const std::wstring parent = PathOf(L"Nul");
    const std::wstring closed = PathOf(L"Nul\\Closed");
    const std::wstring nullKey = parent + L"\\" + kShownNullName;
    const std::wstring refused = L"box " + LoadStr(IDS_NULL_NAME_REFUSED) + nullKey;
    const std::vector<std::wstring> ownership = {L"owner of " + closed,
                                                 L"status Take Ownership failed for: " + closed,
                                                 L"box " + TakeOwnershipFailure()};
    struct Case {
        const char* what;
        std::wstring shownName;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"a key that cannot be opened",
         L"Closed",
         Then(ownership, L"permissions of " + closed)},
        {"a name holding a null", kShownNullName, {refused, refused}},
    };
    const auto menuOpen = [] {
        HWND menu = FindWindowW(L"#32768", nullptr);
        return menu != nullptr && IsWindowVisible(menu);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, OpenAndSelect(c.shownName, true));
        ASSERT_EQ(parent, Document()->GetPath());
        Observer observer(*m_frame, m_shortcutFile);
        RealInput menu;
        menu.Key('E', testsupport::kAlt).WaitFor(menuOpen, L"the Edit menu").Key(VK_RETURN);
        ASSERT_TRUE(Play(menu));
        if (c.shownName == L"Closed") {
            WaitForOwnership();
        } else {
            ASSERT_TRUE(testsupport::PumpUntil([] { return Recorded(L"box "); }, 10000));
        }
        RealInput permissions;
        permissions.Key('M', testsupport::kCtrl);
        ASSERT_TRUE(Play(permissions));
        EXPECT_EQ(c.expected, TakeEvents());
        EXPECT_EQ(systemOwner, OwnerOf(parent));
        EXPECT_EQ(systemOwner, OwnerOf(PathOf(L"Nul\\z")));
        CloseMainWindow();
    }
}

}  // namespace
}  // namespace treecommandstest
