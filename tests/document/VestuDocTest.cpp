// The document's location: navigation and the climb to an existing key, relative
// names, the back/forward history and its settings, the rename of the current key,
// the window title and the document's name. Against real keys below a scratch key.
#include "document/VestuDoc.h"

#include "core/Log.h"
#include "core/Options.h"
#include "document/Hints.h"
#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::wstring>;

// A pane that records each hint with the document's path at that moment.
class CHintView : public CView {
public:
    // One recorded update. The path is read when the hint arrives, so a test can see which path
    // the document already held when it notified the panes.
    struct Hint {
        CView* sender;
        LPARAM hint;
        std::wstring path;
    };

    // Called once for each update the document sends to this pane. The cast holds because every
    // test adds these panes to a CVestuDoc only.
    void OnUpdate(CView* sender, LPARAM hint, void*) override
    {
        m_hints.push_back({sender, hint, static_cast<CVestuDoc*>(GetDocument())->GetPath()});
    }

    // Hints in the order they arrived. Tests clear it to leave out the hints sent by their setup
    // navigations.
    std::vector<Hint> m_hints;
};

// A hidden frame standing in as the main window while a test runs.
class MainWindowScope {
public:
    // Loads frame resource 9990 and installs it as the app's main window. The document's title
    // changes and posted commands then land on a window the test can read.
    MainWindowScope()
    {
        m_frame.LoadFrame(9990, WS_OVERLAPPEDWINDOW);
        m_previous = AfxGetApp()->m_pMainWnd;
        AfxGetApp()->m_pMainWnd = &m_frame;
    }
    // Restores the earlier main window before the frame goes, so each test leaves the app as it
    // found it.
    ~MainWindowScope()
    {
        AfxGetApp()->m_pMainWnd = m_previous;  // first, so that closing it ends nothing
        m_frame.DestroyWindow();
    }
    // The frame's caption. Tests compare it with "Tolvaren <suffix> <path> ", which ends in a
    // space.
    std::wstring Title() const { return m_frame.GetWindowText(); }
    // Used as the PeekMessage filter, so only commands posted to this frame are read.
    HWND Hwnd() const { return m_frame.m_hWnd; }

private:
    CFrameWnd m_frame;
    // The main window to put back. It may be null when the app had none.
    CWnd* m_previous = nullptr;
};

// Copies the document's history, newest entry first: after visiting A, B and C it reads C, B, A.
Texts History(const CVestuDoc& doc)
{
    return Texts(doc.GetHistory().begin(), doc.GetHistory().end());
}

// Keys: <S>\A\B\D, <S>\C, <S>\ProgID, <S>\{GUID}, <S>\Foo\Sub, <S>\FooBar.
class VestuDocTest : public testing::Test {
protected:
    // Settings are cleared first so that history saved by an earlier test cannot seed a document
    // built with a null start text. A failing ASSERT inside the loop returns from SetUp at once.
    void SetUp() override
    {
        ClearSettings();
        for (const wchar_t* key : {L"A\\B\\D", L"C", L"ProgID", L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
                                   L"Foo\\Sub", L"FooBar"})
            ASSERT_TRUE(m_scratch.CreateSubKey(key));
    }
    // Documents save their history when destroyed, so the saved settings are cleared again to keep
    // them from reaching the next test.
    void TearDown() override { ClearSettings(); }

    // A null entry name deletes the whole RecentPath section, and a null value deletes only the
    // RestoreLastKey entry.
    static void ClearSettings()
    {
        AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"Options", L"RestoreLastKey", nullptr);
    }
    // The document's path text for a key below the scratch key; for example, Key(L"A\\B") is the
    // scratch path followed by \A\B.
    std::wstring Key(const std::wstring& relative) const { return m_scratch.Path() + L"\\" + relative; }

    // Path() is the form the document reports. SubPath() is the part below HKEY_CURRENT_USER, as
    // used with RegDeleteKeyW further down.
    testsupport::ScratchKey m_scratch{L"VestuDoc"};
};

