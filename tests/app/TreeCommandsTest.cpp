// The key tree's commands on keys: rename in place, new key, delete, export, unload
// hive and the context menu.
#include "tests/app/TreeCommandsFixture.h"

#include "document/RegItemList.h"
#include "framework/FileDialog.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"


namespace treecommandstest {
namespace {

// Key under LOCAL_MACHINE whose value names list the hives. ListedHive adds one value here, and
// the tests then expect its USERS key to be treated as a loaded hive's root, with no real hive
// file involved.
const wchar_t kHiveList[] = L"SYSTEM\\CurrentControlSet\\Control\\hivelist";

// A key below USERS that the system's hive list names, as a loaded hive's root is.
class ListedHive {
public:
    ListedHive() : m_name(Format(L"TolvarenTreeHive%lu", GetCurrentProcessId())), m_key(HKEY_USERS, m_name)
    {
        // The value name is the kernel form of a key under USERS, "\REGISTRY\USER\" plus the name.
        // The data is an empty REG_SZ of sizeof(wchar_t) = 2 bytes, its terminator alone.
        m_listed = L"\\REGISTRY\\USER\\" + m_name;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kHiveList, m_listed.c_str(), REG_SZ, L"", sizeof(wchar_t));
    }
    // The destructor body runs before any member is destroyed, so m_listed is still valid for
    // removing the listed value.
    ~ListedHive() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kHiveList, m_listed.c_str()); }
    // Uses the program's root naming without the "HKEY_" prefix, the same form PathOf yields. The
    // export test prepends "HKEY_" to such a path.
    std::wstring Path() const { return L"USERS\\" + m_name; }
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    testsupport::EnsuredKey m_listKey{HKEY_LOCAL_MACHINE, kHiveList};
    testsupport::EnsuredKey m_key;
    std::wstring m_listed;
};

// Turns the BOOL into a bool so EXPECT_TRUE and EXPECT_FALSE read it directly.
bool KeyExists(const std::wstring& path)
{
    return CEzReg::KeyExists(path.c_str()) != FALSE;
}

std::wstring StringValue(const std::wstring& path, const wchar_t* name)
{
    CEzReg key(path);
    return key.QueryValue(name) ? std::wstring(reinterpret_cast<const wchar_t*>(key.m_pData)) : L"<none>";
}

// ---- Rename in place -----------------------------------------------------------------

