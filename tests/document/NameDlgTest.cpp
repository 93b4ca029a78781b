// The new-bookmark dialog from the program's own resources, driven with messages
// over a bookmarks key that points at a scratch key: the proposed name, the folder
// tree, filing with the "_" rule, new folders, folder renames, failed writes, and
// the item list's run of dialogs.
#include "document/NameDlg.h"

#include "document/RegItemList.h"
#include "framework/StrUtil.h"
#include "tests/TestSupport.h"
#include "tests/document/ScratchBookmarks.h"
#include "tests/registry/RegistryLink.h"

#include <windows.h>
#include <commctrl.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Texts = std::vector<std::wstring>;

// Looks up the dialog's folder tree by its control id on each call, so helpers can take the dialog
// alone.
HWND Tree(CDialog& dialog)
{
    return dialog.GetDlgItem(IDC_BOOKMARK_FOLDERS);
}

// Reads one item's label into a 300-character buffer, which the control fills up to that size; the
// buffer starts empty, so a failed read gives "".
std::wstring ItemText(HWND tree, HTREEITEM item)
{
    wchar_t text[300] = L"";
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = text;
    tvi.cchTextMax = 300;
    TreeView_GetItem(tree, &tvi);
    return text;
}

// Every item as the path of texts from the top, in tree order.
void CollectItems(HWND tree, HTREEITEM first, const std::wstring& prefix, Texts& out)
{
    // Walks the siblings depth first and appends each parent before its children. Apps holding
    // Deep under the root gives "Bookmarks", "Bookmarks\Apps", "Bookmarks\Apps\Deep".
    for (HTREEITEM item = first; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
        // Only the top level has an empty prefix, so its paths carry no leading backslash.
        const std::wstring path = prefix.empty() ? ItemText(tree, item) : prefix + L"\\" + ItemText(tree, item);
        out.push_back(path);
        CollectItems(tree, TreeView_GetChild(tree, item), path, out);
    }
}

Texts TreeItems(CDialog& dialog)
{
    // Starts at the root with an empty prefix, so the root's own label heads every path.
    Texts items;
    CollectItems(Tree(dialog), TreeView_GetRoot(Tree(dialog)), L"", items);
    return items;
}

// The item at a path of texts below the root item ("" the root itself).
HTREEITEM FindFolder(CDialog& dialog, const std::wstring& path)
{
    HWND tree = Tree(dialog);
    HTREEITEM item = TreeView_GetRoot(tree);
    size_t start = 0;
    // Each pass takes one backslash-separated name and steps down to the child with that label.
    // "Tools\Deep" takes "Tools" (0 to 5), then "Deep" (6 to the end). An empty path skips the
    // loop and returns the root.
    while (item != nullptr && start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring name = path.substr(start, end - start);
        HTREEITEM child = TreeView_GetChild(tree, item);
        // Labels must match exactly, letter case included, and the first matching sibling wins; no
        // match leaves child null, which ends the outer loop and returns nullptr.
        while (child != nullptr && ItemText(tree, child) != name)
            child = TreeView_GetNextSibling(tree, child);
        item = child;
        // After the last name, start passes the string's size, which ends the loop.
        start = end + 1;
    }
    return item;
}

// Edits a label as the user does; cancel ends the edit with Escape's effect.
void EditLabel(CDialog& dialog, HTREEITEM item, const std::wstring& text, bool cancel = false)
{
    HWND tree = Tree(dialog);
    ::SetFocus(tree);
    // A null edit means the tree did not start the edit. ASSERT_NE then returns from this void
    // helper, so the text is never set.
    HWND edit = TreeView_EditLabel(tree, item);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, text.c_str());
    // TRUE throws the typed text away; FALSE commits it. Either way the dialog is told the edit
    // ended and decides what happens to the folder.
    TreeView_EndEditLabelNow(tree, cancel ? TRUE : FALSE);
}