// A\Gone\Missing does not exist, and neither does A\Gone, so the document climbs two levels to A.
// Only A is recorded, never the typed text.
TEST_F(VestuDocTest, AMissingTailClimbsToTheClosestKeyWhichAllPanesButTheSenderSee)
{
    MainWindowScope mainWindow;
    CVestuDoc doc(L"");
    CHintView search, tree, list;
    for (CHintView* view : {&search, &tree, &list})
        doc.AddView(view);

    // The tree is the sender, so it gets no hint. TRUE records the landing key in the history.
    doc.NavigateTo(&tree, Key(L"A\\Gone\\Missing").c_str(), TRUE);

    EXPECT_EQ(Key(L"A"), doc.GetPath());
    EXPECT_TRUE(tree.m_hints.empty());
    for (CHintView* view : {&search, &list}) {
        ASSERT_EQ(1u, view->m_hints.size());
        EXPECT_EQ(HINT_PATH_CHANGED, view->m_hints[0].hint);
        EXPECT_EQ(&tree, view->m_hints[0].sender);
        EXPECT_EQ(Key(L"A"), view->m_hints[0].path);
    }
    EXPECT_EQ(Texts{Key(L"A")}, History(doc));
    // The caption shows the product, the elevation suffix and the path, followed by a trailing
    // space; GetTitle is just the leaf name.
    EXPECT_EQ(L"Tolvaren " + doc.GetTitleSuffix() + L" " + Key(L"A") + L" ", mainWindow.Title());
    EXPECT_EQ(L"A", doc.GetTitle());
}

TEST_F(VestuDocTest, AnExactKeyPathIsNeverTakenForANameBelowTheCurrentKey)
{
    MainWindowScope mainWindow;
    ASSERT_TRUE(m_scratch.CreateSubKey(L"C\\USERS"));
    ASSERT_TRUE(m_scratch.CreateSubKey(L"C\\Tab\tName"));
    CVestuDoc doc(L"");
    CHintView tree, list;
    doc.AddView(&tree);
    doc.AddView(&list);

    // As typed text, USERS is first tried below the current key.
    doc.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    // The current key is C, and C\USERS exists, so typed text lands on that child.
    doc.NavigateTo(nullptr, L"USERS", TRUE);
    EXPECT_EQ(Key(L"C\\USERS"), doc.GetPath());

    // An exact path names the root, and the sender is left out as with typed text.
    doc.NavigateToKeyPath(nullptr, Key(L"C").c_str(), TRUE);
    list.m_hints.clear();
    // NavigateToKeyPath takes its text as a whole path, so USERS is the root of that name even
    // though C\USERS exists.
    doc.NavigateToKeyPath(&tree, L"USERS", TRUE);
    EXPECT_STREQ(L"USERS", doc.GetPath());
    ASSERT_EQ(1u, list.m_hints.size());
    EXPECT_EQ(&tree, list.m_hints[0].sender);
    // front() is the newest entry, the one just recorded.
    EXPECT_EQ(L"USERS", History(doc).front());

    // Names keep every character (the parser would drop the TAB); missing tails climb.
    doc.NavigateToKeyPath(nullptr, Key(L"C\\Tab\tName").c_str(), TRUE);
    EXPECT_EQ(Key(L"C\\Tab\tName"), doc.GetPath());
    // C\Gone is missing, so the exact path still climbs, here to C.
    doc.NavigateToKeyPath(nullptr, Key(L"C\\Gone").c_str(), TRUE);
    EXPECT_EQ(Key(L"C"), doc.GetPath());
}

TEST_F(VestuDocTest, TextsThatAreNotPlainKeyPathsLandWhereTheirKeyIs)
{
    struct Case {
        std::wstring text;
        std::wstring expected;
    };
    // Every case starts from <S>\A, a fresh document with an empty saved history.
    const Case cases[] = {
        // An item path (a bookmark target) leads to its key.
        {L"LOCAL_MACHINE\\SOFTWARE\tPath", L"LOCAL_MACHINE\\SOFTWARE"},
        {L"HKCU\\" + m_scratch.SubPath() + L"\\A\\B\tsome value", Key(L"A\\B")},
        // Doubled and trailing backslashes reach the panes in the normal form.
        {L"HKCU\\\\" + m_scratch.SubPath() + L"\\A\\\\B\\", Key(L"A\\B")},
        // Relative to the current key <S>\A.
        {L"B\\", Key(L"A\\B")},
        {L"B\\\\D\\\\", Key(L"A\\B\\D")},
        {L"\\B", Key(L"A\\B")},
        {L"C", Key(L"C")},
    };
    for (const Case& c : cases) {
        ClearSettings();  // each document saves its history when it goes
        CVestuDoc doc(Key(L"A").c_str());
        CHintView pane;
        doc.AddView(&pane);
        // Each text must land in one move: a single hint and a history holding only the landing
        // key.
        doc.NavigateTo(nullptr, c.text.c_str(), TRUE);
        EXPECT_EQ(c.expected, doc.GetPath()) << c.text;
        ASSERT_EQ(1u, pane.m_hints.size()) << c.text;
        EXPECT_EQ(c.expected, pane.m_hints[0].path) << c.text;
        EXPECT_EQ(Texts{c.expected}, History(doc)) << c.text;
    }
}