TEST_F(TreeCommandsTest, F2RenamesTheKeyWithItsContentAndTheDocumentFollows)
{
    // Child gets both a value and a subkey, so the rename can be shown to carry the key's whole
    // content.
    ASSERT_TRUE(m_key.SetString(L"Child", L"v", L"data"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Child\\Inner"));
    ASSERT_NE(nullptr, Open(PathOf(L"Child")));
    HTREEITEM item = m_tree->GetSelectedItem();
    ASSERT_EQ(L"Child", m_tree->GetItemText(item));

    // F2 must open the label edit on the selected item, and Enter in that edit commits it.
    Key(VK_F2);
    ASSERT_NE(nullptr, LabelEdit());
    CommitLabel(L"Renamed");
    EXPECT_EQ(nullptr, LabelEdit());
    EXPECT_FALSE(m_key.HasSubKey(L"Child"));
    EXPECT_TRUE(m_key.HasSubKey(L"Renamed\\Inner"));
    EXPECT_EQ(L"data", StringValue(PathOf(L"Renamed"), L"v"));
    // The same HTREEITEM is relabeled and stays selected, rather than being replaced by a new
    // item.
    EXPECT_EQ(L"Renamed", m_tree->GetItemText(item));
    EXPECT_EQ(item, m_tree->GetSelectedItem());
    // The document's path and its newest history entry both follow the renamed key.
    EXPECT_EQ(PathOf(L"Renamed"), Document()->GetPath());
    EXPECT_EQ(PathOf(L"Renamed"), Document()->GetHistory()[0]);

    // A change of letter case alone is a rename too.
    Key(VK_F2);
    // Registry lookups ignore case, so HasSubKey cannot tell "RENAMED" from "Renamed". The stored
    // spelling is read back through the first subkey's name instead.
    CommitLabel(L"RENAMED");
    CEzReg scratch(m_key.Path());
    ASSERT_TRUE(scratch.FirstSubKey());
    EXPECT_STREQ(L"RENAMED", scratch.m_szSubKeyName);
    EXPECT_EQ(PathOf(L"RENAMED"), Document()->GetPath());
}

TEST_F(TreeCommandsTest, BadNamesTypedInPlaceAreRefusedAndNothingChanges)
{
    ASSERT_TRUE(m_key.SetString(L"Child", L"v", L"data"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Sibling"));
    // boxSays is a substring expected in exactly one message box. Null means the refusal is
    // silent: an empty name and the unchanged name show no box at all.
    const struct {
        const wchar_t* what;
        std::wstring name;
        const wchar_t* boxSays;  // null: no box
    } cases[] = {
        {L"empty", L"", nullptr},
        {L"the same name", L"Child", nullptr},
        {L"a backslash", L"a\\b", L"backslash"},
        {L"256 characters", std::wstring(256, L'n'), L"255"},
        {L"16,384 characters", std::wstring(16384, L'n'), L"255"},
        {L"a taken name", L"Sibling", L"already exists"},
        {L"a taken name in other letters", L"SIBLING", L"already exists"},
    };
    ASSERT_NE(nullptr, Open(PathOf(L"Child")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case counts only that case's boxes. Any box outside a capture is
        // cancelled by the fixture's m_unexpectedBoxes.
        testsupport::CapturedBoxes boxes;
        Key(VK_F2);
        CommitLabel(c.name);
        EXPECT_EQ(nullptr, LabelEdit());
        // ASSERT ends the test on a wrong count, so Texts()[0] is never read from an empty vector.
        ASSERT_EQ(c.boxSays != nullptr ? 1u : 0u, boxes.Texts().size());
        if (c.boxSays != nullptr) {
            EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(c.boxSays)) << boxes.Texts()[0];
        }
        EXPECT_EQ(L"data", StringValue(PathOf(L"Child"), L"v"));
        EXPECT_TRUE(m_key.HasSubKey(L"Sibling"));
        EXPECT_EQ(L"Child", m_tree->GetItemText(m_tree->GetSelectedItem()));
        EXPECT_EQ(PathOf(L"Child"), Document()->GetPath());
    }
    // The longest name the registry keeps is taken.
    const std::wstring longest(255, L'k');
    // 255 characters is the registry's limit for a key name, and 256 was refused above, so the
    // boundary is checked on both sides.
    Key(VK_F2);
    CommitLabel(longest);
    EXPECT_TRUE(m_key.HasSubKey(longest));
    EXPECT_EQ(PathOf(longest), Document()->GetPath());
}

TEST_F(TreeCommandsTest, AnEditEndedByGoingBackNeverRenamesTheKeyTheDocumentWentTo)
{
    ASSERT_TRUE(m_key.SetString(L"A", L"v", L"a"));
    ASSERT_TRUE(m_key.SetString(L"B", L"v", L"b"));
    ASSERT_NE(nullptr, Open(PathOf(L"A")));
    // Going from A to B gives the history an entry for Back to return to.
    Select(L"B");
    Key(VK_F2);
    ASSERT_NE(nullptr, LabelEdit());
    // The text is typed but Enter is never pressed, so the edit can only end through the
    // navigation.
    SetWindowTextW(LabelEdit(), L"Typed");
    // Back from the toolbar or the menu leaves the focus in the edit.
    m_frame->SendMessage(WM_COMMAND, ID_GO_BACK, 0);
    // Pumping lets the navigation and the edit's end run as they would in the real loop.
    PumpLikeLoop();

    EXPECT_EQ(nullptr, LabelEdit());
    EXPECT_EQ(PathOf(L"A"), Document()->GetPath());
    EXPECT_EQ(L"a", StringValue(PathOf(L"A"), L"v"));
    EXPECT_EQ(L"A", m_tree->GetItemText(m_tree->GetSelectedItem()));
    // The edit itself either renamed the key it began on or nothing.
    EXPECT_EQ(L"b", StringValue(PathOf(m_key.HasSubKey(L"Typed") ? L"Typed" : L"B"), L"v"));
    // Comparing the two bools with NE asserts that exactly one of the names exists.
    EXPECT_NE(m_key.HasSubKey(L"Typed"), m_key.HasSubKey(L"B"));
}

TEST_F(TreeCommandsTest, RootsAndLoadedHiveRootsCannotBeRenamedOrDeleted)
{
    ListedHive hive;
    ASSERT_TRUE(KeyExists(hive.Path()));
    ASSERT_TRUE(m_key.CreateSubKey(L"Child"));
    // modifiable governs Delete, Rename and Cut, and copyable governs Copy. For example,
    // LOCAL_MACHINE\SOFTWARE is neither deletable nor renamable, yet it can be copied.
    const struct {
        std::wstring path;
        bool modifiable;
        bool copyable;  // a copy leaves its source: only roots and hive roots are refused
        const wchar_t* deleteSays;
    } cases[] = {
        {L"CURRENT_USER", false, false, L"A root key can not be deleted."},
        {hive.Path(), false, false, L"loaded hive"},
        {L"LOCAL_MACHINE\\SOFTWARE", false, true, L"You cannot delete this key."},
        {PathOf(L"Child"), true, true, L"Delete "},
    };
    ASSERT_NE(nullptr, Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Document()->NavigateTo(nullptr, c.path.c_str(), TRUE);
        PumpLikeLoop();
        // The item path may differ in letter case from c.path, so the comparison ignores case.
        ASSERT_TRUE(EqualsNoCase(c.path, m_tree->GetItemPath(m_tree->GetSelectedItem())));
        EXPECT_EQ(c.modifiable, MainMenuItem(ID_DELETE).enabled);
        EXPECT_EQ(c.modifiable, MainMenuItem(ID_RENAME).enabled);
        EXPECT_EQ(c.modifiable, MainMenuItem(ID_EDIT_CUT).enabled);
        EXPECT_EQ(c.copyable, MainMenuItem(ID_EDIT_COPY).enabled);
        // The toolbar's button (set at the idle pass) and the key follow the same rule.
        EXPECT_EQ(c.copyable, m_frame->GetToolBar()->SendMessage(TB_ISBUTTONENABLED, ID_EDIT_COPY) != 0);
        // The clipboard is emptied first, so a refused copy cannot pass on an earlier case's data.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        Key('C', testsupport::kCtrl);
        CRegItemList copied;
        EXPECT_EQ(c.copyable, copied.GetFromClipboard(0) != FALSE);
        // The path is only checked when exactly one item came back, so GetItemPath(0) is never
        // asked of an empty list.
        if (c.copyable && copied.GetCount() == 1) {
            EXPECT_TRUE(EqualsNoCase(c.path, copied.GetItemPath(0))) << copied.GetItemPath(0);
        }
        Key(VK_F2);
        EXPECT_EQ(c.modifiable, LabelEdit() != nullptr);
        // wParam TRUE discards the text, so an open edit ends without renaming anything.
        m_tree->SendMessage(TVM_ENDEDITLABELNOW, TRUE);

        // The Delete key obeys the same rule as the menu: refused with a message,
        // or asked (No here).
        testsupport::CapturedBoxes boxes(IDNO);
        Key(VK_DELETE);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(c.deleteSays)) << boxes.Texts()[0];
        EXPECT_TRUE(KeyExists(c.path));
    }
}

// The two refusals of a delete are English under a French interface too, where the
// question beside them is French.
TEST_F(TreeCommandsTest, TheRefusalsOfADeleteAreEnglishUnderAFrenchInterfaceToo)
{
    ASSERT_NE(nullptr, Open());
    // The thread reads the French tables while the object lives.
    struct FrenchThread {
        // Default member initializers run before the constructor body, so the original language
        // and locale are saved before the switch to French.
        const LANGID language = GetThreadUILanguage();
        const LCID locale = GetThreadLocale();
        FrenchThread()
        {
            const LANGID french = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
            SetThreadUILanguage(french);
            SetThreadLocale(MAKELCID(french, SORT_DEFAULT));
        }
        ~FrenchThread()
        {
            SetThreadUILanguage(language);
            SetThreadLocale(locale);
        }
    } french;
    // Confirms the French string table is in effect, so the English text expected below is what
    // the test is about.
    ASSERT_EQ(L"Supprimer %s ?", LoadStr(IDS_DELETE_QUESTION));
    const struct {
        const wchar_t* path;
        const wchar_t* refusal;
    } cases[] = {
        {L"CURRENT_USER", L"A root key can not be deleted."},
        {L"LOCAL_MACHINE\\SOFTWARE", L"You cannot delete this key."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Document()->NavigateTo(nullptr, c.path, TRUE);
        PumpLikeLoop();
        testsupport::CapturedBoxes boxes(IDNO);
        Key(VK_DELETE);
        // Exactly one box is expected, and its text must match word for word.
        EXPECT_EQ(std::vector<std::wstring>{c.refusal}, boxes.Texts());
        EXPECT_TRUE(KeyExists(c.path));
    }
}

TEST_F(TreeCommandsTest, DeleteAsksOnceWithThePathAndRemovesTheKeyAndItsItem)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Gone\\Inner"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Stays"));
    ASSERT_NE(nullptr, Open(PathOf(L"Gone")));
    {
        // A held key repeats: the repeats delete nothing.
        testsupport::CapturedBoxes boxes(IDNO);
        // In this lParam, bit 30 (0x40000000) marks the key as already down, meaning an
        // auto-repeat, and the low word 1 is the repeat count. No box may appear for it.
        m_tree->SendMessage(WM_KEYDOWN, VK_DELETE, 0x40000001);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    testsupport::CapturedBoxes boxes(IDYES);
    Key(VK_DELETE);
    ASSERT_EQ(1u, boxes.Texts().size());
    // The question names the full path once, for example "Delete <scratch>\Gone?".
    EXPECT_EQ(L"Delete " + PathOf(L"Gone") + L"?", boxes.Texts()[0]);
    EXPECT_FALSE(m_key.HasSubKey(L"Gone"));
    EXPECT_TRUE(m_key.HasSubKey(L"Stays"));
    EXPECT_EQ(nullptr, Item(L"Gone"));
    // The document must leave the deleted key.
    EXPECT_FALSE(EqualsNoCase(PathOf(L"Gone"), Document()->GetPath()));
}

// ---- New key ----------------------------------------------------------------------------

TEST_F(TreeCommandsTest, NewKeyTakesTheFirstFreeNameAndOpensItsLabelEdit)
{
    // The new key must be inserted in sorted position whether or not the parent's children were
    // already shown.
    for (bool expandFirst : {false, true}) {
        SCOPED_TRACE(expandFirst ? L"expanded parent" : L"collapsed parent");
        // Each pass gets its own scratch parent, which is destroyed at the end of the iteration.
        testsupport::ScratchKey parent(L"NewKeyParent");
        // "New Key" is already taken, so the first free name is expected to be "New Key 01". Zeta
        // checks that the new item sorts between the two.
        ASSERT_TRUE(parent.CreateSubKey(L"New Key"));
        ASSERT_TRUE(parent.CreateSubKey(L"Zeta"));
        ASSERT_NE(nullptr, Open(parent.Path()));
        HTREEITEM item = m_tree->GetSelectedItem();
        if (expandFirst)
            m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        // Ctrl+Y is the new-key command. It is expected to select the new key and open its label
        // edit at once.
        Key('Y', testsupport::kCtrl);

        EXPECT_TRUE(parent.HasSubKey(L"New Key 01"));
        EXPECT_EQ((std::vector<std::wstring>{L"New Key", L"New Key 01", L"Zeta"}), ChildTexts(item));
        EXPECT_EQ(L"New Key 01", m_tree->GetItemText(m_tree->GetSelectedItem()));
        EXPECT_EQ(parent.Path() + L"\\New Key 01", Document()->GetPath());
        ASSERT_NE(nullptr, LabelEdit());
        CommitLabel(L"Named");
        EXPECT_TRUE(parent.HasSubKey(L"Named"));
        EXPECT_FALSE(parent.HasSubKey(L"New Key 01"));
        EXPECT_EQ(parent.Path() + L"\\Named", Document()->GetPath());
        Discard();
    }
}

// ---- Export -------------------------------------------------------------------------------

TEST_F(TreeCommandsTest, ExportProposesTheFileSafeKeyNameAndWritesTheKeysScript)
{
    ASSERT_TRUE(m_key.SetString(L"a:b", L"Name", L"Text"));
    ASSERT_NE(nullptr, Open(PathOf(L"a:b")));
    wchar_t folder[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = Format(L"%sTolvarenTreeExport%lu.reg", folder, GetCurrentProcessId());
    std::vector<FileDialogRequest> requests;
    // The handler records the request and answers with the temp file, returning TRUE as a
    // confirmed dialog would.
    FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest& request, std::wstring& path) {
        requests.push_back(request);
        path = file;
        return TRUE;
    });
    m_frame->SendMessage(WM_COMMAND, ID_EXPORT, 0);
    // The previous handler is restored before any ASSERT, since a failing ASSERT returns from the
    // test and would leave this one installed.
    SetFileDialogHandler(std::move(previous));

    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].openFileDialog);
    EXPECT_EQ(L"a;b", requests[0].fileName);
    EXPECT_EQ(L"reg", requests[0].defaultExt);
    EXPECT_EQ(L"Registry Files v.5.00 (*.reg)|*.reg|All Files (*.*)|*.*||", requests[0].filter);
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), requests[0].flags);
    // 4096 bytes is ample for this short script, and the string is then cut to the count actually
    // read.
    std::string bytes(4096, '\0');
    DWORD read = 0;
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(handle);
    bytes.resize(read);
    DeleteFileW(file.c_str());
    // The file is expected as UTF-16 with a leading byte order mark. The wide string's storage is
    // compared byte for byte, at two bytes per wchar_t.
    const std::wstring expected = L"\xFEFF" L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_" + PathOf(L"a:b") +
                                  L"]\r\n\"Name\"=\"Text\"\r\n\r\n";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * sizeof(wchar_t)), bytes);
}