// Lists the direct subkeys in the registry's enumeration order, or nothing if the key cannot be
// opened.
Texts SubKeys(HKEY parent, const std::wstring& relative)
{
    Texts names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, relative.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExW overwrites size with the name's length, so it is reset to the full
        // 256-character buffer before each call.
        DWORD size = 256;
        // The first failure ends the list, normally at the end of the enumeration.
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

std::wstring FailedText()
{
    // Loaded from the resources so the expected box text follows the resource string.
    return LoadStr(IDS_BOOKMARK_FAILED);
}

// Makes a key readable only, for everyone, while the object lives. The handle opened
// with the right to change the access list first puts the old list back.
class ReadOnlyKey {
public:
    ReadOnlyKey(HKEY parent, const std::wstring& relative)
    {
        // Every early return leaves m_locked false, so the destructor then restores nothing and
        // only closes a handle that was opened.
        if (RegOpenKeyExW(parent, relative.c_str(), 0, READ_CONTROL | WRITE_DAC, &m_key) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        // The first call passes no buffer, only to learn the size the saved list needs.
        RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, nullptr, &size);
        m_old.resize(size);
        // A zero size is checked first, so no read goes into an empty buffer.
        if (size == 0 || RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_old.data(), &size) != ERROR_SUCCESS)
            return;
        PSECURITY_DESCRIPTOR readOnly = nullptr;
        // The system allocates the new descriptor; it is freed with LocalFree once it has been
        // applied.
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly,
                                                                  nullptr))
            return;
        // m_locked turns true only when the new list was really set, which is what tells the
        // destructor to put the old one back.
        m_locked = RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, readOnly) == ERROR_SUCCESS;
        LocalFree(readOnly);
    }
    ~ReadOnlyKey()
    {
        if (m_locked)
            RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_old.data());
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    // Without copies, exactly one object restores the list and closes the handle.
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;
    bool Locked() const { return m_locked; }

private:
    HKEY m_key = nullptr;
    // The bytes of the access list that was in place before the lock.
    std::vector<BYTE> m_old;
    bool m_locked = false;
};

}  // namespace