TEST_F(VestuDocTest, TextThatDoesNotParseChangesNothing)
{
    MainWindowScope mainWindow;
    CVestuDoc doc(L"");
    CHintView pane;
    doc.AddView(&pane);
    doc.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    const std::wstring title = mainWindow.Title();
    pane.m_hints.clear();

    // A text with no key in it, an empty text and a lone TAB: none of them parses, so the path,
    // hints, history and caption all stay as they were.
    for (const wchar_t* text : {L"no such thing at all", L"", L"\t"}) {
        doc.NavigateTo(nullptr, text, TRUE);
        EXPECT_EQ(Key(L"C"), doc.GetPath()) << text;
    }
    EXPECT_TRUE(pane.m_hints.empty());
    EXPECT_EQ(Texts{Key(L"C")}, History(doc));
    EXPECT_EQ(title, mainWindow.Title());
    EXPECT_EQ(L"C", doc.GetTitle());
}

TEST_F(VestuDocTest, AStartTextThatDoesNotParseShowsTheComputerLevelAndRecordsNothing)
{
    MainWindowScope mainWindow;
    // "/log" is not a key path, so it gives the document no start key.
    CVestuDoc doc(L"/log");
    CHintView pane;
    doc.AddView(&pane);

    // A null text navigates to the start text given at construction.
    doc.NavigateTo(nullptr, nullptr, TRUE);

    EXPECT_STREQ(L"", doc.GetPath());
    ASSERT_EQ(1u, pane.m_hints.size());
    EXPECT_EQ(L"", pane.m_hints[0].path);
    EXPECT_TRUE(doc.GetHistory().empty());
    EXPECT_EQ(L"", doc.GetPathName());
    // With an empty path the caption ends in two spaces, one on each side of the empty path.
    EXPECT_EQ(L"Tolvaren " + doc.GetTitleSuffix() + L"  ", mainWindow.Title());
}

TEST_F(VestuDocTest, AStartPathIsParsedOnTheFirstNavigation)
{
    // The start text uses a reg: prefix and the full root name. The tail Gone is missing, so the
    // first navigation climbs to A\B.
    CVestuDoc doc((L"reg:HKEY_CURRENT_USER\\" + m_scratch.SubPath() + L"\\A\\B\\Gone").c_str());
    doc.NavigateTo(nullptr, nullptr, TRUE);
    EXPECT_EQ(Key(L"A\\B"), doc.GetPath());
    EXPECT_EQ(Texts{Key(L"A\\B")}, History(doc));
}

TEST_F(VestuDocTest, RelativeNamesResolveToChildClassOrSibling)
{
    // Makes sure HKLM\Software\Classes\TolvarenTestFile exists for the class cases below.
    testsupport::EnsuredKey classKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\TolvarenTestFile");
    struct Case {
        std::wstring at;
        const wchar_t* name;
        BOOL found;
        std::wstring expected;
    };
    const Case cases[] = {
        {Key(L"A"), L"B", TRUE, Key(L"A\\B")},
        {Key(L"A"), L"\\\\B", TRUE, Key(L"A\\B")},
        {Key(L"A"), L"b\\d\\", TRUE, Key(L"A\\b\\d")},
        {Key(L"A"), L"C", TRUE, Key(L"C")},  // a sibling
        // The key's own name is no sibling; nor is a class tried under a plain key.
        {Key(L"A"), L"a", FALSE, L""},
        {Key(L"A"), L"TolvarenTestFile", FALSE, L""},
        {Key(L"A"), L"\\\\", FALSE, L""},
        {Key(L"A"), L"", FALSE, L""},
        {Key(L"A"), nullptr, FALSE, L""},
        // Under a ProgID or a class id, a class of that name.
        {Key(L"ProgID"), L"TolvarenTestFile", TRUE, L"CLASSES_ROOT\\TolvarenTestFile"},
        {Key(L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), L"TolvarenTestFile", TRUE,
         L"CLASSES_ROOT\\TolvarenTestFile"},
        // There the key's own name may still be found as a sibling: itself.
        {Key(L"ProgID"), L"ProgID", TRUE, Key(L"ProgID")},
        // At a root only the child is tried; at the computer level nothing.
        {L"CURRENT_USER", L"Software", TRUE, L"CURRENT_USER\\Software"},
        {L"CURRENT_USER", L"LOCAL_MACHINE", FALSE, L""},
        {L"", L"CURRENT_USER", FALSE, L""},
    };
    // Each case runs twice: once with an out string and once with a null one, so the result must
    // not depend on out.
    for (const Case& c : cases) {
        CVestuDoc doc(c.at.c_str());
        // A sentinel value. A failed resolve must leave out unwritten.
        std::wstring out = L"untouched";
        const std::wstring label = c.at + L" + " + (c.name != nullptr ? c.name : L"(null)");
        EXPECT_EQ(c.found, doc.ResolveRelativeKey(c.name, &out)) << label;
        EXPECT_EQ(c.found ? c.expected : L"untouched", out) << label;
        EXPECT_EQ(c.found, doc.ResolveRelativeKey(c.name, nullptr)) << label;
    }
}