// The computer level has no tree item, yet the command is there: it proposes the
// level's name (the file then holds every root, which the registry layer's tests
// cover); cancelled here, so nothing is written.
TEST_F(TreeCommandsTest, ExportAtTheComputerLevelProposesItsName)
{
    ASSERT_NE(nullptr, Open());
    // An empty path is the computer level, the one place with no tree item.
    Document()->NavigateToKeyPath(nullptr, L"", FALSE);
    PumpLikeLoop();
    ASSERT_EQ(L"", std::wstring(Document()->GetPath()));
    std::vector<FileDialogRequest> requests;
    // Returning FALSE acts as a cancel, so nothing is written and the path argument is left alone.
    FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest& request, std::wstring&) {
        requests.push_back(request);
        return FALSE;
    });
    m_frame->SendMessage(WM_COMMAND, ID_EXPORT, 0);
    SetFileDialogHandler(std::move(previous));

    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(L"My Computer", requests[0].fileName);
    EXPECT_EQ(L"reg", requests[0].defaultExt);
}

// ---- Unload hive ----------------------------------------------------------------------------

TEST_F(TreeCommandsTest, UnloadHiveNamesTheHiveAndUnloadsOnlyALoadedOne)
{
    ListedHive hive;
    ASSERT_NE(nullptr, Open());
    // Away from a hive, the item's text is the prefix with nothing after it, and the item is
    // disabled.
    const MenuItem plain = MainMenuItem(ID_UNLOAD_HIVE);
    EXPECT_EQ(L"&Décharger la ruche ", plain.text);
    EXPECT_FALSE(plain.enabled);

    Document()->NavigateTo(nullptr, hive.Path().c_str(), TRUE);
    PumpLikeLoop();
    const MenuItem loaded = MainMenuItem(ID_UNLOAD_HIVE);
    // At a listed hive's root, the key's path is appended to the prefix and the item is enabled.
    EXPECT_EQ(L"&Décharger la ruche " + hive.Path(), loaded.text);
    EXPECT_TRUE(loaded.enabled);

    // The system unloads a real hive only; here its key goes as the hive's would.
    static std::wstring s_unloaded;
    // A captureless lambda is needed to convert to the seam's function pointer, so the name it
    // receives is kept in a static instead of a capture.
    s_unloaded.clear();
    const auto previous = seams::g_pfnRegUnLoadKey;
    // The replacement deletes the key in place of an unload, and returns RegDeleteKeyW's result as
    // the unload's.
    seams::g_pfnRegUnLoadKey = [](HKEY root, LPCWSTR name) -> LONG {
        s_unloaded = name;
        return RegDeleteKeyW(root, name);
    };
    m_frame->SendMessage(WM_COMMAND, ID_UNLOAD_HIVE, 0);
    // The seam is restored before the checks, so a later failure cannot leave it replaced.
    seams::g_pfnRegUnLoadKey = previous;
    // The name passed is relative to the root handle: the bare hive name, without "USERS\".
    EXPECT_EQ(hive.Name(), s_unloaded);
    EXPECT_FALSE(KeyExists(hive.Path()));
    EXPECT_EQ(nullptr, m_tree->FindItem(hive.Path().c_str(), nullptr));
}

