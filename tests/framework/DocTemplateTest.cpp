/*
 * Drives a single-document template through creating its document, frame and three views, opening
 * and saving files through the archive, failed opens, nested view updates and closing the frame.
 * The document, view and frame classes write their construction, destruction and update events to
 * one shared log, and the tests compare that log with the expected order. The fixture clears the
 * log, and it catches message boxes so that none are shown. It also answers file dialogs through
 * an installed handler. TearDown releases the main window before deleting the template, then
 * drains posted messages, restores the handlers, empties the recent file list and deletes every
 * file the test registered.
 */
#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/RecentFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Cleared in SetUp and by the tests before the part they compare.
std::vector<std::wstring> g_log;

class CLogDoc : public CDocument {
public:
    CLogDoc() { g_log.push_back(L"doc"); }
    ~CLogDoc() override { g_log.push_back(L"~doc"); }

    // Loads into a local string and assigns it only when the archive is still OK, so an unreadable
    // file leaves m_text as it was.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_text;
            return;
        }
        std::wstring text;
        ar >> text;
        if (ar.IsOk())
            m_text = text;
    }

    // The tests use this starting value to tell whether a failed open changed the document.
    std::wstring m_text = L"CURRENT_USER\\Software";
};

class CLogView : public CView {
public:
    explicit CLogView(const wchar_t* name) : m_name(name) { g_log.push_back(L"view:" + m_name); }
    ~CLogView() override { g_log.push_back(L"~view:" + m_name); }

    void OnInitialUpdate() override
    {
        g_log.push_back(L"init:" + m_name);
        m_mainWndAtInit = AfxGetMainWnd();
    }
    // A null sender is logged as "none". The callback runs after the log entry, so an update that
    // it starts is logged after this view's own entry.
    void OnUpdate(CView* sender, LPARAM hint, void*) override
    {
        CLogView* from = static_cast<CLogView*>(sender);
        g_log.push_back(m_name + L" hint " + std::to_wstring(hint) + L" from " + (from ? from->m_name : L"none"));
        if (m_onUpdate)
            m_onUpdate(hint);
    }

    std::wstring m_name;
    CWnd* m_mainWndAtInit = nullptr;
    std::function<void(LPARAM)> m_onUpdate;
};

// Three panes as the program has them; the second gets the first pane's id.
class CLogFrame : public CFrameWnd {
public:
    CLogFrame() { g_log.push_back(L"frame"); }

    CLogView* m_views[3] = {};

protected:
    // Creates the three panes in order: search, tree, list. The tree, created second, gets
    // AFX_IDW_PANE_FIRST. Each view leaves its unique_ptr only after Create succeeds, so a view
    // whose window fails is deleted here.
    BOOL OnCreateClient(CREATESTRUCTW*, CCreateContext* context) override
    {
        const wchar_t* names[] = {L"search", L"tree", L"list"};
        const UINT ids[] = {AFX_IDW_PANE_FIRST + 16, AFX_IDW_PANE_FIRST, AFX_IDW_PANE_FIRST + 1};
        for (int i = 0; i < 3; ++i) {
            auto view = std::make_unique<CLogView>(names[i]);
            RECT rect = {0, 0, 100, 100};
            if (!view->Create(WS_CHILD | WS_VISIBLE, rect, m_hWnd, ids[i], context))
                return FALSE;
            m_views[i] = view.release();
        }
        return TRUE;
    }
};

class CTestTemplate : public CSingleDocTemplate {
public:
    // The document string overrides whatever resource 9999 holds. Its fields are separated by
    // newlines and start with an empty window title, followed by the document name, the file-new
    // name, the filter name, the extension and the two registry names.
    CTestTemplate() : CSingleDocTemplate(9999, NewObject<CLogDoc>, NewObject<CLogFrame>, nullptr)
    {
        m_strDocStrings = L"\nTolvaren\nTolvaren\nShortcut to Registry Key (*.s2r)\n.s2r\ntolvaren\nRegistry Shortcut";
    }
    CLogDoc* Doc() const { return static_cast<CLogDoc*>(GetDocument()); }
    CLogFrame* Frame() const { return static_cast<CLogFrame*>(GetFrame()); }
};