// Whether any relative name can resolve at a key: never below a key without subkeys
// whose parent has no other, where every name ResolveRelativeKey tries is missing.
TEST_F(VestuDocTest, RelativeNamesCanResolveOnlyWhereAChildOrASiblingOrAClassMayBe)
{
    // Each case says whether any name may resolve at that key, with a sample name to try where
    // none may.
    const struct {
        std::wstring at;
        BOOL may;
        const wchar_t* missing;  // a name that resolves nowhere there, when none may
    } cases[] = {
        {Key(L"A\\B\\D"), FALSE, L"D"},        // no subkey, its parent none but it
        {Key(L"Foo\\Sub"), FALSE, L"Sub\\X"},
        {Key(L"A\\B"), TRUE, nullptr},          // a child
        {Key(L"C"), TRUE, nullptr},             // siblings
        {Key(L"ProgID"), TRUE, nullptr},        // classes
        {L"CURRENT_USER", TRUE, nullptr},
        {L"", FALSE, L"CURRENT_USER"},
    };
    for (const auto& c : cases) {
        // Each wchar_t is narrowed to a char for the trace label, which reads correctly for ASCII
        // paths.
        SCOPED_TRACE(testing::Message() << std::string(c.at.begin(), c.at.end()));
        CVestuDoc doc(c.at.c_str());
        EXPECT_EQ(c.may, doc.MayResolveRelativeKeys());
        // Where no name may resolve, the sample name must fail too.
        if (c.missing != nullptr)
            EXPECT_FALSE(doc.ResolveRelativeKey(c.missing, nullptr));
    }
}

TEST_F(VestuDocTest, AnEntryOfLocalMachineSoftwareResolvesItsChild)
{
    // This relies on the machine having LOCAL_MACHINE\SOFTWARE\Microsoft. The leading backslash in
    // the name is dropped when resolving.
    CVestuDoc doc(L"LOCAL_MACHINE\\SOFTWARE");
    std::wstring out;
    ASSERT_TRUE(doc.ResolveRelativeKey(L"\\Microsoft", &out));
    EXPECT_EQ(L"LOCAL_MACHINE\\SOFTWARE\\Microsoft", out);
}

TEST_F(VestuDocTest, BackThenANewKeyDropsTheNewerEntries)
{
    CVestuDoc doc(L"");
    CHintView pane;
    doc.AddView(&pane);
    const std::wstring a = Key(L"A"), b = Key(L"A\\B"), c = Key(L"C"), d = Key(L"FooBar");
    for (const std::wstring& key : {a, b, c})
        doc.NavigateTo(nullptr, key.c_str(), TRUE);
    // Index 0 is the newest entry and the current position.
    EXPECT_EQ((Texts{c, b, a}), History(doc));
    // TRUE asks whether back is possible, FALSE whether forward is.
    EXPECT_TRUE(doc.CanNavigateHistory(TRUE));
    EXPECT_FALSE(doc.CanNavigateHistory(FALSE));

    doc.GoBack();
    EXPECT_EQ(b, doc.GetPath());
    // The index counts from the newest entry, so one step back is index 1.
    EXPECT_EQ(1, doc.GetHistoryIndex());
    EXPECT_EQ((Texts{c, b, a}), History(doc));
    doc.GoBack();
    EXPECT_EQ(a, doc.GetPath());
    EXPECT_FALSE(doc.CanNavigateHistory(TRUE));
    doc.GoBack();  // nothing older: nothing happens
    EXPECT_EQ(a, doc.GetPath());
    EXPECT_EQ(2, doc.GetHistoryIndex());
    doc.GoForward();
    EXPECT_EQ(b, doc.GetPath());
    EXPECT_EQ(1, doc.GetHistoryIndex());
    EXPECT_TRUE(doc.CanNavigateHistory(FALSE));

    // The new key is recorded from position 1, so C, the entry newer than B, is dropped and D goes
    // to the front.
    doc.NavigateTo(nullptr, d.c_str(), TRUE);
    EXPECT_EQ((Texts{d, b, a}), History(doc));
    EXPECT_EQ(0, doc.GetHistoryIndex());
    // Three navigations, two backs, one forward and one new key make seven moves. The third back
    // finds nothing older and sends no hint.
    EXPECT_EQ(7u, pane.m_hints.size());  // one per move; none at the end of the list
}