// ---- Context menu ----------------------------------------------------------------------------

TEST_F(TreeCommandsTest, RightClickSelectsTheItemAndOpensOneMenuWithItsRunTimeItems)
{
    // Inner lets A be expanded and collapsed. "B&C" exercises an ampersand in menu text.
    ASSERT_TRUE(m_key.CreateSubKey(L"A\\Inner"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B&C"));
    ASSERT_NE(nullptr, Open());
    HTREEITEM scratch = m_tree->GetSelectedItem();
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(scratch));
    HTREEITEM a = Item(L"A");
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    // A must not already be selected, so the right-click has to change the selection itself.
    ASSERT_NE(a, m_tree->GetSelectedItem());

    CapturedMenus menus;
    RECT text = {};
    // TVM_GETITEMRECT takes the item handle in the RECT's first bytes on input and overwrites them
    // with the rectangle.
    memcpy(&text, &a, sizeof(a));  // the rectangle carries the item in
    ASSERT_TRUE(m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
    POINT at = {(text.left + text.right) / 2, (text.top + text.bottom) / 2};
    ClientToScreen(m_tree->m_hWnd, &at);
    // The cursor is placed at the same point the posted clicks name.
    SetCursorPos(at.x, at.y);
    // The clicks are posted rather than sent, so they pass through the message loop like real
    // input. PumpUntil waits up to 5000 ms for a menu.
    PostMessageW(m_tree->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2));
    PostMessageW(m_tree->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !menus.Menus().empty(); }, 5000));
    DrainMessages();
    // A right-click must produce one menu, not one from the button-down and another from
    // WM_CONTEXTMENU.
    ASSERT_EQ(1u, menus.Menus().size());
    EXPECT_EQ(a, m_tree->GetSelectedItem());
    const std::vector<MenuItem>& items = menus.Menus()[0];
    // The first items are Collapse A, Hide siblings A, a separator (id 0) and web search.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(ID_COLLAPSE, items[0].id);
    EXPECT_EQ(LoadStr(ID_COLLAPSE) + L" A", items[0].text);
    EXPECT_EQ(ID_HIDE_SIBLINGS, items[1].id);
    EXPECT_EQ(LoadStr(ID_HIDE_SIBLINGS) + L" A", items[1].text);
    EXPECT_EQ(0u, items[2].id);
    EXPECT_EQ(static_cast<UINT>(ID_WEB_SEARCH), items[3].id);
    // States from the tree's update handlers.
    auto stateOf = [&items](UINT id) {
        // A missing id is reported as a failure and counted as disabled.
        for (const MenuItem& item : items) {
            if (item.id == id)
                return item.enabled;
        }
        ADD_FAILURE() << "no item " << id;
        return false;
    };
    // For an ordinary key inside the scratch tree, every one of these commands must be enabled.
    for (UINT id : {ID_NEW_KEY, ID_NEW_VALUE, ID_EDIT_COPY, ID_EDIT_CUT, ID_DELETE, ID_EXPORT, ID_COLLAPSE,
                    ID_PROPERTIES})
        EXPECT_TRUE(stateOf(id)) << id;

    // A name with an ampersand shows it as it is; a collapsed root has no added items.
    HTREEITEM bc = Item(L"B&C");
    // An lParam of (-1, -1) marks a keyboard-invoked context menu. The test then expects the menu
    // at the item's bottom-left corner, in screen coordinates.
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bc));
    m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(2u, menus.Menus().size());
    // The menu doubles the ampersand ("B&&C") so that a single '&' is shown rather than read as a
    // mnemonic.
    EXPECT_EQ(LoadStr(ID_HIDE_SIBLINGS) + L" B&&C", menus.Menus()[1][0].text);
    memcpy(&text, &bc, sizeof(bc));
    m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
    POINT corner = {text.left, text.bottom};
    ClientToScreen(m_tree->m_hWnd, &corner);
    EXPECT_EQ(corner.x, menus.Points()[1].x);
    EXPECT_EQ(corner.y, menus.Points()[1].y);

    // A collapsed root gets no run-time items, so web search comes first.
    HTREEITEM root = m_tree->FindChild(L"CLASSES_ROOT", nullptr);
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(3u, menus.Menus().size());
    EXPECT_EQ(static_cast<UINT>(ID_WEB_SEARCH), menus.Menus()[2][0].id);

    // A chosen item takes the frame's route: Collapse collapses the selected item.
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    // Once ID_COLLAPSE is chosen, the capture posts WM_COMMAND with it to the menu's owner, and
    // pumping delivers that command.
    PumpLikeLoop();
    menus.Choose(ID_COLLAPSE);
    m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
    PumpLikeLoop();
    EXPECT_FALSE(m_tree->IsExpanded(a));
}

