// The go-to dialog: the path it picks from the clipboard's text (also a block of
// another process that holds no NUL), the proposal from the "GoTo" list, the sorted
// list, what OK stores, and Ctrl+G in the main window, which goes where it says.
#include "app/GotoDlg.h"

#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Texts = std::vector<std::wstring>;

// A text block without a NUL, as read back: the whole text, or (as Wine hands it out:
// its clipboard ends such a block with a NUL in place of the last character) the
// text without its last character. Never anything past the block.
bool IsReadWithinBlock(const std::wstring& read, const std::wstring& text)
{
    // Accepts the whole text or the text short by its last character. For "HKCU\\Software" (13
    // characters), a read of "HKCU\\Softwar" passes; anything longer, or any other text, fails.
    return read == text || read == text.substr(0, text.size() - 1);
}

// The registry section that holds the dialog's recent list. GotoKeyTest hands it to
// CMainWindowTest along with "RecentPath".
const wchar_t kGoToSection[] = L"RecentGoTo";

// Puts the bytes on the clipboard as Unicode text, exactly as given (no NUL added).
bool PutClipboardBytes(const void* bytes, size_t size)
{
    // If the clipboard cannot be opened, nothing is put and false is returned; the child role
    // turns that into exit code 2.
    if (!OpenClipboard(nullptr))
        return false;
    // Clears whatever an earlier case left, so that this block is the only text on offer.
    EmptyClipboard();
    // The block is sized to the bytes exactly, with no room for a terminator, so an odd size or a
    // text without a NUL reaches the clipboard as given.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block != nullptr) {
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the clipboard owns the block; only when it fails is the
        // block freed here.
        if (SetClipboardData(CF_UNICODETEXT, block) == nullptr)
            GlobalFree(block);
    }
    CloseClipboard();
    // The result reports only whether the block was allocated.
    return block != nullptr;
}

// Both fixtures call this before and after each test, so no test sees a clipboard left by another.
void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Another process puts its argument on the clipboard without a NUL and ends.
const RegisterChildRole g_putBlockRole(L"put-text-without-nul", [](const std::wstring& text) {
    // The byte count is characters times sizeof(wchar_t), with no terminator:
    // "HKEY_CURRENT_USER\\Console" is 25 characters, so 50 bytes. The process exits with 0 once
    // the block is put and 2 otherwise, and the test checks for 0.
    return PutClipboardBytes(text.data(), text.size() * sizeof(wchar_t)) ? 0 : 2;
});

// Replaces the recent list. Writing with a null entry name first removes the whole section, so
// entries from an earlier, longer list cannot remain. The texts then go under entry names "0",
// "1", … in the given order.
void StoreGoTo(const Texts& texts)
{
    CWinApp* app = AfxGetApp();
    app->WriteProfileString(kGoToSection, nullptr, nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
        app->WriteProfileString(kGoToSection, Format(L"%d", static_cast<int>(i)).c_str(), texts[i].c_str());
}

// Reads entries from "0" upward and stops at the first missing or empty one, reading at most 32.
// After StoreGoTo of four texts it reads "0" to "3" and stops at "4".
Texts StoredGoTo()
{
    Texts texts;
    for (int i = 0; i < 32; ++i) {
        std::wstring text = AfxGetApp()->GetProfileString(kGoToSection, Format(L"%d", i).c_str(), L"");
        if (text.empty())
            break;
        texts.push_back(text);
    }
    return texts;
}

// Every test starts and ends with no recent list and an empty clipboard.
class GotoDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        StoreGoTo({});
        EmptyTheClipboard();
    }
    void TearDown() override
    {
        StoreGoTo({});
        EmptyTheClipboard();
    }
};

}  // namespace

// The earliest marker wins: in "Computer\\HKEY_LOCAL_MACHINE…", HKEY_ at index 9 comes before
// LOCAL_MACHINE at index 14. The path keeps the rest of the text, as "USERS key" shows. CR, LF,
// tab and DEL are dropped, and a text with no marker gives an empty path.
TEST(GotoDlgPick, TheRegistryPathInATextStartsAtTheEarliestMarkerAndLosesItsControlCharacters)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // As the system registry editor copies a key: HKEY_ starts before LOCAL_MACHINE.
        {L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"},
        {L"hklm\\software", L"hklm\\software"},  // found without case, proposed as written
        {L"Open HKCU\\Software and later HKLM\\X.", L"HKCU\\Software and later HKLM\\X."},
        {L"HKEY_CURRENT_USER\\Soft\r\nware\\Micro\tsoft", L"HKEY_CURRENT_USER\\Software\\Microsoft"},
        {L"see CLASSES_ROOT\\.txt\x7F", L"CLASSES_ROOT\\.txt"},
        {L"the USERS key", L"USERS key"},
        {L"current_config\\System", L"current_config\\System"},
        {L"HKU\\.DEFAULT", L"HKU\\.DEFAULT"},
        {L"HKCC", L"HKCC"},
        {L"HKCR\\CLSID", L"HKCR\\CLSID"},
        {L"Software\\Microsoft", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CGotoDlg::PickPathFromText(c.text), c.expected);
    }
}