TEST_F(VestuDocTest, AKnownKeyMovesToTheFrontAndTheThirtyThirdPushesOutTheOldest)
{
    CVestuDoc doc(L"");
    const std::wstring a = Key(L"A"), b = Key(L"A\\B");
    doc.NavigateTo(nullptr, a.c_str(), TRUE);
    doc.NavigateTo(nullptr, b.c_str(), TRUE);
    // Revisiting A moves it to the front rather than adding a second A.
    doc.NavigateTo(nullptr, a.c_str(), TRUE);
    EXPECT_EQ((Texts{a, b}), History(doc));

    std::vector<std::wstring> keys;
    // Thirty-three new keys after A and B make 35 visits, but the list keeps 32. K0, A and B are
    // pushed out, leaving K32 as the newest and K1 as the oldest.
    for (int i = 0; i < 33; ++i) {
        keys.push_back(Key(L"K" + std::to_wstring(i)));
        ASSERT_TRUE(m_scratch.CreateSubKey(L"K" + std::to_wstring(i)));
        doc.NavigateTo(nullptr, keys.back().c_str(), TRUE);
    }
    ASSERT_EQ(32, doc.GetHistory().GetSize());
    EXPECT_EQ(keys[32], doc.GetHistory().GetAt(0));
    EXPECT_EQ(keys[1], doc.GetHistory().GetAt(31));
}

TEST_F(VestuDocTest, BackToAVanishedKeyLandsOnItsParentAndKeepsTheEntry)
{
    CVestuDoc doc(L"");
    const std::wstring gone = Key(L"A\\B\\D");
    doc.NavigateTo(nullptr, gone.c_str(), TRUE);
    doc.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    // Deletes D behind the document's back, after it is already in the history.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, (m_scratch.SubPath() + L"\\A\\B\\D").c_str()));

    // Back climbs from the vanished D to A\B, but the entry keeps the original path and the index
    // moves as for any back.
    doc.GoBack();
    EXPECT_EQ(Key(L"A\\B"), doc.GetPath());
    EXPECT_EQ((Texts{Key(L"C"), gone}), History(doc));
    EXPECT_EQ(1, doc.GetHistoryIndex());
}

TEST_F(VestuDocTest, NavigationOutsideTheHistoryLeavesItAlone)
{
    CVestuDoc doc(L"");
    doc.NavigateTo(nullptr, Key(L"A").c_str(), TRUE);
    doc.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    doc.GoBack();
    // FALSE moves without recording, so the list and the position set by GoBack stay untouched.
    doc.NavigateTo(nullptr, Key(L"FooBar").c_str(), FALSE);
    EXPECT_EQ(Key(L"FooBar"), doc.GetPath());
    EXPECT_EQ((Texts{Key(L"C"), Key(L"A")}), History(doc));
    EXPECT_EQ(1, doc.GetHistoryIndex());
}

TEST_F(VestuDocTest, ParentAndRootFollowTheCurrentPath)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;  // null: none
        HKEY root;
    };
    // Root names match without regard to case (classes_root). A path starting with a backslash has
    // no root, so it has neither a parent nor a root key.
    const Case cases[] = {
        {L"", nullptr, nullptr},
        {L"CURRENT_USER", nullptr, HKEY_CURRENT_USER},
        {L"classes_root\\txtfile", L"classes_root", HKEY_CLASSES_ROOT},
        {L"LOCAL_MACHINE\\SOFTWARE\\Classes", L"LOCAL_MACHINE\\SOFTWARE", HKEY_LOCAL_MACHINE},
        {L"\\Odd", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CVestuDoc doc(c.path);
        // GetParentPath returns null where there is no parent; a root alone has none.
        const wchar_t* parent = doc.GetParentPath();
        if (c.parent == nullptr)
            EXPECT_EQ(nullptr, parent) << c.path;
        else
            EXPECT_STREQ(c.parent, parent) << c.path;
        // HasParent must agree with GetParentPath returning non-null.
        EXPECT_EQ(c.parent != nullptr, doc.HasParent() != FALSE) << c.path;
        EXPECT_EQ(c.root, doc.GetRootKey()) << c.path;
    }
}

TEST_F(VestuDocTest, GoToParentIsANavigationThatIsRecorded)
{
    CVestuDoc doc(L"");
    doc.NavigateTo(nullptr, Key(L"A\\B").c_str(), TRUE);
    doc.GoToParent();
    EXPECT_EQ(Key(L"A"), doc.GetPath());
    EXPECT_EQ((Texts{Key(L"A"), Key(L"A\\B")}), History(doc));

    CVestuDoc atRoot(L"CURRENT_USER");
    CHintView pane;
    atRoot.AddView(&pane);
    // At a root there is no parent, so nothing moves and no hint goes out.
    atRoot.GoToParent();
    EXPECT_STREQ(L"CURRENT_USER", atRoot.GetPath());
    EXPECT_TRUE(pane.m_hints.empty());
}