TEST_F(TreeCommandsTest, AKeyNamedWithADefinedGuidOffersItsDefinitionAndGoesThere)
{
    // Only the first GUID gets a CLSID key. The second one is never defined.
    const std::wstring guid = L"{5E7D2C41-63B2-4F0A-9C11-0A0B0C0D0E27}";
    const std::wstring unknown = L"{00000000-7011-4A4E-0000-00000000AB27}";
    // Created under LOCAL_MACHINE's Software\Classes, the key is seen through CLASSES_ROOT, so
    // definitionPath names the same key.
    testsupport::EnsuredKey definition(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\" + guid);
    const std::wstring definitionPath = L"CLASSES_ROOT\\CLSID\\" + guid;
    // The key's name begins with the GUID and has more text after it.
    const std::wstring named = guid + L" server";
    for (const std::wstring& name : {named, unknown, std::wstring(L"Plain")})
        ASSERT_TRUE(m_key.CreateSubKey(name));
    ASSERT_NE(nullptr, Open());
    // Expanded, so that the keys show their siblings.
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_tree->GetSelectedItem()));
    CapturedMenus menus;
    // The run-time items of the selected key's menu above the one separator, top down.
    auto addedItems = [&](const std::wstring& path) {
        // The lambda navigates, opens the keyboard menu, and keeps the items above the first
        // separator of the newest capture.
        Document()->NavigateTo(nullptr, path.c_str(), TRUE);
        PumpLikeLoop();
        m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
        std::vector<MenuItem> added;
        // This guard returns an empty list when no menu was captured, so back() is never called on
        // an empty vector.
        if (menus.Menus().empty())
            return added;
        for (const MenuItem& item : menus.Menus().back()) {
            if (item.id == 0)
                break;
            added.push_back(item);
        }
        return added;
    };

    const std::vector<MenuItem> items = addedItems(PathOf(named));
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(static_cast<UINT>(ID_HIDE_SIBLINGS), items[0].id);
    EXPECT_EQ(static_cast<UINT>(ID_GOTO_DEFINITION), items[1].id);
    // The item's text carries the key's whole name, not just the GUID.
    EXPECT_EQ(LoadStr(ID_GOTO_DEFINITION) + L" " + named, items[1].text);
    EXPECT_TRUE(items[1].enabled);
    // No definition, no GUID, or the definition key itself: no item.
    for (const std::wstring& path : {PathOf(unknown), PathOf(L"Plain"), definitionPath}) {
        // An undefined GUID, a name with no GUID, and the definition key itself must each lack the
        // item.
        SCOPED_TRACE(path);
        for (const MenuItem& item : addedItems(path))
            EXPECT_NE(static_cast<UINT>(ID_GOTO_DEFINITION), item.id);
    }

    // Chosen, the item takes the frame's route to the tree, and the document and
    // the tree go to the definition.
    addedItems(PathOf(named));
    // Navigating to the named key before choosing makes the chosen command act on that key.
    menus.Choose(ID_GOTO_DEFINITION);
    m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
    PumpLikeLoop();
    EXPECT_TRUE(EqualsNoCase(definitionPath, Document()->GetPath())) << Document()->GetPath();
    EXPECT_TRUE(EqualsNoCase(definitionPath, m_tree->GetItemPath(m_tree->GetSelectedItem())));
    // Going to the definition also records it as the newest history entry.
    EXPECT_EQ(Document()->GetPath(), Document()->GetHistory()[0]);
}