// Posted messages are dispatched, except WM_QUIT, which is removed and dropped so that it cannot
// end a later message loop.
void DrainMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
}

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// CREATE_ALWAYS truncates an existing file, so an empty vector leaves an empty file.
void WriteBytes(const std::wstring& path, const std::vector<BYTE>& bytes)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A file that cannot be opened gives an empty vector.
std::vector<BYTE> ReadBytes(const std::wstring& path)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::vector<BYTE> bytes(file ? GetFileSize(file.Get(), nullptr) : 0);
    DWORD read = 0;
    ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    return bytes;
}

// The exact bytes the archive writes for the string, used both to make a readable file and to
// check a saved one.
std::vector<BYTE> Archived(const std::wstring& text)
{
    std::vector<BYTE> bytes;
    CArchive ar(bytes);
    ar << text;
    return bytes;
}

// Adds the separator only when the folder lacks one, so a root such as "C:\" keeps a single
// backslash.
std::wstring CurrentDirectory()
{
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring result = folder;
    if (result.back() != L'\\')
        result += L'\\';
    return result;
}

class DocTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        m_previousBox = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Leaving the test app without a main window keeps the frame from posting WM_QUIT.
        AfxGetApp()->m_pMainWnd = nullptr;
        m_template.reset();
        DrainMessages();
        SetMessageBoxHandler(m_previousBox);
        SetFileDialogHandler(nullptr);
        AfxGetApp()->LoadStdProfileSettings(0);
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
    }

    CLogDoc* OpenNew()
    {
        m_template = std::make_unique<CTestTemplate>();
        // A null name makes the template open a new, empty document.
        return static_cast<CLogDoc*>(m_template->OpenDocumentFile(nullptr, TRUE, FALSE));
    }
    // Every file made through here is deleted in TearDown, whether or not the test wrote it.
    std::wstring File(const wchar_t* name)
    {
        m_files.push_back(TempPath(name));
        return m_files.back();
    }

    std::unique_ptr<CTestTemplate> m_template;
    std::vector<std::wstring> m_boxes;
    std::vector<std::wstring> m_files;
    MessageBoxHandler m_previousBox;
};

}  // namespace

// The document comes first, then the frame, then each view. Initial updates follow only after all
// three views exist.
TEST_F(DocTemplateTest, CreatesDocumentThenFrameThenViewsAndUpdatesViewsInCreationOrder)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    CLogFrame* frame = m_template->Frame();
    const std::vector<std::wstring> expected = {L"doc",         L"frame",     L"view:search", L"view:tree",
                                                L"view:list",   L"init:search", L"init:tree", L"init:list"};
    EXPECT_EQ(expected, g_log);
    // The main window is known to the views when they first update.
    for (CLogView* view : frame->m_views)
        EXPECT_EQ(frame, view->m_mainWndAtInit);
    EXPECT_EQ(frame, AfxGetMainWnd());
    // The view in the first pane is the active one, whatever its creation rank.
    EXPECT_EQ(frame->m_views[1], frame->GetActiveView());
    EXPECT_EQ(doc, frame->GetActiveDocument());
    EXPECT_EQ(doc, AfxGetActiveDocument());
    EXPECT_EQ(L"Tolvaren", doc->GetTitle());
}

TEST_F(DocTemplateTest, ReadsTheDocumentStringFields)
{
    m_template = std::make_unique<CTestTemplate>();
    struct Case {
        CDocTemplate::DocStringIndex index;
        std::wstring expected;
    };
    const Case cases[] = {
        {CDocTemplate::windowTitle, L""},
        {CDocTemplate::filterName, L"Shortcut to Registry Key (*.s2r)"},
        {CDocTemplate::filterExt, L".s2r"},
        {CDocTemplate::regFileTypeId, L"tolvaren"},
        {CDocTemplate::regFileTypeName, L"Registry Shortcut"},
    };
    for (const Case& c : cases) {
        // Starting from "x" shows that an empty field still overwrites the text.
        std::wstring text = L"x";
        EXPECT_TRUE(m_template->GetDocString(text, c.index));
        EXPECT_EQ(c.expected, text);
    }
    // A template whose resources hold no document string has no fields.
    CSingleDocTemplate bare(9998, NewObject<CLogDoc>, NewObject<CLogFrame>, nullptr);
    std::wstring text = L"x";
    EXPECT_FALSE(bare.GetDocString(text, CDocTemplate::filterExt));
    EXPECT_EQ(L"", text);
}