TEST(NameDlgTest, ProposesTheValueNameElseTheKeyNameAndShowsEveryFolder)
{
    ScratchBookmarks bookmarks(L"NameDlgPropose");
    // Creation order and name order agree, so the tree's order holds whichever the registry keeps.
    ASSERT_TRUE(bookmarks.AddFolder(L"Apps\\Deep"));
    ASSERT_TRUE(bookmarks.AddFolder(L"Misc"));
    struct Case {
        const wchar_t* key;
        const wchar_t* preset;  // the name already in the member
        const wchar_t* expected;
    };
    // A tab splits the key path from the value name. "Microsoft\tVersion" proposes "Version", a
    // trailing tab (the default value) falls back to the key's last part "Microsoft", an empty key
    // gives "My Computer", and a preset name is kept as it is.
    const Case cases[] = {
        {L"LOCAL_MACHINE\\SOFTWARE\\Microsoft\tVersion", L"", L"Version"},
        {L"LOCAL_MACHINE\\SOFTWARE\\Microsoft\t", L"", L"Microsoft"},  // the default value's empty name
        {L"LOCAL_MACHINE\\SOFTWARE\\Microsoft", L"", L"Microsoft"},
        {L"USERS", L"", L"USERS"},
        {L"", L"", L"My Computer"},
        {L"LOCAL_MACHINE\\SOFTWARE\tVersion", L"Kept", L"Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CNameDlg dialog;
        dialog.m_strKey = c.key;
        dialog.m_strName = c.preset;
        std::wstring shownName, shownKey, caption;
        Texts labels;  // the captions of the buttons and of the controls without an id
        Texts items;
        HTREEITEM selected = nullptr;
        HTREEITEM root = nullptr;
        UINT rootState = 0;
        const INT_PTR result = RunScripted(dialog, [&](CDialog& d) {
            caption = WindowText(d.m_hWnd);
            // Walks the dialog's child windows in the order GetWindow gives them, so the expected
            // labels follow that order.
            for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                const int id = ::GetDlgCtrlID(child);
                // Keeps only the static texts, the new-folder button and OK and Cancel, which
                // leaves the name and key boxes and the tree out of the list.
                if (id == IDC_STATIC || id == IDC_NEW_FOLDER || id == IDOK || id == IDCANCEL)
                    labels.push_back(WindowText(child));
            }
            shownName = WindowText(d.GetDlgItem(IDC_BOOKMARK_NAME));
            shownKey = WindowText(d.GetDlgItem(IDC_BOOKMARK_TARGET));
            items = TreeItems(d);
            selected = TreeView_GetSelection(Tree(d));
            root = TreeView_GetRoot(Tree(d));
            rootState = TreeView_GetItemState(Tree(d), root, TVIS_EXPANDED);
            // The Cancel click ends the modal loop, so RunScripted returns IDCANCEL.
            SendToItem(d, IDCANCEL, BM_CLICK);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(caption, L"Nouveau favori");
        EXPECT_EQ(labels, (Texts{L"&Clé:", L"Le favoris permettent un accès rapide aux clés", L"Entrer un nom de menu:",
                                 L"Créer dans", L"Créer &dossier", L"OK", L"Annuler"}));
        EXPECT_EQ(shownName, c.expected);
        EXPECT_EQ(dialog.m_strName, c.expected);
        EXPECT_EQ(shownKey, c.key);
        EXPECT_EQ(items, (Texts{L"Bookmarks", L"Bookmarks\\Apps", L"Bookmarks\\Apps\\Deep", L"Bookmarks\\Misc"}));
        // The root starts selected and expanded, so a bookmark made without choosing a folder goes
        // to the top.
        EXPECT_EQ(selected, root);
        EXPECT_EQ(rootState & TVIS_EXPANDED, static_cast<UINT>(TVIS_EXPANDED));
    }
}

// Two registry links among the folders, each back to the bookmarks key: the tree
// shows every folder once, and each link as a folder without the folders again.
TEST(NameDlgTest, LinksLoopingAmongTheFoldersShowEachFolderOnce)
{
    ScratchBookmarks bookmarks(L"NameDlgLinks");
    ASSERT_TRUE(bookmarks.AddFolder(L"A"));
    ASSERT_TRUE(bookmarks.AddFolder(L"B"));
    // Each link is a key named Up inside a folder that leads back to the bookmarks key, so
    // following links would go round for ever.
    RegistryLink upA(bookmarks.Scratch(), L"Bookmarks\\A\\Up", L"Bookmarks");
    RegistryLink upB(bookmarks.Scratch(), L"Bookmarks\\B\\Up", L"Bookmarks");
    ASSERT_TRUE(upA.Made());
    ASSERT_TRUE(upB.Made());
    CNameDlg dialog;
    dialog.m_strKey = L"USERS";
    Texts items;
    EXPECT_EQ(RunScripted(dialog,
                          [&](CDialog& d) {
                              items = TreeItems(d);
                              SendToItem(d, IDCANCEL, BM_CLICK);
                          }),
              IDCANCEL);
    // Each Up appears as a leaf, with nothing listed below it.
    EXPECT_EQ(items, (Texts{L"Bookmarks", L"Bookmarks\\A", L"Bookmarks\\A\\Up", L"Bookmarks\\B",
                            L"Bookmarks\\B\\Up"}));
}

TEST(NameDlgTest, OkFilesTheBookmarkInTheSelectedFolderAndAddsUnderscoresForNamesTakenByOtherTargets)
{
    const std::wstring target = L"LOCAL_MACHINE\\SOFTWARE\\Run";
    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> existing;  // values already in the folder
        const wchar_t* folder;  // selected folder below the root ("" the root)
        const wchar_t* typed;
        const wchar_t* storedAs;
    };
    // A name held by another target gets underscores until it is free: Run, then Run_, then Run__.
    // A value holding the same target, compared without regard to case, keeps the typed name and
    // is overwritten.
    const Case cases[] = {
        {"free name at the top", {}, L"", L"Run", L"Run"},
        {"taken by another target", {{L"Run", L"CURRENT_USER\\Other"}}, L"", L"Run", L"Run_"},
        {"two names taken", {{L"Run", L"CURRENT_USER\\Other"}, {L"Run_", L"CURRENT_USER\\Third"}}, L"", L"Run",
         L"Run__"},
        {"same target in other case", {{L"Run", L"local_machine\\software\\run"}}, L"", L"Run", L"Run"},
        {"nested folder", {}, L"Tools\\Deep", L"Run", L"Run"},
        {"empty name: the default value", {}, L"Tools", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchBookmarks bookmarks(L"NameDlgFile");
        ASSERT_TRUE(bookmarks.AddFolder(L"Tools\\Deep"));
        // The folder's key relative to the scratch key, the bookmarks key itself when no folder is
        // named.
        const std::wstring folderKey = c.folder[0] ? std::wstring(L"Bookmarks\\") + c.folder : L"Bookmarks";
        for (const auto& [name, data] : c.existing)
            ASSERT_TRUE(bookmarks.Scratch().SetString(folderKey, name, data));
        CNameDlg dialog;
        dialog.m_strKey = target;
        const INT_PTR result = RunScripted(dialog, [&](CDialog& d) {
            ::SetWindowTextW(d.GetDlgItem(IDC_BOOKMARK_NAME), c.typed);
            // FindFolder of "" returns the root, so the top-level cases file under the bookmarks
            // key itself.
            TreeView_SelectItem(Tree(d), FindFolder(d, c.folder));
            SendToItem(d, IDOK, BM_CLICK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_strName, c.storedAs);
        EXPECT_EQ(bookmarks.ReadString(folderKey, c.storedAs), target);
        for (const auto& [name, data] : c.existing) {
            // The same-target case reuses the name Run, so that value now holds the new target and
            // is left out of the check.
            if (std::wstring(name) != c.storedAs) {
                EXPECT_EQ(bookmarks.ReadString(folderKey, name), data);  // other targets are kept
            }
        }
    }
}

TEST(NameDlgTest, OkCreatesAMissingBookmarksKey)
{
    ScratchBookmarks bookmarks(L"NameDlgCreate");
    CNameDlg dialog;
    dialog.m_strKey = L"CURRENT_USER\\Console";
    // No folder was added, so the bookmarks key is missing; OK must create it and file under the
    // proposed name "Console".
    EXPECT_EQ(RunScripted(dialog, [](CDialog& d) { SendToItem(d, IDOK, BM_CLICK); }), IDOK);
    EXPECT_EQ(bookmarks.ReadString(L"Bookmarks", L"Console"), L"CURRENT_USER\\Console");
}

TEST(NameDlgTest, ABookmarkThatCannotBeStoredIsReportedAndTheDialogStaysOpen)
{
    struct Case {
        const char* name;
        bool readOnlyFolder;  // the bookmarks key denies writing
        size_t nameLength;    // 0: the proposed name
    };
    const Case cases[] = {
        {"folder that denies writing", true, 0},
        // The name box takes more than the registry keeps in a value name.
        {"name longer than any value name", false, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchBookmarks bookmarks(L"NameDlgFail");
        // Creates the bookmarks key itself, with no folder inside, so it exists to be locked and
        // opened later.
        ASSERT_TRUE(bookmarks.AddFolder(L""));
        ReadOnlyKey lock(bookmarks.Scratch().Key(), L"Bookmarks");
        // Only the read-only case requires the lock to hold and checks that the registry refuses a
        // write.
        if (c.readOnlyFolder) {
            ASSERT_TRUE(lock.Locked());
            HKEY probe = nullptr;
            // Proves the registry itself refuses writing, so the failure the dialog meets comes
            // from the lock.
            ASSERT_NE(RegOpenKeyExW(bookmarks.Scratch().Key(), L"Bookmarks", 0, KEY_SET_VALUE, &probe),
                      ERROR_SUCCESS)
                << "the registry does not refuse the write";
        }
        CapturedBoxes boxes;
        CNameDlg dialog;
        dialog.m_strKey = L"CURRENT_USER\\Console";
        bool stillOpen = false;
        const INT_PTR result = RunScripted(dialog, [&](CDialog& d) {
            if (c.nameLength != 0)
                ::SetWindowTextW(d.GetDlgItem(IDC_BOOKMARK_NAME), std::wstring(c.nameLength, L'n').c_str());
            SendToItem(d, IDOK, BM_CLICK);
            // Read right after the click, while the script still runs, to see that the failure did
            // not close the dialog.
            stillOpen = ::IsWindowVisible(d.m_hWnd) != FALSE;
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(result, kDialogLeftOpen);
        EXPECT_EQ(boxes.Texts(), Texts{FailedText()});
        // Neither failure may leave a subkey or a value behind in the bookmarks key.
        EXPECT_EQ(SubKeys(bookmarks.Scratch().Key(), L"Bookmarks"), Texts{});
        HKEY folder = nullptr;
        ASSERT_EQ(RegOpenKeyExW(bookmarks.Scratch().Key(), L"Bookmarks", 0, KEY_QUERY_VALUE, &folder),
                  ERROR_SUCCESS);
        // Starts at 99 so a failed query cannot pass as zero values.
        DWORD values = 99;
        RegQueryInfoKeyW(folder, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(folder);
        EXPECT_EQ(values, 0u);
    }
}

TEST(NameDlgTest, NewFoldersGoToTheTopLevelUnderAFreeNameWithTheirLabelInEdit)
{
    ScratchBookmarks bookmarks(L"NameDlgNewFolder");
    ASSERT_TRUE(bookmarks.AddFolder(L"Alpha\\Sub"));
    CNameDlg dialog;
    dialog.m_strKey = L"CURRENT_USER\\Console";
    Texts items;
    std::wstring selectedText;
    bool editing = false;
    bool stillOpen = false;
    RunScripted(dialog, [&](CDialog& d) {
        // A nested folder is selected, yet the new folder must still go to the top level.
        TreeView_SelectItem(Tree(d), FindFolder(d, L"Alpha\\Sub"));  // a nested selection changes nothing
        SendToItem(d, IDC_NEW_FOLDER, BM_CLICK);
        // The new folder's label must already be open for editing when the button's click returns.
        editing = TreeView_GetEditControl(Tree(d)) != nullptr;
        // Cancelling the edit keeps the folder under its proposed name "More Bookmarks".
        TreeView_EndEditLabelNow(Tree(d), TRUE);
        TreeView_SelectItem(Tree(d), FindFolder(d, L"Alpha\\Sub"));
        SendToItem(d, IDC_NEW_FOLDER, BM_CLICK);
        // "More Bookmarks" is now taken, so the second folder is proposed as "More Bookmarks 01".
        selectedText = ItemText(Tree(d), TreeView_GetSelection(Tree(d)));
        // The user names the new folder at once and confirms it with Enter, which
        // the dialog manager turns into OK, the focus left where it is: that ends
        // the edit, not the dialog.
        HWND edit = TreeView_GetEditControl(Tree(d));
        ::SetWindowTextW(edit, L"Work");
        // Sent straight to the dialog instead of clicking, so the focus stays in the label's edit
        // box, as it would after Enter.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.GetDlgItem(IDOK)));
        stillOpen = ::IsWindowVisible(d.m_hWnd) != FALSE;
        items = TreeItems(d);
        SendToItem(d, IDCANCEL, BM_CLICK);
    });
    EXPECT_TRUE(editing);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(selectedText, L"More Bookmarks 01");
    EXPECT_EQ(items, (Texts{L"Bookmarks", L"Bookmarks\\Alpha", L"Bookmarks\\Alpha\\Sub", L"Bookmarks\\More Bookmarks",
                            L"Bookmarks\\Work"}));
    // The second folder's key was renamed to Work, so no "More Bookmarks 01" key remains.
    EXPECT_EQ(SubKeys(bookmarks.Scratch().Key(), L"Bookmarks"), (Texts{L"Alpha", L"More Bookmarks", L"Work"}));
}

TEST(NameDlgTest, NewFolderMakesTheBookmarksKeyWhenMissingAndReportsAFailure)
{
    {
        // The braces end this scratch setup before the failing case builds its own.
        ScratchBookmarks bookmarks(L"NameDlgNewFolderKey");
        CNameDlg dialog;
        RunScripted(dialog, [&](CDialog& d) {
            SendToItem(d, IDC_NEW_FOLDER, BM_CLICK);
            TreeView_EndEditLabelNow(Tree(d), TRUE);
            SendToItem(d, IDCANCEL, BM_CLICK);
        });
        // With no bookmarks key, the new-folder button creates it along with the folder.
        EXPECT_EQ(SubKeys(bookmarks.Scratch().Key(), L"Bookmarks"), Texts{L"More Bookmarks"});
    }
    ScratchBookmarks bookmarks(L"NameDlgNewFolderFail");
    ASSERT_TRUE(bookmarks.AddFolder(L""));
    // The bookmarks key is read-only, so creating a folder below it fails.
    ReadOnlyKey lock(bookmarks.Scratch().Key(), L"Bookmarks");
    ASSERT_TRUE(lock.Locked());
    CapturedBoxes boxes;
    CNameDlg dialog;
    Texts items;
    RunScripted(dialog, [&](CDialog& d) {
        SendToItem(d, IDC_NEW_FOLDER, BM_CLICK);
        items = TreeItems(d);
        SendToItem(d, IDCANCEL, BM_CLICK);
    });
    EXPECT_EQ(boxes.Texts(), Texts{FailedText()});
    // After the failed creation the tree holds only the root.
    EXPECT_EQ(items, Texts{L"Bookmarks"});
}

TEST(NameDlgTest, ALabelEditRenamesThatFolderOnlyAndBadLabelsAreRefused)
{
    struct Case {
        const char* name;
        const wchar_t* folder;  // the edited item, below the root ("" the root)
        const wchar_t* text;
        bool cancel;
        const wchar_t* expectedLabel;
        Texts topLevel;     // the bookmarks key's subkeys afterwards (created and listed in name order)
        Texts underTools;   // Tools' subkeys afterwards
        size_t boxes;
    };
    // Only a label with a backslash is refused with a box. Emptied, cancelled, unchanged labels,
    // the root, and a sibling's name all leave the key and label as they were; a change of letter
    // case renames the key.
    const Case cases[] = {
        {"nested folder", L"Tools\\Same", L"Renamed", false, L"Renamed", {L"Same", L"Tools"}, {L"Renamed"}, 0},
        {"other letter case", L"Tools", L"TOOLS", false, L"TOOLS", {L"Same", L"TOOLS"}, {L"Same"}, 0},
        {"backslash", L"Tools\\Same", L"a\\b", false, L"Same", {L"Same", L"Tools"}, {L"Same"}, 1},
        {"emptied", L"Tools", L"", false, L"Tools", {L"Same", L"Tools"}, {L"Same"}, 0},
        {"cancelled", L"Tools", L"Other", true, L"Tools", {L"Same", L"Tools"}, {L"Same"}, 0},
        {"unchanged", L"Tools", L"Tools", false, L"Tools", {L"Same", L"Tools"}, {L"Same"}, 0},
        {"the root", L"", L"Other", false, L"Bookmarks", {L"Same", L"Tools"}, {L"Same"}, 0},
        {"name of a sibling", L"Same", L"Tools", false, L"Same", {L"Same", L"Tools"}, {L"Same"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchBookmarks bookmarks(L"NameDlgRename");
        ASSERT_TRUE(bookmarks.AddFolder(L"Same"));
        ASSERT_TRUE(bookmarks.AddFolder(L"Tools\\Same"));
        // The bookmark inside Tools\Same shows whether a rename carries the folder's values along.
        ASSERT_TRUE(bookmarks.AddBookmark(L"Tools\\Same", L"Inner", L"CURRENT_USER\\Console"));
        CapturedBoxes boxes;
        CNameDlg dialog;
        std::wstring label;
        RunScripted(dialog, [&](CDialog& d) {
            HTREEITEM item = FindFolder(d, c.folder);
            EditLabel(d, item, c.text, c.cancel);
            label = ItemText(Tree(d), item);
            SendToItem(d, IDCANCEL, BM_CLICK);
        });
        EXPECT_EQ(label, c.expectedLabel);
        EXPECT_EQ(boxes.Requests().size(), c.boxes);
        // The last top-level key is Tools or TOOLS in every case, since either sorts after Same.
        const Texts top = SubKeys(bookmarks.Scratch().Key(), L"Bookmarks");
        EXPECT_EQ(top, c.topLevel);
        EXPECT_EQ(SubKeys(bookmarks.Scratch().Key(), L"Bookmarks\\" + top.back()), c.underTools);
        // A renamed folder keeps its bookmarks.
        EXPECT_EQ(bookmarks.ReadString(L"Bookmarks\\" + top.back() + L"\\" + c.underTools.front(), L"Inner"),
                  L"CURRENT_USER\\Console");
    }
}

TEST(NameDlgTest, AnItemListOffersOneDialogPerItemProposingTheNameAcceptedBefore)
{
    ScratchBookmarks bookmarks(L"NameDlgLoop");
    const std::wstring key = L"CURRENT_USER\\Software\\Demo";
    CRegItemList list;
    list.AddItem(key, L"First", 1);
    list.AddItem(key, L"Second", 1);
    list.AddItem(key, L"Third", 1);
    // A First that points elsewhere means the first item cannot keep its own name.
    ASSERT_TRUE(bookmarks.AddBookmark(L"", L"First", L"CURRENT_USER\\Elsewhere"));

    struct Shown {
        std::wstring target;
        std::wstring name;
    };
    std::vector<Shown> shown;
    // Called once for each dialog that CreateBookmarks shows, recording what it proposed before
    // answering.
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& d) {
        shown.push_back({WindowText(d.GetDlgItem(IDC_BOOKMARK_TARGET)), WindowText(d.GetDlgItem(IDC_BOOKMARK_NAME))});
        // OK for the first two, Cancel for the third.
        SendToItem(d, shown.size() < 3 ? IDOK : IDCANCEL, BM_CLICK);
    });
    list.CreateBookmarks();
    SetDialogShownHandler(std::move(previous));

    ASSERT_EQ(shown.size(), 3u);
    // The dialog shows the item as its key, a tab, then the value name.
    EXPECT_EQ(shown[0].target, key + L"\tFirst");
    EXPECT_EQ(shown[0].name, L"First");
    EXPECT_EQ(shown[1].target, key + L"\tSecond");
    // The second dialog proposes the name the first accepted, not its own value name.
    EXPECT_EQ(shown[1].name, L"First_");  // the name the first one got
    EXPECT_EQ(shown[2].name, L"First__");
    EXPECT_EQ(bookmarks.ReadString(L"Bookmarks", L"First_"), key + L"\tFirst");
    // The second target found First_ taken by the first one and went on to First__.
    EXPECT_EQ(bookmarks.ReadString(L"Bookmarks", L"First__"), key + L"\tSecond");
    // The cancelled third dialog stored nothing under the next underscored name.
    EXPECT_EQ(bookmarks.ReadString(L"Bookmarks", L"First___"), L"<none>");
}
