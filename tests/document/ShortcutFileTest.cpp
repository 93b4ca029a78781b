// The registry shortcut file: the document's bytes when it saves, where it lands
// when it reads one, and that a damaged or foreign file leaves the location alone.
#include "document/VestuDoc.h"

#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Bytes = std::vector<BYTE>;

// Serializes a document opened at path into a byte vector, which gives the exact bytes a save
// produces; the tests use it both as the expected output and to build shortcut files to read back.
Bytes Stored(const std::wstring& path)
{
    CVestuDoc doc(path.c_str());
    Bytes bytes;
    CArchive ar(bytes);
    doc.Serialize(ar);
    return bytes;
}

// The raw UTF-16 bytes of the text with no terminator and no length, e.g. 21 characters give 42
// bytes; the count follows size(), so a zero inside the string is kept.
Bytes Utf16(const std::wstring& text)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
    return Bytes(p, p + text.size() * sizeof(wchar_t));
}

Bytes Concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// GetTempPathW returns the folder with a trailing backslash, so the name is appended directly.
std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

void WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    // CREATE_ALWAYS truncates an existing file, so in a loop each case's bytes fully replace the
    // previous case's.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // An ASSERT in this void helper only returns from the helper; the calling test goes on and
    // fails later on the file's contents.
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

Bytes ReadFileBytes(const std::wstring& path)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Reads at most 4096 bytes, enough for the small files saved here; a missing file or a failed
    // read yields an empty vector.
    Bytes bytes(4096);
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        read = 0;
    bytes.resize(read);
    return bytes;
}

class ShortcutFileTest : public testing::Test {
protected:
    // The RecentPath section is cleared before and after each test, so no value stored by another
    // test or run is present while a document opens.
    void SetUp() override { AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr); }
    void TearDown() override
    {
        AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr);
        // The temporary file is deleted even when a test failed midway.
        DeleteFileW(m_file.c_str());
    }

    const std::wstring m_file = TempFile(L"TolvarenShortcutTest.s2r");
};

TEST_F(ShortcutFileTest, TheKeyPathIsStoredAsOneArchivedUtf16String)
{
    const Bytes software = Stored(L"CURRENT_USER\\Software");
    // The four-byte header comes before the 21 characters of "CURRENT_USER\Software" at two bytes
    // each, so the total is 4 + 42 = 46 bytes.
    ASSERT_EQ(46u, software.size());
    EXPECT_EQ(Concat({0xFF, 0xFE, 0xFF, 0x15}, Utf16(L"CURRENT_USER\\Software")), software);

    struct Case {
        size_t length;
        Bytes header;
    };
    // Lengths 254 and 255 sit on either side of the point where the header grows from four bytes
    // to six; length 0 is the empty path.
    const Case cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},  // the computer level
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        // "CURRENT_USER\" is 13 characters, so the filler brings the path to exactly c.length,
        // e.g. 241 'k's for 254; the ASSERT below checks that arithmetic.
        const std::wstring path = c.length == 0 ? L"" : L"CURRENT_USER\\" + std::wstring(c.length - 13, L'k');
        ASSERT_EQ(c.length, path.size());
        EXPECT_EQ(Concat(c.header, Utf16(path)), Stored(path)) << c.length;
    }
}

TEST_F(ShortcutFileTest, SavingWritesExactlyTheStringToTheFile)
{
    CVestuDoc doc(L"CURRENT_USER\\Software");
    ASSERT_TRUE(doc.OnSaveDocument(m_file.c_str()));
    EXPECT_EQ(Stored(L"CURRENT_USER\\Software"), ReadFileBytes(m_file));
}