TEST_F(DocTemplateTest, OpensAFileIntoTheDocumentAndUpdatesTheViewsAgain)
{
    // Gives the application a recent file list, which TearDown empties again with a size of zero.
    AfxGetApp()->LoadStdProfileSettings(10);
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    std::wstring path = File(L"TolvarenDocTest.s2r");
    WriteBytes(path, Archived(L"LOCAL_MACHINE\\SOFTWARE\tPath"));
    g_log.clear();

    // Opening into the template's existing document returns that same document and sends
    // OnInitialUpdate to every view again.
    EXPECT_EQ(doc, m_template->OpenDocumentFile(path.c_str(), TRUE, FALSE));
    EXPECT_EQ(L"LOCAL_MACHINE\\SOFTWARE\tPath", doc->m_text);
    EXPECT_EQ(path, doc->GetPathName());
    EXPECT_EQ(L"TolvarenDocTest.s2r", doc->GetTitle());
    EXPECT_EQ((std::vector<std::wstring>{L"init:search", L"init:tree", L"init:list"}), g_log);
    CRecentFileList* recent = AfxGetApp()->GetRecentFileList();
    ASSERT_EQ(1, recent->GetCount());
    EXPECT_EQ(path, (*recent)[0]);
    EXPECT_TRUE(m_boxes.empty());
}

// A short file, an empty file and a missing file each fail the same way: one box naming the path,
// with no change to the document's text or path, no view update, and the frame still up.
TEST_F(DocTemplateTest, AFileThatCannotBeReadLeavesTheDocumentAsItWas)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    // A relative name is stored as a full path under the current directory.
    doc->SetPathName(L"Before", FALSE);
    struct Case {
        const wchar_t* name;
        std::vector<BYTE> bytes;  // empty with write false: the file does not exist
        bool write;
    };
    const Case cases[] = {
        {L"TolvarenDocTest-short.s2r", {0xFF, 0xFE, 0xFF, 0x15, 'C', 0x00}, true},
        {L"TolvarenDocTest-empty.s2r", {}, true},
        {L"TolvarenDocTest-missing.s2r", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = File(c.name);
        if (c.write)
            WriteBytes(path, c.bytes);
        m_boxes.clear();
        g_log.clear();
        EXPECT_EQ(nullptr, m_template->OpenDocumentFile(path.c_str(), TRUE, FALSE));
        EXPECT_EQ(L"CURRENT_USER\\Software", doc->m_text);
        EXPECT_EQ(CurrentDirectory() + L"Before", doc->GetPathName());
        EXPECT_TRUE(g_log.empty());  // no view was updated
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_NE(std::wstring::npos, m_boxes[0].find(path));
        EXPECT_TRUE(m_template->Frame()->IsWindow());
    }
}

// With no document yet, a failed open must destroy everything it made. The views are destroyed
// before any initial update, and the document is deleted last.
TEST_F(DocTemplateTest, AFirstOpenThatFailsLeavesNoDocumentAndNoWindow)
{
    m_template = std::make_unique<CTestTemplate>();
    std::wstring path = File(L"TolvarenDocTest-foreign.s2r");
    WriteBytes(path, {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00});
    EXPECT_EQ(nullptr, m_template->OpenDocumentFile(path.c_str(), TRUE, FALSE));
    EXPECT_EQ(nullptr, m_template->GetDocument());
    EXPECT_EQ(nullptr, AfxGetMainWnd());
    EXPECT_EQ(1u, m_boxes.size());
    // Everything that was made is gone again.
    EXPECT_EQ(g_log.end(), std::find(g_log.begin(), g_log.end(), L"init:tree"));
    EXPECT_NE(g_log.end(), std::find(g_log.begin(), g_log.end(), L"~view:tree"));
    EXPECT_EQ(L"~doc", g_log.back());
}

TEST_F(DocTemplateTest, SaveAsProposesTheNameWithTheExtensionAndWritesTheFile)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    CLogFrame* frame = m_template->Frame();
    frame->SetWindowText(L"Tolvaren (Administrator) CURRENT_USER\\Software ");
    // Both '#' and ';' are accepted in the name, and the title keeps them unchanged.
    ASSERT_TRUE(doc->SetPathName(L"a#b;c", FALSE));
    EXPECT_EQ(L"a#b;c", doc->GetTitle());

    std::wstring target = File(L"TolvarenDocTest-saved.s2r");
    FileDialogRequest asked;
    SetFileDialogHandler([&](const FileDialogRequest& request, std::wstring& path) {
        asked = request;
        path = target;
        return TRUE;
    });
    // The proposed name is the full path plus the template's extension, and the filter pairs the
    // template's filter with an "All Files" entry.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_AS, 0), 0);

    EXPECT_FALSE(asked.openFileDialog);
    EXPECT_EQ(frame->m_hWnd, asked.owner);
    EXPECT_EQ(CurrentDirectory() + L"a#b;c.s2r", asked.fileName);
    EXPECT_EQ(L"Shortcut to Registry Key (*.s2r)|*.s2r|All Files (*.*)|*.*||", asked.filter);
    EXPECT_EQ(L"s2r", asked.defaultExt);
    EXPECT_EQ(Archived(L"CURRENT_USER\\Software"), ReadBytes(target));
    EXPECT_EQ(target, doc->GetPathName());
    // Neither the path name nor the save touched the window text.
    EXPECT_EQ(L"Tolvaren (Administrator) CURRENT_USER\\Software ", frame->GetWindowText());
}