TEST_F(VestuDocTest, BackForwardAndParentLeadToTheExactKeysTheyName)
{
    // Keys whose names a parser or a relative lookup would take for something else:
    // a TAB (the start of a value name in an item path) and a root's name below C.
    ASSERT_TRUE(m_scratch.CreateSubKey(L"C\\USERS"));
    // Creating Tab\tName\Inner also creates Tab\tName.
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Tab\tName\\Inner"));
    const std::wstring tabKey = Key(L"Tab\tName");
    CVestuDoc doc(L"");
    doc.NavigateToKeyPath(nullptr, tabKey.c_str(), TRUE);
    doc.NavigateToKeyPath(nullptr, L"USERS", TRUE);
    doc.NavigateToKeyPath(nullptr, Key(L"C").c_str(), TRUE);
    // Every entry was recorded through an exact path, so the history keeps the names whole.
    ASSERT_EQ((Texts{Key(L"C"), L"USERS", tabKey}), History(doc));

    const struct {
        const wchar_t* move;
        std::wstring expected;
    } steps[] = {
        {L"back", L"USERS"},   // not C\USERS below the current key
        {L"back", tabKey},     // not the key before the TAB
        {L"forward", L"USERS"},
        {L"forward", Key(L"C")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.move);
        // Back and forward take their entries as exact paths, not as typed text.
        wcscmp(step.move, L"back") == 0 ? doc.GoBack() : doc.GoForward();
        EXPECT_EQ(step.expected, doc.GetPath());
    }
    // Moving through the history does not reorder it.
    EXPECT_EQ((Texts{Key(L"C"), L"USERS", tabKey}), History(doc));

    // The parent of a key below the one with the TAB is that very key.
    doc.NavigateToKeyPath(nullptr, (tabKey + L"\\Inner").c_str(), TRUE);
    // The parent is found by cutting the last name off the current path. A parser would instead
    // stop at the TAB.
    doc.GoToParent();
    EXPECT_EQ(tabKey, doc.GetPath());
    EXPECT_EQ(tabKey, History(doc).front());
}

// The current path read again (F5) is the key the document is at: a name holding a
// control character (a TAB) stays whole, where the parser would drop it.
TEST_F(VestuDocTest, ReadingTheCurrentPathAgainKeepsAKeyNamedWithATab)
{
    ASSERT_TRUE(m_scratch.CreateSubKey(L"Tab\tName"));
    const std::wstring tabKey = Key(L"Tab\tName");
    MainWindowScope mainWindow;
    CVestuDoc doc(L"");
    CHintView pane;
    doc.AddView(&pane);
    doc.NavigateToKeyPath(nullptr, tabKey.c_str(), TRUE);
    pane.m_hints.clear();

    // A null text here reads the current path again, taken as an exact path.
    doc.NavigateTo(nullptr, nullptr, TRUE);

    EXPECT_EQ(tabKey, doc.GetPath());
    ASSERT_EQ(1u, pane.m_hints.size());
    EXPECT_EQ(tabKey, pane.m_hints[0].path);
    EXPECT_EQ(L"Tolvaren " + doc.GetTitleSuffix() + L" " + tabKey + L" ", mainWindow.Title());
    // Reading the current key again adds no second entry.
    EXPECT_EQ(Texts{tabKey}, History(doc));
}