TEST_F(ShortcutFileTest, AFileOpensAtTheKeyItsTextLeadsTo)
{
    testsupport::ScratchKey scratch(L"Shortcut");
    ASSERT_TRUE(scratch.CreateSubKey(L"Here"));
    struct Case {
        const char* label;
        Bytes bytes;
        std::wstring expected;
    };
    const std::string ansi = "HKLM\\SOFTWARE";
    // The value-item text is 27 units long (key, tab, value name) and only the key is kept. The
    // ANSI case has a one-byte length and single-byte text, and its short root name becomes
    // LOCAL_MACHINE. Bytes after a complete string are ignored. Missing keys fall back to the
    // deepest key that exists. The "s" literal keeps the zero inside the value name, 18 units in
    // all.
    const Case cases[] = {
        {"value item", Concat({0xFF, 0xFE, 0xFF, 27}, Utf16(L"LOCAL_MACHINE\\SOFTWARE\tPath")),
         L"LOCAL_MACHINE\\SOFTWARE"},
        {"ANSI", Concat({static_cast<BYTE>(ansi.size())}, Bytes(ansi.begin(), ansi.end())),
         L"LOCAL_MACHINE\\SOFTWARE"},
        {"bytes after the string", Concat(Stored(L"CURRENT_USER"), {0xFF, 0xFE, 0xFF, 'x'}), L"CURRENT_USER"},
        {"missing keys", Stored(scratch.Path() + L"\\Here\\Gone\\Too"), scratch.Path() + L"\\Here"},
        {"no registry path", Stored(L"just some words"), L""},
        {"computer level", {0xFF, 0xFE, 0xFF, 0x00}, L""},
        {"value name holding a zero", Concat({0xFF, 0xFE, 0xFF, 18}, Utf16(L"CURRENT_USER\tna\0me"s)),
         L"CURRENT_USER"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(m_file, c.bytes);
        CVestuDoc doc(L"CURRENT_USER");
        testsupport::CapturedBoxes boxes;
        ASSERT_TRUE(doc.OnOpenDocument(m_file.c_str())) << c.label;
        // GetPath is read after NavigateTo, so the expectations cover the key the document moves
        // to.
        doc.NavigateTo(nullptr, nullptr, TRUE);
        EXPECT_EQ(c.expected, doc.GetPath()) << c.label;
        // Every one of these files is accepted silently: CapturedBoxes collects any message box
        // the open would show, and none may appear.
        EXPECT_TRUE(boxes.Requests().empty()) << c.label;
    }
}

// A file opened once the document has moved is read as text again, like the first.
TEST_F(ShortcutFileTest, AFileOpenedAfterTheDocumentMovedIsReadThroughTheParser)
{
    CVestuDoc doc(L"CURRENT_USER");
    // The document first moves to its starting key, so the open below happens on a document that
    // has already navigated once.
    doc.NavigateTo(nullptr, nullptr, TRUE);
    ASSERT_STREQ(L"CURRENT_USER", doc.GetPath());
    // HKLM is a short root name, so landing on LOCAL_MACHINE\SOFTWARE shows that the stored text
    // is parsed again and not taken verbatim.
    WriteFileBytes(m_file, Stored(L"HKLM\\SOFTWARE"));
    testsupport::CapturedBoxes boxes;
    ASSERT_TRUE(doc.OnOpenDocument(m_file.c_str()));
    doc.NavigateTo(nullptr, nullptr, TRUE);
    EXPECT_STREQ(L"LOCAL_MACHINE\\SOFTWARE", doc.GetPath());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ShortcutFileTest, ADamagedOrForeignFileIsRefusedWithOneMessageAndTheKeyStays)
{
    struct Case {
        const char* label;
        Bytes bytes;
    };
    // Longer than any key's path: 16-bit units in the 32-bit length form.
    const DWORD tooLong = static_cast<DWORD>(MAX_KEY_PATH_TEXT_LENGTH + 1);
    // Six header bytes, then the unit count as four little-endian bytes.
    Bytes overLong = Concat({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, {BYTE(tooLong), BYTE(tooLong >> 8),
                                                                   BYTE(tooLong >> 16), BYTE(tooLong >> 24)});
    // The announced text is really present after the header, so the refusal can come only from the
    // length and not from a short file.
    overLong.resize(overLong.size() + 2 * tooLong, 'a');
    // 50 MB behind a sound header that announces all of it.
    const DWORD huge = 25 * 1000 * 1000;
    // 25 million 16-bit units make 50 million bytes, and all of them are written.
    Bytes fiftyMegabytes = Concat({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, {BYTE(huge), BYTE(huge >> 8),
                                                                         BYTE(huge >> 16), BYTE(huge >> 24)});
    fiftyMegabytes.resize(fiftyMegabytes.size() + 2 * huge, 'a');
    // The ANSI form counts single bytes, so 2 * tooLong characters also exceed the limit, and all
    // of them are present.
    Bytes ansiOverLong = {0xFF, 0xFF, 0xFF, BYTE(2 * tooLong), BYTE(2 * tooLong >> 8), BYTE(2 * tooLong >> 16),
                          BYTE(2 * tooLong >> 24)};
    ansiOverLong.resize(ansiOverLong.size() + 2 * tooLong, 'a');
    // Other files read as an archived string: their first byte is taken for the
    // length of an ANSI text.
    Bytes program = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    program.resize(512, 0);
    Bytes picture = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
    // Fills the picture to 300 bytes with a fixed pattern, so every run writes the same file.
    for (int i = 0; picture.size() < 300; ++i)
        picture.push_back(static_cast<BYTE>(i * 37 + 11));
    // The empty, cut-short and cut-inside-the-length cases stop before the announced data ends;
    // the others are complete files whose content is refused.
    const Case cases[] = {
        {"a program", program},
        {"a picture", picture},
        {"control characters in the key path", Concat({0xFF, 0xFE, 0xFF, 5}, Utf16(L"CU\x01RR"))},
        {"longer than any key path", overLong},
        {"50 MB", fiftyMegabytes},
        {"ANSI longer than any key path", ansiOverLong},
        {"empty", {}},
        {"shorter than announced", Concat({0xFF, 0xFE, 0xFF, 0x15}, Utf16(L"CURRENT"))},
        {"ANSI shorter than announced", {'M', 'Z', 0x90, 0x00}},
        {"cut inside the length", {0xFF, 0xFE, 0xFF, 0xFF}},
        // A 64-bit length far beyond the file: refused before anything is allocated.
        {"huge length", {0xFF, 0xFE, 0xFF, /* 64-bit form */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         /* L */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x', 0}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(m_file, c.bytes);
        CVestuDoc doc(L"CURRENT_USER\\Software");
        testsupport::CapturedBoxes boxes;
        // A refused open returns FALSE, shows exactly one box and leaves the document at its
        // starting key.
        EXPECT_FALSE(doc.OnOpenDocument(m_file.c_str())) << c.label;
        ASSERT_EQ(1u, boxes.Requests().size()) << c.label;
        // The message is the framework's invalid-format string with this file's path formatted
        // into it.
        EXPECT_EQ(Format(AfxGetFrameworkString(AFX_IDP_FAILED_INVALID_FORMAT).c_str(), m_file.c_str()),
                  boxes.Requests()[0].text)
            << c.label;
        // Only the icon bits of the box type are compared, so the choice of buttons does not
        // matter.
        EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.Requests()[0].type & MB_ICONMASK) << c.label;
        EXPECT_STREQ(L"CURRENT_USER\\Software", doc.GetPath()) << c.label;
    }
}

}  // namespace