TEST_F(TreeCommandsTest, CollapseExpandAndHideSiblingsActOnTheSelectedItem)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"A\\Inner"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    const std::wstring longName(255, L'n');
    ASSERT_TRUE(m_key.CreateSubKey(longName));
    ASSERT_NE(nullptr, Open());
    HTREEITEM scratch = m_tree->GetSelectedItem();
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(scratch));
    HTREEITEM a = Item(L"A");
    // The selection is set directly, and pumping lets the document follow before the frame's
    // commands run.
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    PumpLikeLoop();

    m_frame->SendMessage(WM_COMMAND, ID_EXPAND, 0);
    EXPECT_TRUE(m_tree->IsExpanded(a));
    EXPECT_EQ((std::vector<std::wstring>{L"Inner"}), ChildTexts(a));
    m_frame->SendMessage(WM_COMMAND, ID_COLLAPSE, 0);
    EXPECT_FALSE(m_tree->IsExpanded(a));
    Key('H', testsupport::kCtrl);
    EXPECT_EQ((std::vector<std::wstring>{L"A"}), ChildTexts(scratch));
    EXPECT_EQ(a, m_tree->GetSelectedItem());
    EXPECT_TRUE(m_key.HasSubKey(L"B"));

    // A very long name is shortened in the menu text only.
    CapturedMenus menus;
    Select(longName);
    m_tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree->m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(1u, menus.Menus().size());
    const std::wstring text = menus.Menus()[0][0].text;
    const std::wstring prefix = LoadStr(ID_HIDE_SIBLINGS) + L" " + std::wstring(77, L'n');
    EXPECT_EQ(prefix + L"...", text);
    EXPECT_EQ(PathOf(longName), Document()->GetPath());
}

}  // namespace
}  // namespace treecommandstest