// The clipboard's path wins when one can be picked; otherwise the proposal is entry "0" of the
// stored list, and with neither it is empty.
TEST_F(GotoDlgTest, ProposesTheClipboardPathElseTheNewestRecentText)
{
    struct Case {
        const char* name;
        const wchar_t* clipboard;  // null: an empty clipboard
        Texts recent;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"path on the clipboard", L"Computer\\HKEY_CURRENT_USER\\Console", {L"CURRENT_USER\\Software"},
         L"HKEY_CURRENT_USER\\Console"},
        {"text without a path", L"Software\\Microsoft", {L"CURRENT_USER\\Console", L"LOCAL_MACHINE"},
         L"CURRENT_USER\\Console"},
        {"empty clipboard", nullptr, {L"USERS"}, L"USERS"},
        {"nothing at all", nullptr, {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets only between tests, so each case sets both the clipboard and the list
        // itself.
        if (c.clipboard != nullptr)
            ASSERT_NO_FATAL_FAILURE(testsupport::PutClipboardText(c.clipboard));
        else
            EmptyTheClipboard();
        StoreGoTo(c.recent);
        // The proposal is already in m_strPath after construction, before any window exists.
        CGotoDlg dialog;
        EXPECT_EQ(dialog.m_strPath, c.expected);
    }
}

TEST_F(GotoDlgTest, TheClipboardIsReadOnlyWithinItsBlock)
{
    const std::wstring path = L"HKCU\\Software";
    struct Case {
        const char* name;
        std::vector<BYTE> block;
        const wchar_t* expected;
        bool holdsNul;  // the block ends its text itself: read exactly up to there
    };
    // "HKCU\\Software" without a terminator: 13 characters, so 26 bytes.
    std::vector<BYTE> exact(path.size() * sizeof(wchar_t));
    std::memcpy(exact.data(), path.data(), exact.size());
    std::vector<BYTE> halfUnit = exact;
    // 27 bytes: 13 whole characters and one lone byte, which must not be read as a 14th character.
    halfUnit.push_back('X');  // half a character past the last whole one
    // The explicit length of 14 keeps the embedded NUL and "ware": "HKCU\\Soft" is 9 characters,
    // then the NUL, then 4 more.
    const std::wstring withNul(L"HKCU\\Soft\0ware", 14);
    std::vector<BYTE> nulInside(withNul.size() * sizeof(wchar_t));
    std::memcpy(nulInside.data(), withNul.data(), nulInside.size());
    const Case cases[] = {
        {"no NUL at all", exact, L"HKCU\\Software", false},
        {"an odd size", halfUnit, L"HKCU\\Software", false},
        {"a NUL inside", nulInside, L"HKCU\\Soft", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PutClipboardBytes(c.block.data(), c.block.size()));
        const std::wstring read = CGotoDlg::ReadClipboardText();
        // A NUL inside ends the text exactly there; without one, IsReadWithinBlock also accepts
        // the text short by its last character.
        if (c.holdsNul)
            EXPECT_EQ(read, c.expected);
        else
            EXPECT_TRUE(IsReadWithinBlock(read, c.expected)) << "read: " << testing::PrintToString(read);
        CGotoDlg dialog;
        // Every read here starts with the HKCU marker, so the dialog proposes exactly what was
        // read.
        EXPECT_EQ(dialog.m_strPath, read);
    }
}

TEST_F(GotoDlgTest, TextWithoutANulFromAnotherProcessIsReadWithinItsBlock)
{
    const std::wstring path = L"HKEY_CURRENT_USER\\Console";
    HANDLE child = StartChildRole(L"put-text-without-nul", path);
    ASSERT_NE(child, nullptr);
    // Polls the child with a zero timeout, giving it up to 60000 ms to end.
    const bool ended = PumpUntil([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 60000);
    // 0xDEAD remains if GetExitCodeProcess fails, so a failed query cannot pass as exit code 0.
    DWORD code = 0xDEAD;
    if (!ended)
        TerminateProcess(child, 99);
    GetExitCodeProcess(child, &code);
    // The handle is closed before the asserts, because a failed ASSERT returns from the test at
    // once.
    CloseHandle(child);
    ASSERT_TRUE(ended);
    ASSERT_EQ(code, 0u);
    CGotoDlg dialog;
    EXPECT_TRUE(IsReadWithinBlock(dialog.m_strPath, path)) << testing::PrintToString(dialog.m_strPath);
}

TEST_F(GotoDlgTest, ShowsTheProposalAndTheSortedListAndOkStoresTheTrimmedTextFirst)
{
    StoreGoTo({L"LOCAL_MACHINE\\System", L"CURRENT_USER\\Console", L"USERS", L"CLASSES_ROOT\\.txt"});
    struct Case {
        const char* name;
        const wchar_t* typed;
        Texts stored;
    };
    const Case cases[] = {
        {"trailing backslash", L"LOCAL_MACHINE\\Software\\",
         {L"LOCAL_MACHINE\\Software", L"LOCAL_MACHINE\\System", L"CURRENT_USER\\Console", L"USERS",
          L"CLASSES_ROOT\\.txt"}},
        {"an entry again", L"users",
         {L"users", L"LOCAL_MACHINE\\System", L"CURRENT_USER\\Console", L"CLASSES_ROOT\\.txt"}},
        {"empty", L"", {L"LOCAL_MACHINE\\System", L"CURRENT_USER\\Console", L"USERS", L"CLASSES_ROOT\\.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same four entries, because OK in the previous case rewrote the
        // list.
        StoreGoTo({L"LOCAL_MACHINE\\System", L"CURRENT_USER\\Console", L"USERS", L"CLASSES_ROOT\\.txt"});
        CGotoDlg dialog;
        std::wstring caption, shown;
        Texts items;
        const INT_PTR result = RunScripted(dialog, [&](CDialog& d) {
            caption = WindowText(d.m_hWnd);
            shown = WindowText(d.GetDlgItem(IDC_GOTO_PATH));
            // Reads the combo's items in display order: they must come out sorted even though they
            // were stored in another order.
            for (LRESULT i = 0, n = SendToItem(d, IDC_GOTO_PATH, CB_GETCOUNT); i < n; ++i) {
                wchar_t text[256] = {};
                SendToItem(d, IDC_GOTO_PATH, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                items.push_back(text);
            }
            ::SetWindowTextW(d.GetDlgItem(IDC_GOTO_PATH), c.typed);
            SendToItem(d, IDOK, BM_CLICK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(caption, L"Aller à");
        // With the clipboard empty, the proposal is the first stored entry.
        EXPECT_EQ(shown, L"LOCAL_MACHINE\\System");
        EXPECT_EQ(items, (Texts{L"CLASSES_ROOT\\.txt", L"CURRENT_USER\\Console", L"LOCAL_MACHINE\\System", L"USERS"}));
        EXPECT_EQ(dialog.m_strPath, c.typed);  // the caller gets the text as typed
        // Stored first is the trimmed text: "LOCAL_MACHINE\\Software\\" loses its trailing
        // backslash. "users" replaces "USERS", matched without case, and moves to the front. An
        // empty text stores nothing, so the list stays as it was.
        EXPECT_EQ(StoredGoTo(), c.stored);
    }
}

namespace {

class GotoKeyTest : public CMainWindowTest {
protected:
    GotoKeyTest() : CMainWindowTest({kGoToSection, L"RecentPath"}) {}
    void SetUp() override
    {
        CMainWindowTest::SetUp();
        EmptyTheClipboard();
        // "Start" is where the window opens and "Target\\Deep" is where the typed path leads; both
        // lie under the scratch key.
        ASSERT_TRUE(m_key.CreateSubKey(L"Start"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Target\\Deep"));
    }
    void TearDown() override
    {
        CMainWindowTest::TearDown();
        EmptyTheClipboard();
    }
    ScratchKey m_key{L"GotoKey"};
};

}  // namespace

TEST_F(GotoKeyTest, CtrlGGoesWhereTheDialogSaysAndCancelStaysPut)
{
    struct Case {
        const char* name;
        std::wstring typed;
        int button;
        std::wstring expected;  // the path afterwards, relative to the scratch key
    };
    // Typed paths are "HKCU\\" plus the scratch key's sub-path; expected paths are relative to
    // m_key.Path().
    const Case cases[] = {
        {"typed path", L"HKCU\\" + m_key.SubPath() + L"\\Target\\Deep", IDOK, L"\\Target\\Deep"},
        {"cancel", L"HKCU\\" + m_key.SubPath() + L"\\Target", IDCANCEL, L"\\Start"},
        {"empty", L"", IDOK, L"\\Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainFrame* frame = OpenShownWindow(m_key.Path() + L"\\Start");
        ASSERT_NE(frame, nullptr);
        int shown = 0;
        // The handler types the case's text into the dialog that Ctrl+G shows and clicks the
        // case's button. The earlier handler is put back after the key press.
        DialogShownHandler previous = SetDialogShownHandler([&](CDialog& d) {
            ++shown;
            ::SetWindowTextW(d.GetDlgItem(IDC_GOTO_PATH), c.typed.c_str());
            SendToItem(d, c.button, BM_CLICK);
        });
        PressKey(*frame, 'G', kCtrl);
        SetDialogShownHandler(std::move(previous));
        // Exactly one dialog per Ctrl+G.
        EXPECT_EQ(shown, 1);
        // Cancel and an empty text both leave the document at "\\Start".
        EXPECT_EQ(std::wstring(m_template->Document()->GetPath()), m_key.Path() + c.expected);
        Discard();
    }
}