TEST_F(VestuDocTest, RenamingTheCurrentKeyRewritesTheEntriesAtAndBelowIt)
{
    MainWindowScope mainWindow;
    CVestuDoc doc(L"");
    CHintView pane;
    doc.AddView(&pane);
    // The sub key is typed in other case: entries are matched without case.
    const std::wstring subTyped = m_scratch.Path() + L"\\foo\\sub";
    // The history becomes C, Foo, foo\sub, FooBar. GoBack then sets the current key to Foo, at
    // index 1.
    for (const std::wstring& key : {Key(L"FooBar"), subTyped, Key(L"Foo"), Key(L"C")})
        doc.NavigateTo(nullptr, key.c_str(), TRUE);
    doc.GoBack();
    pane.m_hints.clear();
    // Drains commands already posted to the frame by the navigations, so the check below sees only
    // the one from the rename.
    MSG stale;
    while (PeekMessageW(&stale, mainWindow.Hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }

    // Renames the current key Foo to Bar. Foo becomes Bar, and foo\sub becomes Bar\sub, keeping
    // the tail as typed. FooBar is left alone because only whole names are matched. No pane is
    // notified.
    doc.OnKeyRenamed(nullptr, Key(L"Bar").c_str());

    EXPECT_EQ(Key(L"Bar"), doc.GetPath());
    EXPECT_EQ((Texts{Key(L"C"), Key(L"Bar"), Key(L"Bar") + L"\\sub", Key(L"FooBar")}), History(doc));
    EXPECT_EQ(1, doc.GetHistoryIndex());
    EXPECT_TRUE(pane.m_hints.empty());
    // The title follows through the posted command.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, mainWindow.Hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(ID_REFRESH_TITLE), msg.wParam);
    EXPECT_EQ(0, msg.lParam);
}

TEST_F(VestuDocTest, TheDocumentIsNamedAfterTheFileSafeLeaf)
{
    struct Case {
        const wchar_t* leaf;
        const wchar_t* name;
    };
    // A slash becomes # and a colon becomes ;. A leaf of control characters only, or "..", falls
    // back to the product name.
    const Case cases[] = {
        {L"a/b:c", L"a#b;c"},
        {L"\x01\x02", L"Tolvaren"},
        {L"..", L"Tolvaren"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_scratch.CreateSubKey(c.leaf));
        CVestuDoc doc(m_scratch.Path().c_str());
        doc.NavigateTo(nullptr, c.leaf, TRUE);  // relative names go in unchanged
        ASSERT_EQ(Key(c.leaf), doc.GetPath()) << c.name;
        EXPECT_EQ(c.name, doc.GetTitle());
    }
    // At the computer level (here from a shortcut saved there) the name stays.
    CVestuDoc doc(L"");
    doc.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    const BYTE computerLevel[] = {0xFF, 0xFE, 0xFF, 0x00};
    // Serialize reads the document's state from an archive built over these fixed bytes.
    CArchive ar(computerLevel, sizeof(computerLevel));
    doc.Serialize(ar);
    // After the load, a null navigation goes to the computer level while the name stays C.
    doc.NavigateTo(nullptr, nullptr, TRUE);
    EXPECT_STREQ(L"", doc.GetPath());
    EXPECT_EQ(L"C", doc.GetTitle());
}

TEST_F(VestuDocTest, ALeafTooLongForAFileNameIsCutToFitWithTheExtension)
{
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The path name is worked out while the temp folder is the current directory. The original
    // directory is restored right after the navigation.
    ASSERT_TRUE(SetCurrentDirectoryW(temp));
    const std::wstring leaf(250, L'x');
    ASSERT_TRUE(m_scratch.CreateSubKey(leaf));

    CVestuDoc doc(m_scratch.Path().c_str());
    doc.NavigateTo(nullptr, leaf.c_str(), TRUE);
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(Key(leaf), doc.GetPath());
    EXPECT_FALSE(doc.GetTitle().empty());
    // The title is a non-empty prefix of the 250-character leaf.
    EXPECT_EQ(0u, leaf.find(doc.GetTitle()));
    // Four characters are left for the extension within MAX_PATH - 1.
    EXPECT_LE(doc.GetPathName().size() + 4, static_cast<size_t>(MAX_PATH - 1));
}

TEST_F(VestuDocTest, TheTitleSuffixTellsTheElevationAtConstruction)
{
    MainWindowScope mainWindow;
    // The elevation globals are saved and put back at the end. EXPECT does not return, so they are
    // restored even when a check fails.
    const WORD known = g_bElevationKnown, elevated = g_bElevated;
    struct Case {
        BOOL elevated;
        const wchar_t* suffix;
    };
    for (const Case& c : {Case{TRUE, L"(Administrator)"}, Case{FALSE, L"(Standard User)"}}) {
        // The suffix is fixed when the document is built, so the override comes before
        // construction.
        OverrideElevationForTesting(c.elevated);
        CVestuDoc doc(L"CURRENT_USER");
        doc.NavigateTo(nullptr, nullptr, TRUE);
        EXPECT_EQ(std::wstring(L"Tolvaren ") + c.suffix + L" CURRENT_USER ", mainWindow.Title());
    }
    g_bElevationKnown = known;
    g_bElevated = elevated;
}

TEST_F(VestuDocTest, PostUpdateTitleAsksTheMainWindowLater)
{
    MainWindowScope mainWindow;
    CVestuDoc doc(L"CURRENT_USER");
    // Posts ID_REFRESH_TITLE with lParam 0 to the main window and does not set the caption itself.
    doc.PostUpdateTitle();
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, mainWindow.Hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(ID_REFRESH_TITLE), msg.wParam);
    EXPECT_EQ(0, msg.lParam);
    // The command is still unprocessed, so the caption has not changed yet.
    EXPECT_NE(L"Tolvaren " + doc.GetTitleSuffix() + L" CURRENT_USER ", mainWindow.Title());
}

// ---- The history across runs ----------------------------------------------------