TEST_F(DocTemplateTest, SaveAsCancelledWritesNothing)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    int asked = 0;
    SetFileDialogHandler([&](const FileDialogRequest&, std::wstring&) {
        ++asked;
        return FALSE;
    });
    // A null name makes the document ask for one. The handler's FALSE means nothing is written and
    // the path stays empty.
    EXPECT_FALSE(doc->DoSave(nullptr));
    EXPECT_EQ(1, asked);
    EXPECT_EQ(L"", doc->GetPathName());
}

TEST_F(DocTemplateTest, SetPathNameMakesAFullPathAndTitle)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    std::wstring absolute = TempPath(L"Sub\\Key.s2r");
    ASSERT_TRUE(doc->SetPathName(absolute.c_str(), FALSE));
    EXPECT_EQ(absolute, doc->GetPathName());
    EXPECT_EQ(L"Key.s2r", doc->GetTitle());

    // A name too long for a path changes nothing.
    EXPECT_FALSE(doc->SetPathName(std::wstring(300, L'k').c_str(), FALSE));
    EXPECT_EQ(absolute, doc->GetPathName());
    EXPECT_EQ(L"Key.s2r", doc->GetTitle());
}

// UpdateAllViews(nullptr, 3) reaches search, then tree. The tree's callback sends hint 2 from the
// tree, reaching search and list but not the tree itself. The outer loop then resumes with list.
// In the second part, search destroys list while handling hint 4, so only tree is updated after
// it.
TEST_F(DocTemplateTest, UpdateAllViewsSkipsTheSenderAndSurvivesNestedUpdates)
{
    CLogDoc* doc = OpenNew();
    ASSERT_NE(nullptr, doc);
    CLogView** views = m_template->Frame()->m_views;
    // The tree navigates again while it handles hint 2, as the program's tree does on refresh.
    views[1]->m_onUpdate = [&](LPARAM hint) {
        if (hint == 3)
            doc->UpdateAllViews(views[1], 2);
    };
    g_log.clear();
    doc->UpdateAllViews(nullptr, 3);
    const std::vector<std::wstring> expected = {
        L"search hint 3 from none", L"tree hint 3 from none", L"search hint 2 from tree",
        L"list hint 2 from tree",   L"list hint 3 from none"};
    EXPECT_EQ(expected, g_log);

    // A view that goes away while a hint is delivered is not called any more.
    views[0]->m_onUpdate = [&](LPARAM hint) {
        if (hint == 4)
            views[2]->DestroyWindow();
    };
    views[1]->m_onUpdate = nullptr;
    g_log.clear();
    doc->UpdateAllViews(nullptr, 4);
    EXPECT_EQ((std::vector<std::wstring>{L"search hint 4 from none", L"~view:list", L"tree hint 4 from none"}), g_log);
    EXPECT_EQ(2u, doc->GetViews().size());
}

// Closing destroys the three views and then deletes the document, which makes four log entries
// ending in "~doc". The frame was the main window, so closing it posts WM_QUIT.
TEST_F(DocTemplateTest, ClosingTheFrameDestroysTheViewsThenDeletesTheDocument)
{
    ASSERT_NE(nullptr, OpenNew());
    CLogFrame* frame = m_template->Frame();
    g_log.clear();
    frame->SendMessage(WM_CLOSE);

    EXPECT_FALSE(frame->IsWindow());
    EXPECT_EQ(nullptr, m_template->GetDocument());
    EXPECT_EQ(nullptr, AfxGetMainWnd());
    ASSERT_EQ(4u, g_log.size());
    EXPECT_EQ(L"~doc", g_log.back());
    // The main window's end asks the message loop to stop.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}