TEST_F(VestuDocTest, TheHistoryAndItsPositionOutliveTheDocument)
{
    {
        CVestuDoc first(L"");
        for (const wchar_t* key : {L"A", L"A\\B", L"C"})
            first.NavigateTo(nullptr, Key(key).c_str(), TRUE);
        // Destroying the document at the end of this block saves its history and the position set
        // by GoBack.
        first.GoBack();
    }
    CWinApp* app = AfxGetApp();
    // Entries are saved newest first under "0", "1", "2"; the position is saved under "Index".
    EXPECT_EQ(Key(L"C"), app->GetProfileString(L"RecentPath", L"0"));
    EXPECT_EQ(Key(L"A"), app->GetProfileString(L"RecentPath", L"2"));
    EXPECT_EQ(1u, app->GetProfileInt(L"RecentPath", L"Index", 99));

    // No argument: the saved position is where the next run starts.
    CVestuDoc second(nullptr);
    EXPECT_EQ(Key(L"A\\B"), second.GetPath());
    EXPECT_EQ((Texts{Key(L"C"), Key(L"A\\B"), Key(L"A")}), History(second));
    EXPECT_EQ(1, second.GetHistoryIndex());
    // An argument wins over the history, whatever it is.
    CVestuDoc withArgument(L"C:\\x.s2r");
    EXPECT_STREQ(L"C:\\x.s2r", withArgument.GetPath());
}

TEST_F(VestuDocTest, WithoutRestoreLastKeyTheStartIsTheComputerLevelButBackWorks)
{
    {
        CVestuDoc first(L"");
        first.NavigateTo(nullptr, Key(L"A").c_str(), TRUE);
        first.NavigateTo(nullptr, Key(L"C").c_str(), TRUE);
    }
    // With the option off, the start is the computer level, but the saved history is still loaded
    // and back still works.
    ASSERT_TRUE(COptions::SetRestoreLastKey(FALSE));
    CVestuDoc doc(nullptr);
    EXPECT_STREQ(L"", doc.GetPath());
    doc.NavigateTo(nullptr, nullptr, TRUE);
    EXPECT_STREQ(L"", doc.GetPath());
    EXPECT_EQ((Texts{Key(L"C"), Key(L"A")}), History(doc));
    doc.GoBack();
    EXPECT_EQ(Key(L"A"), doc.GetPath());
}

TEST_F(VestuDocTest, AStoredPositionOutsideTheListIsTakenAsTheNewest)
{
    CWinApp* app = AfxGetApp();
    app->WriteProfileString(L"RecentPath", L"0", Key(L"C").c_str());
    app->WriteProfileString(L"RecentPath", L"1", Key(L"A").c_str());
    // -1 lies before the list, and 2 and 1000 lie past its two entries, so each falls back to
    // index 0.
    for (int stored : {-1, 2, 1000}) {
        app->WriteProfileInt(L"RecentPath", L"Index", stored);
        CVestuDoc doc(nullptr);
        EXPECT_EQ(0, doc.GetHistoryIndex()) << stored;
        EXPECT_EQ(Key(L"C"), doc.GetPath()) << stored;
    }
}

TEST_F(VestuDocTest, AHistoryEntryLongerThanAnyKeyPathIsSkipped)
{
    CWinApp* app = AfxGetApp();
    // "HKCU" plus backslashes up to exactly MAX_KEY_PATH_TEXT_LENGTH characters. Entry 2 is one
    // character longer and entry 0 far longer.
    const std::wstring longest = L"HKCU" + std::wstring(MAX_KEY_PATH_TEXT_LENGTH - 4, L'\\');
    app->WriteProfileString(L"RecentPath", L"0", std::wstring(524000, L'a').c_str());
    app->WriteProfileString(L"RecentPath", L"1", Key(L"C").c_str());
    app->WriteProfileString(L"RecentPath", L"2", (longest + L"x").c_str());
    app->WriteProfileString(L"RecentPath", L"3", longest.c_str());
    app->WriteProfileInt(L"RecentPath", L"Index", 0);
    {
        CVestuDoc doc(nullptr);
        // Both over-long entries are skipped; the rest keep their order, and index 0 counts within
        // the kept list.
        EXPECT_EQ((Texts{Key(L"C"), longest}), History(doc));
        EXPECT_EQ(0, doc.GetHistoryIndex());
        EXPECT_EQ(Key(L"C"), doc.GetPath());
        doc.NavigateTo(nullptr, nullptr, TRUE);
        EXPECT_EQ(Key(L"C"), doc.GetPath());
    }
    // On destruction the saved list is written back without the gaps, so no entry "2" remains.
    EXPECT_EQ(Key(L"C"), app->GetProfileString(L"RecentPath", L"0"));
    EXPECT_EQ(longest, app->GetProfileString(L"RecentPath", L"1"));
    EXPECT_EQ(L"", app->GetProfileString(L"RecentPath", L"2"));
}

}  // namespace
